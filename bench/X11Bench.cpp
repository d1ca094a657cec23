// Presenting the editor's surface in an X11 window under an Xvfb of the benchmark's own: the whole
// 1,000 x 680 surface and one 24 x 24 rectangle, each put with one XImage in an error trap, whose
// end waits for the server (XSync), so that the server's copy is counted too; and a redraw tick
// with nothing to draw, the cost of the trap around each tick. Skipped where no X server starts.
#include "IGraphicsLinux.h"
#include "X11View.h"
#include "lice/lice.h"
#include "x11/XvfbServer.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr int kWidth = 1000;
constexpr int kHeight = 680;

// One server and one open editor window for every benchmark here.
struct Window {
    Window() {
        if (!server.Running()) return;
        graphics = std::make_unique<IGraphicsLinux>(nullptr, kWidth, kHeight, 30);
        graphics->PrepDraw();
        LICE_FillRect(graphics->GetDrawBitmap(), 0, 0, kWidth, kHeight, LICE_RGBA(40, 60, 90, 255), 1.f,
                      LICE_BLIT_MODE_COPY);
        graphics->SetViewFactory([](IGraphicsLinux* g, void* parent) -> std::unique_ptr<ViewBackend> {
            return X11View::Open(g, parent);
        });
        view = static_cast<X11View*>(static_cast<ViewBackend*>(graphics->OpenWindow(nullptr)));
    }
    ~Window() {
        if (graphics) graphics->CloseWindow();
    }
    XvfbServer server;
    std::unique_ptr<IGraphicsLinux> graphics;
    X11View* view = nullptr;
};

Window& window() {
    static Window w;
    return w;
}

void present(benchmark::State& state, IRECT r) {
    Window& w = window();
    if (!w.view) {
        state.SkipWithError("no X server could be started");
        return;
    }
    const ViewArea area = IGraphicsLinux::PixelsToView(r, kHeight);
    for (auto _ : state)
        w.view->Present(area);
    state.SetBytesProcessed(state.iterations() * int64_t(r.W()) * r.H() * 4);
}

void BM_X11PresentWholeSurface(benchmark::State& state) {
    present(state, IRECT(0, 0, kWidth, kHeight));
}
BENCHMARK(BM_X11PresentWholeSurface)->Unit(benchmark::kMicrosecond);

void BM_X11PresentSmallRectangle(benchmark::State& state) {
    present(state, IRECT(300, 200, 324, 224));
}
BENCHMARK(BM_X11PresentSmallRectangle)->Unit(benchmark::kMicrosecond);

// The editor has no controls, so nothing is dirty: events (none) and the tick's trap alone.
void BM_X11IdleTick(benchmark::State& state) {
    Window& w = window();
    if (!w.view) {
        state.SkipWithError("no X server could be started");
        return;
    }
    for (auto _ : state)
        w.view->Update();
}
BENCHMARK(BM_X11IdleTick)->Unit(benchmark::kMicrosecond);

} // namespace
