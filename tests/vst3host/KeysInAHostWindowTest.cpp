// Where the keys typed after a click in Quilo.vst3's editor land, in three kinds of host window:
// the same click followed by the same key always lands in the same place. In a plain host's
// window the editor takes the keyboard and passes the keys it does not use on to the host; a host
// that sends every key it gets back into the editor gets each key once; in an XEmbed embedder as
// GTK's socket is (Ardour's), the embedder keeps the keyboard and its own keys, and the editor gets
// the other keys from it.
#include "EditorOnADesk.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using Keys = std::vector<std::string>;

class KeysInAHostWindow : public EditorOnADesk {
protected:
    // From the user's thread: waits until the host has got (and kept) this key.
    bool hostGets(const std::string& key) {
        return waitFor(
            [&] {
                const Keys keys = editor->window.keys();
                return std::find(keys.begin(), keys.end(), key) != keys.end();
            },
            kShowMs);
    }
};

class KeysInAPlainHostWindow : public KeysInAHostWindow {
protected:
    void SetUp() override { openEditor(HostWindow::Kind::kPlain); }
};

TEST_P(KeysInAPlainHostWindow, AfterAClickTheKeysTheEditorDoesNotUseGoOnToTheHostOnceEach) {
    whileTheUser([&] {
        clickTheBackground();
        user->type("e");
        user->type("space");
        user->typeWith("Control_L", "s");
        user->type("F5");
        hostGets("F5 up");
        letTheHostRun(10);
    });
    EXPECT_EQ(editor->window.keys(), (Keys{"space", "space up", "Control_L", "Ctrl+s", "Ctrl+s up",
                                           "Ctrl+Control_L up", "F5", "F5 up"}))
        << "press and release, with the modifiers held";
    EXPECT_EQ(lane(), kLengthLane) << "\"e\", which the editor uses, stays with it";
}

INSTANTIATE_TEST_SUITE_P(Desks, KeysInAPlainHostWindow,
                         testing::Values(Desk::kHostFocus, Desk::kOpenbox, Desk::kXfwm4), deskName);

class KeysInAnEchoingHostWindow : public KeysInAHostWindow {
protected:
    void SetUp() override { openEditor(HostWindow::Kind::kEchoing); }
};

TEST_P(KeysInAnEchoingHostWindow, EachKeyReachesTheHostOnce) {
    whileTheUser([&] {
        clickTheBackground();
        user->type("space");
        user->type("F5");
        hostGets("F5 up");
        // Time for a key to come round again.
        letTheHostRun(10);
    });
    EXPECT_EQ(editor->window.keys(), (Keys{"space", "space up", "F5", "F5 up"}));
}

INSTANTIATE_TEST_SUITE_P(Desks, KeysInAnEchoingHostWindow,
                         testing::Values(Desk::kHostFocus, Desk::kOpenbox, Desk::kXfwm4), deskName);

class KeysInAnEmbedder : public KeysInAHostWindow {
protected:
    void SetUp() override { openEditor(HostWindow::Kind::kEmbedder); }
};

TEST_P(KeysInAnEmbedder, AfterEveryClickTheEmbedderKeepsItsKeysAndTheEditorGetsItsOwn) {
    constexpr int kRounds = 12;
    // The lanes the editor chose, as the host's main loop sees them change.
    std::vector<double> lanes;
    double shown = lane();
    eachTurn = [&] {
        if (lane() == shown) return;
        shown = lane();
        lanes.push_back(shown);
    };
    int asked = 0;
    whileTheUser([&] {
        for (int round = 0; round < kRounds; ++round) {
            const int requests = editor->window.focusRequests();
            clickTheBackground();
            // As a user waits to see the click take effect: the window manager has handled it
            // (openbox offers the host's window the keyboard on every click, xfwm4 when it
            // lacks it), and the editor has asked the embedder for the keyboard, which its focus
            // window then holds.
            if (!user->windowManagerCaughtUp()) return;
            asked += waitFor(
                [&] {
                    return editor->window.focusRequests() > requests &&
                           user->focus() == editor->window.focusWindow();
                },
                kCloseMs);
            letTheHostRun();
            user->type(round % 2 ? "r" : "e");
            user->type("a");
            user->type("space");
            waitFor([&] { return editor->window.keys().size() >= 4u * (round + 1); }, kCloseMs);
            letTheHostRun();
        }
    });
    EXPECT_EQ(asked, kRounds) << "every click asks the embedder for the keyboard";
    Keys kept;
    std::vector<double> chosen;
    for (int round = 0; round < kRounds; ++round) {
        kept.insert(kept.end(), {"a", "a up", "space", "space up"});
        chosen.push_back(round % 2 ? kGateLane : kLengthLane);
    }
    EXPECT_EQ(editor->window.keys(), kept) << "the embedder keeps its own keys";
    EXPECT_EQ(lanes, chosen) << "\"e\" and \"r\" reach the editor through the embedder, \"a\" does not";
}

// GTK's top-level takes the focus a window manager offers.
INSTANTIATE_TEST_SUITE_P(Desks, KeysInAnEmbedder, testing::Values(Desk::kOpenbox, Desk::kXfwm4), deskName);

} // namespace
