// What the preset box, panel and dialog tests share: a Halvo with a headless editor over a support
// folder of its own, the product's white 12-pixel font, a backdrop, menus chosen by their texts and
// the save dialogs answered by a script.
#pragma once

#include "BitmapText.h"
#include "Halvo.h"
#include "HeadlessView.h"
#include "IGraphics.h"
#include "IGraphicsLinux.h"
#include "IPopupMenu.h"
#include "ScriptedDialogs.h"
#include "SupportFolder.h"
#include "lice/lice.h"

#include <memory>
#include <string>
#include <vector>

// The editor's dark backdrop, so that snapshots show the white font as the editor does.
class Backdrop : public IControl {
public:
    Backdrop(IPlugBase* plug, IRECT r) : IControl(plug, r) {}
    bool Draw(IGraphics* g) override {
        const IColor dark(255, 40, 44, 52);
        return g->FillIRect(&dark, &rect);
    }
};

class HalvoEditorTest : public SupportFolderTest {
protected:
    static constexpr int kWidth = 420;
    static constexpr int kHeight = 520;
    // Resource ids of the white 12-pixel font.
    static constexpr int kFontAtlasId = 119;
    static constexpr int kFontDescriptorId = 120;

    void TearDown() override {
        closeEditor();
        SupportFolderTest::TearDown();
    }

    // The plug-in, whose preset menus list the files written so far, and its editor with the
    // backdrop, not yet open.
    void makePlug() {
        plug = std::make_unique<Halvo>(IPlugInstanceInfo(), kQuiloVST3Identity);
        g = new IGraphicsLinux(plug.get(), kWidth, kHeight, 30);
        g->SetResourceDir(QUILO_RESOURCE_DIR);
        atlas = g->LoadIBitmap(kFontAtlasId, "Calibri_12px_white.png");
        std::unique_ptr<char[]> xml(g->LoadFile(kFontDescriptorId, "Calibri_12px_white.fnt"));
        font = std::make_unique<BitmapText>(&atlas);
        font->loadDescriptor(xml.get());
        g->AttachControl(new Backdrop(plug.get(), IRECT(0, 0, kWidth, kHeight)));
    }
    // The plug-in with the whole editor it builds from the product's resources, open.
    template <class H = Halvo> void openWholeEditor() {
        Halvo::setEditorResourceFolder(QUILO_RESOURCE_DIR);
        plug = std::make_unique<H>(IPlugInstanceInfo(), kQuiloVST3Identity);
        Halvo::setEditorResourceFolder("");
        g = static_cast<IGraphicsLinux*>(plug->GetGUI());
        ASSERT_NE(g, nullptr);
        view = static_cast<HeadlessView*>(static_cast<ViewBackend*>(g->OpenWindow(nullptr)));
        SetDialogBackend(view, &dialogs);
    }
    void clickIn(const IRECT& r) { click((r.L + r.R) / 2, (r.T + r.B) / 2); }
    template <class C> C* attach(C* c) {
        g->AttachControl(c);
        return c;
    }
    void openEditor() {
        plug->AttachGraphics(g);
        view = static_cast<HeadlessView*>(static_cast<ViewBackend*>(g->OpenWindow(nullptr)));
        SetDialogBackend(view, &dialogs);
    }
    void closeEditor() {
        if (view) SetDialogBackend(view, nullptr);
        view = nullptr;
        if (plug && plug->GetGUI() != g) delete g;
        g = nullptr;
        plug.reset();
    }

    // The next menu shown chooses the item at this path of texts ("User", "1 bass", "Deep"); a
    // path that is not there chooses nothing.
    void choose(std::vector<std::string> path) {
        view->chooser = [path](IPopupMenu* menu, MenuChoice* choice) {
            for (std::size_t depth = 0; depth < path.size() && menu; ++depth) {
                IPopupMenu* next = nullptr;
                for (int i = 0; i < menu->GetNItems(); ++i) {
                    IPopupMenuItem* item = menu->GetItem(i);
                    if (path[depth] != item->GetText()) continue;
                    if (depth + 1 == path.size()) {
                        choice->menu = menu;
                        choice->position = i;
                        return true;
                    }
                    next = item->GetSubmenu();
                    break;
                }
                menu = next;
            }
            return false;
        };
    }
    void click(int x, int y) {
        IMouseMod left(true, false);
        g->OnMouseDown(x, y, &left);
        g->OnMouseUp(x, y, &left);
    }
    // Draws the whole editor and writes the part r to a PNG in the working folder.
    void snapshot(const char* file, IRECT r) {
        IRECT all(0, 0, kWidth, kHeight);
        g->Draw(&all);
        LICE_MemBitmap part(r.W(), r.H());
        LICE_Blit(&part, g->GetDrawBitmap(), 0, 0, r.L, r.T, r.W(), r.H(), 1.0f, LICE_BLIT_MODE_COPY);
        ASSERT_TRUE(LICE_WritePNG(file, &part, false));
    }

    std::unique_ptr<Halvo> plug;
    IGraphicsLinux* g = nullptr;
    HeadlessView* view = nullptr;
    ScriptedDialogs dialogs;
    IBitmap atlas;
    std::unique_ptr<BitmapText> font;
};
