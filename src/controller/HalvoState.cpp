// Halvo's state chunk: saving and restoring the whole state (StateChunk.h has the layout).
#include "ChordMemory.h"
#include "ControlManager.h"
#include "Halvo.h"
#include "IKeyboardControl.h"
#include "ILoopSelectionControl.h"
#include "IGraphics.h"
#include "PatternEngine.h"
#include "PatternManager.h"
#include "PatternStepper.h"
#include "PresetBoxes.h"
#include "StateChunk.h"
#include "UIEventHandler.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

using StateChunk::Reader;

static_assert(StateChunk::kMaxChords == ChordMemory::kSlots,
              "a block holds at most the chord memory's slots");
static_assert(StateChunk::kMaxChordKeys == ChordMemoryNoteList::kChordCapacity,
              "and a chord at most its keys");
static_assert(StateChunk::kLooperRecords == ParamMap::kKeyAreas * ParamMap::kPatterns * ParamMap::kLanes,
              "one looper record per key area, pattern and lane");

// The commands a stored 1 would run while the restore pushes the values: the tools, the preset
// and chord-memory buttons and the settings panel's button.
constexpr int kCommandParams[] = {ParamMap::kRandomize,   ParamMap::kCopyTool,    ParamMap::kPasteTool,
                                  ParamMap::kClearTool,   ParamMap::kPanicTool,   ParamMap::kBoxLeft,
                                  ParamMap::kBoxRight,    ParamMap::kBoxBrowser,  ParamMap::kBoxInfo,
                                  ParamMap::kCMBoxLeft,   ParamMap::kCMBoxRight,  ParamMap::kCMCopyTool,
                                  ParamMap::kCMPasteTool, ParamMap::kCMClearTool, ParamMap::kCMApply,
                                  ParamMap::kCMInvRight,  ParamMap::kCMInvLeft,   ParamMap::kBoxSettings};

// Versions 1 to 4 kept the key-area notes 24 lower.
constexpr double kOldNoteShift = 24.0;
// The engine plays at most 16 scene steps; version 1 knew no scene end.
constexpr int kLastSceneStep = 15;
constexpr int kFullPattern = ParamMap::kSteps;

// A text field of the block: the field's bytes up to the text's end, then zero bytes.
bool putText(ByteChunk* chunk, const char* text, int fieldSize, int textSize) {
    char field[StateChunk::kDescriptionSize] = {};
    const int n = static_cast<int>(strnlen(text, static_cast<size_t>(std::min(fieldSize, textSize))));
    std::memcpy(field, text, static_cast<size_t>(n));
    return chunk->PutBytes(field, fieldSize) >= 0;
}

// Reads a text field into a member of the field's size (or one more), terminated inside it. A
// field that does not fit leaves the member as it was.
void readText(Reader& in, char* member, int fieldSize, int memberSize) {
    char field[StateChunk::kDescriptionSize];
    if (!in.bytes(field, fieldSize)) return;
    std::memcpy(member, field, static_cast<size_t>(fieldSize));
    member[std::min(fieldSize, memberSize - 1)] = '\0';
}

int bigEndianVersionWord(int word) {
    const auto u = static_cast<unsigned>(word);
    return static_cast<int>((u >> 24) | ((u >> 8) & 0xFF00u) | ((u << 8) & 0xFF0000u) | (u << 24));
}

// A looper range as the chunk may hold it: anything but 0 <= start < end <= 32 is the whole
// pattern.
void limitLoop(int* start, int* end) {
    if (*start < 0 || *start >= *end || *end > kFullPattern) {
        *start = 0;
        *end = kFullPattern;
    }
}

} // namespace

bool Halvo::SerializeState(ByteChunk* chunk) {
    if (!chunk) return false;
    IMutexLock lock(this);
    engine.patternManager->applyRequests();
    return savePresetVersion1(chunk);
}

bool Halvo::savePresetVersion1(ByteChunk* chunk) {
    if (!chunk) return false;
    IMutexLock lock(this);
    bool ok = true;
    auto putInt = [&](int v) { ok = chunk->Put(&v) >= 0 && ok; };
    auto putDouble = [&](double v) { ok = chunk->Put(&v) >= 0 && ok; };

    const unsigned char version[StateChunk::kVersionWordSize] = {0, 0, 0, StateChunk::kVersion};
    ok = chunk->PutBytes(version, sizeof version) >= 0 && ok;
    const IGraphics* gui = GetGUI();
    const unsigned char compact = gui && gui->Height() == StateChunk::kCompactEditorHeight ? 1 : 0;
    ok = chunk->Put(&compact) >= 0 && ok;
    ok = putText(chunk, presetName, StateChunk::kNameSize, kPresetNameSize) && ok;
    ok = putText(chunk, presetAuthor, StateChunk::kAuthorSize, kPresetAuthorSize) && ok;
    ok = putText(chunk, presetDescription, StateChunk::kDescriptionSize, kPresetDescriptionSize) && ok;
    ok = putText(chunk, presetUsage, StateChunk::kUsageSize, kPresetUsageSize) && ok;
    ok = putText(chunk, chordMemoryPresetName, StateChunk::kChordMemoryPresetNameSize,
                 static_cast<int>(sizeof chordMemoryPresetName)) &&
         ok;

    const ChordMemory* chords = engine.chordMemory;
    const int slots = chords->getSlotCount();
    putInt(slots);
    for (int i = 0; i < slots; ++i) {
        // The published chord: the editor may be editing the slot on its own thread.
        const ChordMemoryNoteList::Keys chord = chords->getChord(i)->published();
        putInt(chord.baseKey);
        putInt(chord.count);
        for (int k = 0; k < chord.count; ++k)
            putInt(chord.key[k]);
    }

    for (const auto& row : ccNumbers)
        for (const std::atomic<int>& cc : row)
            putInt(cc);

    for (int t = 0; t < kKeyAreas; ++t) {
        PatternStepper* stepper = keyArea(t)->getStepper();
        for (int p = 0; p < ParamMap::kPatterns; ++p)
            for (int l = 0; l < ParamMap::kLanes; ++l) {
                const ControlLooper* looper = stepper->getControlLooper(p, l);
                putInt(looper->getStart());
                putInt(looper->getEnd());
                const unsigned char enabled = looper->enabled ? 1 : 0;
                ok = chunk->Put(&enabled) >= 0 && ok;
            }
    }

    putDouble(paramValue(ParamMap::kSettingNoteNames));
    putDouble(paramValue(ParamMap::kSettingStartNotesImmediately));
    const double onlyOrder = paramValue(ParamMap::kSettingOrderOnly);
    putDouble(onlyOrder);
    orderOnly = onlyOrder == 1.0;

    // The stored scene ends match the engine, which a scene-strip click changes directly.
    for (int t = 0; t < kKeyAreas; ++t) {
        IParam* sceneEnd = GetParam(ParamMap::keyArea(ParamMap::kSceneEnd, t));
        sceneEnd->SetNormalized(sceneEnd->GetNormalized(keyArea(t)->lastSceneStep));
    }
    return SerializeParams(chunk) && ok;
}

int Halvo::UnserializeState(ByteChunk* chunk, int startPos, bool skipFlagged) {
    IMutexLock lock(this);
    int version = -1;
    int blockPos = startPos;
    int word = 0;
    if (chunk && startPos >= 0 && chunk->Get(&word, startPos) >= 0) {
        if (word >= StateChunk::kSwappedVersionWord) word = bigEndianVersionWord(word);
        if (word == 0) {
            version = 1;
        } else if (word >= 1 && word <= StateChunk::kVersion) {
            version = word;
            blockPos = startPos + StateChunk::kVersionWordSize;
        }
    }
    // The whole chunk is checked before anything changes: one that does not hold its layout (cut,
    // or with counts that do not fit) is refused and leaves the state as it was.
    if (version < 0 || !StateChunk::checkBlock(chunk->Data(), chunk->Size(), blockPos, version, NParams())) {
        statusText.set(kWelcomeText);
        return 0;
    }

    // A preset read while a host restored its state must not undo that restore.
    if (!applyingPreset) hostRestores.fetch_add(1);
    restoring = true;
    router->showInfo = false;
    loadPresetVersion1(chunk, blockPos, version, skipFlagged);
    restoring = false;
    restoreVirtualOutputSwitch();
    statusText.set(kWelcomeText);
    router->showInfo = true;
    return 1;
}

int Halvo::StateChunkLength(const unsigned char* data, int size) {
    const int otherwise = HalvoBinding::StateChunkLength(data, size);
    if (!data || size < StateChunk::kVersionWordSize) return otherwise;
    // The version word as UnserializeState reads it, in either byte order.
    int word = 0;
    std::memcpy(&word, data, sizeof word);
    if (word >= StateChunk::kSwappedVersionWord) word = bigEndianVersionWord(word);
    if (word != StateChunk::kVersion) return otherwise;
    // A version-5 block ends with its last parameter value.
    StateChunk::Layout at;
    if (!StateChunk::checkBlock(data, size, StateChunk::kVersionWordSize, word, NParams(), &at))
        return otherwise;
    return StateChunk::kVersionWordSize + at.params + StateChunk::kValueSize * NParams();
}

bool Halvo::loadPresetVersion1(const ByteChunk* chunk, int pos, int version, bool skipFlagged) {
    IMutexLock lock(this);
    resetAllControls();

    Reader in(chunk, pos);
    in.skip(StateChunk::kCompactFlagSize);
    readText(in, presetName, StateChunk::kNameSize, kPresetNameSize);
    readText(in, presetAuthor, StateChunk::kAuthorSize, kPresetAuthorSize);
    readText(in, presetDescription, StateChunk::kDescriptionSize, kPresetDescriptionSize);
    readText(in, presetUsage, StateChunk::kUsageSize, kPresetUsageSize);
    readText(in, chordMemoryPresetName, StateChunk::kChordMemoryPresetNameSize,
             static_cast<int>(sizeof chordMemoryPresetName));
    if (editor.authorText) editor.authorText->SetTextFromPlug(presetAuthor);
    if (mainPresetBox) mainPresetBox->setCurrentPresetName(presetName);
    if (chordMemoryPresetBox) chordMemoryPresetBox->setCurrentPresetName(chordMemoryPresetName);

    // UnserializeState checked the block: every count fits and every field is there.
    ChordMemory* chords = engine.chordMemory;
    chords->resetAll();
    int count = 0, baseKey = ChordMemoryNoteList::kDefaultBaseKey, keys = 0, key = 0;
    in.get(&count);
    for (int i = 0; i < count && i < StateChunk::kMaxChords; ++i) {
        in.get(&baseKey);
        in.get(&keys);
        chords->setChordBaseKey(i, baseKey);
        for (int j = 0; j < keys && j < StateChunk::kMaxChordKeys; ++j) {
            in.get(&key);
            chords->enableKeyInChord(i, key, true);
        }
    }

    int cc = -1;
    for (auto& row : ccNumbers)
        for (std::atomic<int>& number : row) {
            in.get(&cc);
            number = cc >= -1 && cc <= 127 ? cc : -1;
        }

    int start = 0, end = kFullPattern;
    unsigned char enabled = 1;
    for (int t = 0; t < kKeyAreas; ++t) {
        PatternStepper* stepper = keyArea(t)->getStepper();
        for (int p = 0; p < ParamMap::kPatterns; ++p)
            for (int l = 0; l < ParamMap::kLanes; ++l) {
                in.get(&start);
                in.get(&end);
                in.get(&enabled);
                int first = start, last = end;
                limitLoop(&first, &last);
                ControlLooper* looper = stepper->getControlLooper(p, l);
                looper->setRange(first, last);
                looper->setCurrent(first);
                looper->setSteps(last - first);
                stepper->enableControlLooper(p, l, enabled != 0);
            }
    }

    double setting = 0.0;
    auto setControl = [this](int paramIdx, double v) {
        IParam* param = GetParam(paramIdx);
        param->SetLimited(v);
        return param->Value();
    };
    in.get(&setting);
    setControl(ParamMap::kSettingNoteNames, setting);
    in.get(&setting);
    engine.setStartNoteImmediately(setControl(ParamMap::kSettingStartNotesImmediately, setting) == 1.0);
    if (version >= 3) {
        // Blocks of versions 3 and 4 that have no third setting go on with the parameter values
        // here; a version-5 block without it was refused before anything changed.
        Reader ahead = in;
        double onlyOrder = -1.0;
        if (ahead.get(&onlyOrder) && onlyOrder >= 0.0 && onlyOrder <= 1.0) {
            orderOnly = setControl(ParamMap::kSettingOrderOnly, onlyOrder) == 1.0;
            in = ahead;
        }
    }

    // The values first; the commands a stored 1 would run are released before anyone hears of
    // them, then every parameter goes through the routing.
    const int paramPos = in.position();
    ReadParamValues(chunk, paramPos, skipFlagged);
    for (int paramIdx : kCommandParams)
        GetParam(paramIdx)->SetNormalized(0.0);
    for (int i = 0; i < NParams(); ++i)
        OnParamChange(i);
    Reset();
    migrateCCLaneSwitches(chunk, paramPos, version);

    setParameterFromUserInput(ParamMap::kSelectionTool, 0.0);
    setParameterFromUserInput(ParamMap::kDrawTool, 1.0);
    RedrawParamControls();

    if (version <= 4) {
        const int noteBlocks[] = {ParamMap::kKeyAreaBaseNote, ParamMap::kKeyAreaStartNote,
                                  ParamMap::kKeyAreaEndNote};
        for (int base : noteBlocks)
            for (int t = 0; t < kKeyAreas; ++t) {
                const int paramIdx = ParamMap::keyArea(base, t);
                const IParam* note = GetParam(paramIdx);
                setParameterFromUserInput(paramIdx, std::min(note->Value() + kOldNoteShift, note->GetMax()));
            }
    }
    if (version == 1) {
        for (int t = 0; t < kKeyAreas; ++t) {
            GetParam(ParamMap::keyArea(ParamMap::kSceneEnd, t))->SetNormalized(1.0);
            keyArea(t)->lastSceneStep = kLastSceneStep;
        }
    }
    if (version <= 2) rebuildLaneSwitches();

    // The editor opens on key area 1, pattern 1, in ORDER mode, and the engine follows it.
    setParameterFromUserInput(ParamMap::kKeyAreaSelection, 0.0);
    for (int t = 0; t < kKeyAreas; ++t)
        setParameterFromUserInput(ParamMap::keyArea(ParamMap::kKeyAreaPatterns, t), 0.0);
    setParameterFromUserInput(ParamMap::kPatternStepMode, 0.0);
    patternDataChanged(ParamMap::kLaneNoteList);
    for (int s = 0; s < ParamMap::kSteps; ++s)
        patternDataValuesUpdated(ParamMap::kLaneNoteList, s);
    GetParam(ParamMap::kChordMemorySelection)->SetNormalized(0.0);
    if (IControl* selector = editor.chordSlotSelector) selector->SetValueFromPlug(0.0);
    chords->setCurrentSlot(0);
    // The settings are the settings file's, whatever the block holds, and the engine's flags
    // follow them.
    for (int i = 0; i < SettingsManager::kNumSettings; ++i)
        setParameterFromUserInput(kSettingParams[i], settings.settings[i] ? 1.0 : 0.0);
    applySettings();
    GetParam(ParamMap::kCCTeachSelection)->SetNormalized(0.0);
    if (IControl* teachSelection = controlManager->getGlobalControl(ParamMap::kCCTeachSelection))
        teachSelection->SetValueFromPlug(0.0);
    if (editor.keyboard) editor.keyboard->SetDirty(false);

    // Restored loopers and switches read back before any block.
    engine.patternManager->applyRequests();
    return true;
}

void Halvo::migrateCCLaneSwitches(const ByteChunk* chunk, int paramPos, int version) {
    constexpr int kValue = static_cast<int>(sizeof(double));
    const bool noSwitches = version <= 2;
    const int stored = paramPos < 0 ? 0 : (chunk->Size() - paramPos) / kValue;
    const unsigned char* values = paramPos < 0 ? nullptr : chunk->Data() + paramPos;
    if (!noSwitches && !ParamMap::usesOldLaneSwitchLayout(version, values, stored)) return;
    for (int t = 0; t < kKeyAreas; ++t)
        for (int p = 0; p < ParamMap::kPatterns; ++p)
            for (int k = ParamMap::kFirstCCLane; k < ParamMap::kLanes; ++k)
                for (int s = 0; s < ParamMap::kSteps; ++s) {
                    const int oldIdx = ParamMap::oldLaneSwitch(t, p, k, s);
                    double on = 1.0;
                    if (!noSwitches && oldIdx < stored)
                        std::memcpy(&on, values + static_cast<size_t>(oldIdx) * kValue, sizeof on);
                    GetParam(ParamMap::laneSwitch(t, p, k, s))->SetLimited(on);
                }
}

void Halvo::rebuildLaneSwitches() {
    for (int t = 0; t < kKeyAreas; ++t) {
        PatternStepper* stepper = keyArea(t)->getStepper();
        for (int p = 0; p < ParamMap::kPatterns; ++p)
            for (int k = 0; k < ParamMap::kStepDataLanes; ++k)
                for (int s = 0; s < ParamMap::kSteps; ++s) {
                    const bool on = k != ParamMap::kLaneNoteList ||
                                    paramInt(ParamMap::step(ParamMap::kStepOnOff, t, p, s)) == 1;
                    GetParam(ParamMap::laneSwitch(t, p, k, s))->SetNormalized(on ? 1.0 : 0.0);
                    stepper->setPlayStep(p, k, s, on);
                }
    }
}

void Halvo::resetAllControls() {
    IMutexLock lock(this);
    std::memset(presetName, 0, sizeof presetName);
    std::memset(presetAuthor, 0, sizeof presetAuthor);
    std::memset(presetDescription, 0, sizeof presetDescription);
    std::memset(presetUsage, 0, sizeof presetUsage);
    if (editor.authorText) editor.authorText->SetTextFromPlug("");
    if (mainPresetBox) mainPresetBox->setCurrentPresetName(PresetBoxBase::kNoPresetName);
    for (int i = 0; i < NParams(); ++i) {
        IParam* param = GetParam(i);
        if (!param->mSkipOnRestore) param->SetNormalized(param->GetNormalized(param->GetDefault()));
    }
    OnParamReset();
    ILoopSelectionControl* loop = editor.loopSelection;
    if (loop) loop->resetOtherPatternLoopers();
    for (int t = 0; t < kKeyAreas; ++t) {
        PatternStepper* stepper = keyArea(t)->getStepper();
        for (int p = 0; p < ParamMap::kPatterns; ++p)
            for (int l = 0; l < ParamMap::kLanes; ++l) {
                ControlLooper* looper = stepper->getControlLooper(p, l);
                looper->setRange(0, kFullPattern);
                looper->setSteps(kFullPattern);
                looper->setCurrent(0);
            }
    }
    // The loop bar edits the first lane of key area 1, pattern 1, with every other lane linked.
    if (loop) {
        PatternStepper* stepper = keyArea(0)->getStepper();
        loop->setLooper(stepper->getControlLooper(0, 0));
        for (int l = 1; l < ParamMap::kLanes; ++l)
            loop->addOtherPatternLooper(stepper->getControlLooper(0, l));
    }
    restoreVirtualOutputSwitch();
    // A restore redraws once every value is in.
    if (!restoring) RedrawParamControls();
}

void Halvo::CMPresetLoaded() {
    GetParam(ParamMap::kChordMemorySelection)->SetNormalized(0.0);
    if (IControl* selector = editor.chordSlotSelector) {
        selector->SetValueFromPlug(0.0);
        // The keyboard shows the slot the selector now holds.
        if (editor.keyboard) editor.keyboard->controlDirty(selector);
    }
}

void Halvo::disableControlsWhenTransportRunning(bool gray) {
    const int buttons[] = {ParamMap::kBoxLeft, ParamMap::kBoxRight, ParamMap::kCMBoxRight,
                           ParamMap::kCMBoxLeft};
    for (int button : buttons)
        if (IControl* c = controlManager->getGlobalControl(button)) c->GrayOut(gray);
    const int keyAreaControls[] = {ParamMap::kKeyAreaStartNote, ParamMap::kKeyAreaEndNote,
                                   ParamMap::kKeyAreaBaseNote, ParamMap::kMidiInChannel,
                                   ParamMap::kMidiOutChannel};
    for (int t = 0; t < kKeyAreas; ++t)
        for (int base : keyAreaControls)
            if (IControl* c = controlManager->getKeyAreaGlobalControl(t, base)) c->GrayOut(gray);
}
