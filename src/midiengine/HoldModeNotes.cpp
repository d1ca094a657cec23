/*
 * Keeps one set of a hold record as two vectors of notes, realNotes and activeNotes, each holding
 * a key at most once and each searched in order. The public calls and HoldMode, as a friend, both
 * change the lists through put and erase, which look a key up the same way. The lists are reserved
 * here, so adding notes never grows them.
 */
#include "HoldModeNotes.h"

#include <algorithm>

HoldModeNotes::HoldModeNotes() {
    realNotes.reserve(kKeyCount);
    activeNotes.reserve(kKeyCount);
}

void HoldModeNotes::add(const Note* note) {
    if (!note || note->key < 0 || note->key >= kKeyCount) return;
    put(realNotes, *note);
    put(activeNotes, *note);
}

// With fromReal, a key that was not in realNotes leaves activeNotes untouched too. Without it,
// releasing a key that is not part of the set changes nothing, so a stray note-off cannot empty
// activeNotes.
void HoldModeNotes::remove(int key, bool fromReal) {
    if (fromReal) {
        if (!erase(realNotes, key)) return;
    } else if (!hasRealNote(key)) {
        return;
    }
    erase(activeNotes, key);
}

void HoldModeNotes::cloneActiveNotes(Notes* list) const {
    if (list) list->insert(list->end(), activeNotes.begin(), activeNotes.end());
}

void HoldModeNotes::cloneRealNotes(Notes* list) const {
    if (list) list->insert(list->end(), realNotes.begin(), realNotes.end());
}

void HoldModeNotes::clear() {
    realNotes.clear();
    activeNotes.clear();
}

bool HoldModeNotes::hasRealNote(int key) const {
    return std::any_of(realNotes.begin(), realNotes.end(), [key](const Note& n) { return n.key == key; });
}

// The -1 start also means nothing seen yet; that works because keys are only stored after a check
// for 0..127.
int HoldModeNotes::lowestKey() const {
    int lowest = -1;
    for (const Note& note : realNotes)
        if (lowest < 0 || note.key < lowest) lowest = note.key;
    return lowest;
}

// A repeated key keeps its place and only takes the new velocity, so the lists stay in the order
// the keys were first pressed.
void HoldModeNotes::put(Notes& list, const Note& note) {
    auto same = std::find_if(list.begin(), list.end(), [&note](const Note& n) { return n.key == note.key; });
    if (same != list.end())
        same->velocity = note.velocity;
    else
        list.push_back(note);
}

bool HoldModeNotes::erase(Notes& list, int key) {
    auto same = std::find_if(list.begin(), list.end(), [key](const Note& n) { return n.key == key; });
    if (same == list.end()) return false;
    list.erase(same);
    return true;
}
