// The edit-controller side of the binding: parameter information and texts, units and
// programs, the editor state, the host notifications and the views.
#include "HeadlessView.h"
#include "VST3Fixture.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <thread>

namespace {

using namespace Steinberg;
using namespace Steinberg::Vst;

// A NaN value is used to check that setParamNormalized refuses a value that is not a number and
// leaves the parameter as it was.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Copies a null-terminated char16 string into a std::u16string, so EXPECT_EQ compares the
// characters and not the pointers.
std::u16string text16(const char16* s) {
    return std::u16string(s);
}

// Parameters of every shape the information rules tell apart.
class ShapesPlug : public IPlugVST3 {
public:
    // The enumerators are used both as parameter indices and as VST3 parameter ids. kUndefined is
    // never initialised, which shows how an undefined slot is reported. kNumParams is the count
    // and also the first id that is out of range.
    enum {
        kIntFive,    // int 0-10, default 5
        kDouble,     // double 0-1
        kEnumEight,  // enum of 8
        kUndefined,  // never defined
        kNameless,   // int defined with an empty name
        kBelowRange, // int 0-10 whose default is -1
        kOnOff,      // enum of 2 with the texts "off" and "on"
        kRange2To10, // int 2-10
        kNotAutomated,
        kNumParams
    };

    ShapesPlug()
        : IPlugVST3(IPlugInstanceInfo(), kNumParams, kNumParams, "0-2", 0, "Shapes", "", "Halvo", 0x10000, 1,
                    2, 0, true, true, true) {
        initialize(IPlugInstanceInfo(), kNumParams, "0-2", 0, "Shapes", "", "Halvo", 0x10000, 1, 2, 0, true,
                   true, true);
        // Default 5 in the range 0 to 10 gives a normalized default of 5 / 10 = 0.5 and a step
        // count of 10 - 0 = 10. Its units "st" appear in the information.
        GetParam(kIntFive)->InitInt("Int", 5, 0, 10, "st");
        // A continuous double has a step count of 0. Its default of 0.25 over the range 0 to 1 is
        // also its normalized default.
        GetParam(kDouble)->InitDouble("Double", 0.25, 0.0, 1.0, 0.01);
        // An enum of 8 values has 8 - 1 = 7 steps.
        GetParam(kEnumEight)->InitEnum("Enum", 0, 8);
        // The empty name is replaced for the host by "Parameter 4", built from the index. The
        // parameter's own name stays empty, as the final check of the first test shows.
        GetParam(kNameless)->InitInt("", 0, 0, 100000);
        // A default below the range, as some of the program's parameters have.
        GetParam(kBelowRange)->InitInt("Below", -1, 0, 10);
        // A two-valued enum with display texts, so getParamStringByValue at 1.0 yields "on"
        // instead of a number.
        GetParam(kOnOff)->InitEnum("Switch", 0, 2);
        GetParam(kOnOff)->SetDisplayText(0, "off");
        GetParam(kOnOff)->SetDisplayText(1, "on");
        // Range 2 to 10 spans 8. Normalized 0.5 maps to 2 + 0.5 * 8 = 6, and plain 4 maps to (4 -
        // 2) / 8 = 0.25.
        GetParam(kRange2To10)->InitInt("From two", 2, 2, 10);
        GetParam(kNotAutomated)->InitBool("Fixed", false);
        // Clearing mCanAutomate removes kCanAutomate, so this bool parameter reports kNoFlags with
        // a step count of 1.
        GetParam(kNotAutomated)->mCanAutomate = false;
    }
    // MIDI output is dropped but reported as sent.
    bool SendMidiMsgs(WDL_TypedBuf<IMidiMsg>*) override { return true; }
};

// Each test gets a fresh plug-in, initialised against the test host. TearDown calls terminate
// before release, so the plug-in is shut down before the fixture drops its reference.
struct ShapesFixture : ::testing::Test {
    void SetUp() override {
        plug = new ShapesPlug;
        // If initialize fails, the ASSERT in SetUp stops the test before any case runs.
        ASSERT_EQ(plug->initialize(host.unknown()), kResultOk);
    }
    void TearDown() override {
        plug->terminate();
        plug->release();
    }
    ShapesPlug* plug = nullptr;
    vst3host::HostApplication host;
};

TEST_F(ShapesFixture, InformationFollowsEachParameterShape) {
    struct Case {
        int index;
        const char16* title;
        const char16* units;
        int32 stepCount;
        double defaultNormalized;
        int32 flags;
    };
    // The undefined slot is expected to come back hidden and read-only, titled "Unused 3" with one
    // step.
    const int32 hiddenReadOnly = ParameterInfo::kIsHidden | ParameterInfo::kIsReadOnly;
    const Case cases[] = {
        {ShapesPlug::kIntFive, u"Int", u"st", 10, 0.5, ParameterInfo::kCanAutomate},
        {ShapesPlug::kDouble, u"Double", u"", 0, 0.25, ParameterInfo::kCanAutomate},
        {ShapesPlug::kEnumEight, u"Enum", u"", 7, 0.0, ParameterInfo::kCanAutomate},
        {ShapesPlug::kUndefined, u"Unused 3", u"", 1, 0.0, hiddenReadOnly},
        {ShapesPlug::kNameless, u"Parameter 4", u"", 100000, 0.0, ParameterInfo::kCanAutomate},
        {ShapesPlug::kBelowRange, u"Below", u"", 10, 0.0, ParameterInfo::kCanAutomate},
        {ShapesPlug::kNotAutomated, u"Fixed", u"", 1, 0.0, ParameterInfo::kNoFlags},
    };
    for (const Case& c : cases) {
        ParameterInfo info;
        // Filling the struct with 0xAB makes any field that getParameterInfo leaves unwritten show
        // up as garbage. It can no longer pass by chance as a zero.
        std::memset(&info, 0xAB, sizeof(info));
        ASSERT_EQ(plug->getParameterInfo(c.index, info), kResultTrue);
        EXPECT_EQ(info.id, static_cast<ParamID>(c.index));
        EXPECT_EQ(text16(info.title), c.title) << c.index;
        // Every parameter is expected to have an empty short title.
        EXPECT_EQ(text16(info.shortTitle), u"") << c.index;
        EXPECT_EQ(text16(info.units), c.units) << c.index;
        EXPECT_EQ(info.stepCount, c.stepCount) << c.index;
        // For kBelowRange, the default of -1 lies below the range 0 to 10. It is expected to
        // report a normalized default of 0.0, not a negative number.
        EXPECT_DOUBLE_EQ(info.defaultNormalizedValue, c.defaultNormalized) << c.index;
        // Every parameter is placed in the root unit.
        EXPECT_EQ(info.unitId, kRootUnitId);
        EXPECT_EQ(info.flags, c.flags) << c.index;
    }
    // The fallback title is produced for the host only. It does not write back into the parameter.
    EXPECT_STREQ(plug->GetParam(ShapesPlug::kNameless)->GetNameForHost(), "") << "the plug-in's name stays";
}

TEST_F(ShapesFixture, TextsAndConversionsGoThroughTheParameter) {
    String128 text{};
    ASSERT_EQ(plug->getParamStringByValue(ShapesPlug::kOnOff, 1.0, text), kResultOk);
    EXPECT_EQ(text16(text), u"on");
    // A normalized 0.5 on the range 0 to 10 prints as the whole number "5".
    ASSERT_EQ(plug->getParamStringByValue(ShapesPlug::kIntFive, 0.5, text), kResultOk);
    EXPECT_EQ(text16(text), u"5");
    // An id equal to kNumParams is past the last parameter and is refused.
    EXPECT_EQ(plug->getParamStringByValue(ShapesPlug::kNumParams, 0.5, text), kResultFalse);

    struct Case {
        int index;
        const char16* text;
        double normalized;
    };
    // "6" gives (6 - 2) / 8 = 0.5, and "99" is limited to 10, giving 1.0. For kIntFive, "2.5"
    // gives 2.5 / 10 = 0.25, so the typed value is not rounded to a whole step.
    const Case cases[] = {
        {ShapesPlug::kRange2To10, u"abc", 0.0}, // no number reads as 0, limited to 2
        {ShapesPlug::kRange2To10, u"6", 0.5},
        {ShapesPlug::kRange2To10, u"99", 1.0},
        {ShapesPlug::kIntFive, u"2.5", 0.25},
    };
    for (const Case& c : cases) {
        String128 typed{};
        // typed is zero-initialised, so copying only the characters leaves the rest of the buffer
        // as terminators.
        std::copy(c.text, c.text + std::char_traits<char16>::length(c.text), typed);
        // The output starts at -1 so that a call which never writes it cannot pass.
        ParamValue value = -1.0;
        ASSERT_EQ(plug->getParamValueByString(c.index, typed, value), kResultOk);
        EXPECT_DOUBLE_EQ(value, c.normalized) << c.index;
    }
    // A text without its terminator is read no further than 128 units.
    char16 unterminated[128];
    // Without a terminator, the 128 sevens read as a number far above 10. It is limited to 10,
    // which is normalized 1.0.
    std::fill(std::begin(unterminated), std::end(unterminated), u'7');
    ParamValue value = -1.0;
    EXPECT_EQ(plug->getParamValueByString(ShapesPlug::kIntFive, unterminated, value), kResultOk);
    EXPECT_DOUBLE_EQ(value, 1.0);

    EXPECT_DOUBLE_EQ(plug->normalizedParamToPlain(ShapesPlug::kRange2To10, 0.5), 6.0);
    EXPECT_DOUBLE_EQ(plug->plainParamToNormalized(ShapesPlug::kRange2To10, 4.0), 0.25);
    // For an id that is not a parameter, the plain value comes back unchanged instead of an error.
    EXPECT_DOUBLE_EQ(plug->plainParamToNormalized(12345, 4.0), 4.0) << "an unknown id gives the plain value";
}

TEST_F(ShapesFixture, HostValuesReachOnlyTheParameterAndNumbersOnly) {
    IParam* param = plug->GetParam(ShapesPlug::kRange2To10);
    struct Case {
        ParamID id;
        double value;
        tresult result;
        double plain;
    };
    // The cases run in order against one parameter, and the plain column is the value after each
    // call. NaN and infinity are refused and leave 6. Then -0.5 is limited to 2 and 1.5 to 10. The
    // unknown and bypass ids are refused and leave 10 in place.
    const Case cases[] = {
        {ShapesPlug::kRange2To10, 0.5, kResultOk, 6.0},
        {ShapesPlug::kRange2To10, kNaN, kResultFalse, 6.0},
        {ShapesPlug::kRange2To10, std::numeric_limits<double>::infinity(), kResultFalse, 6.0},
        {ShapesPlug::kRange2To10, -0.5, kResultOk, 2.0},
        {ShapesPlug::kRange2To10, 1.5, kResultOk, 10.0},
        {ShapesPlug::kNumParams, 0.5, kResultFalse, 10.0},
        {IPlugVST3::kBypassParamId, 1.0, kResultFalse, 10.0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(plug->setParamNormalized(c.id, c.value), c.result) << c.value;
        EXPECT_EQ(param->Value(), c.plain) << c.value;
    }
    // The last accepted value was plain 10, which is normalized (10 - 2) / 8 = 1.0.
    EXPECT_DOUBLE_EQ(plug->getParamNormalized(ShapesPlug::kRange2To10), 1.0);
    // Reading an unknown id, or the bypass id on this plug-in, yields 0.0 rather than an error.
    EXPECT_EQ(plug->getParamNormalized(ShapesPlug::kNumParams), 0.0);
    EXPECT_EQ(plug->getParamNormalized(IPlugVST3::kBypassParamId), 0.0);
}

TEST_F(VST3Fixture, UnitsAndProgramListAnswerAsTheHostExpects) {
    start();
    // Only the root unit exists, and no program lists are offered.
    EXPECT_EQ(plug->getUnitCount(), 1);
    EXPECT_EQ(plug->getProgramListCount(), 0);
    // No program list at all: a host would switch programs through 'prst' on the audio thread.
    ProgramListInfo list{};
    EXPECT_EQ(plug->getProgramListInfo(0, list), kResultFalse);
    EXPECT_EQ(plug->getProgramListInfo(1, list), kResultFalse);
    String128 name;
    std::fill(std::begin(name), std::end(name), u'x');
    EXPECT_EQ(plug->getProgramName(IPlugVST3::kPresetParamId, 0, name), kResultFalse);
    EXPECT_EQ(plug->getProgramName(1, 0, name), kResultFalse);
    // Program info and pitch names are reported as not implemented, which differs from the
    // kResultFalse answers above.
    EXPECT_EQ(plug->getProgramInfo(IPlugVST3::kPresetParamId, 0, "name", name), kNotImplemented);
    EXPECT_EQ(plug->hasProgramPitchNames(IPlugVST3::kPresetParamId, 0), kNotImplemented);
    EXPECT_EQ(plug->getProgramPitchName(IPlugVST3::kPresetParamId, 0, 60, name), kNotImplemented);
    EXPECT_EQ(plug->selectUnit(0), kNotImplemented);
    UnitID unit = 7;
    EXPECT_EQ(plug->getUnitByBus(kEvent, kInput, 0, 0, unit), kNotImplemented);
    EXPECT_EQ(plug->setUnitProgramData(0, 0, nullptr), kNotImplemented);
    // The selected unit is always the root unit, id 0.
    EXPECT_EQ(plug->getSelectedUnit(), 0);
}

// ---- Editor state

std::vector<char> editorState(VST3TestPlug* plug) {
    // The helper returns a value, so it uses EXPECT_EQ. Googletest allows ASSERT_ only in
    // functions that return void.
    vst3host::MemoryStream stream;
    EXPECT_EQ(plug->getEditorState(&stream), kResultOk);
    return stream.data;
}

TEST_F(VST3Fixture, EditorStateIsTheChunkThenTheBypassFlag) {
    start();
    std::vector<char> off = editorState(plug);
    // 1004 bytes are the 1000-byte chunk followed by a 4-byte bypass flag. The loop checks that
    // chunk byte i holds i & 0xFF.
    ASSERT_EQ(off.size(), 1004u);
    for (int i = 0; i < VST3TestPlug::kChunkSize; ++i)
        ASSERT_EQ(static_cast<unsigned char>(off[i]), i & 0xFF);
    // An unbypassed plug-in writes the flag as four zero bytes.
    EXPECT_EQ(std::vector<char>(off.end() - 4, off.end()), (std::vector<char>{0, 0, 0, 0}));

    // A second plug-in instance receives the state, so the saved flag is read by a plug-in that
    // never saw it set.
    auto* bypassed = new VST3TestPlug;
    ASSERT_EQ(bypassed->initialize(host.unknown()), kResultOk);
    vst3host::MemoryStream flagged;
    flagged.data = off;
    // Byte 1000 is the first byte of the flag. Setting it to 1 marks the state as bypassed, and
    // saving again writes {1, 0, 0, 0}.
    flagged.data[1000] = 1;
    ASSERT_EQ(bypassed->setEditorState(&flagged), kResultOk);
    std::vector<char> on = editorState(bypassed);
    EXPECT_EQ(on.size(), 1004u);
    EXPECT_EQ(std::vector<char>(on.end() - 4, on.end()), (std::vector<char>{1, 0, 0, 0}));
    bypassed->terminate();
    bypassed->release();
}

// Chunk and flag are applied together or not at all: a stream whose flag is missing or other
// than 0 or 1 is refused before the chunk is handed over, so false never follows a change.
TEST_F(VST3Fixture, EditorStateRestoreAppliesTheChunkOnlyWithAWholeFlag) {
    start();
    std::vector<char> saved = editorState(plug);
    // The saved state is marked bypassed, so the cases that apply it can show the flag taking
    // effect.
    saved[1000] = 1;
    struct Case {
        const char* name;
        size_t keep; // bytes of the saved stream the host gives
        char flag;   // the flag's first byte
        tresult result;
        bool applied;
        bool bypassed;
    };
    const Case cases[] = {
        {"whole", 1004, 1, kResultOk, true, true},
        {"flag off", 1004, 0, kResultOk, true, false},
        {"no flag", 1000, 1, kResultFalse, false, false},
        {"half a flag", 1002, 1, kResultFalse, false, false},
        {"flag 2", 1004, 2, kResultFalse, false, false},
        {"empty", 0, 1, kResultFalse, false, false},
    };
    for (const Case& c : cases) {
        auto* fresh = new VST3TestPlug;
        ASSERT_EQ(fresh->initialize(host.unknown()), kResultOk);
        vst3host::MemoryStream stream;
        // The iterator offset is cast to a signed type because c.keep is a size_t.
        stream.data.assign(saved.begin(), saved.begin() + static_cast<long>(c.keep));
        // The flag byte is overwritten only when the kept stream is long enough to contain it.
        if (c.keep > 1000) stream.data[1000] = c.flag;
        EXPECT_EQ(fresh->setEditorState(&stream), c.result) << c.name;
        EXPECT_EQ(fresh->count("restore"), c.applied ? 1 : 0) << c.name;
        // The stream position is expected to equal the bytes given, up to 1004. This holds even
        // when the restore is refused, such as 1000 bytes for "no flag" and 1004 for "flag 2".
        EXPECT_EQ(stream.position, static_cast<int64>(std::min<size_t>(c.keep, 1004))) << c.name;
        if (c.applied) {
            ASSERT_EQ(fresh->restored.size(), 1000u) << c.name;
            EXPECT_EQ(std::memcmp(fresh->restored.data(), saved.data(), 1000), 0) << c.name;
            // The chunk is expected to be handed over whole, from offset 0, with the skipping flag
            // that the test plug-in records left false.
            EXPECT_EQ(fresh->restoredFrom, 0);
            EXPECT_FALSE(fresh->restoredSkipping);
        }
        // Bypass changes only when the chunk was applied. A refused stream leaves it at 0.0.
        EXPECT_EQ(fresh->getParamNormalized(IPlugVST3::kBypassParamId), c.bypassed ? 1.0 : 0.0) << c.name;
        fresh->terminate();
        fresh->release();
    }
}

// Takes no more than it is given, a few bytes a call.
struct TrickleStream : vst3host::MemoryStream {
    // When full, write reports zero bytes written and fails. Otherwise write stores at most 7
    // bytes a call, so a 1004-byte state needs 143 calls of 7 and one of 3, which is 144 calls.
    tresult write(void* buffer, int32 numBytes, int32* written) override {
        if (full) {
            if (written) *written = 0;
            return kResultFalse;
        }
        return MemoryStream::write(buffer, numBytes < 7 ? numBytes : 7, written);
    }
    tresult read(void* buffer, int32 numBytes, int32* read) override {
        // Reads are capped at 7 bytes too, so a restore must loop until it has every byte it
        // needs.
        return MemoryStream::read(buffer, numBytes < 7 ? numBytes : 7, read);
    }
    bool full = false;
};

TEST_F(VST3Fixture, EditorStateGoesThroughStreamsThatTakePiecesAndFailsOnAFullOne) {
    start();
    TrickleStream trickle;
    ASSERT_EQ(plug->getEditorState(&trickle), kResultOk);
    EXPECT_EQ(trickle.data.size(), 1004u);
    // The stream is rewound so the restore reads what was just written from its start.
    trickle.position = 0;
    auto* fresh = new VST3TestPlug;
    ASSERT_EQ(fresh->initialize(host.unknown()), kResultOk);
    EXPECT_EQ(fresh->setEditorState(&trickle), kResultOk);
    EXPECT_EQ(fresh->restored.size(), 1000u);
    fresh->terminate();
    fresh->release();

    TrickleStream full;
    full.full = true;
    // A stream that accepts nothing makes getEditorState fail rather than report a partial save.
    EXPECT_EQ(plug->getEditorState(&full), kResultFalse);
    EXPECT_EQ(plug->getEditorState(nullptr), kResultFalse);
    EXPECT_EQ(plug->setEditorState(nullptr), kResultFalse);
}

TEST_F(VST3Fixture, ComponentStateIsEmptyAndAcceptsAnything) {
    start();
    IComponent* component = plug;
    vst3host::MemoryStream saved;
    // The component state is empty. Restoring it touches nothing, and no call is recorded in the
    // test plug-in.
    EXPECT_EQ(component->getState(&saved), kResultOk);
    EXPECT_TRUE(saved.data.empty());
    vst3host::MemoryStream junk;
    junk.data = {1, 2, 3, 4, 5};
    plug->calls.clear();
    EXPECT_EQ(component->setState(&junk), kResultOk);
    EXPECT_EQ(plug->setComponentState(&junk), kResultOk);
    EXPECT_TRUE(plug->calls.empty());
    // The junk bytes leave the int parameter at its value of 0.
    EXPECT_EQ(plug->GetParam(VST3TestPlug::kIntParam)->Value(), 0.0);
}

// ---- Host notifications

TEST_F(VST3Fixture, EditCallsWithoutAHandlerAnswerFalse) {
    start();
    // Before a component handler is set, begin, perform and end edits all answer kResultFalse.
    EXPECT_EQ(plug->beginEdit(0), kResultFalse);
    EXPECT_EQ(plug->performEdit(0, 0.5), kResultFalse);
    EXPECT_EQ(plug->endEdit(0), kResultFalse);
    plug->setComponentHandler(&handler);
    EXPECT_EQ(plug->beginEdit(0), kResultOk);
    EXPECT_EQ(handler.recorded(), std::vector<std::string>{"begin 0"});
}

TEST_F(VST3Fixture, EditorGesturesReachTheHostAtOnceForVisibleParametersOnly) {
    start();
    plug->setComponentHandler(&handler);
    // With the enum parameter excluded from the host and index 99 outside the parameters, only
    // parameter 0's gesture is expected to reach the handler.
    plug->GetParam(VST3TestPlug::kEnumParam)->mHostExcluded = 1;
    for (int idx : {int(VST3TestPlug::kIntParam), int(VST3TestPlug::kEnumParam), 99}) {
        plug->BeginInformHostOfParamChange(idx);
        plug->SetParameterFromGUI(idx, 0.5);
        plug->EndInformHostOfParamChange(idx);
    }
    EXPECT_EQ(handler.recorded(), (std::vector<std::string>{"begin 0", "perform 0 0.5", "end 0"}));
}

TEST_F(VST3Fixture, ChangesFromOtherThreadsWaitForTheUserInterfaceThread) {
    start();
    plug->setComponentHandler(&handler);
    // Every change here is made from a second thread, which queues it instead of calling the
    // handler directly.
    std::thread audio([&] {
        plug->BeginInformHostOfParamChange(VST3TestPlug::kDoubleParam);
        plug->InformHostOfParamChange(VST3TestPlug::kDoubleParam, 0.25);
        plug->InformHostOfParamChange(VST3TestPlug::kIntParam, 0.5);
        plug->InformHostOfParamChange(VST3TestPlug::kDoubleParam, 0.75);
        plug->EndInformHostOfParamChange(VST3TestPlug::kDoubleParam);
        plug->SetLatency(12);
        plug->ResizeGraphics(100, 50);
    });
    audio.join();
    EXPECT_TRUE(handler.recorded().empty()) << "nothing reaches the host from the other thread";

    // Any call on the user-interface thread, here a read of a value, delivers the queue. The two
    // writes to the double parameter arrive as one gesture carrying the last value, 0.75. The lone
    // change to the int parameter is wrapped in begin and end. The latency change becomes restart
    // flag 8, which is VST3's kLatencyChanged.
    plug->getParamNormalized(0);
    EXPECT_EQ(handler.recorded(), (std::vector<std::string>{"begin 1", "perform 1 0.75", "end 1", "begin 0",
                                                            "perform 0 0.5", "end 0", "restart 8"}));
    // Every handler call is expected to happen on this thread, not on the one that queued the
    // change.
    for (std::thread::id thread : handler.recordedThreads())
        EXPECT_EQ(thread, std::this_thread::get_id());
    handler.clear();
    plug->DeliverHostNotifications();
    EXPECT_TRUE(handler.recorded().empty()) << "each change is delivered once";
}

// A host that reads each value back inside performEdit, as hosts do.
class ReadingBackHandler : public vst3host::ComponentHandler {
public:
    // The handler calls getParamNormalized from inside performEdit, which is a call that delivers
    // the queue. The next test expects this re-entry to neither split nor repeat a gesture.
    tresult performEdit(ParamID id, ParamValue value) override {
        const tresult result = ComponentHandler::performEdit(id, value);
        if (plug) plug->getParamNormalized(id);
        return result;
    }
    IPlugVST3* plug = nullptr;
};

TEST_F(VST3Fixture, AHostReadingBackWhileHandedTheQueueGetsEachGestureWhole) {
    start();
    ReadingBackHandler reader;
    reader.plug = plug;
    plug->setComponentHandler(&reader);
    std::thread([&] {
        plug->InformHostOfParamChange(VST3TestPlug::kDoubleParam, 0.25);
        plug->InformHostOfParamChange(VST3TestPlug::kIntParam, 0.5);
    }).join();
    plug->getParamNormalized(0);
    EXPECT_EQ(reader.recorded(), (std::vector<std::string>{"begin 1", "perform 1 0.25", "end 1", "begin 0",
                                                           "perform 0 0.5", "end 0"}));
    // The fixture's own handler is restored, so the plug-in is not left pointing at a local that
    // is about to go out of scope.
    plug->setComponentHandler(&handler);
}

TEST_F(VST3Fixture, AHostRestoreAsksForOneRestartInsteadOfEveryChange) {
    start();
    plug->setComponentHandler(&handler);
    std::vector<char> saved = editorState(plug);
    vst3host::MemoryStream stream;
    stream.data = saved;
    ASSERT_EQ(plug->setEditorState(&stream), kResultOk);
    // The test plug-in's restore sets parameter 0, but the host sees only one restart with flag 4,
    // which is kParamValuesChanged. It does not see a begin, perform and end.
    EXPECT_EQ(plug->count("change 0"), 1) << "the restore set a parameter as the editor does";
    EXPECT_EQ(handler.recorded(), std::vector<std::string>{"restart 4"});
}

TEST_F(VST3Fixture, TheRunLoopTimerDeliversTheQueue) {
    vst3host::RunLoop runLoop;
    // The run loop is given before start, so the delivery timer is registered during
    // initialisation with the interval 100.
    plug->setHostRunLoop(&runLoop);
    start();
    ASSERT_EQ(runLoop.timers.size(), 1u);
    EXPECT_EQ(runLoop.timers.begin()->second, 100u);
    plug->setComponentHandler(&handler);
    std::thread([&] { plug->InformHostOfParamChange(VST3TestPlug::kIntParam, 0.2); }).join();
    EXPECT_TRUE(handler.recorded().empty());
    // Firing the timer once delivers the queued change without any other call on this thread.
    EXPECT_EQ(runLoop.runTimers(), 1);
    EXPECT_EQ(handler.recorded(), (std::vector<std::string>{"begin 0", "perform 0 0.2", "end 0"}));
    plug->terminate();
    EXPECT_TRUE(runLoop.timers.empty()) << "terminate unregisters the timer";
    // Initialising again registers the timer again, and clearing the run loop removes it.
    plug->initialize(host.unknown());
    EXPECT_EQ(runLoop.timers.size(), 1u);
    plug->setHostRunLoop(nullptr);
    EXPECT_TRUE(runLoop.timers.empty());
}

// ---- Views

TEST_F(VST3Fixture, ViewsEnterTheListAndLeaveItWhenReleased) {
    start();
    // Only the "editor" view type is created. Other names and null give no view.
    EXPECT_EQ(plug->createView("other"), nullptr);
    EXPECT_EQ(plug->createView(nullptr), nullptr);
    IPlugView* first = plug->createView("editor");
    IPlugView* second = plug->createView("editor");
    ASSERT_TRUE(first && second);
    EXPECT_NE(first, second);
    EXPECT_EQ(plug->NViews(), 2);
    // The reference count of 3 is the fixture's reference plus one for each of the two views.
    EXPECT_EQ(plug->refCount(), 3u) << "each view holds the plug-in";
    first->release();
    EXPECT_EQ(plug->NViews(), 1);
    second->release();
    EXPECT_EQ(plug->NViews(), 0);
    EXPECT_EQ(plug->refCount(), 1u);

    // This view is kept past terminate. Terminate empties the list, and the later release still
    // works. Initialising again restores the state the fixture's teardown expects.
    IPlugView* kept = plug->createView("editor");
    plug->terminate();
    EXPECT_EQ(plug->NViews(), 0) << "terminate empties the list";
    kept->release();
    plug->initialize(host.unknown());
}

TEST_F(VST3Fixture, WithoutAnEditorEveryViewCallButRemovedAnswersFalse) {
    start();
    IPlugView* view = plug->createView("editor");
    ASSERT_NE(view, nullptr);
    vst3host::PlugFrame frame;
    ViewRect rect{0, 0, 10, 10};
    // Without an editor, attaching and sizing fail, and no timer or resize reaches the frame. Only
    // removed succeeds.
    EXPECT_EQ(view->isPlatformTypeSupported(kPlatformTypeX11EmbedWindowID), kResultFalse);
    EXPECT_EQ(view->setFrame(&frame), kResultFalse);
    EXPECT_EQ(view->attached(reinterpret_cast<void*>(0x1234), kPlatformTypeX11EmbedWindowID), kResultFalse);
    EXPECT_EQ(view->getSize(&rect), kResultFalse);
    EXPECT_EQ(view->onSize(&rect), kResultFalse);
    EXPECT_EQ(view->onSize(nullptr), kResultFalse);
    EXPECT_EQ(view->onKeyDown(u'a', 0, 0), kResultFalse);
    EXPECT_EQ(view->removed(), kResultOk);
    EXPECT_TRUE(frame.runLoop.timers.empty());
    plug->ResizeGraphics(10, 10);
    EXPECT_TRUE(frame.resizes.empty());
    view->setFrame(nullptr);
    view->release();
}

// The test plug-in with a headless editor: the view goes through the host's sequence.
TEST(IPlugVST3View, HostSequenceOpensResizesAndClosesTheEditor) {
    auto* plug = new VST3TestPlug(0, true, "0-2", true);
    auto* graphics = static_cast<IGraphicsLinux*>(plug->GetGUI());
    // The view factory gives the editor a HeadlessView at the graphics' size, so attached() opens
    // it without a display.
    graphics->SetViewFactory([](IGraphicsLinux* g, void* parent) -> std::unique_ptr<ViewBackend> {
        return std::make_unique<HeadlessView>(g, parent, g->Width(), g->Height());
    });
    vst3host::HostApplication host;
    ASSERT_EQ(plug->initialize(host.unknown()), kResultOk);
    vst3host::ComponentHandler handler;
    plug->setComponentHandler(&handler);

    IPlugView* view = plug->createView("editor");
    ASSERT_NE(view, nullptr);
    // Only the X11 embed window id is accepted. Another platform name and null are refused.
    EXPECT_EQ(view->isPlatformTypeSupported(kPlatformTypeX11EmbedWindowID), kResultTrue);
    EXPECT_EQ(view->isPlatformTypeSupported("NSView"), kResultFalse);
    EXPECT_EQ(view->isPlatformTypeSupported(nullptr), kResultFalse);
    vst3host::PlugFrame frame;
    EXPECT_EQ(view->setFrame(&frame), kResultOk);
    // Attaching with the wrong platform is refused before the editor is opened, so "open" is
    // recorded only by the next call.
    EXPECT_EQ(view->attached(reinterpret_cast<void*>(0x1234), "NSView"), kResultFalse);
    plug->calls.clear();
    ASSERT_EQ(view->attached(reinterpret_cast<void*>(0x1234), kPlatformTypeX11EmbedWindowID), kResultOk);
    EXPECT_EQ(plug->calls, std::vector<std::string>{"open"});
    // The redraw timer is registered on the frame's run loop with the interval 100.
    EXPECT_EQ(frame.runLoop.timers.size(), 1u) << "the redraw timer runs on the host's loop";
    EXPECT_EQ(frame.runLoop.timers.begin()->second, 100u);

    ViewRect size{};
    ASSERT_EQ(view->getSize(&size), kResultOk);
    EXPECT_EQ(size.right, VST3TestPlug::kEditorWidth);
    EXPECT_EQ(size.bottom, VST3TestPlug::kEditorHeight);
    // onSize accepts null when an editor exists, unlike the case without one.
    EXPECT_EQ(view->onSize(nullptr), kResultOk);
    EXPECT_EQ(view->onSize(&size), kResultOk);
    EXPECT_EQ(plug->count("window resized"), 0) << "no resize was pending";

    // A resize asked for on another thread happens on the user-interface thread.
    std::thread([&] { plug->ResizeGraphics(320, 400); }).join();
    // The resize from the other thread is held until the frame's timer runs. It then reaches the
    // frame as one 320 x 400 request and the plug-in records "window resized".
    EXPECT_TRUE(frame.resizes.empty());
    frame.runLoop.runTimers();
    ASSERT_EQ(frame.resizes.size(), 1u);
    EXPECT_EQ(frame.resizes[0].getWidth(), 320);
    EXPECT_EQ(frame.resizes[0].getHeight(), 400);
    EXPECT_EQ(plug->count("window resized"), 1);

    EXPECT_EQ(view->onKeyDown(u'a', 0, 0), kResultFalse) << "no control takes keys";
    plug->calls.clear();
    // Removing the view closes the editor, stops the timer and clears the window. The frame is
    // detached before the final release.
    EXPECT_EQ(view->removed(), kResultOk);
    EXPECT_EQ(plug->calls, std::vector<std::string>{"close"});
    EXPECT_TRUE(frame.runLoop.timers.empty());
    EXPECT_EQ(graphics->GetWindow(), nullptr);
    view->setFrame(nullptr);
    view->release();
    EXPECT_EQ(plug->NViews(), 0);
    plug->terminate();
    plug->release();
}

// One object acts as both the component handler and the context menu. createContextMenu adds a
// reference to itself and returns itself, so the menu and handler share a single count.
class MenuHandler : public vst3host::HostObject<IComponentHandler, IComponentHandler3>, public IContextMenu {
public:
    tresult beginEdit(ParamID) override { return kResultOk; }
    tresult performEdit(ParamID, ParamValue) override { return kResultOk; }
    tresult endEdit(ParamID) override { return kResultOk; }
    tresult restartComponent(int32) override { return kResultOk; }
    IContextMenu* createContextMenu(IPlugView* view, const ParamID* id) override {
        menuView = view;
        // A null parameter pointer is recorded as kNoParamId.
        menuParam = id ? *id : kNoParamId;
        ++menus;
        addRef();
        return this;
    }
    // The menu is always empty and refuses every item, so only the popup position is observed.
    int32 getItemCount() override { return 0; }
    tresult getItem(int32, Item&, IContextMenuTarget**) override { return kResultFalse; }
    tresult addItem(const Item&, IContextMenuTarget*) override { return kResultFalse; }
    tresult removeItem(const Item&, IContextMenuTarget*) override { return kResultFalse; }
    tresult popup(UCoord x, UCoord y) override {
        popups.push_back({x, y});
        return kResultOk;
    }
    // The menu shares the handler's count.
    tresult queryInterface(const TUID iid, void** obj) override {
        return HostObject::queryInterface(iid, obj);
    }
    uint32 addRef() override { return HostObject::addRef(); }
    uint32 release() override { return HostObject::release(); }

    IPlugView* menuView = nullptr;
    ParamID menuParam = 0;
    int menus = 0;
    std::vector<std::pair<int, int>> popups;
};

TEST_F(VST3Fixture, HostContextMenuNeedsAHandlerThatOffersItAndAnOpenView) {
    start();
    MenuHandler menuHandler;
    // Without a handler, and then with a handler but no open view, no menu is created.
    plug->PopupHostContextMenuForParam(1, 5, 6);
    plug->setComponentHandler(static_cast<IComponentHandler*>(&menuHandler));
    plug->PopupHostContextMenuForParam(1, 5, 6);
    EXPECT_EQ(menuHandler.menus, 0) << "no view is open";
    IPlugView* view = plug->createView("editor");
    // With a view open, the menu is created for that view and parameter 2, and pops up at (5, 6).
    plug->PopupHostContextMenuForParam(2, 5, 6);
    EXPECT_EQ(menuHandler.menus, 1);
    EXPECT_EQ(menuHandler.menuView, view);
    EXPECT_EQ(menuHandler.menuParam, 2u);
    EXPECT_EQ(menuHandler.popups, (std::vector<std::pair<int, int>>{{5, 6}}));
    view->release();
    plug->setComponentHandler(nullptr);
    // A count of zero shows that both the menu reference and the handler reference were released
    // once the view and handler were dropped.
    EXPECT_EQ(menuHandler.references(), 0u) << "menu and interface are released";
}

} // namespace
