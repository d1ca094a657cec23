/*
 * Builds a note record from a key and velocity; every other field keeps its declared default.
 */
#include "Note.h"

Note::Note(int key, int velocity) : key(key), velocity(velocity) {}
