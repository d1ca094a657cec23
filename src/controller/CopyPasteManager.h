// The three clipboards of the copy and paste commands (key area, pattern, lane), what each was
// copied from, and the loop ranges copied with a pattern or a key area. Empty until the editor's
// commands fill them; used under the plug-in mutex.
#pragma once

#include "Dimensions.h"
#include "IPlugStructs.h"

class ControlManager;

class CopyPasteManager {
public:
    explicit CopyPasteManager(ControlManager* controls) : controlManager(controls) {}

    // When the pattern clipboard holds data: pastes it into patterns 0-11 of the key area in
    // order, skipping the pattern it was copied from.
    void pastePatternToAll(int keyArea);

    struct LoopRange {
        int loopStart = 0;
        int loopEnd = 0;
    };
    // One row a pattern, one entry a looping value lane.
    using LooperStore = LoopRange[Dimensions::kPatterns][Dimensions::kValueLanes];

    ByteChunk keyAreaClipboard;
    ByteChunk patternClipboard;
    ByteChunk laneClipboard;
    ControlManager* controlManager; // not owned
    bool laneClipboardValid = false;
    int laneOfLaneClipboard = -1;
    int patternSource = -1;        // pattern of the pattern clipboard, -1 = none
    int patternSourceKeyArea = -1; // key area of the pattern clipboard
    int keyAreaSource = -1;        // key area of the key-area clipboard, -1 = none
    // First and last step of the lane clipboard; -1, -1 = the whole lane.
    int firstStep = -1;
    int lastStep = -1;
    // The pattern and the key-area clipboard each keep their own loop ranges, so that copying
    // one never overwrites what the other holds.
    LooperStore patternLoopers{};
    LooperStore keyAreaLoopers{};
};
