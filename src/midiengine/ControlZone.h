// The control zone: the lowest MIDI keys used as remote-control buttons while it is enabled.
#pragma once

#include <vector>

class Engine;

class ControlZone {
public:
    static constexpr int kFirstKey = 12; // the zone keys are 12..35
    static constexpr int kLastKey = 35;
    static constexpr int kKeys = kLastKey - kFirstKey + 1;

    explicit ControlZone(Engine* engine);

    // Audio thread: 1 when the key is the zone's (consumed, whether or not a command runs), else 0.
    int incomingNote(int key, int velocity);

    bool enabled = true;
    int sync = 0; // "Control Zone sync": steps after which a program-change switch takes effect
    int lowKey = kFirstKey;
    int highKey = kLastKey;
    Engine* engine;
    std::vector<int> keyIds; // the command id of key 12 + i
};
