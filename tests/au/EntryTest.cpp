// The component entry: selector dispatch, open and close, MIDI selectors and the parameter
// requests, through the same calls a host makes.
#include "AUFixture.h"

#include "IControl.h"
#include "IGraphicsLinux.h"
#include "IPlugAU_ViewFactory.h"

#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace {

using Entry = AUFixture;

// Each case pairs a selector with CanDo's expected answer: 1 for the selectors the entry accepts,
// 0 for the rest, including 0, the negative selectors and the two large ones.
TEST_F(Entry, CanDoAnswersOneOnlyForTheSelectorsAHostMayCall) {
    struct Case {
        SInt16 selector;
        OSStatus answer;
    };
    const Case cases[] = {{1, 1},  {2, 1},  {3, 1},      {4, 1},     {5, 1},  {6, 1},  {7, 1},
                          {8, 0},  {9, 1},  {10, 1},     {11, 1},    {12, 0}, {13, 0}, {14, 1},
                          {15, 1}, {16, 1}, {17, 1},     {18, 0},    {0, 0},  {-1, 0}, {-2, 0},
                          {-3, 0}, {-4, 0}, {0x0101, 0}, {0x0301, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(c.answer, CallComponentCanDo(unit, c.selector)) << "selector " << c.selector;
}

TEST_F(Entry, VersionIsTheProgramsVersionWord) {
    EXPECT_EQ(0x10204, CallComponentVersion(unit));
}

// These selectors, and system exclusive, get badComponentSelector; the two instrument selectors
// answer noErr.
TEST_F(Entry, UnknownSelectorsAndSystemExclusiveAreRefused) {
    for (SInt16 selector :
         {SInt16(8), SInt16(12), SInt16(19), SInt16(0x0102), SInt16(0x0107), SInt16(0x0301)})
        EXPECT_EQ(badComponentSelector, CallComponentDispatch(unit, selector, nullptr, 0)) << selector;
    const UInt8 sysex[] = {0xF0, 0x7E, 0xF7};
    EXPECT_EQ(badComponentSelector, MusicDeviceSysEx(unit, sysex, sizeof sysex));
    EXPECT_EQ(noErr, CallComponentDispatch(unit, kMusicDevicePrepareInstrumentSelect, nullptr, 0));
    EXPECT_EQ(noErr, CallComponentDispatch(unit, kMusicDeviceReleaseInstrumentSelect, nullptr, 0));
}

// With no storage, every selector except close is refused; close answers noErr, and a null
// parameter block is refused too.
TEST(EntryWithoutStorage, AnswersBadSelectorToAllButClose) {
    ComponentParameters p{};
    p.paramSize = sizeof(uintptr_t);
    for (SInt16 what : {SInt16(-4), SInt16(-3), SInt16(1), SInt16(2), SInt16(3), SInt16(4), SInt16(5),
                        SInt16(14), SInt16(0x0101)}) {
        p.what = what;
        EXPECT_EQ(badComponentSelector, IPlugAU::IPlugAUEntry(&p, nullptr)) << what;
    }
    p.what = kComponentCloseSelect;
    EXPECT_EQ(noErr, IPlugAU::IPlugAUEntry(&p, nullptr));
    EXPECT_EQ(badComponentSelector, IPlugAU::IPlugAUEntry(nullptr, nullptr));
}

// Both a factory that throws and one that returns null must leave the open refused with nothing
// stored and no CF objects left alive.
TEST(EntryOpen, AFailedOpenAnswersBadSelectorAndStoresNothing) {
    struct Case {
        const char* name;
        std::function<IPlugAU*()> make;
    };
    const Case cases[] = {
        {"MakePlug throws", []() -> IPlugAU* { throw std::runtime_error("no memory"); }},
        {"MakePlug gives nothing", []() -> IPlugAU* { return nullptr; }},
    };
    const long liveBefore = CFGetLiveObjectCount();
    for (const Case& c : cases) {
        // Swapped per case; the entry's factory calls it in place of making a TestPlugAU.
        gMakePlug = c.make;
        ComponentDescription cd{};
        // Starts non-null so the test proves a failed open writes null back.
        AudioUnit unit = reinterpret_cast<AudioUnit>(1);
        EXPECT_EQ(badComponentSelector, OpenComponentWithEntry(&cd, IPlugAU::IPlugAUEntry, &unit)) << c.name;
        EXPECT_EQ(nullptr, unit) << c.name;
        // The entry itself leaves the storage null.
        ComponentInstanceRecord record{cd, nullptr, IPlugAU::IPlugAUEntry};
        ComponentParameters p{};
        p.what = kComponentOpenSelect;
        p.paramSize = sizeof(uintptr_t);
        p.params[0] = ComponentArg(&record);
        EXPECT_EQ(badComponentSelector, IPlugAU::IPlugAUEntry(&p, nullptr)) << c.name;
        EXPECT_EQ(nullptr, record.storage) << c.name;
    }
    // Restores the default so later tests make a TestPlugAU again.
    gMakePlug = nullptr;
    EXPECT_EQ(liveBefore, CFGetLiveObjectCount());
}

TEST_F(Entry, OpenPrunesUninitialisedPresetsAndInitializePushesEveryParameter) {
    EXPECT_EQ(TestPlugAU::kPresets, plug->NPresets());
    EXPECT_EQ(0, plug->count("change"));
    // Each Initialize pushes one "change" per parameter, so calling it a second time doubles the
    // count to 2 × kParams.
    EXPECT_EQ(noErr, AudioUnitInitialize(unit));
    EXPECT_TRUE(plug->IsActive());
    EXPECT_EQ(TestPlugAU::kParams, plug->count("change"));
    EXPECT_EQ(1, plug->count("activate 1"));
    EXPECT_EQ(noErr, AudioUnitInitialize(unit));
    EXPECT_EQ(2 * TestPlugAU::kParams, plug->count("change"));
    EXPECT_EQ(noErr, AudioUnitUninitialize(unit));
    EXPECT_FALSE(plug->IsActive());
    EXPECT_EQ(1, plug->count("activate 0"));
    // Reset must reach the plug-in as the last recorded call.
    EXPECT_EQ(noErr, AudioUnitReset(unit, kAudioUnitScope_Global, 0));
    EXPECT_EQ("reset", plug->calls.back());
}

TEST_F(Entry, MidiEventsReachThePlugInOnlyAsShortMessages) {
    struct Case {
        UInt32 status, data1, data2, offset;
        OSStatus answer;
        const char* received; // "" for nothing
    };
    // Offsets above 1023 are clamped to 1023, including 0xFFFFFFFF. Status bytes outside
    // 0x80..0xFF, data bytes of 128 or more, 0xF0 and 0xF7 are refused with nothing sent; 0xF8
    // passes.
    const Case cases[] = {
        {0x90, 60, 100, 5, noErr, "midi 144 60 100 @5"},
        {0xB3, 123, 0, 0, noErr, "midi 179 123 0 @0"},
        {0xE0, 0, 64, 1023, noErr, "midi 224 0 64 @1023"},
        {0xF8, 0, 0, 0, noErr, "midi 248 0 0 @0"},
        {0x90, 60, 100, 5000, noErr, "midi 144 60 100 @1023"},
        {0x90, 60, 100, 0xFFFFFFFF, noErr, "midi 144 60 100 @1023"},
        {0x7F, 60, 100, 0, kAudio_ParamError, ""},
        {0x190, 60, 100, 0, kAudio_ParamError, ""},
        {0x90, 128, 100, 0, kAudio_ParamError, ""},
        {0x90, 60, 0x180, 0, kAudio_ParamError, ""},
        {0xF0, 1, 2, 0, kAudio_ParamError, ""},
        {0xF7, 0, 0, 0, kAudio_ParamError, ""},
    };
    for (const Case& c : cases) {
        // Cleared per case, so each row checks only what its own event produced.
        plug->calls.clear();
        EXPECT_EQ(c.answer, MusicDeviceMIDIEvent(unit, c.status, c.data1, c.data2, c.offset)) << c.status;
        if (*c.received) {
            ASSERT_EQ(1u, plug->calls.size()) << c.status;
            EXPECT_EQ(c.received, plug->calls[0]);
        } else {
            EXPECT_TRUE(plug->calls.empty()) << c.status;
        }
    }
}

TEST_F(Entry, StartNoteReturnsThePitchAsNoteIdAndStopNoteReleasesThatKey) {
    // Pitch 64 and velocity 90, in the parameter block's two-argument form.
    MusicDeviceNoteParams note{2, 64.0f, 90.0f, {}};
    NoteInstanceID id = 0;
    ASSERT_EQ(noErr, MusicDeviceStartNote(unit, 0, 0, &id, 12, &note));
    EXPECT_EQ(64u, id);
    ASSERT_EQ(noErr, MusicDeviceStopNote(unit, 0, id, 40));
    ASSERT_EQ(2u, plug->calls.size());
    // 144 is a note-on on channel 1 at offset 12; the stop sends note-off 128 for the same key
    // with velocity 0 at offset 40.
    EXPECT_EQ("midi 144 64 90 @12", plug->calls[0]);
    EXPECT_EQ("midi 128 64 0 @40", plug->calls[1]);
}

TEST_F(Entry, StartAndStopNoteRefuseWhatIsNotANote) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* name;
        float pitch, velocity;
        bool withParams, withId;
        OSStatus answer;
        const char* received;
    };
    // A missing block or id, or a pitch that is not finite or lies outside 0..127, is refused.
    // Pitch 127.5 becomes key 127; velocity is clamped into 0..127, and NaN gives 0.
    const Case cases[] = {
        {"no parameters", 60, 100, false, true, kAudio_ParamError, ""},
        {"no id", 60, 100, true, false, kAudio_ParamError, ""},
        {"pitch NaN", nan, 100, true, true, kAudio_ParamError, ""},
        {"pitch infinite", inf, 100, true, true, kAudio_ParamError, ""},
        {"pitch below 0", -1, 100, true, true, kAudio_ParamError, ""},
        {"pitch 128", 128, 100, true, true, kAudio_ParamError, ""},
        {"pitch 127.5", 127.5f, 100, true, true, noErr, "midi 144 127 100 @0"},
        {"velocity above 127", 60, 300, true, true, noErr, "midi 144 60 127 @0"},
        {"velocity below 0", 60, -5, true, true, noErr, "midi 144 60 0 @0"},
        {"velocity NaN", 60, nan, true, true, noErr, "midi 144 60 0 @0"},
    };
    for (const Case& c : cases) {
        plug->calls.clear();
        MusicDeviceNoteParams note{2, c.pitch, c.velocity, {}};
        // The 999 sentinel shows that a refused start leaves the caller's id unwritten.
        NoteInstanceID id = 999;
        EXPECT_EQ(c.answer, MusicDeviceStartNote(unit, 0, 0, c.withId ? &id : nullptr, 0,
                                                 c.withParams ? &note : nullptr))
            << c.name;
        if (*c.received) {
            ASSERT_EQ(1u, plug->calls.size()) << c.name;
            EXPECT_EQ(c.received, plug->calls[0]) << c.name;
        } else {
            EXPECT_TRUE(plug->calls.empty()) << c.name;
            EXPECT_EQ(999u, id) << c.name;
        }
    }
    plug->calls.clear();
    // Stopping ids 128 and 0xFFFFFFFF answers noErr but sends nothing.
    EXPECT_EQ(noErr, MusicDeviceStopNote(unit, 0, 128, 0));
    EXPECT_EQ(noErr, MusicDeviceStopNote(unit, 0, 0xFFFFFFFF, 0));
    EXPECT_TRUE(plug->calls.empty());
}

TEST_F(Entry, ParametersAreReadAndSetInTheGlobalScopeWithinTheirRange) {
    AudioUnitParameterValue value = 0;
    EXPECT_EQ(noErr, AudioUnitGetParameter(unit, TestPlugAU::kOffset, kAudioUnitScope_Global, 0, &value));
    EXPECT_EQ(3.0f, value);
    // 50 is beyond the gain's range; the stored value 12 shows it was clamped to the upper bound.
    EXPECT_EQ(noErr, AudioUnitSetParameter(unit, TestPlugAU::kGain, kAudioUnitScope_Global, 0, 50.0f, 0));
    EXPECT_EQ(12.0, plug->GetParam(TestPlugAU::kGain)->Value());
    EXPECT_EQ("change 0", plug->calls.back());
    // A hidden parameter is still a parameter; past the list there is none.
    EXPECT_EQ(noErr, AudioUnitSetParameter(unit, TestPlugAU::kHiddenB, kAudioUnitScope_Global, 0, 4.0f, 0));
    EXPECT_EQ(4.0, plug->GetParam(TestPlugAU::kHiddenB)->Value());
    // kParams is one past the last parameter, so it is the first id with no parameter behind it.
    EXPECT_EQ(kAudioUnitErr_InvalidParameter,
              AudioUnitSetParameter(unit, TestPlugAU::kParams, kAudioUnitScope_Global, 0, 1.0f, 0));
    EXPECT_EQ(kAudioUnitErr_InvalidParameter,
              AudioUnitGetParameter(unit, 0xFFFFFFFF, kAudioUnitScope_Global, 0, &value));
    // Any scope other than global is refused with kAudioUnitErr_InvalidProperty for both get and
    // set.
    EXPECT_EQ(kAudioUnitErr_InvalidProperty,
              AudioUnitSetParameter(unit, TestPlugAU::kGain, kAudioUnitScope_Input, 0, 1.0f, 0));
    EXPECT_EQ(kAudioUnitErr_InvalidProperty,
              AudioUnitGetParameter(unit, TestPlugAU::kGain, kAudioUnitScope_Output, 0, &value));
}

// A control that draws nothing: the editor's value is what is looked at.
struct ValueControl : IControl {
    using IControl::IControl;
    bool Draw(IGraphics*) override { return true; }
};

TEST_F(Entry, TheEditorShowsWhatTheHostSets) {
    auto* editor = new IGraphicsLinux(plug, 100, 100, 0);
    auto* gain = new ValueControl(plug, IRECT(0, 0, 10, 10), TestPlugAU::kGain);
    editor->AttachControl(gain);
    plug->AttachGraphics(editor);
    // The control follows at the editor's next tick (the plug-in's idle call), never on the
    // thread that set the parameter.
    ASSERT_EQ(noErr, AudioUnitSetParameter(unit, TestPlugAU::kGain, kAudioUnitScope_Global, 0, 50.0f, 0));
    // The idle call is what carries the parameter value into the control.
    plug->OnIdle();
    EXPECT_EQ(1.0, gain->value.load());
    ASSERT_EQ(noErr, AudioUnitSetParameter(unit, TestPlugAU::kGain, kAudioUnitScope_Global, 0, -12.0f, 0));
    // Two sets before one idle tick: the control shows only the second.
    ASSERT_EQ(noErr, AudioUnitSetParameter(unit, TestPlugAU::kGain, kAudioUnitScope_Global, 0, -29.0f, 0));
    plug->OnIdle();
    EXPECT_DOUBLE_EQ(0.5, gain->value.load()) << "the newest value";
}

TEST_F(Entry, ScheduledParametersApplyImmediateEventsUntilTheFirstError) {
    auto immediate = [](AudioUnitParameterID id, AudioUnitScope scope, float value) {
        AudioUnitParameterEvent e{};
        e.scope = scope;
        e.parameter = id;
        e.eventType = kParameterEvent_Immediate;
        e.eventValues.immediate.value = value;
        return e;
    };
    AudioUnitParameterEvent ramp = immediate(TestPlugAU::kActive, kAudioUnitScope_Global, 0);
    ramp.eventType = kParameterEvent_Ramped;
    const AudioUnitParameterEvent events[] = {immediate(TestPlugAU::kGain, kAudioUnitScope_Global, -12.0f),
                                              ramp, immediate(TestPlugAU::kMode, kAudioUnitScope_Input, 2.0f),
                                              immediate(TestPlugAU::kOffset, kAudioUnitScope_Global, -4.0f)};
    // Gain is applied. The ramp is not immediate and leaves kActive at 1. The input-scope event
    // fails with the scope error, so kOffset after it keeps 3.
    EXPECT_EQ(kAudioUnitErr_InvalidProperty, AudioUnitScheduleParameters(unit, events, 4));
    EXPECT_EQ(-12.0, plug->GetParam(TestPlugAU::kGain)->Value());
    EXPECT_EQ(1.0, plug->GetParam(TestPlugAU::kActive)->Value());
    EXPECT_EQ(1.0, plug->GetParam(TestPlugAU::kMode)->Value());
    EXPECT_EQ(3.0, plug->GetParam(TestPlugAU::kOffset)->Value());
    // A null event list is a parameter error only when the count is non-zero; with a count of 0 it
    // answers noErr.
    EXPECT_EQ(kAudio_ParamError, AudioUnitScheduleParameters(unit, nullptr, 1));
    EXPECT_EQ(noErr, AudioUnitScheduleParameters(unit, nullptr, 0));
}

TEST_F(Entry, TheOldViewComponentGivesNoControlWithoutAnEditor) {
    const ComponentDescription cd{kAudioUnitCarbonViewComponentType, TestPlugAU::kUniqueId,
                                  TestPlugAU::kMakerId, 0, 0};
    AudioUnit view = nullptr;
    ASSERT_EQ(noErr, OpenComponentWithEntry(&cd, IPlugAU::IPlugAUCarbonViewEntry, &view));
    // Starts non-null so the test proves the create call writes null when no editor is attached.
    void* control = reinterpret_cast<void*>(1);
    const uintptr_t args[] = {ComponentArg(unit), 0, 0, 0, 0, ComponentArg(&control)};
    EXPECT_EQ(noErr, CallComponentDispatch(view, kAudioUnitCarbonViewCreateSelect, args, 6));
    EXPECT_EQ(nullptr, control);
    // The view component refuses an audio unit selector.
    EXPECT_EQ(badComponentSelector, CallComponentDispatch(view, kAudioUnitInitializeSelect, nullptr, 0));
    EXPECT_EQ(noErr, CloseComponent(view));
}

// Logs each mouse event as "kind x y" and the modifiers that are set.
class MouseLog : public IControl {
public:
    // Parameter index -1: the control is bound to no parameter.
    MouseLog(IPlugBase* plug, IRECT r) : IControl(plug, r, -1) {}
    void OnMouseDown(int x, int y, IMouseMod* mod) override { record("down", x, y, mod); }
    void OnMouseUp(int x, int y, IMouseMod* mod) override { record("up", x, y, mod); }
    void OnMouseDrag(int x, int y, int, int, IMouseMod* mod) override { record("drag", x, y, mod); }
    void OnMouseDblClick(int x, int y, IMouseMod* mod) override { record("dbl", x, y, mod); }
    void OnMouseOver(int x, int y, IMouseMod* mod) override { record("over", x, y, mod); }
    bool Draw(IGraphics*) override { return true; }

    std::vector<std::string> log;

private:
    // Appends the name of each set modifier in the fixed order L R S C A, so every log line reads
    // the same way for the same event.
    void record(const char* kind, int x, int y, IMouseMod* mod) {
        std::string line = std::string(kind) + " " + std::to_string(x) + " " + std::to_string(y);
        for (const auto& [set, name] :
             {std::pair{mod->L, " L"}, std::pair{mod->R, " R"}, std::pair{mod->S, " S"},
              std::pair{mod->C, " C"}, std::pair{mod->A, " A"}})
            if (set) line += name;
        log.push_back(line);
    }
};

// The window system's events reach the editor at editor points, with their buttons, click
// counts and modifiers.
TEST_F(Entry, TheCocoaViewHandsTheWindowSystemsEventsToTheEditor) {
    auto* editor = new IGraphicsLinux(plug, 120, 80, 0);
    auto* log = new MouseLog(plug, IRECT(0, 0, 120, 80));
    editor->AttachControl(log);
    // Without this the mouse-moved event would not reach OnMouseOver.
    editor->HandleMouseOver(true);
    plug->AttachGraphics(editor);
    void* factory = IPlugAUViewFactory::Init();
    NSView* view = IPlugAUViewFactory::UIViewForAudioUnit(factory, unit, NSSize{0, 0});
    ASSERT_NE(nullptr, view);
    // The view opens at the editor's size, and after the Resize below it follows the editor.
    EXPECT_EQ(120.0, view->frameSize.width);
    EXPECT_EQ(80.0, view->frameSize.height);
    struct Case {
        NSEventType type;
        double x, y;
        long clicks;
        unsigned long flags;
    };
    // View points have their origin at the bottom left: (12, 70) is the editor's (10, 7).
    const Case cases[] = {
        {NSEventTypeLeftMouseDown, 12, 70, 1, 0},
        {NSEventTypeLeftMouseDragged, 22, 60, 0, NSEventModifierFlagShift},
        {NSEventTypeLeftMouseUp, 22, 60, 1, 0},
        {NSEventTypeLeftMouseDown, 22, 60, 2, 0},
        {NSEventTypeLeftMouseUp, 22, 60, 2, 0},
        {NSEventTypeLeftMouseDown, 12, 70, 1, NSEventModifierFlagCommand | NSEventModifierFlagOption},
        {NSEventTypeLeftMouseUp, 12, 70, 1, 0},
        {NSEventTypeRightMouseDown, 12, 70, 1, NSEventModifierFlagControl},
        {NSEventTypeRightMouseUp, 12, 70, 1, 0},
        {NSEventTypeMouseMoved, 32, 50, 0, 0},
    };
    for (const Case& c : cases) {
        const NSEvent event{c.type, NSPoint{c.x, c.y}, c.clicks, c.flags};
        // Each event's expected log line is listed in the same order as the cases: a second click
        // becomes "dbl", Command with Option is logged as R and A, and a right press with Control
        // is logged as R and C.
        NSViewHandleEvent(view, &event);
    }
    EXPECT_EQ((std::vector<std::string>{"down 10 7 L", "drag 20 17 L S", "up 20 17 L", "dbl 20 17 L",
                                        "up 20 17 L", "down 10 7 L R A", "up 10 7 L", "down 10 7 R C",
                                        "up 10 7 R", "over 30 27 L"}),
              log->log);
    editor->Resize(200, 100);
    EXPECT_EQ(200.0, view->frameSize.width);
    EXPECT_EQ(100.0, view->frameSize.height);
    IPlugAUViewFactory::Release(factory);
}

TEST_F(Entry, TheCocoaViewFactoryOpensTheEditorsViewWhenThereIsOne) {
    void* factory = IPlugAUViewFactory::Init();
    ASSERT_NE(nullptr, factory);
    // Without an editor there is no view, but the factory has already recorded the plug-in.
    EXPECT_EQ(nullptr, IPlugAUViewFactory::UIViewForAudioUnit(factory, unit, NSSize{100, 100}));
    EXPECT_EQ(plug, static_cast<IPlugAUViewFactory*>(factory)->mPlug);

    auto* editor = new IGraphicsLinux(plug, 120, 80, 0);
    plug->AttachGraphics(editor);
    // With an editor attached, the view gets an event handler and the editor gets a window.
    NSView* view = IPlugAUViewFactory::UIViewForAudioUnit(factory, unit, NSSize{1, 1});
    ASSERT_NE(nullptr, view);
    EXPECT_NE(nullptr, view->handleEvent);
    EXPECT_NE(nullptr, editor->GetWindow());
    IPlugAUViewFactory::Release(factory);

    // The old view component closes the editor's window when it closes.
    const ComponentDescription cd{kAudioUnitCarbonViewComponentType, TestPlugAU::kUniqueId,
                                  TestPlugAU::kMakerId, 0, 0};
    AudioUnit viewComponent = nullptr;
    ASSERT_EQ(noErr, OpenComponentWithEntry(&cd, IPlugAU::IPlugAUCarbonViewEntry, &viewComponent));
    void* control = reinterpret_cast<void*>(1);
    const uintptr_t args[] = {ComponentArg(unit), 0, 0, 0, 0, ComponentArg(&control)};
    EXPECT_EQ(noErr, CallComponentDispatch(viewComponent, kAudioUnitCarbonViewCreateSelect, args, 6));
    EXPECT_EQ(noErr, CloseComponent(viewComponent));
    // Closing the old view component closes the editor's window even though the view factory
    // opened it.
    EXPECT_EQ(nullptr, editor->GetWindow());
}

} // namespace
