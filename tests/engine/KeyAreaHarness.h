// Drives the whole engine through Processor::processDoubleReplacing as a host would, with input
// notes at absolute sample positions, and records every note that leaves it at its absolute
// sample: what a musician would hear.
#pragma once

#include "ChordMemory.h"
#include "Engine.h"
#include "EngineInstance.h"
#include "HalvoApp.h"
#include "MIDITranspose.h"
#include "NoteEngine.h"
#include "NoteOutAction.h"
#include "PatternEngine.h"
#include "PatternManager.h"
#include "PatternStepper.h"
#include "ProcessorListener.h"
#include "Util.h"
#include "VelocityManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

// One note-on or note-off as the controller would send it.
struct Heard {
    bool on;
    int key;
    int velocity; // note-ons only; note-offs carry 127
    long sample;  // absolute: block start + offset in the block
    int channel = 1;
    int keyArea = 0;

    bool operator==(const Heard& o) const {
        return on == o.on && key == o.key && velocity == o.velocity && sample == o.sample &&
               channel == o.channel && keyArea == o.keyArea;
    }
};

inline Heard on(int key, long sample, int velocity = 127, int channel = 1, int keyArea = 0) {
    return {true, key, velocity, sample, channel, keyArea};
}
inline Heard off(int key, long sample, int channel = 1, int keyArea = 0) {
    return {false, key, 127, sample, channel, keyArea};
}

// The keys of what was heard, in order.
inline std::vector<int> keysOf(const std::vector<Heard>& heard) {
    std::vector<int> keys;
    for (const Heard& h : heard)
        keys.push_back(h.key);
    return keys;
}

// The samples of what was heard, in order.
inline std::vector<long> samplesOf(const std::vector<Heard>& heard) {
    std::vector<long> samples;
    for (const Heard& h : heard)
        samples.push_back(h.sample);
    return samples;
}

inline std::ostream& operator<<(std::ostream& os, const Heard& h) {
    os << (h.on ? "on " : "off ") << h.key << "@" << h.sample;
    if (h.on) os << " vel " << h.velocity;
    if (h.channel != 1) os << " ch " << h.channel;
    if (h.keyArea != 0) os << " area " << h.keyArea;
    return os;
}

class HeardListener : public ProcessorListener {
public:
    void processNotes(std::vector<NoteOutAction*>* actions, int) override {
        for (const NoteOutAction* a : *actions) {
            // What the controller sends: no note-on for a rest or a CC-only start.
            if (a->type == NoteOutAction::kStart && (a->rest || a->sendOnlyCC)) continue;
            heard.push_back({a->type == NoteOutAction::kStart, a->key,
                             a->type == NoteOutAction::kStart ? a->velocity : 127,
                             *blockStart + static_cast<long>(a->start), a->channel, a->keyArea});
            EXPECT_GE(a->start, 0.0);
            EXPECT_LT(a->start, *frames);
        }
        if (onNotes) onNotes();
    }
    void prosessorStarted(bool started) override {
        if (!started) ++stops;
    }

    std::vector<Heard> heard;
    int stops = 0;
    const long* blockStart = nullptr;
    const int* frames = nullptr;
    // Runs inside the block, on the audio thread, after each piece's notes.
    std::function<void()> onNotes;
};

// 48 kHz at 120 BPM: a beat is 24000 samples, a sixteenth 6000. The transport runs from 0.
struct KeyAreaHarness {
    static constexpr int kSixteenth = 6000;

    KeyAreaHarness() {
        listener.blockStart = &blockStart;
        listener.frames = &blockFrames;
        setUp(0, 1, 36, 96);
    }

    PatternEngine* area(int index = 0) { return door.keyArea(index); }
    PatternStepper* stepper(int index = 0) { return door.stepper(index); }

    // What the controller pushes at start-up (see EngineInstance::setUpKeyArea).
    PatternEngine* setUp(int index, int channel, int low, int high) {
        return door.setUpKeyArea(index, channel, low, high);
    }

    // Input notes at absolute samples; queued before the block that holds them.
    void press(int key, long sample, int velocity = 100, int channel = 1) {
        inputs.push_back({true, key, velocity, sample, channel});
    }
    void release(int key, long sample, int channel = 1) {
        inputs.push_back({false, key, 0, sample, channel});
    }

    // Runs blocks of `frames` until the host position reaches `sample`.
    void runTo(long sample, int frames = 512) {
        while (blockStart + frames <= sample)
            block(frames);
    }
    void block(int frames = 512) {
        blockFrames = frames;
        for (const Input& in : inputs) {
            if (in.sample < blockStart || in.sample >= blockStart + frames) continue;
            const int offset = static_cast<int>(in.sample - blockStart);
            if (in.on) {
                int hits[4] = {-1, -1, -1, -1};
                door.noteOn(in.channel, in.key, in.velocity, offset, hits);
            } else {
                door.noteOff(in.channel, in.key, offset);
            }
        }
        door.runBlock(door.blockAt(static_cast<double>(blockStart), frames));
        blockStart += frames;
    }

    // Everything heard from `from` (inclusive) to `to` (exclusive), in the order it was sent.
    std::vector<Heard> heardBetween(long from, long to) const {
        std::vector<Heard> out;
        for (const Heard& h : listener.heard)
            if (h.sample >= from && h.sample < to) out.push_back(h);
        return out;
    }
    std::vector<Heard> noteOns() const {
        std::vector<Heard> out;
        for (const Heard& h : listener.heard)
            if (h.on) out.push_back(h);
        return out;
    }
    // Heard events sorted by sample, note-offs first at one sample (how a receiver plays them).
    std::vector<Heard> timeline() const {
        std::vector<Heard> out = listener.heard;
        std::stable_sort(out.begin(), out.end(), [](const Heard& a, const Heard& b) {
            if (a.sample != b.sample) return a.sample < b.sample;
            return !a.on && b.on;
        });
        return out;
    }
    // True when every note-on is ended by exactly one note-off of its key and channel, after it.
    bool everyNoteEndsOnce() const { return noNoteEndsTwice(true); }
    // True when no note-off comes without a sounding note of its key and channel (notes may
    // still sound at the end unless `allEnded`).
    bool noNoteEndsTwice(bool allEnded = false) const {
        std::vector<Heard> open;
        for (const Heard& h : timeline()) {
            auto same = std::find_if(open.begin(), open.end(), [&h](const Heard& o) {
                return o.key == h.key && o.channel == h.channel;
            });
            if (h.on) {
                open.push_back(h);
            } else {
                if (same == open.end()) return false;
                open.erase(same);
            }
        }
        return !allEnded || open.empty();
    }

    struct Input {
        bool on;
        int key;
        int velocity;
        long sample;
        int channel;
    };

    HeardListener listener;
    EngineInstance door{&listener};
    Util& util = door.util;
    Engine& engine = door.engine;
    std::unique_ptr<HalvoApp>& app = door.app;
    std::vector<Input> inputs;
    long blockStart = 0;
    int blockFrames = 512;
};
