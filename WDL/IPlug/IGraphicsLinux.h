// The editor surface on Linux, in place of the Cocoa one: it drives a view through the
// ViewBackend interface. Without a window system the view is headless: it records what it is
// asked to show, and tests answer its menus, text fields and alerts.
#pragma once

#include "IGraphics.h"
#include "ViewBackend.h"

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>

class IGraphicsLinux : public IGraphics {
public:
    // Makes the view for OpenWindow; the default makes a HeadlessView.
    using ViewFactory = std::function<std::unique_ptr<ViewBackend>(IGraphicsLinux* graphics, void* parent)>;

    // The buttons of the alert types (default, alternate, other).
    static constexpr const char* kDefaultButton = "OK";

    IGraphicsLinux(IPlugBase* plug, int w, int h, int fps);
    ~IGraphicsLinux() override;

    void SetViewFactory(ViewFactory factory) { viewFactory = std::move(factory); }
    bool HasViewFactory() const { return static_cast<bool>(viewFactory); }

    bool DrawScreen(IRECT* r) override;
    void ForceEndUserEdit() override;
    // Nothing when the size is unchanged. Called on another thread than the one that opened the
    // view (host automation), it waits for that thread's next tick.
    void Resize(int w, int h) override;
    const char* GetGUIAPI() override { return "Linux gui"; }
    int ShowMessageBox(const char* text, const char* caption, int type) override;
    IPopupMenu* CreateIPopupMenu(IPopupMenu* menu, IRECT* r) override;
    void CreateTextEntry(IControl* c, IText* txt, IRECT* r, const char* str, IParam* p) override;
    void HostPath(WDL_String* path) override { Clear(path); }
    void PluginPath(WDL_String* path) override { Clear(path); }
    void DesktopPath(WDL_String* path) override { Clear(path); }
    void PromptForFile(WDL_String* file, EFileAction, WDL_String*, char*) override { Clear(file); }
    bool PromptForColor(IColor*, char*) override { return false; }
    // The other three arguments are not used.
    bool OpenURL(const char* url, const char* windowTitle = nullptr, const char* confirmMsg = nullptr,
                 const char* errMsgOnFailure = nullptr) override;
    // Closes any open view, then makes one, whatever the parent (null included).
    void* OpenWindow(void* parentView) override;
    using IGraphics::OpenWindow;
    void CloseWindow() override;
    void* GetWindow() override { return view.get(); }
    // Resources are files in one folder (the bundle's Contents/Resources), found by the last
    // component of their name. A file is read whole into a zero-filled buffer of
    // kMaxResourceFile + 1 bytes (longer files are cut, so a text always ends in a zero); the
    // caller deletes it with delete[]. Null without a folder, for an empty name or a missing
    // file; a file that exists but cannot be opened also prints "failed to open file".
    char* OSLoadFile(int id, const char* name) override;
    // Only names ending in ".png", in any letter case: "<base>.png" is tried first, then the
    // name as spelt. Null for any other name, a missing file or one that does not decode.
    LICE_IBitmap* OSLoadBitmap(int id, const char* name) override;
    void SetResourceDir(const char* dir) { resourceDir = dir ? dir : ""; }
    const std::string& GetResourceDir() const { return resourceDir; }
    // Where a new surface reads its resources: QUILO_RESOURCE_DIR when set; else, for code loaded
    // from a bundle's <arch>-linux folder, the bundle's Contents/Resources; else the build tree's
    // generated folder (empty in a build that has none).
    static std::string DefaultResourceDir();
    // The bundle identifier is kept, but each library finds its own folder.
    void SetBundleID(const char* id) { bundleId = id ? id : ""; }
    const std::string& GetBundleID() const { return bundleId; }

    static constexpr int kMaxResourceFile = 4096000;

    // The redraw tick: a resize asked for on another thread is applied first; then, when a
    // control must be drawn, Draw of the dirty rectangle, which presents exactly its pixels.
    void OnTimer();

    // Editor rectangle to view coordinates and back (height H): origin (L, H - 1 - B), size
    // (R - L + 1, B - T + 1); back, the view rectangle covers (L, T, R + 1, B + 1). Menus and
    // text fields are placed this way.
    static ViewArea ToView(const IRECT& r, int H);
    static IRECT FromView(const ViewArea& v, int H);
    // The view rectangle of exactly r's pixels (FromView gives r back): what DrawScreen presents.
    static ViewArea PixelsToView(const IRECT& r, int H);

private:
    static void Clear(WDL_String* s) {
        if (s) s->Set("");
    }

    void ApplyResize(int w, int h);
    void ApplyPendingResize();

    ViewFactory viewFactory;
    std::string resourceDir;
    std::string bundleId;
    std::unique_ptr<ViewBackend> view;
    // The thread that opened the view: the editor thread.
    std::thread::id viewThread;
    // A size asked for on another thread, width in the high half; -1 when none.
    std::atomic<long long> pendingSize{-1};
};
