#include "IPopupMenu.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace {

std::vector<int> idsOf(const std::vector<IPopupMenuItem*>& items) {
    std::vector<int> ids;
    for (const IPopupMenuItem* item : items)
        ids.push_back(item->GetId());
    return ids;
}

std::vector<std::string> textsOf(const IPopupMenu& menu) {
    std::vector<std::string> texts;
    for (int i = 0; i < menu.GetNItems(); ++i)
        texts.push_back(menu.GetItem(i)->GetText());
    return texts;
}

IPopupMenuItem* dataItem(const char* text, const char* data) {
    auto* item = new IPopupMenuItem(text);
    item->SetData(data);
    return item;
}

TEST(IPopupMenu, IdsCountItemsInOrderOfAddition) {
    IPopupMenu zero;
    zero.AddItem("1");
    zero.AddItem("2");
    zero.AddItem("3");
    IPopupMenuItem* first = zero.AddItem("0", 0);
    EXPECT_EQ(first->GetId(), 4); // shown first, numbered last
    EXPECT_EQ(zero.GetItem(0), first);
    EXPECT_EQ(textsOf(zero), (std::vector<std::string>{"0", "1", "2", "3"}));

    IPopupMenu menu(1000);
    EXPECT_EQ(menu.AddItem("a")->GetId(), 1001);
    EXPECT_EQ(menu.AddItem("b")->GetId(), 1002);
    EXPECT_EQ(menu.AddItem("c", 1, 0)->GetId(), 1003);
    EXPECT_EQ(menu.AddItem("d", 99, 0)->GetId(), 1004); // index clamped: appended
    EXPECT_EQ(menu.AddItem("e", -7, 0)->GetId(), 1005); // below zero: inserted first
    EXPECT_EQ(textsOf(menu), (std::vector<std::string>{"e", "a", "c", "b", "d"}));

    IPopupMenuItem* separator = menu.AddSeparator(-1);
    EXPECT_STREQ(separator->GetText(), "");
    EXPECT_EQ(separator->GetFlags(), IPopupMenuItem::kSeparator);
    EXPECT_TRUE(separator->GetIsSeparator());
    EXPECT_EQ(separator->GetId(), 1006);
    EXPECT_EQ(separator->GetOwner(), &menu);

    EXPECT_EQ(menu.AddItem(static_cast<IPopupMenuItem*>(nullptr)), nullptr);
    EXPECT_EQ(menu.GetNItems(), 6);
    EXPECT_EQ(menu.GetItem(6), nullptr);
    EXPECT_EQ(menu.GetItem(-1), nullptr);
}

TEST(IPopupMenu, ItemsKeepTheirTextFlagsAndData) {
    IPopupMenu menu;
    // File names are any bytes, invalid UTF-8 included; they are kept as they are.
    const std::string bytes = "pr\xff\xfe set";
    IPopupMenuItem* item =
        menu.AddItem(bytes.c_str(), -1, IPopupMenuItem::kChecked | IPopupMenuItem::kDisabled);
    EXPECT_EQ(std::string(item->GetText()), bytes);
    EXPECT_TRUE(item->GetChecked());
    EXPECT_FALSE(item->GetEnabled());
    EXPECT_FALSE(item->GetIsTitle());
    EXPECT_EQ(item->GetData(), nullptr);

    std::string path = "/presets/User/1 bass/Deep.k2z";
    item->SetData(path.c_str());
    path[1] = 'X'; // the item holds its own copy
    EXPECT_STREQ(item->GetData(), "/presets/User/1 bass/Deep.k2z");
    item->SetData(nullptr);
    EXPECT_EQ(item->GetData(), nullptr);
    EXPECT_STREQ(menu.AddItem(static_cast<const char*>(nullptr))->GetText(), "");
}

TEST(IPopupMenu, DataItemsJoinTheRootOfTheTree) {
    IPopupMenu root;
    root.AddItem(dataItem("root preset", "/r"));

    // Linked and added before its items: they join the root's list.
    auto* linkedFirst = new IPopupMenu(2000);
    root.AddItem("Factory")->setSubMenu(linkedFirst);
    linkedFirst->AddItem(dataItem("f1", "/f1"));
    linkedFirst->AddItem(dataItem("f2", "/f2"));
    linkedFirst->AddItem("no data");

    // Filled before it is linked: its items stay in its own list.
    auto* filledFirst = new IPopupMenu(3000);
    filledFirst->AddItem(dataItem("u1", "/u1"));
    root.AddItem("User")->setSubMenu(filledFirst);

    // Linked to an item that is in no menu yet: the walk stops at that item.
    auto* detached = new IPopupMenu(4000);
    auto* parent = new IPopupMenuItem("Detached");
    parent->setSubMenu(detached);
    detached->AddItem(dataItem("d1", "/d1"));
    EXPECT_EQ(detached->getFirstMenu(), detached);
    root.AddItem(parent);

    EXPECT_EQ(idsOf(root.GetDataItems()), (std::vector<int>{1, 2001, 2002}));
    EXPECT_EQ(idsOf(filledFirst->GetDataItems()), (std::vector<int>{3001}));
    EXPECT_EQ(idsOf(detached->GetDataItems()), (std::vector<int>{4001}));
    EXPECT_EQ(linkedFirst->GetDataItems().size(), 0u);

    // A sub-menu of a sub-menu finds the same root.
    auto* deep = new IPopupMenu(5000);
    linkedFirst->AddItem("Deeper")->setSubMenu(deep);
    IPopupMenuItem* deepItem = deep->AddItem(dataItem("deep", "/deep"));
    EXPECT_EQ(deep->getFirstMenu(), &root);
    EXPECT_EQ(root.GetDataItems().back(), deepItem);
    EXPECT_EQ(root.GetItemById(5001), deepItem);
    EXPECT_EQ(root.GetItemById(2002)->GetOwner(), linkedFirst);
    EXPECT_EQ(root.GetItemById(777), nullptr);
}

TEST(IPopupMenu, GetItemByIdWalksDepthFirstAndGivesTheFirstMatch) {
    // Two menus of one base: the duplicate id inside the first item's sub-menu comes first.
    IPopupMenu root;
    auto* sub = new IPopupMenu(0);
    IPopupMenuItem* top = root.AddItem("top"); // id 1
    top->setSubMenu(sub);
    IPopupMenuItem* second = root.AddItem("second");  // id 2
    sub->AddItem("sub one");                          // id 1
    IPopupMenuItem* subTwo = sub->AddItem("sub two"); // id 2
    EXPECT_EQ(root.GetItemById(1), top);
    EXPECT_EQ(root.GetItemById(2), subTwo);
    EXPECT_NE(root.GetItemById(2), second);
}

TEST(IPopupMenu, StepsThroughDataItemsWithWrapAround) {
    IPopupMenu menu(1000);
    for (const char* name : {"a", "b", "c"})
        menu.AddItem(dataItem(name, name));
    menu.AddItem("no data");
    struct StepCase {
        int chosen;
        bool next;
        int expected; // 0: null
    };
    const std::vector<StepCase> cases =
        {
            {1003, true, 1001}, {1003, false, 1002}, {1001, false, 1003},
            {1002, true, 1003}, {-1, true, 1001},    {-1, false, 1003},
            {999, true, 1001},  {5000, true, 0},     {1004, true, 0}, // an item without data is not a step
        };
    for (const StepCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.chosen) + (c.next ? " next" : " previous"));
        menu.SetChosenItemIdx(c.chosen);
        IPopupMenuItem* found = menu.getItemWithdata(c.next, false);
        EXPECT_EQ(found ? found->GetId() : 0, c.expected);
        EXPECT_EQ(menu.GetChosenItemIdx(), c.chosen);
        found = menu.getItemWithdata(c.next, true);
        EXPECT_EQ(menu.GetChosenItemIdx(), found ? c.expected : c.chosen);
    }

    IPopupMenu empty(1000);
    empty.AddItem("plain");
    EXPECT_EQ(empty.getItemWithdata(true, true), nullptr);
    EXPECT_EQ(empty.GetChosenItemIdx(), -1);
}

// The preset worker steps (and selects) while the editor thread reads and sets the chosen id.
TEST(IPopupMenu, StepsAndChoicesFromTwoThreadsStayOnDataItems) {
    IPopupMenu menu(1000);
    for (const char* name : {"a", "b", "c", "d"})
        menu.AddItem(dataItem(name, name));
    std::thread worker([&menu] {
        for (int i = 0; i < 2000; ++i)
            menu.getItemWithdata(i % 3 != 0, true);
    });
    for (int i = 0; i < 2000; ++i) {
        const int chosen = menu.GetChosenItemIdx();
        ASSERT_TRUE(chosen == -1 || (chosen >= 1001 && chosen <= 1004)) << chosen;
        if (i % 100 == 0) menu.SetChosenItemIdx(1002);
    }
    worker.join();
    EXPECT_GE(menu.GetChosenItemIdx(), 1001);
    EXPECT_LE(menu.GetChosenItemIdx(), 1004);
}

TEST(IPopupMenu, PrefixKeepsItsOldValueOutsideTheRange) {
    IPopupMenu menu;
    EXPECT_EQ(menu.GetPrefix(), 0);
    for (const int p : {2, 4, -1, 3, 0, 7})
        menu.SetPrefix(p);
    EXPECT_EQ(menu.GetPrefix(), 0);
    menu.SetPrefix(3);
    menu.SetPrefix(4);
    EXPECT_EQ(menu.GetPrefix(), 3);
}

// Run under LeakSanitizer: the whole tree, sub-menus and data included, goes with the root.
TEST(IPopupMenu, DeletingTheRootDeletesTheTree) {
    auto* root = new IPopupMenu();
    IPopupMenu* menu = root;
    for (int depth = 1; depth <= 4; ++depth) {
        for (int i = 0; i < 3; ++i)
            menu->AddItem(dataItem("preset", std::string(100, 'p').c_str()));
        auto* sub = new IPopupMenu(depth * 1000);
        menu->AddItem("more")->setSubMenu(sub);
        menu = sub;
    }
    EXPECT_EQ(root->GetDataItems().size(), 12u);
    delete root;

    // A replaced sub-menu is deleted, and its data items leave the root's list with it.
    IPopupMenu tree;
    IPopupMenuItem* holder = tree.AddItem("holder");
    auto* old = new IPopupMenu(1000);
    holder->setSubMenu(old);
    old->AddItem(dataItem("old", "/old"));
    tree.AddItem(dataItem("kept", "/kept"));
    holder->setSubMenu(new IPopupMenu(2000));
    EXPECT_EQ(idsOf(tree.GetDataItems()), (std::vector<int>{2}));
    EXPECT_EQ(holder->GetSubmenu()->GetParentItem(), holder);
}

} // namespace
