// Stand-in for the window system beneath the editor, without a screen: a view that records what
// the editor shows and answers menus, text fields and alerts as a test tells it.
#pragma once

#include "MenuModel.h"
#include "TextEntryFilter.h"
#include "ViewBackend.h"
#include "ViewInput.h"

#include <deque>
#include <functional>
#include <string>
#include <vector>

class IGraphics;

class HeadlessView : public ViewBackend {
public:
    // A test's chooser: gets the menu tree and chooses an item, or answers false.
    using Chooser = std::function<bool(IPopupMenu* menu, MenuChoice* choice)>;
    // Choosers that pick as a user would from what the menu shows: by a path of titles or texts
    // ("Factory/1 bass/Foo"), or by position in the top menu. Items that cannot be chosen
    // (separators, disabled items, those that open a sub-menu) are never picked.
    static Chooser ChoosePath(const std::string& path);
    static Chooser ChoosePosition(int position);

    struct TextEntry {
        IControl* control = nullptr;
        IParam* param = nullptr;
        ViewArea rect;
        std::string shown;
    };

    HeadlessView(IGraphics* graphics, void* parent, int w, int h);

    void Present(const ViewArea& r) override { presented.push_back(r); }
    bool ChooseFromMenu(IPopupMenu* menu, const ViewArea& r, MenuChoice* choice) override;
    void OpenTextEntry(IControl* c, IText* txt, const ViewArea& r, const char* str, IParam* p) override;
    void EndTextEntry() override { textEntryOpen = false; }
    // Takes the next queued answer; a name that is no button of the alert, or none queued,
    // gives -1.
    int ShowAlert(const char* text, const char* caption, const char* const buttons[3]) override;
    bool OpenURL(const char* url) override {
        urls.push_back(url ? url : "");
        return true;
    }
    void Resize(int w, int h) override {
        width = w;
        height = h;
    }

    // The user types text into the open field, character by character through its filter, and
    // ends editing; false without a field.
    bool CommitTextEntry(const char* text);
    // The user leaves the open field without applying it.
    void CancelTextEntry() { textEntryOpen = false; }
    bool TextEntryIsOpen() const { return textEntryOpen; }
    const TextEntry& LastTextEntry() const { return textEntry; }

    ViewInput* GetInput() override { return &input; }
    ViewInput& Input() { return input; }

    void* Parent() const { return parent; }
    int Width() const { return width; }
    int Height() const { return height; }

    Chooser chooser;
    // The names of the buttons the user will press, in order.
    std::deque<std::string> alertAnswers;
    std::vector<ViewArea> presented;
    // Where each menu was shown, and what it showed.
    std::vector<ViewArea> menuRects;
    std::vector<MenuModel> menus;
    std::vector<std::string> urls;
    // Each alert shown: caption, then text.
    std::vector<std::string> alerts;

private:
    IGraphics* graphics;
    void* parent;
    int width;
    int height;
    bool textEntryOpen = false;
    TextEntry textEntry;
    TextEntryFilter filter;
    ViewInput input;
};
