// The three clipboards of the copy and paste commands (key area, pattern, lane) and what each
// was copied from. Empty until the editor's commands fill them.
#pragma once

#include "IPlugStructs.h"

class ControlManager;

class CopyPasteManager {
public:
    explicit CopyPasteManager(ControlManager* controls) : controlManager(controls) {}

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
};
