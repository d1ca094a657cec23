#pragma once

// One output key that a key area started for a step action, kept so that it can be stopped.
struct StepperActionKey {
    int key = -1;
    bool playing = false;
};
