// The chord memory: 16 chord slots a key area can play instead of the held notes.
#pragma once

class Engine;

class ChordMemory {
public:
    static constexpr int kSlots = 16;

    explicit ChordMemory(Engine* engine);
    ChordMemory(const ChordMemory&) = delete;
    ChordMemory& operator=(const ChordMemory&) = delete;

    int currentSlot = 0; // the slot the controller and the keyboard edit
};
