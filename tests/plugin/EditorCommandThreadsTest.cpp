#include "EditorHarness.h"

#include "ChordMemory.h"
#include "PresetLoader.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using editor_harness::Editor;

// The editor pastes a key area to all and randomizes while the audio thread plays blocks with a
// command learned to a controller and program changes that switch patterns, and a host thread
// restores state, while the editor's redraw tick draws the chord keyboard and the step editor.
// Under ThreadSanitizer this shows every field they share is handed over safely.
TEST(EditorCommandThreads, EditorAudioAndRestoreThreadsShareTheEditorSafely) {
    Editor e;
    e.halvo.setPendingMidiLearnControl(e.randomizeButton->controlIdx);
    e.plug.in(0, 0xB0, 30, 0);
    // A chord in the state, so every restore rewrites the slot the keyboard shows.
    for (int key : {0, 4, 7})
        e.halvo.getEngine().chordMemory->enableKeyInChord(0, key, true);
    ByteChunk saved;
    ASSERT_TRUE(e.halvo.SerializeState(&saved));
    e.menu(e.keyAreaMenu, 0);
    e.setParam(ParamMap::kPatternStepMode, ParamMap::kLaneChord);

    std::atomic<bool> editorDone{false};
    std::thread audio([&] {
        for (int i = 0; !editorDone || i < 64; ++i) {
            e.halvo.midiIn.push_back(IMidiMsg(0, 0xB0, 30, i % 2 ? 127 : 0));
            e.halvo.midiIn.push_back(IMidiMsg(0, 0xC0, static_cast<uint8_t>(i % 12), 0));
            e.halvo.runBlock(256);
        }
    });
    std::thread host([&] {
        for (int i = 0; i < 3; ++i) {
            ByteChunk chunk;
            chunk.PutBytes(saved.Data(), saved.Size());
            e.halvo.UnserializeState(&chunk, 0, false);
        }
    });
    for (int i = 0; i < 3; ++i) {
        e.menu(e.keyAreaMenu, 2);
        e.halvo.ParamChanged(ParamMap::kRandomize, 1.0);
        for (int tick = 0; tick < 20; ++tick) {
            e.keyboard->SetDirty(false);
            e.g->OnTimer();
        }
    }
    editorDone = true;
    audio.join();
    host.join();
    e.halvo.getPresetLoader()->waitUntilIdle();
    EXPECT_FALSE(e.halvo.isRestoring());
    // The step editor follows the last program change at the editor's tick.
    e.g->OnTimer();
    EXPECT_EQ(e.view->currentPattern, e.halvo.currentPattern());

    // The learned command still reaches the worker after all of it.
    e.setParam(ParamMap::kPatternStepMode, ParamMap::kLaneChord);
    e.halvo.ParamChanged(ParamMap::kClearTool, 1.0);
    e.plug.in(0, 0xB0, 30, 0);
    e.plug.in(0, 0xB0, 30, 127);
    e.halvo.getPresetLoader()->waitUntilIdle();
    bool randomized = false;
    for (int s = 0; s < ParamMap::kSteps; ++s)
        randomized |= e.param(ParamMap::laneValue(e.view->currentKeyArea, e.view->currentPattern,
                                                  ParamMap::kLaneChord, s)) != 0;
    EXPECT_TRUE(randomized);
}
