// A host restoring an Audio Unit's class info while its render thread goes on. The unit's
// ClassInfo listener runs inside the restore, while the restore holds the unit; there another
// thread renders blocks and sends MIDI through the entry, as a host's render thread does, and
// the restore goes on only once that thread is back from all of it. A render that waited for the
// restore would never come back while the listener waits, so the listener waits at most a
// generous while (a guard against hanging the run, not a measure) and says whether it came back.
#pragma once

#include "AUPlayer.h"

#include <chrono>
#include <functional>
#include <future>
#include <thread>
#include <vector>

struct RendersDuringRestore {
    OSStatus restored = -1;
    // The render thread came back from every render and MIDI call while the restore held the unit.
    bool returnedWhileHeld = false;
    // Renders that answered other than 0, and blocks that were not silent.
    int failedRenders = 0;
    int noisyBlocks = 0;
};

// Restores state on this thread; while the restore holds the unit, another thread renders
// blocks through player and runs onRenderThread after the first of them (MIDI the host sends
// there). Listeners of ClassInfo other than this one are the caller's.
inline RendersDuringRestore RestoreWhileRendering(AudioUnit unit, AUPlayer& player, CFPropertyListRef state,
                                                  int blocks, const std::function<void()>& onRenderThread) {
    struct Context {
        AUPlayer* player;
        int blocks;
        const std::function<void()>* onRenderThread;
        RendersDuringRestore seen;
        std::promise<void> back;
        std::thread renderThread;
        bool ran = false;
    } context{&player, blocks, &onRenderThread, {}, {}, {}, false};

    auto listener = [](void* user, AudioUnit, AudioUnitPropertyID, AudioUnitScope, AudioUnitElement) {
        Context* c = static_cast<Context*>(user);
        if (c->ran) return;
        c->ran = true;
        std::future<void> returned = c->back.get_future();
        c->renderThread = std::thread([c] {
            for (int i = 0; i < c->blocks; ++i) {
                if (c->player->renderNext() != noErr) ++c->seen.failedRenders;
                if (!c->player->lastBlockSilent()) ++c->seen.noisyBlocks;
                if (i == 0) (*c->onRenderThread)();
            }
            c->back.set_value();
        });
        // A thread still waiting gets the unit once the restore is done, and is joined then.
        c->seen.returnedWhileHeld = returned.wait_for(std::chrono::minutes(2)) == std::future_status::ready;
    };
    AudioUnitAddPropertyListener(unit, kAudioUnitProperty_ClassInfo, listener, &context);
    context.seen.restored = AudioUnitSetProperty(unit, kAudioUnitProperty_ClassInfo, kAudioUnitScope_Global,
                                                 0, &state, sizeof state);
    AudioUnitRemovePropertyListenerWithUserData(unit, kAudioUnitProperty_ClassInfo, listener, &context);
    if (context.renderThread.joinable()) context.renderThread.join();
    return context.seen;
}

// Of MIDI messages (status, data 1, data 2) in the order they were sent: the note-ons, and the
// notes still sounding (a note-on opens one on its channel and key, a note-off or a note-on of
// velocity 0 closes one).
inline int NoteOns(const std::vector<std::vector<int>>& messages) {
    int n = 0;
    for (const std::vector<int>& m : messages)
        n += m.size() == 3 && (m[0] & 0xF0) == 0x90 && m[2] > 0;
    return n;
}

inline int NotesStillSounding(const std::vector<std::vector<int>>& messages) {
    std::vector<int> open(16 * 128, 0);
    int sounding = 0;
    for (const std::vector<int>& m : messages) {
        if (m.size() != 3) continue;
        const int kind = m[0] & 0xF0, slot = (m[0] & 0x0F) * 128 + (m[1] & 127);
        if (kind == 0x90 && m[2] > 0) {
            ++open[slot];
            ++sounding;
        } else if ((kind == 0x80 || kind == 0x90) && open[slot] > 0) {
            --open[slot];
            --sounding;
        }
    }
    return sounding;
}
