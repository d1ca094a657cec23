#include "PatternEngine.h"

namespace {
bool validKey(int key) {
    return key >= 0 && key <= 127;
}
} // namespace

PatternEngine::PatternEngine(Util* util, Engine* engine, int index)
    : util(util), index(index), engine(engine) {}

void PatternEngine::process(double, double, double samplesPerBeatOfPiece, bool, int) {
    samplesPerBeat = samplesPerBeatOfPiece;
}

bool PatternEngine::addNote(int key, int, int, bool) {
    if (!validKey(key)) return false;
    ++noteCounter;
    return true;
}

bool PatternEngine::removeNote(double, int key, int) {
    if (validKey(key) && noteCounter > 0) --noteCounter;
    return true;
}

void PatternEngine::stop(int) {
    noteCounter = 0;
}

void PatternEngine::setKeyAreaPattern(int pattern) {
    currentPattern = pattern;
}
