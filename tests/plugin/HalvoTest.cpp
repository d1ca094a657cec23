/*
 * Builds Halvo plug-in instances and checks what each reports once constructed: identity,
 * parameter counts and defaults, the empty clipboard, the engine's wiring back to the plug, and
 * the switches and flags read from the support folder's settings file. Instances come from
 * makeHalvo, which passes an identity, or from MakePlug on two threads. Each test writes its
 * support files with writeFile before constructing, and the new instance reflects them. Parameters
 * are compared in plain units through value and changed through setValue, both going by the
 * parameter's own mapping.
 */
#include "ControlManager.h"
#include "ControlZone.h"
#include "CopyPasteManager.h"
#include "Halvo.h"
#include "HalvoApp.h"
#include "NoteEngine.h"
#include "PatternEngine.h"
#include "PatternManager.h"
#include "PatternStepper.h"
#include "SupportFolder.h"
#include "ViewManager.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <thread>

using testsupport::writeFile;

namespace {

using Plug = std::unique_ptr<Halvo>;

// The default is the QuiloVST3 identity. The unique_ptr owns the instance, so it is destroyed at
// the end of its test or when a Plug is reassigned.
Plug makeHalvo(const HalvoIdentity& identity = kQuiloVST3Identity) {
    return std::make_unique<Halvo>(IPlugInstanceInfo(), identity);
}

// Reads the plain value rather than the normalized 0 to 1 form, so the expectations can be written
// in the parameter's own units.
double value(const Halvo& plug, int index) {
    return plug.GetParam(index)->Value();
}

// Converts v to the normalized form with the parameter's own mapping and sets that, so the value
// lands as a host or control change would put it.
void setValue(Halvo& plug, int index, double v) {
    plug.GetParam(index)->SetNormalized(plug.GetParam(index)->GetNormalized(v));
}

using HalvoConstruction = SupportFolderTest;

// One deliverable: its identity is held by reference, with the expected count of host-visible
// parameters, four-character unique ID and bundle ID.
struct IdentityCase {
    const char* name;
    const HalvoIdentity& identity;
    int hostVisible;
    const char* uniqueId;
    const char* bundleId;
};

TEST_F(HalvoConstruction, EachDeliverableReportsItsIdentity) {
    const IdentityCase cases[] = {
        {"QuiloVST3", kQuiloVST3Identity, 17080, "264y", "com.Halvo.vst3.Quilo"},
        {"QuiloAU", kQuiloAUIdentity, 417, "arpg", "com.Halvo.audiounit.Quilo"},
        {"QuiloMIDIFX", kQuiloMIDIFXIdentity, 417, "arpx", "com.Halvo.audiounit.QuiloFX"},
    };
    // SCOPED_TRACE names the case in any failure, since all three deliverables run inside one
    // test.
    for (const IdentityCase& c : cases) {
        SCOPED_TRACE(c.name);
        Plug plug = makeHalvo(c.identity);
        EXPECT_EQ(plug->NHostParams(), c.hostVisible);
        EXPECT_EQ(plug->NParams(), 56738);
        // Packs the four characters into one int with the first in the highest byte, the same
        // packing the manufacturer ID check uses.
        EXPECT_EQ(plug->GetUniqueID(),
                  c.uniqueId[0] << 24 | c.uniqueId[1] << 16 | c.uniqueId[2] << 8 | c.uniqueId[3]);
        EXPECT_EQ(plug->GetMfrID(), 'H' << 24 | 'L' << 16 | 'V' << 8 | 'O');
        EXPECT_STREQ(plug->identity().bundleId, c.bundleId);
        EXPECT_STREQ(plug->GetEffectName(), "Quilo");
        EXPECT_STREQ(plug->GetProductName(), "");
        EXPECT_STREQ(plug->GetMfrName(), "Halvo");
        // Both forms come from version 1.2.4. With false each part takes its own hex digits, 1, 02
        // and 04 giving 0x10204; with true the parts are decimal, 1 × 10000 + 2 × 100 + 4 giving
        // 10204.
        EXPECT_EQ(plug->GetEffectVersion(false), 0x10204);
        EXPECT_EQ(plug->GetEffectVersion(true), 10204);
        char version[IPlugBase::kVersionTextSize];
        plug->GetEffectVersionStr(version);
        EXPECT_STREQ(version, "v1.2.4");
        EXPECT_EQ(plug->NInChannels(), 0);
        EXPECT_EQ(plug->NOutChannels(), 2);
        EXPECT_EQ(plug->NPresets(), 0);
        EXPECT_EQ(plug->GetLatency(), 0);
        EXPECT_TRUE(plug->DoesMIDI());
        EXPECT_TRUE(plug->DoesStateChunks());
        EXPECT_TRUE(plug->IsInst());
        // The last host-visible parameter and the first hidden one: a GUI change of the hidden
        // one reaches no host.
        plug->informs.clear();
        // informs was just cleared, so only these two GUI changes can add notifications; exactly
        // one must appear, for the last host-visible index.
        plug->SetParameterFromGUI(c.hostVisible - 1, 1.0);
        plug->SetParameterFromGUI(c.hostVisible, 1.0);
        ASSERT_EQ(plug->informs.size(), 1u);
        EXPECT_EQ(plug->informs[0].paramIdx, c.hostVisible - 1);
    }
    // Compares addresses, so the default identity must be the very same object as QuiloVST3's, not
    // an equal copy.
    EXPECT_EQ(&kHalvoIdentity, &kQuiloVST3Identity) << "a build without a binding definition is QuiloVST3";
}

TEST_F(HalvoConstruction, DefaultsMatchTheTable) {
    Plug plug = makeHalvo();
    struct {
        int index;
        double expected;
    } const defaults[] = {
        {29, -10.0}, // Gate T1 P1
        {2865, 1.0}, // only key area 1 is on
        {2866, 0.0},   {2867, 0.0},   {2868, 0.0},   {17109, 24.0},
        {17110, 48.0}, {17111, 60.0}, {17112, 72.0},                // start notes
        {17113, 46.0}, {17114, 58.0}, {17115, 70.0}, {17116, 94.0}, // end notes
        {17117, 24.0}, {17118, 48.0}, {17119, 60.0}, {17120, 72.0}, // base notes
        {30473, -1.0}, {30474, -1.0}, {30475, -1.0}, // InitEnum keeps a default below its range
        {30462, 0.0},  {0, 64.0},     {18161, 0.0},
    };
    // Exact comparison is sound here because every expected default is a whole number that a
    // double holds exactly.
    for (const auto& d : defaults)
        EXPECT_EQ(value(*plug, d.index), d.expected) << "parameter " << d.index;
    EXPECT_EQ(plug->GetParam(18161)->GetMax(), 1.0) << "no chord table yet";
    EXPECT_EQ(plug->GetParam(18161)->GetNDisplayTexts(), 0);
    EXPECT_EQ(plug->GetParam(30477)->GetNDisplayTexts(), 0) << "QuiloVST3 offers no MIDI output choice";

    // Every learned CC slot in every row starts unassigned at -1.
    for (const auto& row : plug->ccNumbers)
        for (int cc : row)
            EXPECT_EQ(cc, -1);
    EXPECT_EQ(plug->getStatusText(), "-- WELCOME --");
    for (const char* text :
         {plug->presetName, plug->presetAuthor, plug->presetDescription, plug->presetUsage})
        EXPECT_STREQ(text, "");

    // The clipboard shares the plug's ControlManager and starts with nothing copied: all three
    // clipboards empty, the lane copy invalid and each source index at -1.
    CopyPasteManager* clipboard = plug->getCopyPasteManager();
    ASSERT_NE(clipboard, nullptr);
    EXPECT_EQ(clipboard->controlManager, plug->getControlManager());
    EXPECT_EQ(clipboard->keyAreaClipboard.Size() + clipboard->patternClipboard.Size() +
                  clipboard->laneClipboard.Size(),
              0);
    EXPECT_FALSE(clipboard->laneClipboardValid);
    EXPECT_EQ(clipboard->patternSource, -1);
    EXPECT_EQ(clipboard->patternSourceKeyArea, -1);
    EXPECT_EQ(clipboard->keyAreaSource, -1);

    Engine& engine = plug->getEngine();
    EXPECT_EQ(engine.application, plug->getApp());
    // The plug is cast to ControllerListener because that is the type controller holds; the cast
    // adjusts the address when that base is not at the start of Halvo.
    EXPECT_EQ(engine.viewManager->controller, static_cast<ControllerListener*>(plug.get()));
    EXPECT_EQ(engine.patternManager->currentKeyArea, 0);
    // A clean support folder: every setting off.
    EXPECT_FALSE(plug->noteNames);
    EXPECT_FALSE(engine.startNoteImmediately);
    EXPECT_TRUE(engine.controlZone->enabled);
}

TEST_F(HalvoConstruction, SettingsFileSetsTheSwitchesAndTheEngine) {
    // The seven lines match the switches array below one for one: true gives 1 and false gives 0.
    writeFile("data/settings.crm", "true\ntrue\nfalse\ntrue\nfalse\ntrue\ntrue\n");
    Plug plug = makeHalvo();
    const struct {
        int index;
        double expected;
    } switches[] = {{30606, 1}, {30607, 1}, {56725, 0}, {56726, 1}, {56731, 0}, {56736, 1}, {56737, 1}};
    for (const auto& s : switches)
        EXPECT_EQ(value(*plug, s.index), s.expected) << "switch " << s.index;

    // The same lines also set the plug's flags and the engine's, and each flag checked here flips
    // when the second file flips its line.
    Engine& engine = plug->getEngine();
    EXPECT_TRUE(plug->noteNames);
    EXPECT_TRUE(engine.startNoteImmediately);
    EXPECT_FALSE(plug->orderOnly);
    EXPECT_FALSE(plug->transposeAllOutput);
    EXPECT_FALSE(engine.controlZone->enabled);
    // The two per-key-area settings reach all four key areas, not only the first.
    for (int k = 0; k < 4; ++k) {
        EXPECT_TRUE(plug->keyArea(k)->transposeAsSemitones) << k;
        EXPECT_TRUE(plug->keyArea(k)->getStepper()->getGateLengthInSteps()) << k;
    }

    // Every line is flipped relative to the first file.
    writeFile("data/settings.crm", "false\nfalse\ntrue\nfalse\ntrue\nfalse\nfalse\n");
    Plug other = makeHalvo();
    EXPECT_FALSE(other->noteNames);
    EXPECT_FALSE(other->getEngine().startNoteImmediately);
    EXPECT_TRUE(other->orderOnly);
    EXPECT_TRUE(other->transposeAllOutput);
    EXPECT_TRUE(other->getEngine().controlZone->enabled);
    EXPECT_FALSE(other->keyArea(3)->transposeAsSemitones);
    EXPECT_FALSE(other->keyArea(3)->getStepper()->getGateLengthInSteps());
    EXPECT_EQ(value(*other, 56731), 1.0);
}

TEST_F(HalvoConstruction, UnreadableSupportFilesLeaveTheDefaults) {
    // Folders where the files should be: nothing can be read, nothing is thrown.
    writeFile("data/settings.crm/x", "");
    // A folder in place of the control-zone file too, so neither read can succeed.
    writeFile("data/controlzone.crm/x", "");
    Plug plug = makeHalvo();
    EXPECT_FALSE(plug->noteNames);
    EXPECT_TRUE(plug->getEngine().controlZone->enabled);
    EXPECT_EQ(value(*plug, 30606), 0.0);
}

// Note naming is switched on by the first settings line, and the control-zone file holds a single
// command, so MidiNoteName has both key-area and zone names to report. Each test starts from a
// fresh plug.
class HalvoNoteNames : public SupportFolderTest {
protected:
    void SetUp() override {
        SupportFolderTest::SetUp();
        writeFile("data/settings.crm", "true\nfalse\nfalse\nfalse\nfalse\nfalse\nfalse\n");
        writeFile("data/controlzone.crm", "hold\n");
        plug = makeHalvo();
    }
    // Prefills the buffer with "unchanged" so a call that writes nothing can be told apart from
    // one that writes an empty name. The bool goes to answer separately because the two can
    // disagree: key 12 writes a name yet answers false.
    std::string name(int key, bool* answer) {
        char out[Halvo::kNoteNameSize];
        std::strcpy(out, "unchanged");
        *answer = plug->MidiNoteName(key, out);
        return out;
    }
    Plug plug;
};

TEST_F(HalvoNoteNames, NamesComeFromTheKeyAreaParameters) {
    bool answer = false;
    // A note n is written with octave n / 12 − 1. For example, 40 = 3 × 12 + 4 gives E in octave
    // 2.
    EXPECT_EQ(name(40, &answer), "T1 E2"); // n = 24 + 40 - 24
    EXPECT_TRUE(answer);
    setValue(*plug, 17110, 40); // key area 2 starts at 40
    // Keys 24 to 35 name patterns in order, pattern = key − 23, so keys 24, 30 and 35 give Pattern
    // 1, 7 and 12. Where two key areas cover a key, their names are joined with ';' in key-area
    // order.
    const struct {
        int key;
        bool answer;
        const char* text;
    } cases[] = {
        {30, true, "Pattern 7"},
        {24, true, "Pattern 1"},
        {35, true, "Pattern 12"},
        {40, true, "T1 E2;T2 C3"},
        {44, true, "T1 G#2;T2 E3"},  // n = 44, and 48 + 44 - 40 = 52
        {46, true, "T1 A#2;T2 F#3"}, // the end of key area 1 is inside
        {47, true, "T2 G3"},
        {59, false, "unchanged"}, // between key area 2's end 58 and key area 3's start 60
        {60, true, "T3 C4"},
        {94, true, "T4 A#6"},
        {95, false, "unchanged"},
        {12, false, "hold"}, // the zone's command name stays though no key area covers the key
        {13, false, ""},     // a zone key without a command
        {-1, false, "unchanged"},
        {128, false, "unchanged"},
        {100000, false, "unchanged"},
    };
    // Keys outside 0 to 127, and keys that no key area or zone command covers, leave the buffer as
    // it was and answer false.
    for (const auto& c : cases) {
        EXPECT_EQ(name(c.key, &answer), c.text) << "key " << c.key;
        EXPECT_EQ(answer, c.answer) << "key " << c.key;
    }
}

// Every key area is stretched to start 0, end 119 and base 119, so one key is named by all four,
// including the key area switched off.
TEST_F(HalvoNoteNames, KeyAreasSwitchedOffStillNameTheirKeysAndTheLongestNameFits) {
    for (int k = 0; k < 4; ++k) {
        setValue(*plug, 17109 + k, 0);
        setValue(*plug, 17113 + k, 119);
        setValue(*plug, 17117 + k, 119);
    }
    setValue(*plug, 2865, 0);
    bool answer = false;
    // Key 119 gives n = 119 + 119 − 0 = 238 = 19 × 12 + 10, which is A# in octave 18. Four such
    // names and three separators make 31 characters, and these must fit in kNoteNameSize together
    // with the terminator.
    EXPECT_EQ(name(119, &answer), "T1 A#18;T2 A#18;T3 A#18;T4 A#18");
    EXPECT_TRUE(answer);
}

TEST_F(HalvoNoteNames, OffAnswersFalseForEveryKey) {
    // Only the first line is given, and it turns note naming off.
    writeFile("data/settings.crm", "false\n");
    plug = makeHalvo();
    for (int key = 0; key < 128; ++key) {
        bool answer = true;
        EXPECT_EQ(name(key, &answer), "unchanged") << key;
        EXPECT_FALSE(answer) << key;
    }
}

TEST_F(HalvoConstruction, InstancesFromTwoThreadsAreCompleteAndIndependent) {
    Halvo* made[2] = {};
    std::thread first([&] { made[0] = MakePlug(); });
    std::thread second([&] { made[1] = MakePlug(); });
    first.join();
    second.join();
    // MakePlug returns raw pointers. They are adopted only after both threads have joined, so each
    // is freed even if an ASSERT below returns early.
    Plug a(made[0]), b(made[1]);
    ASSERT_TRUE(a && b);
    ASSERT_NE(a.get(), b.get());
    // Each instance must be complete: 17080 host parameters as in the QuiloVST3 case, its defaults
    // loaded, and its engine parts present and pointing back at this same plug.
    for (Halvo* plug : {a.get(), b.get()}) {
        EXPECT_EQ(plug->NParams(), 56738);
        EXPECT_EQ(plug->NHostParams(), 17080);
        EXPECT_EQ(value(*plug, 17112), 72.0);
        EXPECT_EQ(plug->getStatusText(), "-- WELCOME --");
        Engine& engine = plug->getEngine();
        ASSERT_NE(engine.patternManager, nullptr);
        ASSERT_NE(engine.noteEngine, nullptr);
        EXPECT_EQ(engine.viewManager->controller, static_cast<ControllerListener*>(plug));
        EXPECT_EQ(engine.application, plug->getApp());
    }
    EXPECT_NE(a->getEngine().noteEngine, b->getEngine().noteEngine);
    // A parameter and a key area's input channel changed on a leave b at its defaults, so neither
    // kind of state is shared between instances.
    setValue(*a, 29, 50.0);
    a->keyArea(0)->inputChannel = 7;
    EXPECT_EQ(value(*b, 29), -10.0);
    EXPECT_NE(b->keyArea(0)->inputChannel, 7);
}

TEST_F(HalvoConstruction, EachInstanceHasItsOwnRandomGenerator) {
    Plug a = makeHalvo(), b = makeHalvo();
    a->seedRandom(7);
    b->seedRandom(7);
    // Both generators are seeded with 7 and give the same first draw. Then a is reseeded and b
    // draws once more; a's next draw still equals the first, which could not hold if the two
    // shared one generator.
    const auto first = a->getRandom()();
    EXPECT_EQ(first, b->getRandom()());
    a->seedRandom(7);
    b->getRandom()();
    EXPECT_EQ(a->getRandom()(), first) << "drawing from one instance leaves the other's sequence alone";
}

} // namespace
