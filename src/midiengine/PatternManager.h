// Owns the four key areas, runs the active ones for each piece of a block and remembers which
// key area the editor shows.
#pragma once

#include "Dimensions.h"

#include "Relaxed.h"

class Engine;
class PatternEngine;
struct Util;

class PatternManager {
public:
    static constexpr int kKeyAreas = Dimensions::kKeyAreas;

    PatternManager(Util* util, Engine* engine);
    ~PatternManager();
    PatternManager(const PatternManager&) = delete;
    PatternManager& operator=(const PatternManager&) = delete;

    // Audio thread: runs every active key area over one piece.
    void process(double position, double frames, double samplesPerBeat, bool restart, int blockOffset);
    // Audio thread: stops every active key area.
    void stop();
    // Audio thread, at the start of every block: each key area carries out the requests the
    // controller made since (see PatternEngine). Also callable where no block can run.
    void applyRequests();
    // Key area n, or null outside 0..3.
    PatternEngine* getPattern(int n) const;
    // The key area n 0..3 the editor shows (it alone reports its pattern changes); other values
    // are ignored. Key area 0 is shown from the start.
    void setCurrentPattern(int n);
    bool isSequencerEnabled() const;

    PatternEngine* patternEngines[kKeyAreas] = {}; // owned
    Relaxed<int> currentKeyArea = 0;               // the key area the editor shows
    Engine* engine;
};
