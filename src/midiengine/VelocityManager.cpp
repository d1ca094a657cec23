/*
 * Computes a note's velocity as the mode's base plus the note's accent, which is clamped to ±100
 * percent of 127.
 */
#include "VelocityManager.h"

#include "Note.h"
#include "NoteList.h"

#include <cmath>

namespace {
constexpr int kMaxVelocity = 127;
// Accents are percent of the full velocity range, either way.
constexpr double kMaxAccent = 100.0;
} // namespace

int VelocityManager::getVelocity(const NoteList* list, const Note* note) const {
    if (!note) return 0;
    int base = 0;
    switch (mode) {
    case kMax:
        base = kMaxVelocity;
        break;
    case kNote:
        base = note->velocity;
        break;
    case kFirst:
        base = list ? list->getHighOctaveVelocity() : 0;
        break;
    case kLast:
        base = list ? list->getLowOctaveVelocity() : 0;
        break;
    case kAverage:
        base = list ? list->getAverageVelocity() : 0;
        break;
    default:
        break;
    }
    // A NaN or infinite accent counts as none.
    double accent = std::isfinite(note->accent) ? note->accent : 0.0;
    if (accent > kMaxAccent) accent = kMaxAccent;
    if (accent < -kMaxAccent) accent = -kMaxAccent;
    // Truncation goes toward zero: base 100 with accent 50 gives trunc(163.5) = 163, and base 0
    // with accent -10 gives trunc(-12.7) = -12.
    return static_cast<int>(std::trunc(base + accent / 100.0 * kMaxVelocity));
}
