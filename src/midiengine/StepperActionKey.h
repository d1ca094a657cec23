#pragma once

// One output key that a key area started for a step action, kept so that it can be stopped.
struct StepperActionKey {
    int key = -1;
    bool playing = false;
    // The output channel the key was started on; its stop goes there too.
    int channel = 1;
};
