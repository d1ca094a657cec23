#include "AUFixture.h"

std::function<IPlugAU*()> gMakePlug;

namespace {
// What the entry's open selector makes in these tests.
const bool kFactorySet =
    (IPlugAU::SetMakePlug([]() -> IPlugAU* { return gMakePlug ? gMakePlug() : new TestPlugAU(); }), true);
} // namespace
