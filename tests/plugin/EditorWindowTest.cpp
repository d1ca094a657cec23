#ifdef QUILO_RESOURCE_DIR
// Before Xlib, whose macros clash with its names.
#include <gtest/gtest.h>

#include "ControlManager.h"
#include "HalvoHarness.h"
#include "IGraphicsLinux.h"
#include "ParamMap.h"
#include "X11View.h"
#include "x11/XvfbServer.h"

#include <X11/Xlib.h>

#include <memory>

namespace {

// The whole editor in a top-level window of an Xvfb server of the test's own: a click sent to
// the window reaches the step switch under it, and the window closes cleanly.
TEST(EditorWindow, AClickInTheWindowTurnsAStepOffAndTheWindowCloses) {
    XvfbServer server;
    if (!server.Running()) GTEST_SKIP() << "no X server could be started";
    Halvo::setEditorResourceFolder(QUILO_RESOURCE_DIR);
    harness::Plug plug;
    Halvo::setEditorResourceFolder("");
    auto* g = static_cast<IGraphicsLinux*>(plug.halvo->GetGUI());
    ASSERT_NE(g, nullptr);
    g->SetViewFactory([](IGraphicsLinux* graphics, void* parent) -> std::unique_ptr<ViewBackend> {
        return X11View::Open(graphics, parent);
    });
    auto* view = static_cast<X11View*>(static_cast<ViewBackend*>(g->OpenWindow(nullptr)));
    ASSERT_NE(view, nullptr);
    view->DrainEvents();

    Display* host = XOpenDisplay(nullptr);
    ASSERT_NE(host, nullptr);
    const IRECT r = plug.halvo->getControlManager()
                        ->getKeyAreaPatternDataControlByIndex(0, 0, 0, ParamMap::kLaneSwitch, 5)
                        ->GetTargetRECT();
    for (int type : {ButtonPress, ButtonRelease}) {
        XEvent e{};
        e.xbutton.type = type;
        e.xbutton.display = host;
        e.xbutton.window = view->Window();
        e.xbutton.root = DefaultRootWindow(host);
        e.xbutton.x = (r.L + r.R) / 2;
        e.xbutton.y = (r.T + r.B) / 2;
        e.xbutton.button = Button1;
        e.xbutton.time = 1000;
        e.xbutton.same_screen = True;
        XSendEvent(host, view->Window(), False, NoEventMask, &e);
    }
    XSync(host, False);
    for (int i = 0; i < 5; ++i)
        view->WaitAndDrain(10);
    EXPECT_EQ(plug.param(ParamMap::laneSwitch(0, 0, 0, 5)), 0.0);
    XCloseDisplay(host);
    g->CloseWindow();
    EXPECT_EQ(g->GetWindow(), nullptr);
}

} // namespace
#endif
