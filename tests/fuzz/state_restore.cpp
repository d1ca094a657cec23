// Fuzz target: the whole state chunk a host or a preset file hands to Halvo::UnserializeState,
// with the skip flag on and off. The input is either the chunk itself or a list of changes to a
// real saved chunk of version 0 to 5 (integers, bytes and doubles anywhere, bytes inserted or
// taken out, a cut). A chunk is taken whole or refused: a refused one leaves the saved state
// byte for byte as it was, and a version-5 chunk is taken only with all its parameter values.
// After the restore every parameter lies within its range, every CC number in -1..127, every
// looper range inside the pattern and every chord key in 0..127; a few blocks with held notes
// then send nothing but MIDI, and after an all-notes-off no note is left sounding.
#include "fuzz/FuzzInput.h"
#include "fuzz/ScratchSupport.h"
#include "plugin/HalvoHarness.h"

#include "ChordMemory.h"
#include "ParamMap.h"
#include "StateChunk.h"

#include <cstdint>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <limits>
#include <map>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

harness::Plug& plug() {
    static harness::Plug* instance = new harness::Plug;
    return *instance;
}

int intAt(const Bytes& b, size_t at) {
    int v;
    std::memcpy(&v, b.data() + at, sizeof v);
    return v;
}

Bytes stateOf(Halvo& h) {
    ByteChunk chunk;
    FUZZ_CHECK(h.SerializeState(&chunk), "SerializeState");
    return Bytes(chunk.Data(), chunk.Data() + chunk.Size());
}

// A saved block of each version 0 to 5 with something in every kind of field: chords, CC
// numbers, loopers, switched-off lanes, and parameters away from their defaults.
const Bytes& savedChunk(int version) {
    static const std::vector<Bytes> chunks = [] {
        harness::Plug source;
        Halvo& h = *source.halvo;
        ChordMemory* chords = h.getEngine().chordMemory;
        chords->setChordBaseKey(2, 50);
        for (int key : {0, 3, 7, 10, 14})
            chords->enableKeyInChord(2, key, true);
        h.ccNumbers[0][1] = 74;
        h.ccNumbers[3][7] = 1;
        PatternStepper* stepper = h.keyArea(1)->getStepper();
        stepper->getControlLooper(4, 9)->setRange(3, 17);
        stepper->enableControlLooper(4, 2, false);
        source.setParam(ParamMap::pattern(ParamMap::kGate, 0, 0), 40.0);
        source.setParam(ParamMap::keyArea(ParamMap::kKeyAreaOnOff, 1), 1.0);
        source.setParam(ParamMap::laneSwitch(0, 0, 12, 5), 0.0);
        ByteChunk chunk;
        h.SerializeState(&chunk);
        const Bytes v5(chunk.Data(), chunk.Data() + chunk.Size());
        size_t settings = 635;
        for (int i = 0; i < intAt(v5, 631); ++i)
            settings += 8 + 4 * static_cast<size_t>(intAt(v5, settings + 4));
        settings += 128 + 7344;
        std::vector<Bytes> all;
        for (int v = 0; v <= StateChunk::kVersion; ++v) {
            Bytes b = v5;
            if (v <= 2)
                b.erase(b.begin() + static_cast<long>(settings) + 16,
                        b.begin() + static_cast<long>(settings) + 24);
            if (v == 0)
                b.erase(b.begin(), b.begin() + 4);
            else
                b[3] = static_cast<unsigned char>(v);
            all.push_back(b);
        }
        return all;
    }();
    return chunks[static_cast<size_t>(version)];
}

int specialInt(uint8_t which) {
    const int values[] = {-1,  0,   1,  16,    17,         32,        40,         127,
                          128, 200, -5, -1000, 0x7FFFFFFF, INT32_MIN, 0x05000000, 6};
    return values[which % (sizeof values / sizeof values[0])];
}

double specialDouble(uint8_t which) {
    const double values[] = {std::numeric_limits<double>::quiet_NaN(),
                             std::numeric_limits<double>::infinity(),
                             -std::numeric_limits<double>::infinity(),
                             -1.0,
                             0.0,
                             1.0,
                             0.5,
                             5.0,
                             1e300,
                             60000.0};
    return values[which % (sizeof values / sizeof values[0])];
}

void putAt(Bytes& b, size_t at, const void* value, size_t n) {
    if (at + n <= b.size()) std::memcpy(b.data() + at, value, n);
}

// Where the parameter values start in a chunk that ends with all of them; past the end when
// it is shorter (a cut), so that nothing is written there.
size_t paramsAt(const Bytes& b) {
    const size_t values = 8 * static_cast<size_t>(ParamMap::kCount);
    return b.size() >= values ? b.size() - values : b.size();
}

Bytes changedChunk(FuzzInput& in, int version) {
    Bytes b = savedChunk(version);
    // The block before the parameter values, where the fields of every kind lie.
    const size_t head = 8300;
    while (!in.empty()) {
        const uint8_t op = in.byte();
        switch (op % 6) {
        case 0: {
            const int v = in.flag() ? specialInt(in.byte()) : in.i32();
            putAt(b, in.below(head, 2), &v, sizeof v);
            break;
        }
        case 1: {
            const unsigned char v = in.byte();
            putAt(b, in.below(head, 2), &v, 1);
            break;
        }
        case 2: {
            const double v = in.flag() ? specialDouble(in.byte()) : in.f64();
            const size_t index = in.below(ParamMap::kCount, 3);
            putAt(b, paramsAt(b) + 8 * index, &v, sizeof v);
            break;
        }
        case 3: {
            const size_t at = std::min(static_cast<size_t>(in.below(head, 2)), b.size());
            const size_t n = 1 + in.below(8);
            if (in.flag())
                b.insert(b.begin() + static_cast<long>(at), n, in.byte());
            else
                b.erase(b.begin() + static_cast<long>(at),
                        b.begin() + static_cast<long>(std::min(at + n, b.size())));
            break;
        }
        case 4:
            b.resize(
                std::min(b.size(), static_cast<size_t>(in.below(static_cast<uint32_t>(b.size()) + 1, 3))));
            break;
        default: {
            // A run of equal doubles over the parameters: whole switch blocks on or off.
            const double v = specialDouble(in.byte());
            const size_t from = in.below(ParamMap::kCount, 3);
            const size_t count = in.below(16384, 2);
            const size_t params = paramsAt(b);
            for (size_t i = from; i < from + count && i < static_cast<size_t>(ParamMap::kCount); ++i)
                putAt(b, params + 8 * i, &v, sizeof v);
            break;
        }
        }
    }
    return b;
}

void checkState(Halvo& h) {
    for (int i = 0; i < h.NParams(); ++i) {
        const IParam* p = h.GetParam(i);
        // The context menus start at -1, below their range, until a restore limits them.
        const bool inRange = p->Value() >= p->GetMin() && p->Value() <= p->GetMax();
        FUZZ_CHECK(inRange || p->Value() == p->GetDefault(), "parameter %d holds %g", i, p->Value());
    }
    for (const auto& row : h.ccNumbers)
        for (const auto& cc : row)
            FUZZ_CHECK(cc >= -1 && cc <= 127, "CC number %d", static_cast<int>(cc));
    for (int t = 0; t < ParamMap::kKeyAreas; ++t)
        for (int p = 0; p < ParamMap::kPatterns; ++p)
            for (int l = 0; l < ParamMap::kLanes; ++l) {
                const ControlLooper* looper = h.keyArea(t)->getStepper()->getControlLooper(p, l);
                FUZZ_CHECK(looper->getStart() >= 0 && looper->getStart() < looper->getEnd() &&
                               looper->getEnd() <= ParamMap::kSteps && looper->getCurrent() >= 0 &&
                               looper->getCurrent() < ParamMap::kSteps,
                           "looper %d/%d/%d: %d..%d at %d", t, p, l, looper->getStart(), looper->getEnd(),
                           looper->getCurrent());
            }
    for (int n = 0; n < ChordMemory::kSlots; ++n) {
        const ChordMemoryNoteList* chord = h.getEngine().chordMemory->getChord(n);
        FUZZ_CHECK(chord->getBaseKey() >= 0 && chord->getBaseKey() <= 127, "chord %d base %d", n,
                   chord->getBaseKey());
        for (const Note* note : chord->getSortedNotes())
            FUZZ_CHECK(note->key >= 0 && note->key <= 127, "chord %d key %d", n, note->key);
    }
}

// A few blocks with held notes, then an all-notes-off: only MIDI leaves, and nothing sounds.
void playAndSilence(harness::Plug& p) {
    std::map<int, int> sounding;
    auto count = [&sounding](const std::vector<IMidiMsg>& sent) {
        for (const IMidiMsg& m : sent) {
            FUZZ_CHECK(m.mStatus >= 0x80 && m.mData1 < 0x80 && m.mData2 < 0x80, "message %02X %02X %02X",
                       m.mStatus, m.mData1, m.mData2);
            const int kind = m.mStatus & 0xF0;
            const int note = (m.mStatus & 15) << 8 | m.mData1;
            if (kind == 0x90 && m.mData2 > 0) ++sounding[note];
            if (kind == 0x80 || (kind == 0x90 && m.mData2 == 0)) sounding[note] = 0;
        }
    };
    p.halvo->transport.mTransportIsRunning = true;
    for (int b = 0; b < 8; ++b) {
        if (b % 4 == 0) p.in(0, 0x90, 36 + b, 100);
        if (b % 4 == 2) p.in(0, 0x80, 34 + b, 0);
        p.block(512);
        count(p.take());
    }
    p.in(0, 0xB0, 123, 0);
    p.block(512);
    count(p.take());
    for (const auto& [note, n] : sounding)
        FUZZ_CHECK(n == 0, "key %d on channel %d left sounding", note & 127, (note >> 8) + 1);
    p.halvo->transport.mTransportIsRunning = false;
    p.block(64);
    p.take();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    useScratchSupportFolder();
    harness::Plug& p = plug();
    FuzzInput in(data, size);
    const uint8_t mode = in.byte();
    const bool skipFlagged = mode & 1;
    const bool changed = mode & 2;
    const int version = (mode >> 2) % (StateChunk::kVersion + 1);
    Bytes bytes;
    if (changed) {
        bytes = changedChunk(in, version);
    } else {
        const std::string raw = in.rest();
        bytes.assign(raw.begin(), raw.end());
    }
    ByteChunk chunk;
    chunk.PutBytes(bytes.data(), static_cast<int>(bytes.size()));
    const Bytes before = stateOf(*p.halvo);
    const int result = p.halvo->UnserializeState(&chunk, 0, skipFlagged);
    FUZZ_CHECK(result == 0 || result == 1, "restore answered %d", result);
    if (result == 0) FUZZ_CHECK(stateOf(*p.halvo) == before, "a refused chunk changed the state");
    const bool version5 = bytes.size() >= 4 && (intAt(bytes, 0) == StateChunk::kVersion ||
                                                intAt(bytes, 0) == StateChunk::kVersion << 24);
    const size_t values = 8 * static_cast<size_t>(ParamMap::kCount);
    FUZZ_CHECK(result == 0 || !version5 || bytes.size() >= values + 4 + StateChunk::kFixedHead,
               "a version-5 chunk of %zu bytes was taken", bytes.size());
    FUZZ_CHECK(!p.halvo->isRestoring(), "still restoring");
    FUZZ_CHECK(p.halvo->getStatusText() == Halvo::kWelcomeText, "status %s",
               p.halvo->getStatusText().c_str());
    checkState(*p.halvo);
    playAndSilence(p);
    return 0;
}
