// Plays a scenario decoded from bytes through the plug-in exactly as a host calls it: MIDI
// messages with offsets before each block (notes, controllers including 123, program changes,
// pitch bend, aftertouch, bytes of 128 and more), blocks of every size, transport starts, stops,
// jumps, loops and tempos, scale and setting changes, hold and key-area switches, key areas'
// channels and key ranges changed through their parameters while keys are held, MIDI learn, CC
// teach and the engine's all-notes-off. After every block it checks what a receiving instrument
// would be hurt by (a message outside MIDI, an offset outside the block); at the end, with every
// key released and hold off, that the engine counts no key as held before the transport stops,
// and once it has stopped, that no note is left sounding: every note-on that left, from the
// engine or passed through, got its note-off with the same key.
//
// The seeded randomised test and the fuzz target share it; it returns what it found.
#pragma once

#include "HalvoHarness.h"
#include "NoteEngine.h"
#include "fuzz/FuzzInput.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace pluginstress {

struct Report {
    std::vector<std::string> faults; // empty when every check held
    long inputEvents = 0;
    long blocks = 0;
    long noteOns = 0;
    long noteOffs = 0;
};

class Driver {
public:
    static constexpr std::size_t kMostFaults = 20;

    Report run(const std::uint8_t* data, std::size_t size) {
        FuzzInput in(data, size);
        harness::Plug plug;
        halvo = plug.halvo.get();
        setUp(in);
        while (!in.empty())
            operation(in);
        finish();
        halvo = nullptr;
        return report;
    }

private:
    struct Key {
        int channel;
        int key;
        bool operator<(const Key& o) const {
            return channel != o.channel ? channel < o.channel : key < o.key;
        }
    };

    void setUp(FuzzInput& in) {
        for (int k = 0; k < 4; ++k) {
            const int low = 24 + static_cast<int>(in.below(49));
            const int high = std::min(127, low + static_cast<int>(in.below(48)));
            const int outputChannel = 1 + static_cast<int>(in.below(16));
            const int inputChannel = 1 + static_cast<int>(in.below(3));
            harness::setUpKeyArea(*halvo, k, inputChannel, outputChannel, low, high);
            halvo->keyArea(k)->activate(k == 0 || in.flag());
            halvo->keyArea(k)->getVelocityManager()->mode = static_cast<int>(in.below(5));
        }
        halvo->getEngine().patternManager->applyRequests();
        halvo->globalVolume = in.below(128);
        halvo->transport.mTransportIsRunning = in.flag();
        frames = blockSize(in);
    }

    int blockSize(FuzzInput& in) {
        switch (in.below(8)) {
        case 0:
            return 1 + static_cast<int>(in.below(63));
        case 1:
            return 1 + static_cast<int>(in.below(4096, 2));
        case 2:
            return 128;
        case 3:
            return 256;
        case 4:
            return 1024;
        default:
            return in.flag() ? 64 : 512;
        }
    }

    void operation(FuzzInput& in) {
        const int op = static_cast<int>(in.below(100));
        if (op < 45 || op >= 90)
            noteEvent(in);
        else if (op < 60)
            block(in);
        else if (op < 70)
            transport(in);
        else if (op < 76)
            scale(in);
        else if (op < 81)
            otherMessage(in);
        else if (op < 84)
            keyAreaSwitch(in);
        else if (op < 86)
            midiLearn(in);
        else if (op < 88)
            halvo->allNotesOff();
        else
            ccTeach(in);
    }

    int offset(FuzzInput& in) { return static_cast<int>(in.below(static_cast<std::uint32_t>(frames), 2)); }

    void queue(int at, int status, int data1, int data2) {
        halvo->midiIn.push_back(IMidiMsg(at, static_cast<uint8_t>(status), static_cast<uint8_t>(data1),
                                         static_cast<uint8_t>(data2)));
        ++report.inputEvents;
    }

    void noteEvent(FuzzInput& in) {
        const int channel =
            in.below(8) == 0 ? 1 + static_cast<int>(in.below(16)) : 1 + static_cast<int>(in.below(3));
        const int key =
            in.below(6) == 0 ? static_cast<int>(in.below(36)) : 24 + static_cast<int>(in.below(104));
        const Key k{channel, key};
        // A key moves in the order it is played: its events in one block keep their order.
        auto last = lastInBlock.find(k);
        const int at = last == lastInBlock.end() ? offset(in) : std::max(offset(in), last->second);
        lastInBlock[k] = at;
        if (down.erase(k)) {
            if (in.flag())
                queue(at, 0x90 | (channel - 1), key, 0);
            else
                queue(at, 0x80 | (channel - 1), key, static_cast<int>(in.below(128)));
        } else {
            down.insert(k);
            queue(at, 0x90 | (channel - 1), key, 1 + static_cast<int>(in.below(127)));
        }
    }

    void transport(FuzzInput& in) {
        ITimeInfo& t = halvo->transport;
        switch (in.below(5)) {
        case 0:
            t.mTransportIsRunning = !t.mTransportIsRunning;
            break;
        case 1: { // a jump, back or ahead
            const double beat = in.below(64) / 4.0;
            t.mPPQPos = beat;
            t.mSamplePos = beat * halvo->GetSamplesPerBeat();
            break;
        }
        case 2:
            t.mTransportLoopEnabled = !t.mTransportLoopEnabled;
            t.mCycleStart = in.below(8);
            t.mCycleEnd = t.mCycleStart + 1 + in.below(16);
            break;
        case 3: {
            const double tempos[] = {120.0, 90.0, 174.0, 60.0, 0.0, -1.0};
            t.mTempo = tempos[in.below(6)];
            break;
        }
        default:
            halvo->SetSampleRate(in.flag() ? 44100.0 : 48000.0);
            break;
        }
    }

    void scale(FuzzInput& in) {
        const int scale = static_cast<int>(in.below(41)) - 1;
        for (int k = 0; k < 4; ++k)
            halvo->keyArea(k)->getTransposer()->setScale(scale);
        halvo->keyArea(0)->getTransposer()->setKey(static_cast<int>(in.below(12)));
        halvo->transposeAllOutput = in.flag();
        halvo->transposeAsSemitones = in.flag();
    }

    void otherMessage(FuzzInput& in) {
        const int channel = static_cast<int>(in.below(16));
        switch (in.below(6)) {
        case 0:
            twoDataBytes(in, 0xB0 | channel);
            break;
        case 1:
            queue(offset(in), 0xB0 | channel, 123, 0);
            break;
        case 2: {
            const int program = static_cast<int>(in.below(128));
            queue(offset(in), 0xC0 | channel, program, 0);
            break;
        }
        case 3:
            twoDataBytes(in, 0xE0 | channel);
            break;
        case 4: {
            const int data2 = static_cast<int>(in.below(128));
            const int data1 = static_cast<int>(in.below(128));
            const int kind = in.flag() ? 0xA0 : 0xD0;
            queue(offset(in), kind | channel, data1, data2);
            break;
        }
        default: { // bytes a broken host might hand over; a valid note-on among them would be
                   // a key nobody lets go, so it becomes a note-off
            int status = static_cast<int>(in.below(256));
            const int data1 = static_cast<int>(in.below(256));
            const int data2 = static_cast<int>(in.below(256));
            if ((status & 0xF0) == 0x90 && data1 < 128 && data2 > 0 && data2 < 128) status ^= 0x10;
            queue(offset(in), status, data1, data2);
            break;
        }
        }
    }

    // The second data byte is read first, then the first, then the offset.
    void twoDataBytes(FuzzInput& in, int status) {
        const int data2 = static_cast<int>(in.below(128));
        const int data1 = static_cast<int>(in.below(128));
        queue(offset(in), status, data1, data2);
    }

    void keyAreaSwitch(FuzzInput& in) {
        const int k = static_cast<int>(in.below(4));
        PatternEngine* area = halvo->keyArea(k);
        switch (in.below(6)) {
        case 0:
            area->setHoldMode(!area->holdOn);
            break;
        case 1:
            area->setHoldBypassMode(!area->holdBypass);
            break;
        case 2:
            if (area->index != 0) area->activate(!area->active);
            break;
        // Routing through the parameters, as the editor or automation changes it while keys are
        // held: the keys no longer admitted are let go.
        case 3:
            halvo->ParamChanged(ParamMap::keyArea(ParamMap::kMidiInChannel, k), in.below(3));
            break;
        case 4:
            halvo->ParamChanged(ParamMap::keyArea(ParamMap::kKeyAreaStartNote, k), 12 + in.below(49));
            break;
        default:
            halvo->ParamChanged(ParamMap::keyArea(ParamMap::kKeyAreaEndNote, k), 24 + in.below(90));
            break;
        }
    }

    void midiLearn(FuzzInput& in) {
        // Learned controllers change parameters that no engine field follows yet.
        const int control = static_cast<int>(in.below(4));
        halvo->getControlManager()->setControlParamIdx(control, in.flag() ? ParamMap::kGate : -1);
        halvo->setPendingMidiLearnControl(in.below(8) == 0 ? 99999 : control);
    }

    void ccTeach(FuzzInput& in) {
        halvo->setCCControlValue(static_cast<int>(in.below(129)));
        halvo->enableCCTeachMode(in.flag());
    }

    void block(FuzzInput& in) {
        runBlock();
        frames = blockSize(in);
    }

    void runBlock() {
        // A host hands a block's events over in offset order.
        std::stable_sort(halvo->midiIn.begin(), halvo->midiIn.end(),
                         [](const IMidiMsg& a, const IMidiMsg& b) { return a.mOffset < b.mOffset; });
        halvo->sent.clear();
        halvo->runBlock(frames);
        lastInBlock.clear();
        ++report.blocks;
        check();
    }

    void fault(const std::string& text) {
        if (report.faults.size() < kMostFaults)
            report.faults.push_back("block " + std::to_string(report.blocks) + ": " + text);
    }

    // What the receiver does with the block, in the order a host's output queue delivers it.
    void check() {
        std::vector<IMidiMsg> sent = halvo->sent;
        std::stable_sort(sent.begin(), sent.end(),
                         [](const IMidiMsg& a, const IMidiMsg& b) { return a.mOffset < b.mOffset; });
        for (const IMidiMsg& m : sent) {
            if (m.mStatus < 0x80 || (m.mStatus < 0xF0 && (m.mData1 > 127 || m.mData2 > 127)))
                fault("message outside MIDI " + harness::text(m));
            if (m.mOffset < 0 || m.mOffset >= frames) fault("offset outside the block " + harness::text(m));
            const int channel = m.mStatus & 15;
            const int kind = m.mStatus >> 4;
            const int key = m.mData1 & 127;
            if (kind == 9 && m.mData2 > 0) {
                ++sounding[channel][key];
                ++report.noteOns;
            } else if (kind == 8 || kind == 9) {
                // A note-off without a sounding note hurts nobody (a zone key's, one after a
                // panic): only notes left sounding count.
                if (sounding[channel][key] > 0) --sounding[channel][key];
                ++report.noteOffs;
            } else if (kind == 11 && m.mData1 == 123) {
                for (int& count : sounding[channel])
                    count = 0;
            }
        }
    }

    int soundingNotes() const {
        int total = 0;
        for (const auto& channel : sounding)
            for (int count : channel)
                total += count;
        return total;
    }

    void finish() {
        runBlock();
        frames = 512;
        for (int k = 0; k < 4; ++k)
            halvo->keyArea(k)->setHoldMode(false);
        halvo->enableCCTeachMode(false);
        for (const Key& held : down)
            queue(0, 0x80 | (held.channel - 1), held.key, 0);
        down.clear();
        for (int i = 0; i < 200; ++i)
            runBlock();
        NoteEngine* notes = halvo->getEngine().noteEngine;
        if (notes->heldTotal != 0) fault("input notes still counted held with every key up, before the stop");
        ITimeInfo& t = halvo->transport;
        if (!t.mTransportIsRunning) {
            t.mTransportIsRunning = true;
            runBlock();
        }
        t.mTransportIsRunning = false;
        for (int i = 0; i < 4; ++i)
            runBlock();
        if (const int left = soundingNotes()) {
            std::string which;
            for (int c = 0; c < 16; ++c)
                for (int k = 0; k < 128; ++k)
                    if (sounding[c][k] > 0) which += " " + std::to_string(c + 1) + "/" + std::to_string(k);
            fault("notes left sounding (channel/key):" + which);
        }
        if (notes->actionsInUse() != 0) fault("output actions not given back");
        if (notes->eventsInUse() != 0) fault("input events not given back");
        if (notes->heldTotal != 0) fault("input notes still counted held");
    }

    Halvo* halvo = nullptr;
    Report report;
    std::set<Key> down;
    // The offset of each key's latest event in the coming block.
    std::map<Key, int> lastInBlock;
    int sounding[16][128] = {};
    int frames = 512;
};

inline Report play(const std::uint8_t* data, std::size_t size) {
    return Driver().run(data, size);
}

} // namespace pluginstress
