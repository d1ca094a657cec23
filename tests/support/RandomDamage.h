// One damage to saved bytes (a host's state, a class info's data, a preset file) of the kinds
// storage and transfer do: a bit flipped; an extreme integer written among the first 8 KB; an odd
// double (not a number, infinite, huge, negative) over one of the stored values; the bytes cut;
// bytes added behind them; one byte inserted or removed; a count changed by one (the chord count,
// a chord's key count). Each copy has a generator of its own, seeded from the run's seed and the
// copy's number, so that any copy can be made again alone.
//
// The run's size and seed come from QUILO_DAMAGE_COPIES and QUILO_DAMAGE_SEED when set (for the
// long runs outside CI), else from the test (an eighth of its copies under ThreadSanitizer).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace damage {

using Bytes = std::vector<unsigned char>;

enum Kind {
    kBitFlip,
    kExtremeInt,
    kOddDouble,
    kCut,
    kTrailingBytes,
    kByteInserted,
    kByteRemoved,
    kCountByOne
};
constexpr int kKinds = 8;

inline const char* kindName(int kind) {
    static const char* const names[kKinds] = {"bit flip",     "extreme int",    "odd double",
                                              "cut",          "trailing bytes", "byte inserted",
                                              "byte removed", "count by one"};
    return kind >= 0 && kind < kKinds ? names[kind] : "?";
}

// Where the kinds aim in one copy's bytes.
struct Target {
    // The extreme integers go before this (the first 8 KB, or less of a shorter file).
    std::size_t headEnd = 8192;
    // The stored doubles, one every 8 bytes from valuesBegin; none when the range is empty. In a
    // state, the parameter values start at paramsBegin, behind the three setting doubles.
    std::size_t valuesBegin = 0;
    std::size_t valuesEnd = 0;
    std::size_t paramsBegin = 0;
    // Where the version word lies, which an in-place damage may turn into another version's.
    std::size_t versionAt = 0;
    bool hasVersion = false;
    // The int32 counts a count-by-one changes.
    std::vector<std::size_t> counts;
};

// What was done, for a failure's message.
struct Damage {
    int kind = kBitFlip;
    std::size_t at = 0;
    // The bytes changed in place from at on: 1 for a bit, 4 for an integer, 8 for a double.
    std::size_t width = 0;
    std::string what;
};

class Generator {
public:
    Generator(std::uint64_t seed, std::uint64_t copy) {
        std::seed_seq seq{static_cast<std::uint32_t>(seed), static_cast<std::uint32_t>(seed >> 32),
                          static_cast<std::uint32_t>(copy), static_cast<std::uint32_t>(copy >> 32)};
        random.seed(seq);
    }
    // 0 .. n - 1 (0 when n is 0).
    std::size_t below(std::size_t n) { return n == 0 ? 0 : static_cast<std::size_t>(random() % n); }
    unsigned char byte() { return static_cast<unsigned char>(random()); }

private:
    std::mt19937_64 random;
};

// A double as a failure message shows it.
inline std::string text(double v) {
    char out[32];
    std::snprintf(out, sizeof out, "%g", v);
    return out;
}

inline void putInt(Bytes& b, std::size_t at, std::int32_t v) {
    if (at + sizeof v <= b.size()) std::memcpy(b.data() + at, &v, sizeof v);
}

inline std::int32_t intAt(const Bytes& b, std::size_t at) {
    std::int32_t v = 0;
    if (at + sizeof v <= b.size()) std::memcpy(&v, b.data() + at, sizeof v);
    return v;
}

// Damages bytes once with the given kind. A kind with nothing to aim at in these bytes (no values,
// no counts, an empty file) flips a bit instead, or appends a byte to an empty file.
inline Damage damageOnce(Bytes& bytes, const Target& target, int kind, Generator& g) {
    Damage d;
    d.kind = kind;
    const std::size_t n = bytes.size();
    const std::size_t values = target.valuesEnd > target.valuesBegin && target.valuesEnd <= n
                                   ? (target.valuesEnd - target.valuesBegin) / 8
                                   : 0;
    const std::size_t head = target.headEnd < n ? target.headEnd : n;
    if ((kind == kOddDouble && values == 0) || (kind == kCountByOne && target.counts.empty()) ||
        (kind == kExtremeInt && head < 4) || (n == 0 && kind != kTrailingBytes && kind != kByteInserted))
        d.kind = n == 0 ? kTrailingBytes : kBitFlip;
    switch (d.kind) {
    case kBitFlip: {
        d.at = g.below(n);
        const int bit = static_cast<int>(g.below(8));
        bytes[d.at] = static_cast<unsigned char>(bytes[d.at] ^ (1u << bit));
        d.width = 1;
        d.what = "bit " + std::to_string(bit) + " of byte " + std::to_string(d.at) + " flipped";
        break;
    }
    case kExtremeInt: {
        const std::int32_t extremes[] = {std::numeric_limits<std::int32_t>::min(),
                                         std::numeric_limits<std::int32_t>::max(),
                                         -1,
                                         0,
                                         1 << 30,
                                         -(1 << 30),
                                         1 << 16,
                                         -(1 << 16)};
        const std::int32_t v = extremes[g.below(sizeof extremes / sizeof extremes[0])];
        // One in four on a count, whose value moves everything behind it; else anywhere.
        d.at = !target.counts.empty() && g.below(4) == 0 ? target.counts[g.below(target.counts.size())]
                                                         : g.below(head - 3);
        putInt(bytes, d.at, v);
        d.width = 4;
        d.what = "int32 " + std::to_string(v) + " at " + std::to_string(d.at);
        break;
    }
    case kOddDouble: {
        const double odd[] = {std::numeric_limits<double>::quiet_NaN(),
                              -std::numeric_limits<double>::quiet_NaN(),
                              std::numeric_limits<double>::infinity(),
                              -std::numeric_limits<double>::infinity(),
                              std::numeric_limits<double>::max(),
                              1e300,
                              -1e300,
                              -1.0,
                              -0.5,
                              2.0,
                              std::numeric_limits<double>::denorm_min()};
        const std::size_t which = g.below(sizeof odd / sizeof odd[0]);
        // One in four on the first values (a state's three settings, which a reader may take
        // for an older layout); else any.
        const std::size_t first = values < 3 ? values : 3;
        d.at = target.valuesBegin + 8 * (g.below(4) == 0 ? g.below(first) : g.below(values));
        std::memcpy(bytes.data() + d.at, &odd[which], sizeof odd[which]);
        d.width = 8;
        d.what = "double " + text(odd[which]) + " at " + std::to_string(d.at);
        break;
    }
    case kCut:
        d.at = g.below(n);
        bytes.resize(d.at);
        d.what = "cut to " + std::to_string(d.at) + " bytes";
        break;
    case kTrailingBytes: {
        const std::size_t extra = 1 + g.below(64);
        d.at = n;
        for (std::size_t i = 0; i < extra; ++i)
            bytes.push_back(g.byte());
        d.what = std::to_string(extra) + " bytes added";
        break;
    }
    case kByteInserted:
        d.at = g.below(n + 1);
        bytes.insert(bytes.begin() + static_cast<long>(d.at), g.byte());
        d.what = "a byte inserted at " + std::to_string(d.at);
        break;
    case kByteRemoved:
        d.at = g.below(n);
        bytes.erase(bytes.begin() + static_cast<long>(d.at));
        d.what = "the byte at " + std::to_string(d.at) + " removed";
        break;
    default: {
        d.at = target.counts[g.below(target.counts.size())];
        const std::int32_t was = intAt(bytes, d.at);
        const std::int32_t now = g.below(2) ? was + 1 : was - 1;
        putInt(bytes, d.at, now);
        d.what =
            "count at " + std::to_string(d.at) + " " + std::to_string(was) + " -> " + std::to_string(now);
        break;
    }
    }
    return d;
}

// The keys a chord holds at most: the walks below stop at a record that claims more.
constexpr std::int32_t kMaxKeys = 8;

// The targets in a state chunk that starts at chunkAt in bytes: the first 8 KB of the bytes, the
// three setting doubles and the parameter values, the chord count and every chord's key count.
// Empty targets for bytes that hold no whole chord table.
inline Target stateTarget(const Bytes& bytes, std::size_t chunkAt, std::size_t paramCount) {
    // The chord count's offset in the chunk; the CC table (32 int32) and the 816 looper records
    // (two int32 and a byte) between the chords and the setting doubles.
    constexpr std::size_t kChordCount = 631;
    constexpr std::size_t kCCTableAndLoopers = 32 * 4 + 816 * 9;
    Target t;
    if (chunkAt + kChordCount + 4 > bytes.size()) return t;
    t.counts.push_back(chunkAt + kChordCount);
    std::size_t at = chunkAt + kChordCount + 4;
    const std::int32_t chords = intAt(bytes, chunkAt + kChordCount);
    for (std::int32_t i = 0; i < chords && at + 8 <= bytes.size(); ++i) {
        const std::int32_t keys = intAt(bytes, at + 4);
        if (keys < 0 || keys > kMaxKeys) break;
        t.counts.push_back(at + 4);
        at += 8 + 4 * static_cast<std::size_t>(keys);
    }
    t.valuesBegin = at + kCCTableAndLoopers;
    t.paramsBegin = t.valuesBegin + 8 * 3;
    t.valuesEnd = t.paramsBegin + 8 * paramCount;
    t.versionAt = chunkAt;
    t.hasVersion = true;
    return t;
}

// The targets in a chord-memory preset file: the whole file is its head; the slot count and
// every slot's key count.
inline Target chordPresetTarget(const Bytes& bytes) {
    Target t;
    if (bytes.size() < 4) return t;
    t.counts.push_back(0);
    std::size_t at = 4;
    for (std::int32_t i = 0; i < intAt(bytes, 0) && at + 8 <= bytes.size(); ++i) {
        const std::int32_t keys = intAt(bytes, at + 4);
        if (keys < 0 || keys > kMaxKeys) break;
        t.counts.push_back(at + 4);
        at += 8 + 4 * static_cast<std::size_t>(keys);
    }
    return t;
}

// Copy k gets kind k mod 8: every kind as often as the others, in small runs too.
inline int kindOf(long copy) {
    return static_cast<int>(copy % kKinds);
}

inline std::string describe(long copy, const Damage& d) {
    return "copy " + std::to_string(copy) + " (" + kindName(d.kind) + ": " + d.what + ")";
}

// A byte inserted among the stored values moves every value behind it by a byte while the layout
// stays whole: what is read is no longer the state that was saved, yet nothing in the format
// tells it from one. In a VST3 stream the 4 bytes read as the flag are the last value's top byte
// and three bytes of the real flag, so 0 for an instance that was not bypassed; an Audio Unit's
// data or a preset's state is one byte longer than its layout, as states with more bytes behind
// them are. Such a copy is applied as read, and the state read may be one that plays nothing.
inline bool readShifted(const Damage& d, const Target& t) {
    return d.kind == kByteInserted && d.at >= t.valuesBegin && d.at < t.valuesEnd;
}

// A damage that left every byte where it was (a bit, an integer or a double written over others,
// or bytes added behind the end) and changed neither the version word nor a count: the layout
// is the saved one, so an applied copy must hold the saved values but in the slots it touched.
inline bool inPlace(const Damage& d, const Target& t) {
    if (d.kind == kTrailingBytes) return true;
    if (d.kind != kBitFlip && d.kind != kExtremeInt && d.kind != kOddDouble) return false;
    auto overlaps = [&d](std::size_t from, std::size_t n) {
        return d.at < from + n && from < d.at + d.width;
    };
    if (t.hasVersion && overlaps(t.versionAt, 4)) return false;
    for (std::size_t count : t.counts)
        if (overlaps(count, 4)) return false;
    return true;
}

// The parameter values of an applied copy (from valuesAt in its save) that differ from the
// user's (from userValuesAt), but in the slots the damage touched: empty when it holds the
// saved values. At most a few are listed.
inline std::vector<std::size_t> valuesMoved(const Bytes& after, std::size_t valuesAt, const Bytes& user,
                                            std::size_t userValuesAt, std::size_t paramCount, const Damage& d,
                                            const Target& t) {
    std::vector<std::size_t> moved;
    for (std::size_t i = 0; i < paramCount && moved.size() < 4; ++i) {
        const std::size_t slot = t.paramsBegin + 8 * i;
        const bool touched = d.width > 0 && d.at < slot + 8 && slot < d.at + d.width;
        if (!touched &&
            std::memcmp(after.data() + valuesAt + 8 * i, user.data() + userValuesAt + 8 * i, 8) != 0)
            moved.push_back(i);
    }
    return moved;
}

// Whether two states hold the same parameter values (count doubles from aAt in a and from bAt
// in b) but for the parameters from to to - 1.
inline bool sameValuesOutside(const Bytes& a, std::size_t aAt, const Bytes& b, std::size_t bAt,
                              std::size_t count, std::size_t from, std::size_t to) {
    for (std::size_t i = 0; i < count; ++i)
        if ((i < from || i >= to) && std::memcmp(a.data() + aAt + 8 * i, b.data() + bAt + 8 * i, 8) != 0)
            return false;
    return true;
}

// What one path's run found.
struct Tally {
    long refused = 0;
    long applied = 0;
    // Applied copies whose save reads as the earlier lane-switch layout on its next restore
    // (ParamMap::usesOldLaneSwitchLayout): the one state the format cannot restore to itself.
    long earlierLayout = 0;
    // Applied copies read shifted by a byte inserted among the values (readShifted).
    long shifted = 0;
    long faults = 0;
    std::vector<std::string> faultsSeen;

    void fault(const std::string& what) {
        ++faults;
        faultsSeen.push_back(what);
    }
    std::string summary(long copies, std::uint64_t seed) const {
        return std::to_string(copies) + " copies from seed " + std::to_string(seed) + ": " +
               std::to_string(refused) + " refused, " + std::to_string(applied) + " applied (" +
               std::to_string(shifted) + " read shifted by an inserted byte, " +
               std::to_string(earlierLayout) + " saved as the earlier lane-switch layout), " +
               std::to_string(faults) + " faults";
    }
};
// An applied copy whose damage left its layout as saved (inPlace) must hold the saved values but
// in the slots the damage touched: a fault names the first that was not read as saved.
inline void checkReadAsSaved(Tally& tally, const std::string& what, const Bytes& after, std::size_t valuesAt,
                             const Bytes& user, std::size_t paramCount, const Damage& d, const Target& t) {
    if (!inPlace(d, t)) return;
    const std::vector<std::size_t> moved =
        valuesMoved(after, valuesAt, user, t.paramsBegin, paramCount, d, t);
    if (!moved.empty())
        tally.fault(what + ": applied, but parameter " + std::to_string(moved.front()) +
                    " was not read as saved");
}

// A run stops after this many faults.
constexpr long kFaultsShown = 10;

// scripts/test also runs the tests' programs whole under ThreadSanitizer, where a copy costs ten
// times as much and a few dozen copies show whether the ways in are free of races: such a build
// runs an eighth of the test's copies unless the environment says otherwise.
#if defined(__SANITIZE_THREAD__)
constexpr long kCopiesDivisor = 8;
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
constexpr long kCopiesDivisor = 8;
#else
constexpr long kCopiesDivisor = 1;
#endif
#else
constexpr long kCopiesDivisor = 1;
#endif

// The run's number of copies and seed: the environment's when set to a number, else the test's.
inline long fromEnvironment(const char* name, long fallback) {
    const char* text = std::getenv(name);
    if (!text || !*text) return fallback;
    char* end = nullptr;
    const long v = std::strtol(text, &end, 10);
    return end && *end == '\0' && v >= 0 ? v : fallback;
}
inline long copies(long fallback) {
    return fromEnvironment("QUILO_DAMAGE_COPIES", fallback / kCopiesDivisor);
}
inline std::uint64_t seed(std::uint64_t fallback) {
    return static_cast<std::uint64_t>(fromEnvironment("QUILO_DAMAGE_SEED", static_cast<long>(fallback)));
}

} // namespace damage
