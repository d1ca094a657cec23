// The layer's vtable slots and ids checked against the published numbers, by calling the real
// binding through raw slot numbers as a host's compiled code does.
#include "VST3Fixture.h"

#include <cstdio>
#include <string>

namespace {

using namespace Steinberg;
using namespace Steinberg::Vst;

std::string hex(const InterfaceID& iid) {
    std::string text;
    char digits[3];
    for (char byte : iid.bytes) {
        std::snprintf(digits, sizeof(digits), "%02X", static_cast<unsigned char>(byte));
        text += digits;
    }
    return text;
}

TEST(VST3Layout, InterfaceIdsAreTheirFourWordsMostSignificantByteFirst) {
    struct Case {
        const InterfaceID& iid;
        const char* text;
    };
    const Case cases[] = {
        {FUnknown::iid, "0000000000000000C000000000000046"},
        {IComponent::iid, "E831FF31F2D54301928EBBEE25697802"},
        {IAudioProcessor::iid, "42043F99B7DA453CA569E79D9AAEC33D"},
        {IEditController::iid, "DCD7BBE37742448DA874AACC979C759E"},
        {IPluginFactory3::iid, "4555A2ABC1234E579B12291036878931"},
        {Linux::IRunLoop::iid, "18C3536697764F1A9C5B83857A871389"},
        {IEventList::iid, "3A2C4214346349FEB2C4F397B9695A44"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(hex(c.iid), c.text);
}

// The function in slot n of an interface's vtable, called as compiled host code calls it.
template <class R, class... Args> R callSlot(FUnknown* itf, int slot, Args... args) {
    using Function = R (*)(FUnknown*, Args...);
    void** vtable = *reinterpret_cast<void***>(itf);
    return reinterpret_cast<Function>(vtable[slot])(itf, args...);
}

TEST_F(VST3Fixture, SlotsHoldTheMethodsAtTheirPublishedNumbers) {
    start();
    IPtr<IComponent> component = queryAs<IComponent>(plug->unknown());
    IPtr<IAudioProcessor> processor = queryAs<IAudioProcessor>(plug->unknown());
    IPtr<IEditController> controller = queryAs<IEditController>(plug->unknown());
    IPtr<IUnitInfo> units = queryAs<IUnitInfo>(plug->unknown());
    ASSERT_TRUE(component && processor && controller && units);

    // IComponent: 7 getBusCount, 11 setActive, 12/13 the component's own state.
    EXPECT_EQ((callSlot<int32>(component.get(), 7, int32(kEvent), int32(kInput))), 1);
    EXPECT_EQ((callSlot<int32>(component.get(), 7, int32(kAudio), int32(kOutput))), 1);
    plug->calls.clear();
    EXPECT_EQ((callSlot<tresult>(component.get(), 11, TBool(1))), kResultOk);
    EXPECT_EQ(plug->calls, std::vector<std::string>{"activate 1"});
    // The component's getState writes nothing and answers ok; the controller's refuses a null stream.
    EXPECT_EQ((callSlot<tresult>(component.get(), 13, static_cast<IBStream*>(nullptr))), kResultOk);

    // IAudioProcessor: 5 canProcessSampleSize, 6 getLatencySamples, 10 getTailSamples.
    EXPECT_EQ((callSlot<tresult>(processor.get(), 5, int32(kSample64))), kResultTrue);
    EXPECT_EQ((callSlot<tresult>(processor.get(), 5, int32(2))), kResultFalse);
    plug->SetLatency(17);
    EXPECT_EQ((callSlot<uint32>(processor.get(), 6)), 17u);
    EXPECT_EQ((callSlot<uint32>(processor.get(), 10)), 0u);

    // IEditController: 8 getParameterCount, 14 getParamNormalized (a double in xmm0).
    EXPECT_EQ((callSlot<int32>(controller.get(), 8)), 3);
    EXPECT_EQ((callSlot<ParamValue>(controller.get(), 14, ParamID(1))), 0.5);

    // IUnitInfo: 3 getUnitCount, 5 getProgramListCount, 11 getSelectedUnit.
    EXPECT_EQ((callSlot<int32>(units.get(), 3)), 1);
    EXPECT_EQ((callSlot<int32>(units.get(), 5)), 0);
    EXPECT_EQ((callSlot<int32>(units.get(), 11)), kRootUnitId);
}

} // namespace
