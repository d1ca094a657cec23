// One entry of an output channel's list of sounding notes.
#pragma once

class PlayingNoteEngineNote {
public:
    int keyArea = 0;
    int key = 0;
};
