// The editor view a VST3 host embeds: one per createView("editor"), entered in its plug-in's
// view list while it lives and holding a reference to the plug-in. On Linux the editor opens
// as a child window of the host's X11 window and runs on the host's run loop: the X
// connection's descriptor and a redraw timer are registered there while the view is attached.
// When the host destroys the parent window while the editor is open, or the X server goes, the
// editor closes itself at its next timer tick; removed still follows as usual.
#pragma once

#include "VST3Helpers.h"
#include "ViewInput.h"

#include <memory>

class IGraphics;
class IPlugVST3;
class X11View;

class IPlugVST3View : public Steinberg::CPluginView {
public:
    static constexpr int kTimerMs = 100;

    explicit IPlugVST3View(IPlugVST3* plug);
    ~IPlugVST3View() override;

    // Without an editor surface every call but removed answers false.
    Steinberg::tresult isPlatformTypeSupported(Steinberg::FIDString type) override;
    // "X11EmbedWindowID" only: the editor opens in the window parent, then OnGUIOpen. False
    // for another type or when no window opened (a parent that does not exist), with nothing
    // left behind.
    Steinberg::tresult attached(void* parent, Steinberg::FIDString type) override;
    Steinberg::tresult removed() override;
    Steinberg::tresult onKeyDown(Steinberg::char16 key, Steinberg::int16 keyCode,
                                 Steinberg::int16 modifiers) override;
    // {0, 0, editor width, editor height}.
    Steinberg::tresult getSize(Steinberg::ViewRect* size) override;
    // A null rectangle is accepted; after the view's own resize the plug-in's OnWindowResize.
    Steinberg::tresult onSize(Steinberg::ViewRect* newSize) override;
    Steinberg::tresult setFrame(Steinberg::IPlugFrame* frame) override;

    // Asks the host's frame for w x h; nothing without a frame.
    void resize(int w, int h);

    const char* isA() const override { return "IPlugVST3View"; }
    bool isTypeOf(const char* name, bool askBaseClass = true) const override;

private:
    // Run-loop handlers, owned by the view and unregistered before it goes.
    class EventHandler : public Steinberg::Linux::IEventHandler {
    public:
        explicit EventHandler(IPlugVST3View* view) : mView(view) {}
        Steinberg::tresult queryInterface(const Steinberg::TUID iid, void** obj) override;
        Steinberg::uint32 addRef() override { return 2; }
        Steinberg::uint32 release() override { return 1; }
        void onFDIsSet(Steinberg::Linux::FileDescriptor) override { mView->OnEvents(); }

    private:
        IPlugVST3View* mView;
    };
    class TimerHandler : public Steinberg::Linux::ITimerHandler {
    public:
        explicit TimerHandler(IPlugVST3View* view) : mView(view) {}
        Steinberg::tresult queryInterface(const Steinberg::TUID iid, void** obj) override;
        Steinberg::uint32 addRef() override { return 2; }
        Steinberg::uint32 release() override { return 1; }
        void onTimer() override { mView->OnTimer(); }

    private:
        IPlugVST3View* mView;
    };

    IGraphics* Graphics() const;
    X11View* Window() const;
    // OnGUIClose and the window closed, with the X connection's handler off the run loop.
    void CloseEditor();
    void OnEvents();
    void OnTimer();
    void RegisterOnRunLoop();
    void UnregisterFromRunLoop();

    IPlugVST3* mPlug;
    bool mResizePending = false;
    bool mOpen = false;
    EventHandler mEventHandler{this};
    TimerHandler mTimerHandler{this};
    // The run loop the handlers are registered on, while they are.
    Steinberg::IPtr<Steinberg::Linux::IRunLoop> mRunLoop;
    bool mEventHandlerRegistered = false;
    bool mTimerRegistered = false;
    // Keys offered through onKeyDown when the editor has no X11 window of its own.
    std::unique_ptr<ViewInput> mKeys;
};
