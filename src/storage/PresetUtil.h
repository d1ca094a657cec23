// A preset folder as a popup menu, and the routing of every load and save of a preset box to
// that box (its IndexChangedListener).
//
// Menu ids: main menu base 0 ("Init" 1 when the box has a compressed extension, a separator,
// "Factory", "User"), Factory 1000, User 2000; typed boxes have one sub-menu per preset type,
// Factory 3000-6000 and User 7000-10000. Items that carry a file carry its full path.
//
// Threads: the editor thread builds, chooses and saves; the preset worker steps through the
// items. Both go through the menu lock, so an item saved meanwhile never moves a list under a
// step. The audio thread never comes here.
#pragma once

#include "IndexChangedListener.h"

#include <cstddef>
#include <mutex>
#include <string>

class IPopupMenu;
class IPopupMenuItem;

class PresetUtil {
public:
    // Ids stay distinct while each sub-menu holds fewer than 1000 items.
    static constexpr int kMaxItemsPerMenu = 999;
    static constexpr int kIdBase = 1000;
    static constexpr int kTypes = 4;
    // Preset type folders, menu texts and save-dialog choices.
    static const char* const userPresetTypes[kTypes];
    static constexpr const char* kEmptyNameReplacement = "Preset 1";
    // Plain presets are read up to this many bytes (a chord-memory file is at most 644).
    static constexpr std::size_t kMaxPlainPresetSize = 64 * 1024;

    // Builds the whole menu tree under support root + folder, creating missing folders. Never
    // throws: a folder that cannot be made or read gives empty menus.
    PresetUtil(std::string folder, IndexChangedListener* listener, std::string ext, std::string gzExt,
               bool typed);
    ~PresetUtil();
    PresetUtil(const PresetUtil&) = delete;
    PresetUtil& operator=(const PresetUtil&) = delete;

    // Appends one item per preset file of the folder, in byte order of the names, at most
    // kMaxItemsPerMenu in all; creates the folder when it is missing.
    void searchFiles(std::string path, IPopupMenu* menu);
    // Routes a file to the listener by its extension; false when it is no regular file.
    bool loadPreset(std::string name, std::string path);
    // The chosen item of the menu (searched in its sub-menus), or the given item, becomes current:
    // its name goes to the listener and, with load, its file is loaded.
    void setCurrentIndex(IPopupMenu* menu, bool load);
    void setCurrentIndex(IPopupMenuItem* item, bool load);
    // Steps to the previous or next item that carries a file (wrapping), makes it current and
    // loads it. False when there is none.
    bool step(bool next);
    // Writes the preset in the user folder (of type 0..3, or -1 for none) and appends its item.
    // False, with no item, when the type is out of range or the file could not be written.
    bool savePreset(std::string name, int type, void* data);
    // The file name a typed name is saved under, cut at a character boundary so that it fits
    // in a file name with the extension and the temporary suffix of an atomic write.
    std::string convertSavedFileName(std::string name) const;

    // The menu is this object's until the box takes it over (takeMainMenu).
    IPopupMenu* getMainMenu() const { return mainMenu; }
    IPopupMenu* getFactoryMenu() const { return factoryMenu; }
    IPopupMenu* getUserMenu() const { return userMenu; }
    IPopupMenu* takeMainMenu();
    std::string getCurrentName() const;
    const std::string& getFolder() const { return folder; }
    // The lock any thread but the editor's takes to read the menus.
    std::mutex& menuLock() { return menuMutex; }

private:
    void makeCurrent(const std::string& name, const std::string* path, bool load);
    bool addFileItem(IPopupMenu* menu, const std::string& text, const std::string& path);

    int idBase = kIdBase;
    std::string folder;
    std::string plainExtension;
    std::string compressedExtension;
    IPopupMenu* mainMenu = nullptr;
    IPopupMenu* factoryMenu = nullptr;
    IPopupMenu* userMenu = nullptr;
    bool ownsMainMenu = true;
    IndexChangedListener* listener;
    std::string currentName;
    mutable std::mutex nameMutex;
    std::mutex menuMutex;
    bool warnedFullMenu = false;
};
