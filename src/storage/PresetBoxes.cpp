/*
 * Implements the two preset boxes' name handling and their save and load hooks. Every name change
 * goes through showName, which updates the shown name under nameMutex, bumps the change counter
 * and then calls nameShown outside that lock; nameTakesEffect also records the name in effect, so
 * showNameInEffect can bring it back. The main box writes through writeGzipPreset and hands gzip
 * loads to the plug-in's preset loader. The chord box writes and parses its own format under the
 * plug-in's mutex, and on a failed load puts back both the shown name and the state chunk's name
 * saved when the choice was made.
 */
#include "PresetBoxes.h"

#include "ChordMemory.h"
#include "FileResource.h"
#include "Halvo.h"
#include "IPlugStructs.h"
#include "IPopupMenu.h"
#include "PresetFile.h"
#include "PresetLoader.h"
#include "PresetUtil.h"

#include <cstring>
#include <vector>

// Compresses fully in memory before touching the file, so a compression failure writes nothing;
// the path is replaced only when both steps succeed, and a null content returns false.
bool writeGzipPreset(const std::string& path, const ByteChunk* content) {
    if (!content) return false;
    std::vector<unsigned char> compressed;
    return PresetFile::gzipCompress(content->Data(), static_cast<std::size_t>(content->Size()),
                                    &compressed) &&
           FileResource::writeFileAtomically(path, compressed.data(), compressed.size());
}

PresetBoxBase::PresetBoxBase(Halvo* plug) : plug(plug) {}

PresetBoxBase::~PresetBoxBase() = default;

std::string PresetBoxBase::getShownName() const {
    std::lock_guard<std::mutex> lock(nameMutex);
    return shownName;
}

void PresetBoxBase::setCurrentPresetName(const char* name) {
    // A null or empty name is ignored, so a restore that carries no name leaves the shown name and
    // the name in effect as they were.
    if (!name || !*name) return;
    nameTakesEffect(name);
}

void PresetBoxBase::indexChanged(const char* name) {
    // Only shown: nameInEffect is left alone, so a failed load can still return to it.
    showName(name ? name : "");
}

void PresetBoxBase::nameTakesEffect(const char* name) {
    {
        std::lock_guard<std::mutex> lock(nameMutex);
        nameInEffect = name ? name : "";
    }
    showName(name ? name : "");
}

void PresetBoxBase::showNameInEffect() {
    std::string inEffect;
    {
        std::lock_guard<std::mutex> lock(nameMutex);
        inEffect = nameInEffect;
    }
    showName(inEffect.c_str());
}

void PresetBoxBase::showName(const char* name) {
    std::string shown;
    {
        std::lock_guard<std::mutex> lock(nameMutex);
        // An unchanged name returns here, so choosing the preset already shown neither bumps the
        // counter nor calls nameShown.
        if (shownName == name) return;
        shownName = name;
        // Copied out so nameShown runs after nameMutex is released; the chord box's nameShown
        // takes the plug-in's mutex, which must never be taken under this lock.
        shown = shownName;
        nameChanges.fetch_add(1, std::memory_order_acq_rel);
    }
    nameShown(shown);
}

void PresetBoxBase::addSaveItem() {
    IPopupMenu* menu = util->getMainMenu();
    // The menu is changed under its PresetUtil's lock; saveId stays -1 when AddItem returns no
    // item.
    std::lock_guard<std::mutex> lock(util->menuLock());
    if (IPopupMenuItem* item = menu->AddItem(kSaveItemText)) saveId = item->GetId();
}

bool PresetBoxBase::step(bool next) {
    // False when there is no PresetUtil to step.
    return util && util->step(next);
}

MainPresetBox::MainPresetBox(Halvo* plug) : PresetBoxBase(plug) {
    util = std::make_unique<PresetUtil>("presets", this, ".k2", ".k2z", true);
    addSaveItem();
}

bool MainPresetBox::savePreset(const std::string& name, ByteChunk* content, int type) {
    if (!util->savePreset(name, type, content)) return false;
    // The converted saved file name takes effect, not the name as typed, and only after the write
    // succeeded.
    nameTakesEffect(util->convertSavedFileName(name).c_str());
    return true;
}

bool MainPresetBox::savePreset(std::vector<unsigned char>* out, void* data) {
    const ByteChunk* content = static_cast<const ByteChunk*>(data);
    if (!out || !content) return false;
    out->assign(content->Data(), content->Data() + content->Size());
    return true;
}

bool MainPresetBox::saveGZPreset(std::string* path, void* data) {
    return path && writeGzipPreset(*path, static_cast<const ByteChunk*>(data));
}

void MainPresetBox::loadGZPreset(int, std::string* path, std::string name) {
    if (!path) return;
    // Shown before the worker may answer: a load that fails puts back the name in effect, which
    // must not be overwritten by the chosen one afterwards.
    indexChanged(name.c_str());
    if (PresetLoader* loader = plug->getPresetLoader()) loader->requestFile(*path, name);
}

ChordMemoryPresetBox::ChordMemoryPresetBox(Halvo* plug) : PresetBoxBase(plug) {
    util = std::make_unique<PresetUtil>("presets/chordmemory", this, ".cmb", "", false);
    addSaveItem();
}

bool ChordMemoryPresetBox::saveChordMemoryPreset(const std::string& name) {
    // The box names only a preset that exists: a failed write leaves it as it was.
    if (!util->savePreset(name, -1, nullptr)) return false;
    setCurrentPresetName(name.c_str());
    return true;
}

bool ChordMemoryPresetBox::savePreset(std::vector<unsigned char>* out, void*) {
    if (!out) return false;
    // A state restore edits the chord memory under the plug-in's mutex.
    IPlugBase::IMutexLock lock(plug);
    *out = PresetFile::writeChordPreset(*plug->getEngine().chordMemory);
    return true;
}

void MainPresetBox::loadFailed() {
    plug->presetNotLoaded();
}

void ChordMemoryPresetBox::indexChanged(const char* name) {
    std::string stateName;
    {
        IPlugBase::IMutexLock lock(plug);
        // All bytes of the fixed-size field are copied, zeros after the terminator included, so
        // loadFailed can restore it byte for byte.
        stateName.assign(plug->chordMemoryPresetName, sizeof plug->chordMemoryPresetName);
    }
    {
        std::lock_guard<std::mutex> lock(choiceMutex);
        // Recorded before PresetBoxBase::indexChanged below changes the shown name; getShownName
        // takes nameMutex inside choiceMutex.
        shownBeforeChoice = getShownName();
        stateNameBeforeChoice = stateName;
    }
    PresetBoxBase::indexChanged(name);
}

void ChordMemoryPresetBox::loadFailed() {
    plug->chordMemoryPresetNotLoaded();
    std::string before;
    std::string stateName;
    {
        std::lock_guard<std::mutex> lock(choiceMutex);
        before = shownBeforeChoice;
        stateName = stateNameBeforeChoice;
    }
    // The base version is called, not this class's override, so the values saved before the choice
    // are not overwritten by the restore.
    PresetBoxBase::indexChanged(before.c_str());
    // Showing the name again wrote it into the state; the state gets back exactly what it had.
    IPlugBase::IMutexLock lock(plug);
    // The size check guards the copy: when no choice was recorded, stateNameBeforeChoice is empty
    // and the state field is left as it is.
    if (stateName.size() == sizeof plug->chordMemoryPresetName)
        std::memcpy(plug->chordMemoryPresetName, stateName.data(), stateName.size());
}

void ChordMemoryPresetBox::loadPreset(const std::vector<unsigned char>& bytes, std::string name) {
    PresetFile::ChordPreset preset;
    // The whole file is parsed before anything is applied, so a damaged file reaches loadFailed
    // with the chord memory untouched.
    if (!PresetFile::parseChordPreset(bytes.data(), bytes.size(), &preset)) {
        loadFailed();
        return;
    }
    {
        IPlugBase::IMutexLock lock(plug);
        PresetFile::applyChordPreset(preset, *plug->getEngine().chordMemory);
        // The editor goes back to the first slot and the keyboard shows its new chord.
        plug->CMPresetLoaded();
    }
    // Called after the lock's scope ends; nameShown takes the plug-in's mutex itself.
    setCurrentPresetName(name.c_str());
}

void ChordMemoryPresetBox::nameShown(const std::string& name) {
    // The plug-in's mutex is never taken under the name's lock, so this order holds everywhere.
    IPlugBase::IMutexLock lock(plug);
    // fillField zero-fills the field and copies at most its size minus one bytes, so a long name
    // is cut and stays terminated.
    PresetFile::fillField(plug->chordMemoryPresetName, static_cast<int>(sizeof plug->chordMemoryPresetName),
                          name);
}

bool ChordMemoryPresetBox::saveGZPreset(std::string* path, void* data) {
    return path && writeGzipPreset(*path, static_cast<const ByteChunk*>(data));
}
