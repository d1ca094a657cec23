// One deferred release of a held input note, applied after the piece in which it was delivered.
#pragma once

class PendingNote {
public:
    int key = 0;
    int channel = 1;
    int keyArea = 0; // whose count it lowers
    bool active = true;
};
