// A test plug-in that records what the editor tells it, controls and observers that record what
// reaches them, and a headless editor over them. Every record goes into one log, in order.
#pragma once

#include "HeadlessView.h"
#include "IControl.h"
#include "IGraphicsLinux.h"
#include "IPopupMenu.h"
#include "TestPlug.h"

#include <string>
#include <vector>

using Log = std::vector<std::string>;

inline std::string str(int v) {
    return std::to_string(v);
}

// Records the gesture calls and key offers, and answers the modal control and keys as told.
class EditorPlug : public TestPlug {
public:
    explicit EditorPlug(int nParams = 64, int nHostParams = -1)
        : TestPlug(nHostParams < 0 ? nParams : nHostParams, nParams) {}

    void BeginInformHostOfParamChange(int idx) override { log.push_back("begin " + str(idx)); }
    void EndInformHostOfParamChange(int idx) override { log.push_back("end " + str(idx)); }
    bool keyDown(int key) override {
        log.push_back("plug key " + str(key));
        return keyAnswer;
    }
    int HostRequestingAboutBox() override { return modal; }

    Log log;
    int modal = -1;
    bool keyAnswer = false;
};

// A control that logs every event it gets under its name, then does what IControl does.
class RecordingControl : public IControl {
public:
    RecordingControl(EditorPlug* plug, const char* name, IRECT r, int paramIdx = -1)
        : IControl(plug, r, paramIdx), name(name), log(&plug->log) {}

    void OnMouseDown(int x, int y, IMouseMod* mod) override {
        record("down " + str(x) + " " + str(y));
        IControl::OnMouseDown(x, y, mod);
        if (showsMenu) {
            IPopupMenu menu;
            menu.AddItem("only");
            plug->GetGUI()->CreateIPopupMenu(&menu, &rect);
        }
    }
    void OnMouseUp(int x, int y, IMouseMod* mod) override {
        record("up " + str(x) + " " + str(y));
        IControl::OnMouseUp(x, y, mod);
    }
    void OnMouseDrag(int x, int y, int dX, int dY, IMouseMod*) override {
        record("drag " + str(x) + " " + str(y) + " " + str(dX) + " " + str(dY));
    }
    void OnMouseDblClick(int x, int y, IMouseMod* mod) override {
        record("dbl " + str(x) + " " + str(y));
        IControl::OnMouseDblClick(x, y, mod);
    }
    void OnMouseWheel(int x, int y, IMouseMod*, int d) override {
        record("wheel " + str(x) + " " + str(y) + " " + str(d));
    }
    bool OnKeyDown(int x, int y, int key) override {
        record("key " + str(x) + " " + str(y) + " " + str(key));
        return keyAnswer;
    }
    void OnMouseOver(int x, int y, IMouseMod*) override { record("over " + str(x) + " " + str(y)); }
    void OnMouseOut() override { record("out"); }
    bool Draw(IGraphics*) override {
        record("draw");
        return true;
    }
    void notifyPurePopupmenuInput(IPopupMenu* chosen) override {
        record("pure " + str(chosen ? chosen->GetChosenItemIdx() : -1));
    }
    void TextFromTextEntry(const char* text) override { record(std::string("text ") + text); }

    void record(const std::string& what) { log->push_back(name + " " + what); }

    std::string name;
    Log* log;
    bool keyAnswer = false;
    bool showsMenu = false;
};

// Logs what it is told, under its name.
class RecordingObserver : public IObserverInterface {
public:
    RecordingObserver(Log* log, const char* name) : log(log), name(name) {}
    void controlDirty(IControl* c) override { log->push_back(name + " dirty " + str(c->controlIdx)); }
    void mouseEvent(IControl* c, int x, int y, MouseEvent kind, IMouseMod*) override {
        log->push_back(name + " mouse " + str(c->controlIdx) + " " + str(x) + " " + str(y) + " " + str(kind));
    }
    Log* log;
    std::string name;
};

// An editor of the given size on plug, attached to it, with a headless view open.
inline IGraphicsLinux* makeEditor(EditorPlug& plug, int w = 400, int h = 300) {
    return new IGraphicsLinux(&plug, w, h, 30);
}

inline HeadlessView* openHeadless(IGraphicsLinux* g) {
    return static_cast<HeadlessView*>(static_cast<ViewBackend*>(g->OpenWindow(nullptr)));
}

// A chooser that picks the item at position in the menu shown (or in its first sub-menu when
// inSubmenu), and records the texts and checked flags it was shown.
struct PickItem {
    int position;
    std::vector<std::string>* shown = nullptr;

    bool operator()(IPopupMenu* menu, MenuChoice* choice) const {
        if (shown)
            for (int i = 0; i < menu->GetNItems(); ++i) {
                IPopupMenuItem* item = menu->GetItem(i);
                shown->push_back(std::string(item->GetText()) + (item->GetChecked() ? " *" : "") + " " +
                                 str(item->GetId()));
            }
        if (position < 0) return false;
        choice->menu = menu;
        choice->position = position;
        return true;
    }
};
