// Quilo.vst3's editor, opened by the test host as a host opens it: the instance started, its
// view attached to a window of the host's own (a real one under the test's X server) and run
// from the host's run loop, whose timer the test calls as the host's main loop would.
#pragma once

#include "HostWindow.h"
#include "VST3Host.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <utility>
#include <vector>

class BundleEditor {
public:
    explicit BundleEditor(int windowWidth = 800, int windowHeight = 600,
                          HostWindow::Kind kind = HostWindow::Kind::kPlain)
        : window(windowWidth, windowHeight, kind) {
        using namespace vst3host;
        std::string error;
        if (!module.load(QUILO_VST3_BUNDLE, &error) ||
            !plugin.create(module, module.classes[0].cid, host.unknown(), &error) ||
            !plugin.start(48000.0, 64, kSample32, &error)) {
            ADD_FAILURE() << error;
            return;
        }
        view = plugin.controller()->createView("editor");
        if (!view || view->setFrame(&frame) != kResultOk ||
            view->attached(window.id(), kPlatformTypeX11EmbedWindowID) != kResultOk) {
            ADD_FAILURE() << "the editor did not open";
            return;
        }
        // The first ticks draw the whole editor once its window is exposed.
        settle();
        open = true;
    }
    ~BundleEditor() {
        if (view) {
            if (open) view->removed();
            view->setFrame(nullptr);
            view->release();
        }
        plugin.shutdown();
    }
    BundleEditor(const BundleEditor&) = delete;
    BundleEditor& operator=(const BundleEditor&) = delete;

    // One block whose parameter changes (plain values) the host makes, in this order.
    void block(const std::vector<std::pair<vst3host::ParamID, double>>& plainChanges) {
        vst3host::ParameterChanges changes;
        for (const auto& [id, plain] : plainChanges)
            changes.add(id, {{0, plugin.controller()->plainParamToNormalized(id, plain)}});
        EXPECT_EQ(plugin.process(64, nullptr, nullptr, &changes, nullptr), vst3host::kResultOk);
    }
    // One turn of the host's main loop: the host's window handles its events, then the host's
    // redraw timer lets the editor handle its own and redraw.
    void tick() {
        window.pump();
        frame.runLoop.runTimers();
    }
    // A few ticks 20 ms apart, in which the editor takes the X server's answers (its window shown
    // or exposed) and draws.
    void settle() {
        for (int i = 0; i < 5; ++i) {
            tick();
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }

    bool open = false;
    vst3host::Module module;
    vst3host::HostApplication host;
    vst3host::Plugin plugin;
    vst3host::PlugFrame frame;
    HostWindow window;
    vst3host::IPlugView* view = nullptr;
};
