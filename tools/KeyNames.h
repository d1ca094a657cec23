#pragma once
// Key names, key texts and the MIDI table shared by the command-line tools that print and read
// MIDI keys.

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace keynames {

inline const char* const kNoteNames[] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};

// Key 60 is C4, as in the plug-in's own note names.
inline std::string noteName(int key) {
    return std::string(kNoteNames[key % 12]) + std::to_string(key / 12 - 1);
}

// A key as a number ("60") or a note name with its octave ("C4", "F#3", "Bb2", "C-1").
inline bool parseKey(const std::string& text, int* key) {
    if (text.empty()) return false;
    char* end = nullptr;
    if (std::isdigit(static_cast<unsigned char>(text[0]))) {
        long number = std::strtol(text.c_str(), &end, 10);
        if (*end != '\0' || number < 0 || number > 127) return false;
        *key = static_cast<int>(number);
        return true;
    }
    static const int kSemitones[] = {9, 11, 0, 2, 4, 5, 7}; // A B C D E F G
    const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
    if (letter < 'A' || letter > 'G') return false;
    int semitone = kSemitones[letter - 'A'];
    size_t at = 1;
    if (at < text.size() && text[at] == '#') {
        ++semitone;
        ++at;
    } else if (at < text.size() && text[at] == 'b') {
        --semitone;
        ++at;
    }
    if (at >= text.size()) return false;
    long octave = std::strtol(text.c_str() + at, &end, 10);
    if (*end != '\0' || octave < -1 || octave > 9) return false;
    long number = (octave + 1) * 12 + semitone;
    if (number < 0 || number > 127) return false;
    *key = static_cast<int>(number);
    return true;
}

// The tools' table of sent MIDI: one header, then a row per note-on or note-off.
inline void printMidiTableHeader() {
    std::printf("%9s %8s  %-5s %-8s %4s %3s\n", "sample", "beat", "event", "key", "vel", "ch");
}

inline std::string midiTableRow(double sample, double samplesPerBeat, bool on, int key, long velocity,
                                int channel) {
    char row[96];
    std::snprintf(row, sizeof row, "%9.0f %8.3f  %-5s %3d %-4s %4ld %3d\n", sample, sample / samplesPerBeat,
                  on ? "on" : "off", key, key >= 0 && key < 128 ? noteName(key).c_str() : "?", velocity,
                  channel);
    return row;
}

inline void printMidiTableRow(double sample, double samplesPerBeat, bool on, int key, long velocity,
                              int channel) {
    std::fputs(midiTableRow(sample, samplesPerBeat, on, key, velocity, channel).c_str(), stdout);
}

} // namespace keynames
