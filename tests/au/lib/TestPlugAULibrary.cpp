// The test plug-in as an Audio Unit library, with the exports and names of the real one, so
// that the test host can be tried on it.
#include "IPlugAU_ViewFactory.h"
#include "TestPlugAU.h"

namespace {
TestPlugAU* MakeTestPlug() {
    return new TestPlugAU();
}
} // namespace

IPLUG_AU_LIBRARY(Quilo_Entry, Quilo_ViewEntry, "Quilo_View_64_au", "Quilo View", "com.Halvo.audiounit.Quilo",
                 MakeTestPlug)
