/*
 * Gives every parameter of the plug-in its name, type, range, default and display texts, reaching
 * each one through the plug's GetParam and skipping any index for which that returns null. The
 * display texts are built at compile time into constexpr arrays, and parameters share them by
 * pointer through shareTexts and ShareDisplayTexts. defineAll runs four passes in a fixed order:
 * controller and global settings, the pattern view's lane values and switches, the scene view,
 * then the closing parameters. The octave shift, fixed from the host at construction, picks which
 * of the two note-name tables the key-area note parameters show.
 */
#include "ParameterTable.h"

#include "IParam.h"
#include "IPlugBase.h"
#include "MIDITranspose.h"
#include "ParamMap.h"

#include <array>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <initializer_list>

using namespace ParamMap;

namespace {

using Text = IParam::DisplayText;

// The display texts are built at compile time and shared by every parameter (and every
// instance) that shows them: the table holds about 49 000 texts, almost all of them repeats.

constexpr void appendText(Text& entry, int& length, const char* text) {
    // Copies until the source ends or the text holds kTextSize - 1 characters, keeping the last
    // slot for the terminator; no terminator is written here, since every table that calls this is
    // created with {}.
    for (int i = 0; text[i] && length < IParam::kTextSize - 1; ++i)
        entry.text[length++] = text[i];
}

// A negative number gets a '-' and is then written as its magnitude, so -1 shows "-1".
constexpr void appendNumber(Text& entry, int& length, int number) {
    if (number < 0 && length < IParam::kTextSize - 1) {
        entry.text[length++] = '-';
        number = -number;
    }
    char digits[12] = {};
    int n = 0;
    // The digits are collected lowest first, so 123 fills digits with '3', '2', '1'; the do-while
    // makes 0 give "0" instead of nothing.
    do {
        digits[n++] = static_cast<char>('0' + number % 10);
        number /= 10;
    } while (number > 0);
    // Copies the digits back from the highest, so 123 is written as "123"; if the text is full,
    // the lowest digits are the ones dropped.
    while (n > 0 && length < IParam::kTextSize - 1)
        entry.text[length++] = digits[--n];
}

// N is taken from the array, so value i always shows names[i] and the enum gets one entry per
// name.
template <size_t N> constexpr std::array<Text, N> namedTexts(const char* const (&names)[N]) {
    std::array<Text, N> table{};
    for (size_t i = 0; i < N; ++i) {
        int length = 0;
        table[i].value = static_cast<int>(i);
        appendText(table[i], length, names[i]);
    }
    return table;
}

// Value i shows prefix, then i + offset; value 0 shows zeroText instead when one is given.
template <size_t N>
constexpr std::array<Text, N> numberTexts(int offset, const char* prefix = "",
                                          const char* zeroText = nullptr) {
    std::array<Text, N> table{};
    for (size_t i = 0; i < N; ++i) {
        int length = 0;
        table[i].value = static_cast<int>(i);
        if (i == 0 && zeroText) {
            appendText(table[i], length, zeroText);
            continue;
        }
        appendText(table[i], length, prefix);
        // For example, kStepSourceTexts (offset 0, prefix "Chord memory ") shows "Chord memory 3"
        // for value 3.
        appendNumber(table[i], length, static_cast<int>(i) + offset);
    }
    return table;
}

// Used both as the twelve scale-key entries and as the note part of every key-area note text (i %
// 12).
constexpr const char* kNoteNames[] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};

// The key-area note range: values 0 to 119.
constexpr int kNoteValues = 120;

// Value i shows its note name and octave i / 12 - octaveShift ("C 4" or "C 5" for 60).
constexpr std::array<Text, kNoteValues> noteTexts(int octaveShift) {
    // With shift 0, value 119 gives 119 % 12 = 11 and 119 / 12 = 9, so "B 9"; with shift 1, value
    // 0 gives "C -1".
    std::array<Text, kNoteValues> table{};
    for (int i = 0; i < kNoteValues; ++i) {
        int length = 0;
        table[i].value = i;
        appendText(table[i], length, kNoteNames[i % 12]);
        appendText(table[i], length, " ");
        appendNumber(table[i], length, i / 12 - octaveShift);
    }
    return table;
}

// In each name list the position is the stored value, so reordering entries would change what
// every stored value means.
constexpr const char* kSortOrderNames[] = {"Lo-Hi",     "Hi-Lo",     "As played",     "Reversed",
                                           "Lo-Hi alt", "Hi-Lo alt", "As played alt", "Reversed alt"};
constexpr const char* kVelocityModeNames[] = {"Max", "Note", "First", "Last", "Average"};
constexpr const char* kNoteListNames[] = {"Play", "Off",     "Previous", "First",
                                          "Last", "Highest", "Lowest",   "Random"};
constexpr const char* kDirectionNames[] = {"Up", "Down", "Up Alt", "Down Alt"};
constexpr const char* kControlZoneSyncNames[] = {"Next", "4", "8", "16"};
constexpr const char* kMidiLearnMenuNames[] = {"MIDI learn", "MIDI unlearn"};
// The pattern copy menu offers the first three entries, the key-area copy menu all five.
constexpr const char* kCopyMenuNames[] = {"Copy", "Paste", "Paste to all", "Toggle send only CC",
                                          "Toggle trigger CM"};
constexpr const char* kResetStepsMenuNames[] = {"Toggle On/Off", "MIDI learn", "MIDI unlearn", "Copy to all",
                                                "Reset steps"};
constexpr const char* kMidiOutputNames[] = {"Host", "Virtual output"};

// "Off", then the transposer's 40 scales.
constexpr std::array<Text, MIDITranspose::kScaleCount + 1> scaleTexts() {
    // Value 0 is "Off", so the transposer's scale i is stored as value i + 1.
    std::array<Text, MIDITranspose::kScaleCount + 1> table{};
    for (int i = 0; i <= MIDITranspose::kScaleCount; ++i) {
        int length = 0;
        table[i].value = i;
        appendText(table[i], length, i == 0 ? "Off" : MIDITranspose::scaleNames[i - 1]);
    }
    return table;
}

// These tables are constexpr objects that live for the whole program, which is what lets
// parameters keep pointers to them.
constexpr auto kScaleTexts = scaleTexts();
constexpr auto kScaleKeyTexts = namedTexts(kNoteNames);
constexpr auto kSortOrderTexts = namedTexts(kSortOrderNames);
constexpr auto kVelocityModeTexts = namedTexts(kVelocityModeNames);
constexpr auto kNoteListTexts = namedTexts(kNoteListNames);
constexpr auto kDirectionTexts = namedTexts(kDirectionNames);
constexpr auto kControlZoneSyncTexts = namedTexts(kControlZoneSyncNames);
constexpr auto kMidiLearnMenuTexts = namedTexts(kMidiLearnMenuNames);
constexpr auto kCopyMenuTexts = namedTexts(kCopyMenuNames);
constexpr auto kResetStepsMenuTexts = namedTexts(kResetStepsMenuNames);
constexpr auto kMidiOutputTexts = namedTexts(kMidiOutputNames);

// "1" to "32" for values 0 to 31; its first n entries serve every list counted from 1.
constexpr auto kCountFromOneTexts = numberTexts<32>(1);
// "0" to "11".
constexpr auto kScaleModeTexts = numberTexts<12>(0);
// "Next", then "2" to "32".
constexpr auto kHoldSyncTexts = numberTexts<32>(1, "", "Next");
// "-----", then the controller numbers "0" to "127".
constexpr auto kCCTeachTexts = numberTexts<129>(-1, "", "-----");
// Sixteen entries, "Chord memory 0" to "Chord memory 15", matching the 0 to 15 range of the step
// source lane.
constexpr auto kStepSourceTexts = numberTexts<16>(0, "Chord memory ");
// Entry 0 is for shift 0 and entry 1 for shift 1; noteOctaveShift returns only those two values,
// so mOctaveShift always indexes inside this array.
constexpr std::array<Text, kNoteValues> kNoteTexts[2] = {noteTexts(0), noteTexts(1)};

// The key-area ranges of a new instance: (a, b) per key area; start and base note max(a, 0) +
// 24, end note b + 24.
constexpr int kKeyAreaNotes[kKeyAreas][2] = {{0, 22}, {24, 34}, {36, 46}, {48, 70}};
// For example, key area 0 gets start 0 + 24 = 48 - 24 = 24 and end 22 + 24 = 46; key area 3 gets
// start 72 and end 94.
constexpr int kKeyAreaNoteOffset = 24;

// A negative a is raised to 0 before the offset is added; the base note takes the same value.
constexpr int keyAreaStartNote(int t) {
    return (kKeyAreaNotes[t][0] > 0 ? kKeyAreaNotes[t][0] : 0) + kKeyAreaNoteOffset;
}
constexpr int keyAreaEndNote(int t) {
    return kKeyAreaNotes[t][1] + kKeyAreaNoteOffset;
}

// count is capped at N, so asking for more entries than the table holds exposes N; asking for
// fewer exposes the first count, e.g. kCountFromOneTexts with 16 shows "1" to "16".
template <size_t N>
void shareTexts(IParam* param, const std::array<Text, N>& texts, int count = static_cast<int>(N)) {
    param->ShareDisplayTexts(texts.data(), count < static_cast<int>(N) ? count : static_cast<int>(N));
}

// The names a parameter gets: a per-key-area name " T1" to " T4", a per-pattern name
// " T1 P1" to " T4 P12". buf holds kNameSize characters; IParam keeps the first 31.
constexpr int kNameSize = 64;

// Key areas are shown counted from 1: "Hold" with t = 2 gives "Hold T3".
const char* keyAreaName(char* buf, const char* name, int t) {
    std::snprintf(buf, kNameSize, "%s T%d", name, t + 1);
    return buf;
}

// Both counts are shown from 1: "Rate" with t = 0, p = 2 gives "Rate T1 P3"; snprintf cuts the
// result at kNameSize.
const char* patternName(char* buf, const char* name, int t, int p) {
    std::snprintf(buf, kNameSize, "%s T%d P%d", name, t + 1, p + 1);
    return buf;
}

// The prefix followed by the numbers (small and not negative) with '/' between them. Written
// by hand rather than formatted: the table names some 35,000 step parameters this way, and
// formatting was a fifth of building an instance.
const char* numberedName(char* buf, const char* prefix, std::initializer_list<int> numbers) {
    // Room is kept for three numbers of up to 11 digits plus a separator each, so the prefix is
    // limited to 64 - 36 = 28 characters and the result stays inside buf for up to three numbers.
    constexpr size_t kRoomForNumbers = 3 * 12;
    const size_t length = strnlen(prefix, kNameSize - kRoomForNumbers);
    std::memcpy(buf, prefix, length);
    char* out = buf + length;
    for (const int* n = numbers.begin(); n != numbers.end(); ++n) {
        if (n != numbers.begin()) *out++ = '/';
        char digits[12];
        int count = 0;
        // A negative number is written as 0.
        unsigned value = *n < 0 ? 0u : static_cast<unsigned>(*n);
        // The same lowest-first digit reversal as appendNumber: "Step gate " with {1, 2, 3} gives
        // "Step gate 1/2/3".
        do {
            digits[count++] = static_cast<char>('0' + value % 10);
            value /= 10;
        } while (value > 0);
        while (count > 0)
            *out++ = digits[--count];
    }
    *out = '\0';
    return buf;
}

// "Step on/off 1" to "Step on/off 32".
const char* stepSwitchName(char* buf, int s) {
    // Only the step appears in the name, so the switches of every pattern and lane share the names
    // "Step on/off 1" to "Step on/off 32".
    return numberedName(buf, "Step on/off ", {s + 1});
}

// A step-lane name: the lane's prefix followed by key area, pattern and step counted from 0.
const char* stepLaneName(char* buf, const char* prefix, int t, int p, int s) {
    // Unlike keyAreaName and patternName, the numbers are not counted from 1: key area 0, pattern
    // 0, step 0 gives the prefix followed by "0/0/0".
    return numberedName(buf, prefix, {t, p, s});
}

// One step-data lane's values: how each of its 1536 parameters is defined. An enumeration has
// one value per text.
struct StepLaneDefinition {
    // The first index of the lane's 1536-parameter step block.
    int base;
    // Passed to stepLaneName, which appends "t/p/s".
    const char* prefix;
    // Chooses between InitEnum, InitInt and InitDouble in definePatternViewParameters.
    int type;
    // minValue and maxValue apply to the int and double lanes; step is passed only for doubles; an
    // enum takes just defaultValue.
    double defaultValue, minValue, maxValue, step;
    // Only enum lanes have texts; nTexts is also their entry count.
    const Text* texts;
    int nTexts;
};

// Indexed by lane id, so the order must follow lanes 0-8 and the bases of stepDataLaneBase; a lane
// placed out of order would get another lane's range and names.
constexpr StepLaneDefinition kStepLanes[kStepDataLanes] = {
    {kStepNoteList, "Step note list ", IParam::kTypeEnum, 0, 0, 7, 1, kNoteListTexts.data(),
     static_cast<int>(kNoteListTexts.size())},
    {kStepSource, "Step source ", IParam::kTypeEnum, 0, 0, 15, 1, kStepSourceTexts.data(),
     static_cast<int>(kStepSourceTexts.size())},
    {kStepLength, "Step length ", IParam::kTypeInt, 1, 1, 8, 1, nullptr, 0},
    {kStepGate, "Step gate ", IParam::kTypeDouble, 0, -100, 100, 1, nullptr, 0},
    {kStepAccent, "Step accent ", IParam::kTypeDouble, 0, -100, 100, 1, nullptr, 0},
    {kStepTranspose, "Step transpose ", IParam::kTypeInt, 0, -24, 24, 1, nullptr, 0},
    {kStepDiv, "Step div ", IParam::kTypeInt, 0, 0, 7, 1, nullptr, 0},
    {kStepShift, "Step shift ", IParam::kTypeDouble, 0, -50, 50, 0.1, nullptr, 0},
    {kStepChord, "Step chord ", IParam::kTypeInt, 0, 0, 255, 1, nullptr, 0},
};

} // namespace

// The octave shift is chosen once, here, from the host.
ParameterTable::ParameterTable(IPlugBase& plug, EHost host)
    : mPlug(plug), mOctaveShift(noteOctaveShift(host)) {}

int ParameterTable::noteOctaveShift(EHost host) {
    // Cubase, Live and Logic get shift 1, so note 60 shows "C 4"; every other host shows it as "C
    // 5".
    return host == kHostCubase || host == kHostAbletonLive || host == kHostLogic ? 1 : 0;
}

IParam* ParameterTable::param(int index) const {
    // Every define step checks the result for null and leaves that index alone if it is.
    return mPlug.GetParam(index);
}

void ParameterTable::defineSwitch(int index, const char* name, int defaultValue) {
    if (IParam* p = param(index)) p->InitInt(name, defaultValue, 0, 1, "");
}

void ParameterTable::defineControllerParameters(const std::vector<std::string>& chordNames) {
    IParam* p;
    // -1 means nothing is learned; the upper bound of 100000 is above every index of the table.
    for (int m = 0; m < kMidiLearnSlots; ++m)
        if ((p = param(midiLearnSlot(m)))) p->InitInt("", -1, -1, 100000, "");

    defineSwitch(kCCTeach, "CC Teach");
    if ((p = param(kCCTeachSelection))) {
        // 129 entries: value 0 shows "-----", and value m + 1 shows controller number m.
        p->InitEnum("CC teach selection", 0, static_cast<int>(kCCTeachTexts.size()));
        shareTexts(p, kCCTeachTexts);
    }
    // The context menus start at -1, below their range, until a restore limits them.
    if ((p = param(kResetStepsMenu))) {
        p->InitEnum("Reset steps", 0, static_cast<int>(kResetStepsMenuTexts.size()));
        shareTexts(p, kResetStepsMenuTexts);
    }
    if ((p = param(kMidiLearnMenu))) {
        p->InitEnum("MIDI learn", -1, static_cast<int>(kMidiLearnMenuTexts.size()));
        shareTexts(p, kMidiLearnMenuTexts);
    }
    constexpr int kPatternCopyEntries = 3;
    if ((p = param(kPatternCopyMenu))) {
        // Only "Copy", "Paste" and "Paste to all" are exposed: the first three entries of the
        // shared copy texts.
        p->InitEnum("Copy", -1, kPatternCopyEntries);
        shareTexts(p, kCopyMenuTexts, kPatternCopyEntries);
    }
    if ((p = param(kKeyAreaCopyMenu))) {
        p->InitEnum("Copy", -1, static_cast<int>(kCopyMenuTexts.size()));
        shareTexts(p, kCopyMenuTexts);
    }

    // Four entries with no texts shared.
    if ((p = param(kKeyAreaSelection))) p->InitEnum("Key Area selection", 0, kKeyAreas);
    if ((p = param(kScale))) {
        p->InitEnum("Scale", 0, static_cast<int>(kScaleTexts.size()));
        shareTexts(p, kScaleTexts);
    }
    if ((p = param(kScaleKey))) {
        p->InitEnum("Scale key ", 0, static_cast<int>(kScaleKeyTexts.size()));
        shareTexts(p, kScaleKeyTexts);
    }
    if ((p = param(kScaleMode))) {
        p->InitEnum("Scale mode", 0, static_cast<int>(kScaleModeTexts.size()));
        shareTexts(p, kScaleModeTexts);
    }
    // ORDER, CHRDMEM, LENGTH, GATE, ACCENT, TRANSP, DIV, SHIFT, SEQ.
    if ((p = param(kPatternStepMode))) p->InitEnum("Pattern Step mode", 0, kStepDataLanes);
    // Eight CC lanes shown as "1" to "8".
    if ((p = param(kPatternCCSelection))) {
        p->InitEnum("Pattern CC selection", 0, kCCLanes);
        shareTexts(p, kCountFromOneTexts, kCCLanes);
    }
    // MIDI range 0 to 127, starting at 64.
    if ((p = param(kGlobalVolume))) p->InitDouble("Global volume", 64.0, 0.0, 127.0, 1.0, "");

    defineSwitch(kRandomize, "Randomize");
    defineSwitch(kSelectionTool, "Selection tool");
    // The only tool given 1 explicitly here, so the draw tool starts on.
    defineSwitch(kDrawTool, "Draw tool", 1);
    defineSwitch(kCopyTool, "Copy tool");
    defineSwitch(kPasteTool, "Paste tool");
    defineSwitch(kClearTool, "Clear tool");
    defineSwitch(kPanicTool, "Panic tool");
    defineSwitch(kBoxInfo, "Box info");
    defineSwitch(kBoxSettings, "Box settings");
    defineSwitch(kBoxLeft, "Box left");
    defineSwitch(kBoxRight, "Box right");
    defineSwitch(kResize, "Resize");

    const char* const lockNames[] = {"Lock gate", "Lock swing", "Lock octaves", "Lock transpose",
                                     "Lock rate"};
    // The loop walks 18168 to 18172, so the five locks must stay consecutive and in the order of
    // lockNames.
    for (int i = 0; i <= kLockRate - kLockGate; ++i) {
        defineSwitch(kLockGate + i, lockNames[i]);
        // The flag is the only difference between a lock and any other switch here.
        if ((p = param(kLockGate + i))) p->mSkipOnRestore = true;
    }

    // One entry per preset chord, at least the range 0 to 1 (where an index without a chord
    // is refused when the chord is applied). The name is cut to 31 characters.
    if ((p = param(kApplyChordSelection))) {
        int nChords = static_cast<int>(chordNames.size());
        p->InitEnum("Chord memory apply chord selection", 0, nChords);
        // These texts come from chordNames at run time and are set one entry at a time, instead of
        // being shared from a compile-time table.
        for (int i = 0; i < nChords; ++i)
            p->SetDisplayText(i, chordNames[static_cast<size_t>(i)].c_str());
    }

    defineSwitch(kCMBoxLeft, "CM Box left");
    defineSwitch(kCMBoxRight, "CM Box right");
    defineSwitch(kCMCopyTool, "CM Copy tool");
    defineSwitch(kCMPasteTool, "CM Paste tool");
    defineSwitch(kCMClearTool, "CM Clear tool");
    defineSwitch(kCMApply, "CM apply");
    defineSwitch(kCMInvLeft, "CM inv left");
    defineSwitch(kCMInvRight, "CM inv right");
    if ((p = param(kControlZoneSync))) {
        p->InitEnum("Control Zone sync", 0, static_cast<int>(kControlZoneSyncTexts.size()));
        shareTexts(p, kControlZoneSyncTexts);
    }

    // One buffer serves every name in these loops, which relies on IParam keeping the characters
    // it needs, as the note at kNameSize says.
    char name[kNameSize];
    for (int t = 0; t < kKeyAreas; ++t) {
        for (int pt = 0; pt < kPatterns; ++pt) {
            if ((p = param(pattern(kRate, t, pt))))
                p->InitDouble(patternName(name, "Rate", t, pt), 12.0, 0.0, 22.0, 1.0, "");
            if ((p = param(pattern(kRateFreeMode, t, pt))))
                p->InitDouble(patternName(name, "Rate Free mode", t, pt), 1.0, 1.0, 20.0, 0.1, "");
            defineSwitch(pattern(kRateFreeToggle, t, pt), patternName(name, "Rate free toggle", t, pt));
            for (int s = 0; s < kSteps; ++s)
                defineSwitch(step(kStepOnOff, t, pt, s), stepSwitchName(name, s), 1);
            if ((p = param(pattern(kSortOrder, t, pt)))) {
                p->InitEnum(patternName(name, "Sort order", t, pt), 0,
                            static_cast<int>(kSortOrderTexts.size()));
                shareTexts(p, kSortOrderTexts);
            }
            defineSwitch(pattern(kResetOnNewNote, t, pt), patternName(name, "Reset on new note", t, pt));
            if ((p = param(pattern(kPatternSteps, t, pt)))) {
                // Default 31 shows "32", so a new pattern uses all 32 steps.
                p->InitEnum("Pattern steps", kSteps - 1, kSteps);
                shareTexts(p, kCountFromOneTexts, kSteps);
            }
            if ((p = param(pattern(kTranspose, t, pt))))
                p->InitDouble(patternName(name, "Transpose", t, pt), 0.0, -12.0, 12.0, 1.0, "");
            if ((p = param(pattern(kOctaves, t, pt))))
                p->InitDouble(patternName(name, "Octaves", t, pt), 1.0, 1.0, 5.0, 1.0, "");
            if ((p = param(pattern(kGate, t, pt))))
                p->InitDouble(patternName(name, "Gate", t, pt), -10.0, -100.0, 100.0, 1.0, "");
            if ((p = param(pattern(kSwing, t, pt))))
                p->InitDouble(patternName(name, "Swing", t, pt), 0.0, 0.0, 1.0, 0.01, "");
        }

        // Only key area 0 starts switched on.
        defineSwitch(keyArea(kKeyAreaOnOff, t), keyAreaName(name, "Keyarea on/off", t), t == 0 ? 1 : 0);
        defineSwitch(keyArea(kSendCC, t), keyAreaName(name, "Send CC", t));
        defineSwitch(keyArea(kCMTrigger, t), keyAreaName(name, "CM Trigger", t));
        // 16 scene steps; the engine keeps at most 15 as its last step.
        if ((p = param(keyArea(kSceneEnd, t)))) p->InitInt(keyAreaName(name, "Scene end", t), 15, 0, 16, "");
        constexpr int kNoteCounts = 4;
        if ((p = param(keyArea(kArpOnNoteCount, t)))) {
            p->InitEnum(keyAreaName(name, "Arp on note count", t), 0, kNoteCounts);
            // Four choices shown "1" to "4".
            shareTexts(p, kCountFromOneTexts, kNoteCounts);
        }
        if ((p = param(keyArea(kHoldSync, t)))) {
            p->InitEnum(keyAreaName(name, "Hold sync", t), 0, static_cast<int>(kHoldSyncTexts.size()));
            shareTexts(p, kHoldSyncTexts);
        }
        defineSwitch(keyArea(kHold, t), keyAreaName(name, "Hold", t));
        defineSwitch(keyArea(kHoldTranspose, t), keyAreaName(name, "Hold transpose", t));
        defineSwitch(keyArea(kHoldBypass, t), keyAreaName(name, "Hold bypass", t));
        defineSwitch(keyArea(kSceneOnOff, t), keyAreaName(name, "Scene on/off", t));
        defineSwitch(keyArea(kNoteRelease, t), keyAreaName(name, "Note release", t));
        if ((p = param(keyArea(kVelocityMode, t)))) {
            // Default 1 is "Note" in kVelocityModeTexts.
            p->InitEnum(keyAreaName(name, "Velocity mode", t), 1,
                        static_cast<int>(kVelocityModeTexts.size()));
            shareTexts(p, kVelocityModeTexts);
        }
        // The note tables are picked by this instance's host-dependent shift.
        const std::array<Text, kNoteValues>& notes = kNoteTexts[mOctaveShift];
        const struct {
            int base;
            const char* name;
            int defaultValue;
        } noteParams[] = {{kKeyAreaStartNote, "Key area start note", keyAreaStartNote(t)},
                          {kKeyAreaEndNote, "Key area end note", keyAreaEndNote(t)},
                          {kKeyAreaBaseNote, "Key area base note", keyAreaStartNote(t)}};
        // For key area 1 the start and base notes both default to 48 and the end to 58; with shift
        // 1 these show "C 3" and "A# 3".
        for (const auto& n : noteParams)
            if ((p = param(keyArea(n.base, t)))) {
                p->InitEnum(keyAreaName(name, n.name, t), n.defaultValue, kNoteValues);
                shareTexts(p, notes);
            }
        // Step 0: the knob moves freely between -1 and 1.
        if ((p = param(keyArea(kKeyAreaVolume, t))))
            p->InitDouble(keyAreaName(name, "Volume", t), 0.0, -1.0, 1.0, 0.0, "");
        constexpr int kChannels = 16;
        if ((p = param(keyArea(kMidiInChannel, t)))) {
            p->InitEnum(keyAreaName(name, "MIDI in channel", t), 0, kChannels);
            // Value 0 shows "1", so channels are stored 0-15 and shown 1-16.
            shareTexts(p, kCountFromOneTexts, kChannels);
        }
        if ((p = param(keyArea(kMidiOutChannel, t)))) {
            p->InitEnum(keyAreaName(name, "MIDI out channel", t), 0, kChannels);
            shareTexts(p, kCountFromOneTexts, kChannels);
        }
        // Twelve entries, one per pattern, with no texts shared.
        if ((p = param(keyArea(kKeyAreaPatterns, t))))
            p->InitEnum(keyAreaName(name, "Key Area Patterns", t), 0, kPatterns);
    }
}

void ParameterTable::definePatternViewParameters() {
    IParam* p;
    char name[kNameSize];
    // For each key area, pattern and lane 0-16 this defines the reset switch, the direction, 32
    // step values and 32 step switches; lanes 9-16 reach their CC steps through laneValue.
    for (int t = 0; t < kKeyAreas; ++t)
        for (int pt = 0; pt < kPatterns; ++pt)
            for (int k = 0; k < kLanes; ++k) {
                defineSwitch(lane(kResetOnPatternReset, t, pt, k), "Reset nl on pattern reset");
                if ((p = param(lane(kDirection, t, pt, k)))) {
                    p->InitEnum("Direction", 0, static_cast<int>(kDirectionTexts.size()));
                    shareTexts(p, kDirectionTexts);
                }
                for (int s = 0; s < kSteps; ++s) {
                    if (!(p = param(laneValue(t, pt, k, s)))) continue;
                    // CC lanes hold MIDI values 0-127 starting at 0.
                    if (k >= kStepDataLanes) {
                        p->InitInt(stepLaneName(name, "Step CC  ", t, pt, s), 0, 0, 127, "");
                        continue;
                    }
                    // The lane's row gives the type, default, range and texts of all 32 steps.
                    const StepLaneDefinition& d = kStepLanes[k];
                    stepLaneName(name, d.prefix, t, pt, s);
                    if (d.type == IParam::kTypeEnum) {
                        p->InitEnum(name, static_cast<int>(d.defaultValue), d.nTexts);
                        // The enum's entry count and its shared texts both come from the same
                        // nTexts.
                        p->ShareDisplayTexts(d.texts, d.nTexts);
                    } else if (d.type == IParam::kTypeInt) {
                        p->InitInt(name, static_cast<int>(d.defaultValue), static_cast<int>(d.minValue),
                                   static_cast<int>(d.maxValue), "");
                    } else {
                        p->InitDouble(name, d.defaultValue, d.minValue, d.maxValue, d.step, "");
                    }
                }
                for (int s = 0; s < kSteps; ++s)
                    defineSwitch(laneSwitch(t, pt, k, s), stepSwitchName(name, s), 1);
            }
}

void ParameterTable::defineSceneViewParameters() {
    IParam* p;
    for (int t = 0; t < kKeyAreas; ++t) {
        // Each key area has 16 columns, each with a length, a pattern and a repeat count.
        for (int c = 0; c < kSceneColumns; ++c)
            if ((p = param(scene(kSceneStepLength, t, c)))) {
                // Default 31 shows "32" steps.
                p->InitEnum("Scene step length", kSteps - 1, kSteps);
                shareTexts(p, kCountFromOneTexts, kSteps);
            }
        for (int c = 0; c < kSceneColumns; ++c)
            if ((p = param(scene(kSceneStepPattern, t, c)))) {
                p->InitEnum("Scene step pattern", 0, kPatterns);
                // Value 0 shows "1", the first pattern.
                shareTexts(p, kCountFromOneTexts, kPatterns);
            }
        for (int c = 0; c < kSceneColumns; ++c)
            if ((p = param(scene(kSceneStepRepeat, t, c)))) {
                // Default 0 shows "1".
                p->InitEnum("Scene step repeat", 0, kSteps);
                shareTexts(p, kCountFromOneTexts, kSteps);
            }
    }
}

void ParameterTable::defineClosingParameters(int midiOutputChoices) {
    IParam* p;
    if ((p = param(kMidiOutput))) {
        const int kMaxChoices = static_cast<int>(kMidiOutputTexts.size());
        // choices is kept between 0 and the two texts: 5 gives 2, -1 gives 0, and 1 offers only
        // "Host".
        int choices =
            midiOutputChoices < 0 ? 0 : (midiOutputChoices > kMaxChoices ? kMaxChoices : midiOutputChoices);
        p->InitEnum("MIDI output", 0, choices);
        shareTexts(p, kMidiOutputTexts, choices);
    }
    constexpr int kChordSlots = 16;
    // Sixteen slots with no texts shared.
    if ((p = param(kChordMemorySelection))) p->InitEnum("Chord memory selection", 0, kChordSlots);
    defineSwitch(kBoxBrowser, "Box browser");
}

void ParameterTable::defineAll(const std::vector<std::string>& chordNames, int midiOutputChoices) {
    // chordNames is used only by the first pass and midiOutputChoices only by the last.
    defineControllerParameters(chordNames);
    definePatternViewParameters();
    defineSceneViewParameters();
    defineClosingParameters(midiOutputChoices);
}
