// One preset chord of the chord table: a name and the chord keys a slot takes from it.
#pragma once

#include <string>
#include <utility>
#include <vector>

struct ChordMemoryChord {
    ChordMemoryChord() = default;
    ChordMemoryChord(std::string name, std::vector<int> keys)
        : name(std::move(name)), keys(std::move(keys)) {}

    std::string name;      // the first word of its line in the chord table
    std::vector<int> keys; // chord keys in table order; the slot refuses what it cannot hold
};
