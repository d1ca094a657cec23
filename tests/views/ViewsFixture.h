// What the view tests share: an editor on a small test plug-in with every drawing call recorded,
// the prompts the user is shown, and a synthetic bitmap font whose numbers are easy to follow.
#pragma once

#include "BitmapText.h"
#include "IParam.h"
#include "iplug/DrawFixture.h"
#include "iplug/EditorFixture.h"

#include <memory>
#include <string>
#include <vector>

// Line height 12; 'A' at (0, 0) 6 x 8, xoffset 1, yoffset 2, xadvance 7; '.' at (10, 0) 2 x 2,
// xoffset 0, yoffset 9, xadvance 3; no blank.
constexpr const char* kSyntheticDescriptor = R"(<?xml version="1.0"?>
<font>
  <info face="Synthetic" size="12"/>
  <common lineHeight="12" base="9" pages="1"/>
  <chars count="2">
    <char id="65" x="0" y="0" width="6" height="8" xoffset="1" yoffset="2" xadvance="7"/>
    <char id="46" x="10" y="0" width="2" height="2" xoffset="0" yoffset="9" xadvance="3"/>
  </chars>
</font>)";

// The synthetic font over a 16 x 8 atlas of its own.
struct SyntheticFont {
    SyntheticFont() : pixels(16, 8), atlas(&pixels, 16, 8, 1), font(&atlas) {
        font.loadDescriptor(kSyntheticDescriptor);
    }
    LICE_MemBitmap pixels;
    IBitmap atlas;
    BitmapText font;
};

// A headless editor, not yet attached, whose first parameters are plain doubles; prompts are
// answered with "no choice" and the first text of each menu shown is kept.
struct ViewEditor {
    explicit ViewEditor(int w = 400, int h = 300) {
        for (int i = 0; i < 16; ++i)
            plug.GetParam(i)->InitDouble("p", 0.0, 0.0, 1.0, 0.0001);
        g = new IGraphicsLinux(&plug, w, h, 30);
        g->SetDrawRecorder(&draws);
    }
    ~ViewEditor() {
        if (!view) delete g; // the plug-in deletes an editor attached to it
    }
    ViewEditor(const ViewEditor&) = delete;
    ViewEditor& operator=(const ViewEditor&) = delete;
    template <class C> C* attach(C* c) {
        g->AttachControl(c);
        return c;
    }
    void attachGraphics() {
        plug.AttachGraphics(g);
        view = openHeadless(g);
        view->chooser = [this](IPopupMenu* menu, MenuChoice*) {
            menus.push_back(menu->GetNItems() ? menu->GetItem(0)->GetText() : "");
            return false;
        };
    }
    std::vector<RecordedCall> drawn(IControl* c) {
        draws.calls.clear();
        c->Draw(g);
        return draws.calls;
    }
    // A parameter with display texts, so its prompt shows them.
    void textParam(int idx, std::vector<const char*> texts, int value = 0) {
        IParam* p = plug.GetParam(idx);
        p->InitEnum("texts", value, static_cast<int>(texts.size()));
        for (size_t v = 0; v < texts.size(); ++v)
            p->SetDisplayText(static_cast<int>(v), texts[v]);
    }

    EditorPlug plug;
    IGraphicsLinux* g;
    HeadlessView* view = nullptr;
    DrawLog draws;
    std::vector<std::string> menus;
    IMouseMod left{true, false}, right{false, true}, shift{true, false, true},
        control{true, false, false, true};
};
