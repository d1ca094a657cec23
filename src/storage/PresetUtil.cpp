/*
 * Builds a popup-menu tree of the preset files in a factory folder and a user folder, and turns a
 * chosen, stepped-to or saved item into calls on the listener. Choosing or stepping copies an
 * item's text and path under menuMutex. makeCurrent then stores the name and calls the listener
 * outside that lock, and loadPreset routes the file by its extension. Saving cleans the name, has
 * the listener write the file, then appends an item under menuMutex; currentName has its own lock,
 * so reading it never waits on the menus.
 */
#include "PresetUtil.h"

#include "File.h"
#include "FileResource.h"
#include "IPopupMenu.h"
#include "Log.h"
#include "wdlstring.h"

#include <climits>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace {

constexpr const char* kFactoryFolder = "/Factory";
constexpr const char* kUserFolder = "/User";
constexpr int kFactoryMenuBase = 1000;
constexpr int kUserMenuBase = 2000;
constexpr int kFirstFactoryTypeBase = 3000;
constexpr int kFirstUserTypeBase = 7000;
// A file name holds at most 255 bytes; the atomic write adds ".XXXXXX" to the final name.
constexpr std::size_t kMaxFileNameBytes = 255;
constexpr std::size_t kTemporarySuffixBytes = 7;
// Characters a saved file name never holds (a backslash becomes one of them first).
constexpr const char* kRemovedCharacters = "~)('!*<>:;,?\"|/";

// Creates the sub-menu with its id base, links it to a new item and appends that item to parent;
// the sub-menu is returned so the caller can fill it afterwards.
IPopupMenu* addSubMenu(IPopupMenu* parent, const char* text, int idBase) {
    IPopupMenu* sub = new IPopupMenu(idBase);
    IPopupMenuItem* item = new IPopupMenuItem(text);
    item->setSubMenu(sub);
    parent->AddItem(item);
    return sub;
}

} // namespace

const char* const PresetUtil::userPresetTypes[kTypes] = {"1 bass", "2 lead", "3 rhythm", "4 misc"};

PresetUtil::PresetUtil(std::string folderName, IndexChangedListener* listener, std::string ext,
                       std::string gzExt, bool typed)
    : folder(FileResource::supportRoot() + folderName), plainExtension(std::move(ext)),
      compressedExtension(std::move(gzExt)), listener(listener) {
    mainMenu = new IPopupMenu(0);
    // Only boxes with a compressed extension get an "Init" item; the separator is added either
    // way.
    if (!compressedExtension.empty()) mainMenu->AddItem("Init");
    mainMenu->AddSeparator();
    // Each sub-menu is linked before its item is added and before it is filled, so that its
    // files join the main menu's list of data items.
    factoryMenu = addSubMenu(mainMenu, "Factory", kFactoryMenuBase);
    userMenu = addSubMenu(mainMenu, "User", kUserMenuBase);
    if (typed) {
        for (int t = 0; t < kTypes; ++t) {
            // Type t gets id base 3000 + t * 1000, so type 2 ("3 rhythm") gets 5000 and lists
            // <folder>/Factory/3 rhythm.
            IPopupMenu* sub = addSubMenu(factoryMenu, userPresetTypes[t], kFirstFactoryTypeBase + t * idBase);
            searchFiles(folder + kFactoryFolder + "/" + userPresetTypes[t], sub);
        }
        for (int t = 0; t < kTypes; ++t) {
            IPopupMenu* sub = addSubMenu(userMenu, userPresetTypes[t], kFirstUserTypeBase + t * idBase);
            searchFiles(folder + kUserFolder + "/" + userPresetTypes[t], sub);
        }
    } else {
        searchFiles(folder + kFactoryFolder, factoryMenu);
        searchFiles(folder + kUserFolder, userMenu);
    }
}

PresetUtil::~PresetUtil() {
    // Once takeMainMenu has handed the tree over, it is left for the new owner to delete.
    if (ownsMainMenu) delete mainMenu;
}

IPopupMenu* PresetUtil::takeMainMenu() {
    ownsMainMenu = false;
    return mainMenu;
}

void PresetUtil::searchFiles(std::string path, IPopupMenu* menu) {
    if (!menu) return;
    File dir(path);
    std::error_code ec;
    // A missing folder is created, with errors going into ec so nothing throws, and being new it
    // lists nothing.
    if (!dir.exists()) {
        fs::create_directories(path, ec);
        return;
    }
    for (const File& entry : dir.list()) {
        const std::string extension = entry.getExtension();
        if (extension != plainExtension && extension != compressedExtension) continue;
        // Links to a preset elsewhere count; folders, FIFOs, devices, sockets and dangling links
        // do not.
        if (!fs::is_regular_file(entry.getPath(), ec)) continue;
        // Listing stops at the first refusal, which only happens when the menu is full.
        if (!addFileItem(menu, entry.getFileName(), entry.getFullPath())) break;
    }
}

bool PresetUtil::addFileItem(IPopupMenu* menu, const std::string& text, const std::string& path) {
    // The cap is counted per menu; the trace is written once per object, however many files are
    // dropped.
    if (menu->GetNItems() >= kMaxItemsPerMenu) {
        if (!warnedFullMenu) Trace(__FUNCTION__, __LINE__, "preset menu full, %s not listed", path.c_str());
        warnedFullMenu = true;
        return false;
    }
    IPopupMenuItem* item = new IPopupMenuItem(text.c_str());
    item->SetData(path.c_str());
    menu->AddItem(item);
    return true;
}

bool PresetUtil::loadPreset(std::string name, std::string path) {
    // Checked before opening: opening a FIFO would block.
    std::size_t size = 0;
    // This call both rejects files that are not regular and gives the size handed to the gzip
    // reader.
    if (!FileResource::regularFileSize(path, &size)) return false;
    const std::string extension = File(path).getExtension();
    // Only a plain extension of ".cmb" is read here as raw bytes; any other plain extension falls
    // to the gzip branch when a compressed extension is set.
    if (extension == plainExtension && plainExtension == ".cmb") {
        std::vector<unsigned char> bytes;
        if (!FileResource::readBytes(path, kMaxPlainPresetSize, &bytes)) return false;
        if (listener) listener->loadPreset(bytes, name);
    } else if (!compressedExtension.empty() &&
               (extension == compressedExtension || extension == plainExtension)) {
        // The gzip reader takes a plain ".k2" file as it is.
        const int clamped = size > static_cast<std::size_t>(INT_MAX) ? INT_MAX : static_cast<int>(size);
        // The size is clamped for the listener: a file of 3,000,000,000 bytes is passed as
        // INT_MAX.
        if (listener) listener->loadGZPreset(clamped, &path, name);
    }
    return true;
}

void PresetUtil::setCurrentIndex(IPopupMenu* menu, bool load) {
    if (!menu) return;
    std::string name;
    std::string path;
    bool hasPath = false;
    {
        // Text and path are copied under the lock, and makeCurrent runs after it is released, so
        // listener calls and the load never hold menuMutex.
        std::lock_guard<std::mutex> lock(menuMutex);
        IPopupMenuItem* item = menu->GetItemById(menu->GetChosenItemIdx());
        if (!item) return;
        name = item->GetText();
        if (const char* data = item->GetData()) {
            path = data;
            hasPath = true;
        }
    }
    makeCurrent(name, hasPath ? &path : nullptr, load);
}

void PresetUtil::setCurrentIndex(IPopupMenuItem* item, bool load) {
    if (!item) return;
    std::string name;
    std::string path;
    bool hasPath = false;
    {
        std::lock_guard<std::mutex> lock(menuMutex);
        name = item->GetText();
        if (const char* data = item->GetData()) {
            path = data;
            hasPath = true;
        }
    }
    makeCurrent(name, hasPath ? &path : nullptr, load);
}

bool PresetUtil::step(bool next) {
    std::string name;
    std::string path;
    {
        std::lock_guard<std::mutex> lock(menuMutex);
        // An item without data ends the step with false, and neither the name nor the listener is
        // touched.
        IPopupMenuItem* item = mainMenu->getItemWithdata(next, true);
        if (!item || !item->GetData()) return false;
        name = item->GetText();
        path = item->GetData();
    }
    makeCurrent(name, &path, true);
    return true;
}

void PresetUtil::makeCurrent(const std::string& name, const std::string* path, bool load) {
    {
        std::lock_guard<std::mutex> lock(nameMutex);
        // The name is stored before the listener hears of it, so getCurrentName already returns it
        // during indexChanged.
        currentName = name;
    }
    if (listener) listener->indexChanged(name.c_str());
    // loadFailed is called only when loadPreset returns false; with load off or no path, only the
    // name changes.
    if (load && path && !loadPreset(name, *path) && listener) listener->loadFailed();
}

std::string PresetUtil::getCurrentName() const {
    std::lock_guard<std::mutex> lock(nameMutex);
    return currentName;
}

bool PresetUtil::savePreset(std::string name, int type, void* data) {
    // Type -1 saves in the User folder itself and 0 to 3 in a type sub-folder: type 1 with name
    // "Pad" gives <folder>/User/2 lead/Pad plus the extension.
    if (type < -1 || type >= kTypes) return false;
    const std::string cleaned = convertSavedFileName(name);
    std::string path = folder + kUserFolder + "/";
    if (type != -1) path += std::string(userPresetTypes[type]) + "/";
    path += cleaned;
    bool written = false;
    if (!compressedExtension.empty()) {
        path += compressedExtension;
        written = listener && listener->saveGZPreset(&path, data);
    } else {
        path += plainExtension;
        std::vector<unsigned char> bytes;
        written = listener && listener->savePreset(&bytes, data) &&
                  FileResource::writeFileAtomically(path, bytes.data(), bytes.size());
    }
    if (!written) return false;
    std::lock_guard<std::mutex> lock(menuMutex);
    IPopupMenu* menu = userMenu;
    if (type != -1) {
        // The type's sub-menu is found by position in User, as the constructor appended them in
        // type order.
        IPopupMenuItem* typeItem = userMenu->GetItem(type);
        menu = typeItem ? typeItem->GetSubmenu() : nullptr;
    }
    // A save past the menu's last id is written and gets no item.
    if (menu) addFileItem(menu, cleaned, path);
    return true;
}

std::string PresetUtil::convertSavedFileName(std::string name) const {
    std::string cleaned;
    cleaned.reserve(name.size());
    for (char c : name) {
        // A backslash becomes ':', which the next check removes, so "a\b" is saved as "ab".
        if (c == '\\') c = ':';
        // A zero byte would end the path early.
        if (c == '\0') continue;
        if (std::char_traits<char>::find(kRemovedCharacters,
                                         std::char_traits<char>::length(kRemovedCharacters), c))
            continue;
        cleaned += c;
    }
    if (cleaned.empty()) return kEmptyNameReplacement;
    const std::string& extension = compressedExtension.empty() ? plainExtension : compressedExtension;
    // With ".cmb" in use, room is 255 - 7 - 4 = 244 bytes.
    const std::size_t room = kMaxFileNameBytes - kTemporarySuffixBytes - extension.size();
    cleaned.resize(utf8BoundaryBefore(cleaned, room));
    return cleaned.empty() ? kEmptyNameReplacement : cleaned;
}
