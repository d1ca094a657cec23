/*
 * Moves MIDI notes by scale degrees. Each scale is a table of per-pitch-class flags. setScale,
 * setKey and setMode store a request and call changed(). applyRequests brings a request into
 * effect the first time getDegrees, transpose or transposeOld runs after it: it copies the chosen
 * table and rotates it by the mode into degrees. transpose counts degrees while it walks one
 * semitone at a time. transposeOld shifts by whole semitones and then moves up onto a degree.
 * Every result of both is limited to keys 0..127.
 */
#include "MIDITranspose.h"

#include <algorithm>
#include <cstdlib>

namespace {

const int major[] = {1, 0, 1, 0, 1, 1, 0, 1, 0, 1, 0, 1};
const int minor[] = {1, 0, 1, 1, 0, 1, 0, 1, 1, 0, 1, 0};
// Melodic Minor has always played these flags, the same as Harmonic Minor; saved states and
// presets that chose it keep sounding as they did.
const int melodic_minor[] = {1, 0, 1, 1, 0, 1, 0, 1, 1, 0, 0, 1};
const int harmonic_minor[] = {1, 0, 1, 1, 0, 1, 0, 1, 1, 0, 0, 1};
const int minor_pentatonic[] = {1, 0, 0, 1, 0, 1, 0, 1, 0, 0, 1, 0};
const int pentatonic_major[] = {1, 0, 1, 0, 1, 0, 0, 1, 0, 1, 0, 0};
const int pentatonic_blues[] = {1, 0, 0, 1, 0, 1, 1, 1, 0, 0, 1, 0};
const int pentatonic_neutral[] = {1, 0, 1, 0, 0, 1, 0, 1, 0, 0, 1, 0};
const int dim_half[] = {1, 1, 0, 1, 1, 0, 1, 1, 0, 1, 1, 0};
const int dim_whole[] = {1, 0, 1, 1, 0, 1, 1, 0, 1, 1, 0, 1};
const int whole[] = {1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0};
const int augmented[] = {1, 0, 0, 1, 1, 0, 0, 1, 1, 0, 0, 1};
const int chromatic[] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
const int roumanian_minor[] = {1, 0, 1, 1, 0, 0, 1, 1, 0, 1, 1, 0};
const int spanish_gypsy[] = {1, 1, 0, 0, 1, 1, 0, 1, 1, 0, 1, 0};
const int blues[] = {1, 0, 0, 1, 0, 1, 1, 1, 0, 0, 1, 0};
const int diatonic[] = {1, 0, 1, 0, 1, 0, 0, 1, 0, 1, 0, 0};
const int double_harmonic[] = {1, 1, 0, 0, 1, 1, 0, 1, 1, 0, 0, 1};
const int eight_tone_spanish[] = {1, 1, 0, 1, 1, 1, 1, 0, 1, 0, 1, 0};
const int enigmatic[] = {1, 1, 0, 0, 1, 0, 1, 0, 1, 0, 1, 1};
const int leading_whole_tone[] = {1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 1};
const int lydian_augmented[] = {1, 0, 1, 0, 1, 0, 1, 0, 1, 1, 0, 1};
const int neoploitan_major[] = {1, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1};
const int neopolitan_minor[] = {1, 1, 0, 1, 0, 1, 0, 1, 1, 0, 1, 0};
const int pelog[] = {1, 1, 0, 1, 0, 0, 0, 1, 1, 0, 0, 0};
const int prometheus[] = {1, 0, 1, 0, 1, 0, 1, 0, 0, 1, 1, 0};
const int prometheus_neopolitan[] = {1, 1, 0, 0, 1, 0, 1, 0, 0, 1, 1, 0};
const int six_tone_symmetrical[] = {1, 1, 0, 0, 1, 1, 0, 0, 1, 1, 0, 0};
const int super_locrian[] = {1, 1, 0, 1, 1, 0, 1, 0, 1, 0, 1, 0};
const int lydian_minor[] = {1, 0, 1, 0, 1, 0, 1, 1, 1, 0, 1, 0};
const int lydian_Diminished[] = {1, 0, 1, 1, 0, 0, 1, 1, 0, 1, 0, 1};
const int nine_tone_scale[] = {1, 0, 1, 1, 1, 0, 1, 1, 1, 1, 0, 1};
const int auxiliary_diminished[] = {1, 0, 1, 1, 0, 1, 1, 0, 1, 1, 0, 1};
const int auxiliary_augmented[] = {1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0};
const int auxiliary_diminished_blues[] = {1, 1, 0, 1, 1, 0, 1, 1, 0, 1, 1, 0};
const int major_locrian[] = {1, 0, 1, 0, 1, 1, 1, 0, 1, 0, 1, 0};
const int overtone[] = {1, 0, 1, 0, 1, 0, 1, 1, 0, 1, 1, 0};
const int diminished_whole_tone[] = {1, 1, 0, 1, 1, 0, 1, 0, 1, 0, 1, 0};
const int pure_minor[] = {1, 0, 1, 1, 0, 1, 0, 1, 1, 0, 1, 0};
const int dominant_7th[] = {1, 0, 1, 0, 1, 1, 0, 1, 0, 1, 1, 0};

constexpr int kLowestKey = 0;
constexpr int kHighestKey = 127;
// Moving a key of 0..127 by more steps than this leaves the key range whichever way it goes,
// so larger amounts give the same result; the limit keeps the walk short.
constexpr int kMaxSteps = 256;

// The clamp is done in long long before narrowing, so an int note plus a step count cannot wrap
// first; 125 + 5 gives 127 and -3 gives 0.
int limitToKeyRange(long long key) {
    return static_cast<int>(std::clamp<long long>(key, kLowestKey, kHighestKey));
}

// In C++, % keeps the sign of the dividend, so a negative remainder is lifted into 0..11: -1 % 12
// is -1 and is returned as 11.
int pitchClass(long long note) {
    const int pc = static_cast<int>(note % MIDITranspose::kPitchClasses);
    return pc < 0 ? pc + MIDITranspose::kPitchClasses : pc;
}

} // namespace

// A table's place in this list is the index that setScale takes. Nonzero entries mark the pitch
// classes that the walk counts as degrees.
const int* const MIDITranspose::scales[kScaleCount] = {
    major,
    minor,
    melodic_minor,
    harmonic_minor,
    minor_pentatonic,
    pentatonic_major,
    pentatonic_blues,
    pentatonic_neutral,
    dim_half,
    dim_whole,
    whole,
    augmented,
    chromatic,
    roumanian_minor,
    spanish_gypsy,
    blues,
    diatonic,
    double_harmonic,
    eight_tone_spanish,
    enigmatic,
    leading_whole_tone,
    lydian_augmented,
    neoploitan_major,
    neopolitan_minor,
    pelog,
    prometheus,
    prometheus_neopolitan,
    six_tone_symmetrical,
    super_locrian,
    lydian_minor,
    lydian_Diminished,
    nine_tone_scale,
    auxiliary_diminished,
    auxiliary_augmented,
    auxiliary_diminished_blues,
    major_locrian,
    overtone,
    diminished_whole_tone,
    pure_minor,
    dominant_7th,
};

// Both arrays start from the first table, so degrees can be read before any request has been
// applied.
MIDITranspose::MIDITranspose() {
    std::copy(scales[0], scales[0] + kPitchClasses, scaleNotes);
    std::copy(scales[0], scales[0] + kPitchClasses, degrees);
}

// An index out of range is dropped without a request. kScaleOff is accepted and stored like any
// other index.
void MIDITranspose::setScale(int index) {
    if (index < kScaleOff || index >= kScaleCount) return;
    scale = index;
    changed();
}

// Stored as a pitch class: 14 becomes 2 and -3 becomes 9.
void MIDITranspose::setKey(int newKey) {
    key = pitchClass(newKey);
    changed();
}

void MIDITranspose::setMode(int newMode) {
    mode = pitchClass(newMode);
    changed();
}

// Switching the scale off keeps the last table as it is; selecting a scale applies the mode.
void MIDITranspose::applyRequests() {
    // Nothing is rebuilt unless the request counter differs from the one last applied, so repeated
    // calls cost one atomic load.
    const unsigned now = requested.load(std::memory_order_acquire);
    if (now == applied) return;
    applied = now;
    appliedScale = scale;
    appliedKey = key;
    if (appliedScale == kScaleOff) return;
    std::copy(scales[appliedScale], scales[appliedScale] + kPitchClasses, scaleNotes);
    // mode 2 gives degrees[0] = scaleNotes[2] and degrees[10] = scaleNotes[0].
    const int rotation = mode;
    for (int i = 0; i < kPitchClasses; ++i)
        degrees[i] = scaleNotes[(rotation + i) % kPitchClasses];
}

const int* MIDITranspose::getDegrees() {
    applyRequests();
    return degrees;
}

// Counted from the applied key: key 2 and note 60 give 58 mod 12, which is 10.
int MIDITranspose::relativePitchClass(long long note) const {
    return pitchClass(note - appliedKey);
}

// Steps one semitone at a time in the direction of n. Each degree passed counts toward n, and the
// walk stops on the first degree met once all of n is counted. With n = 0, a note off the scale
// moves up to the next degree. From a note off the scale, the first degree met counts as one, so n
// = 1 lands on the second degree above. If every pitch class were a degree, n = 2 would trace d =
// 0, 1, 2 and give note + 2.
int MIDITranspose::transpose(int note, int n) {
    applyRequests();
    n = std::clamp(n, -kMaxSteps, kMaxSteps);
    if (appliedScale == kScaleOff) return limitToKeyRange(static_cast<long long>(note) + n);

    // Every table holds a degree, so the walk meets one at least every 12 semitones.
    const int maxSemitones = kPitchClasses * (std::abs(n) + 1);
    int position = relativePitchClass(note);
    int d = 0;
    if (n >= 0) {
        while (d <= maxSemitones) {
            if (degrees[position]) {
                if (n <= 0) break;
                --n;
            }
            position = (position + 1) % kPitchClasses;
            ++d;
        }
    } else {
        while (-d <= maxSemitones) {
            if (degrees[position]) {
                if (n >= 0) break;
                ++n;
            }
            position = (position + kPitchClasses - 1) % kPitchClasses;
            --d;
        }
    }
    // d is the signed number of semitones walked; a walk past the top gives 127.
    return limitToKeyRange(static_cast<long long>(note) + d);
}

// The note is first shifted by n semitones. With a scale applied, it is then raised one semitone
// at a time until isDegree accepts it, at most 12 times. The key range limit comes last, so a key
// pushed above 127 ends at 127.
int MIDITranspose::transposeOld(int note, int n) {
    applyRequests();
    n = std::clamp(n, -kMaxSteps, kMaxSteps);
    long long k = static_cast<long long>(note) + n;
    if (appliedScale != kScaleOff) {
        for (int moved = 0; moved < kPitchClasses && !isDegree(k); ++moved)
            ++k;
    }
    return limitToKeyRange(k);
}
