// The control zone: the lowest MIDI keys used as remote-control buttons while it is enabled.
#pragma once

#include "Relaxed.h"

#include <map>
#include <string>
#include <vector>

class Engine;

class ControlZone {
public:
    static constexpr int kFirstKey = 12; // the zone keys are 12..35
    static constexpr int kLastKey = 35;
    static constexpr int kKeys = kLastKey - kFirstKey + 1;
    // Program changes 0..47 select key area program / 12 and its pattern program mod 12.
    static constexpr int kPrograms = 48;

    explicit ControlZone(Engine* engine);
    ControlZone(const ControlZone&) = delete;
    ControlZone& operator=(const ControlZone&) = delete;

    // Audio thread: 1 when the key is the zone's (consumed, whether or not a command runs), else 0.
    int incomingNote(int key, int velocity);
    // Audio thread (MIDI input): selects key area program / 12 and its pattern program mod 12;
    // while that key area plays the switch waits `sync` steps, or for the end of its pattern.
    void changePatternViaProgramChange(int program);
    // The keyword of the command on a zone key, for the host's note names; empty for keys outside
    // 12..35 and for commands without a keyword. User-interface thread.
    const std::string& getControlZoneControlNameForKey(int key) const;

    // Set from any thread.
    Relaxed<bool> enabled = true;
    Relaxed<int> sync = 0; // "Control Zone sync": steps after which a program-change switch takes effect
    Relaxed<int> lowKey = kFirstKey;
    Relaxed<int> highKey = kLastKey;
    Engine* engine;
    std::map<int, std::string> keywords; // command id -> keyword
    std::vector<int> keyIds;             // the command id of key 12 + i
};
