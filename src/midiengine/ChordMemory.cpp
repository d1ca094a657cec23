#include "ChordMemory.h"

#include "Engine.h"

ChordMemory::ChordMemory(Engine* engine) {
    engine->chordMemory = this;
}
