#include "Halvo.h"

#include "IGraphics.h"
#include "PresetBoxes.h"
#include "PresetFile.h"
#include "PresetLoader.h"
#include "PresetUtil.h"
#include "SaveDialogs.h"
#include "StateChunk.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr const char* kNotSaved = "Preset could not be saved";
constexpr const char* kNotLoaded = "Preset could not be loaded";
// Shorter chord-memory preset names are refused (the save dialog refuses them too).
constexpr std::size_t kMinChordMemoryPresetName = 4;

// The four preset texts of a main preset, each zero-filled in a field of the controller's size.
struct Texts {
    char name[Halvo::kPresetNameSize];
    char author[Halvo::kPresetAuthorSize];
    char description[Halvo::kPresetDescriptionSize];
    char usage[Halvo::kPresetUsageSize];
};

static_assert(Halvo::kPresetNameSize == StateChunk::kNameSize &&
                  Halvo::kPresetAuthorSize == StateChunk::kAuthorSize &&
                  Halvo::kPresetDescriptionSize == StateChunk::kDescriptionSize &&
                  Halvo::kPresetUsageSize == StateChunk::kUsageSize,
              "each preset text as long as its field");

// Writes the texts over those of a state chunk as SerializeState made it, where they lie one after
// the other in fields of the same sizes.
bool putTexts(ByteChunk* state, const Texts& texts) {
    static_assert(sizeof(Texts) == StateChunk::kNameSize + StateChunk::kAuthorSize +
                                       StateChunk::kDescriptionSize + StateChunk::kUsageSize,
                  "the preset texts fill the block's text fields");
    if (state->Size() < StateChunk::kTextsOffset + static_cast<int>(sizeof texts)) return false;
    std::memcpy(state->Data() + StateChunk::kTextsOffset, &texts, sizeof texts);
    return true;
}

} // namespace

bool Halvo::savePreset(std::string name, std::string author, std::string description, std::string usage,
                       int type) {
    bool saved = false;
    // The editor thread runs in the host's event loop: nothing may throw into it.
    try {
        if (mainPresetBox && type >= 0 && type < PresetUtil::kTypes) {
            // The typed texts, cut to their fields. The file's state carries them; the preset
            // texts take them only once the file is written.
            Texts typed;
            PresetFile::fillField(typed.name, kPresetNameSize, name);
            PresetFile::fillField(typed.author, kPresetAuthorSize, author);
            PresetFile::fillField(typed.description, kPresetDescriptionSize, description);
            PresetFile::fillField(typed.usage, kPresetUsageSize, usage);
            ByteChunk content;
            bool built = false;
            {
                IMutexLock lock(this);
                ByteChunk state;
                built = SerializeState(&state) && putTexts(&state, typed) &&
                        PresetFile::buildMainPreset(&content, NParams(), typed.name, typed.author,
                                                    typed.description, typed.usage, state);
            }
            saved = built && mainPresetBox->savePreset(name, &content, type);
            if (saved) {
                IMutexLock lock(this);
                std::memcpy(presetName, typed.name, sizeof presetName);
                std::memcpy(presetAuthor, typed.author, sizeof presetAuthor);
                std::memcpy(presetDescription, typed.description, sizeof presetDescription);
                std::memcpy(presetUsage, typed.usage, sizeof presetUsage);
                if (editor.authorText) editor.authorText->SetTextFromPlug(presetAuthor);
            }
        }
    } catch (...) {
        saved = false;
    }
    if (!saved) setStausbarText(kNotSaved);
    return saved;
}

bool Halvo::saveCMPreset(std::string name) {
    if (name.size() < kMinChordMemoryPresetName || !chordMemoryPresetBox) return false;
    bool saved = false;
    try {
        saved = chordMemoryPresetBox->saveChordMemoryPreset(name);
    } catch (...) {
        saved = false;
    }
    if (!saved) setStausbarText(kNotSaved);
    return saved;
}

int Halvo::showSavePresetDialog() {
    return showDialog(GetGUI() ? GetGUI()->GetWindow() : nullptr, IDD_SAVE_PRESET, SavePreset, this);
}

int Halvo::showSaveCMPresetDialog() {
    return showDialog(GetGUI() ? GetGUI()->GetWindow() : nullptr, IDD_SAVE_CM_PRESET, SaveCMPreset, this);
}

int Halvo::showDialog(void* parent, int dialogId, DLGPROC proc, Halvo* plug) {
    // The editor thread runs in the host's event loop: nothing may throw into it.
    try {
        return SWELL_DialogBox(saveDialogResources(), dialogId, parent, proc, reinterpret_cast<long>(plug));
    } catch (...) {
        return -1;
    }
}

bool Halvo::isLoadingPreset() const {
    return presetLoader && presetLoader->isLoading();
}

void Halvo::nextPreset() {
    if (presetLoader) presetLoader->requestStep(true);
}

void Halvo::previousPreset() {
    if (presetLoader) presetLoader->requestStep(false);
}

bool Halvo::applyPreset(ByteChunk* content, const PresetFile::Header& header, unsigned restoresAtRequest) {
    int result = 0;
    {
        IMutexLock lock(this);
        // The host restored a state while the file was read: its state came later and stays.
        if (hostRestores.load() != restoresAtRequest) {
            if (mainPresetBox) mainPresetBox->showNameInEffect();
            return false;
        }
        applyingPreset = true;
        result = UnserializeState(content, header.statePosition, true);
        applyingPreset = false;
        if (result > 0) {
            PresetFile::fillField(presetName, kPresetNameSize, header.name);
            PresetFile::fillField(presetAuthor, kPresetAuthorSize, header.author);
            PresetFile::fillField(presetDescription, kPresetDescriptionSize, header.description);
            PresetFile::fillField(presetUsage, kPresetUsageSize, header.usage);
        }
    }
    if (result <= 0) {
        presetNotLoaded();
        return false;
    }
    return true;
}

void Halvo::presetNotLoaded() {
    setStausbarText(kNotLoaded);
    // The box names the preset in effect as it named it: a saved name cleaned, a restored one as
    // the state holds it.
    if (mainPresetBox) mainPresetBox->showNameInEffect();
}

void Halvo::chordMemoryPresetNotLoaded() {
    setStausbarText(kNotLoaded);
}
