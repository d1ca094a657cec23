// What the two preset boxes do with presets, apart from the text controls that will show them:
// the main box over "presets" (typed menus, ".k2" and ".k2z") and the chord-memory box over
// "presets/chordmemory" (".cmb"). Each owns its PresetUtil and keeps the name the box shows.
//
// Threads: the editor thread chooses and saves; the preset worker steps the main box and sets
// its shown name. The shown name is read and written under its own lock.
#pragma once

#include "IndexChangedListener.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <string>

class ByteChunk;
class Halvo;
class PresetUtil;

class PresetBoxBase : public IndexChangedListener {
public:
    // What a box shows before any preset was chosen.
    static constexpr const char* kNoPresetName = "------";
    // The last item of each box's menu, which opens the box's save dialog; it carries no file,
    // so stepping passes over it.
    static constexpr const char* kSaveItemText = "Save preset...";

    ~PresetBoxBase() override;
    PresetBoxBase(const PresetBoxBase&) = delete;
    PresetBoxBase& operator=(const PresetBoxBase&) = delete;
    PresetUtil* getUtil() const { return util.get(); }
    std::string getShownName() const;
    // Counts the changes of the shown name, so that a view redraws when it moved on.
    unsigned shownNameChanges() const { return nameChanges.load(std::memory_order_acquire); }
    // A non-empty name becomes the shown one and the name in effect (a restore, a load or a
    // save); an empty one leaves both.
    void setCurrentPresetName(const char* name);
    // A chosen preset's name, shown at once; the name in effect stays until a restore, a load or
    // a save sets another.
    void indexChanged(const char* name) override;
    // Shows again the name in effect, when a chosen preset could not be loaded.
    void showNameInEffect();
    // The id of the "Save preset..." item in the main menu.
    int saveItemId() const { return saveId; }
    // Previous or next preset file of the menu, made current and loaded (editor thread).
    bool step(bool next);

protected:
    explicit PresetBoxBase(Halvo* plug);
    // Appends the "Save preset..." item once the menu is built.
    void addSaveItem();
    // Shows a name that is in effect from now on: a preset just saved.
    void nameTakesEffect(const char* name);
    // After the shown name changed, outside the name's lock.
    virtual void nameShown(const std::string&) {}
    Halvo* plug;
    std::unique_ptr<PresetUtil> util;

private:
    void showName(const char* name);

    mutable std::mutex nameMutex;
    std::string shownName = kNoPresetName;
    std::string nameInEffect = kNoPresetName; // under nameMutex
    std::atomic<unsigned> nameChanges{0};
    int saveId = -1;
};

class MainPresetBox : public PresetBoxBase {
public:
    // Builds the menu (creating missing folders).
    explicit MainPresetBox(Halvo* plug);
    // Writes the main preset content in the user folder of the type and shows the cleaned name.
    // False, showing nothing new, when it could not be written.
    bool savePreset(const std::string& name, ByteChunk* content, int type);

    bool savePreset(std::vector<unsigned char>* out, void* data) override;
    // ".k2" files load through the gzip reader, which takes plain content as it is.
    void loadPreset(const std::vector<unsigned char>&, std::string) override {}
    bool saveGZPreset(std::string* path, void* data) override;
    // Hands the file to the preset worker and shows the name.
    void loadGZPreset(int size, std::string* path, std::string name) override;
    void loadFailed() override;
};

class ChordMemoryPresetBox : public PresetBoxBase {
public:
    explicit ChordMemoryPresetBox(Halvo* plug);
    // Writes the chord memory in the user folder and then shows the name as typed; false,
    // showing nothing new, when it could not be written.
    bool saveChordMemoryPreset(const std::string& name);

    // The chord writer: the chord memory's slots (data is not used).
    bool savePreset(std::vector<unsigned char>* out, void* data) override;
    // A chosen preset is shown at once; the name shown before comes back when it cannot be
    // loaded, and with it the name the state chunk carried before the choice.
    void indexChanged(const char* name) override;
    // The chord reader: parsed whole, then applied under the plug-in's mutex. A file that does
    // not hold its layout changes nothing and says so.
    void loadPreset(const std::vector<unsigned char>& bytes, std::string name) override;
    bool saveGZPreset(std::string* path, void* data) override;
    void loadGZPreset(int, std::string*, std::string) override {}
    void loadFailed() override;

protected:
    // The state chunk carries the name the box shows.
    void nameShown(const std::string& name) override;

private:
    std::mutex choiceMutex;
    std::string shownBeforeChoice = kNoPresetName; // under choiceMutex
    // The plug-in's chord-memory preset name before the choice, all its bytes: a restore may
    // have left it other than the name shown (an empty name leaves the box as it was).
    std::string stateNameBeforeChoice; // under choiceMutex
};

// The gzip writer of both boxes: the ByteChunk's bytes compressed in memory and written whole.
bool writeGzipPreset(const std::string& path, const ByteChunk* content);
