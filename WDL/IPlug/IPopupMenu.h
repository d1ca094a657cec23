// The editor's platform-neutral popup menu: a tree of items with texts, flags, ids and optional
// data. The window layer shows it and records which item was chosen.
#pragma once

#include <atomic>
#include <optional>
#include <string>
#include <vector>

class IPopupMenu;

class IPopupMenuItem {
public:
    enum Flags { kNoFlags = 0, kDisabled = 1, kTitle = 2, kChecked = 4, kSeparator = 8 };

    // A null text counts as empty. Texts are kept byte for byte (file names may be any bytes).
    explicit IPopupMenuItem(const char* text, int flags = kNoFlags);
    // Deletes the sub-menu (and with it its items) and the data.
    ~IPopupMenuItem();
    IPopupMenuItem(const IPopupMenuItem&) = delete;
    IPopupMenuItem& operator=(const IPopupMenuItem&) = delete;

    const char* GetText() const { return text.c_str(); }
    int GetFlags() const { return flags; }
    bool GetEnabled() const { return !(flags & kDisabled); }
    bool GetIsTitle() const { return flags & kTitle; }
    bool GetChecked() const { return flags & kChecked; }
    bool GetIsSeparator() const { return flags & kSeparator; }
    // Set when the item is added to a menu: the menu's item count after the addition plus its id base.
    int GetId() const { return id; }
    IPopupMenu* GetOwner() const { return owner; }

    IPopupMenu* GetSubmenu() const { return submenu; }
    // The item owns m from now on and becomes its parent item; a sub-menu it held before is deleted.
    void setSubMenu(IPopupMenu* m);

    // The item keeps its own copy of the text; null removes the data. Set it before the item is
    // added: only items that carry data when they are added join the root's data items.
    void SetData(const char* data);
    // Null when the item carries no data.
    const char* GetData() const { return data ? data->c_str() : nullptr; }

private:
    friend class IPopupMenu;

    std::string text;
    IPopupMenu* submenu = nullptr;
    int flags;
    int id = 0;
    std::optional<std::string> data;
    IPopupMenu* owner = nullptr;
};

class IPopupMenu {
public:
    explicit IPopupMenu(int idBase = 0);
    // Deletes every item, last to first, each with its sub-menu and data.
    virtual ~IPopupMenu();
    IPopupMenu(const IPopupMenu&) = delete;
    IPopupMenu& operator=(const IPopupMenu&) = delete;

    // Inserts item at index (clamped into 0..count) or appends it when index is -1; the menu owns
    // it from then on. An item that carries data joins the root menu's data items. A null item
    // adds nothing and gives null.
    virtual IPopupMenuItem* AddItem(IPopupMenuItem* item, int index = -1);
    virtual IPopupMenuItem* AddItem(const char* text, int index = -1, int flags = IPopupMenuItem::kNoFlags);
    // An item with an empty text and the separator flag.
    virtual IPopupMenuItem* AddSeparator(int index = -1);

    // The item at a display position, or null.
    IPopupMenuItem* GetItem(int position) const;
    int GetNItems() const { return static_cast<int>(items.size()); }
    // The first item with this id, each item followed by its sub-menu; null when none.
    IPopupMenuItem* GetItemById(int id) const;

    // The chosen item's id (not its position); -1 while nothing is chosen.
    int GetChosenItemIdx() const { return chosenId.load(std::memory_order_relaxed); }
    void SetChosenItemIdx(int id) { chosenId.store(id, std::memory_order_relaxed); }

    // The top of the tree: parent items and their owners followed upwards. A parent item that is
    // not in a menu yet ends the walk.
    IPopupMenu* getFirstMenu();
    IPopupMenuItem* GetParentItem() const { return parentItem; }

    // Steps through this menu's data items from the chosen id, wrapping round at both ends; a
    // chosen id below 1000 starts at the first (next) or last item. Null when the list is empty or
    // no data item has the chosen id. With select, a result becomes the chosen id. Only walks the
    // list: no allocation, no lock.
    IPopupMenuItem* getItemWithdata(bool next, bool select);
    const std::vector<IPopupMenuItem*>& GetDataItems() const { return dataItems; }

    int GetIdBase() const { return idBase; }
    // 0 none, 1 "%1d: ", 2 "%02d: ", 3 "%03d: " before each text; other values are ignored.
    void SetPrefix(int p);
    int GetPrefix() const { return prefix; }

private:
    friend class IPopupMenuItem;

    IPopupMenuItem* parentItem = nullptr;
    int idBase;
    int prefix = 0;
    // Written by the editor thread and by the preset worker stepping through the data items.
    std::atomic<int> chosenId{-1};
    std::vector<IPopupMenuItem*> items;
    // Not owned: every item here is also in the items of a menu of this tree.
    std::vector<IPopupMenuItem*> dataItems;
};
