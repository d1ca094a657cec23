// Fuzz target: restoring the plug-in's 56738 parameters (the whole table, with its ranges and
// its five locks) from chunk bytes a host or a preset slot hands over. The input is either the
// chunk itself or a list of changes to a saved state: values at any index (any bit pattern:
// NaN, infinities, huge, denormal), runs of them, and a cut anywhere. Every restore is checked
// value by value against what the format says: a readable value limited to the range (not a
// number counts as the minimum), the first missing value 0 limited, the rest untouched, locks
// untouched when asked; each parameter pushed once in order, then one reset. Afterwards the
// display texts of the changed parameters are written for the host, into buffers of exactly the
// size the host guarantees.
#include "fuzz/FuzzInput.h"

#include "ParamMap.h"
#include "ParameterTable.h"
#include "iplug/TestPlug.h"

#include <cmath>
#include <limits>
#include <vector>

namespace {

constexpr int kParams = ParamMap::kCount;
constexpr int kValueSize = static_cast<int>(sizeof(double));

// The table as the VST3 build makes it, counting what the base calls instead of recording it.
class RestorePlug : public TestPlug {
public:
    RestorePlug() : TestPlug(ParamMap::kHostVisibleVST3, kParams, "0-2", 2) {
        ParameterTable(*this, kHostUnknown).defineAll({"Maj", "Min", "Sus4", "7"}, 0);
    }
    void OnParamChange(int paramIdx) override {
        if (paramIdx != nextChange) outOfOrder = true;
        ++nextChange;
    }
    void Reset() override { ++resets; }
    void PresetsChangedByHost() override {}

    void startCounting() {
        nextChange = 0;
        resets = 0;
        outOfOrder = false;
    }

    int nextChange = 0;
    int resets = 0;
    bool outOfOrder = false;
};

RestorePlug& plug() {
    static RestorePlug* instance = new RestorePlug;
    return *instance;
}

// Values worth trying at any index.
double special(uint8_t which) {
    constexpr double kInf = std::numeric_limits<double>::infinity();
    const double values[] = {std::numeric_limits<double>::quiet_NaN(),
                             -std::numeric_limits<double>::quiet_NaN(),
                             kInf,
                             -kInf,
                             -0.0,
                             std::numeric_limits<double>::max(),
                             -std::numeric_limits<double>::max(),
                             std::numeric_limits<double>::denorm_min(),
                             1e300,
                             -1e300,
                             0.5,
                             -1.0,
                             2147483648.0,
                             -2147483649.0,
                             1e10,
                             127.0};
    return values[which % (sizeof values / sizeof values[0])];
}

double limited(const IParam* p, double v) {
    if (!std::isfinite(v)) v = p->GetMin();
    return v < p->GetMin() ? p->GetMin() : (v > p->GetMax() ? p->GetMax() : v);
}

double valueAt(const ByteChunk& chunk, int pos) {
    double v;
    std::memcpy(&v, chunk.Data() + pos, sizeof v);
    return v;
}

bool same(double a, double b) {
    return a == b || (std::isnan(a) && std::isnan(b));
}

// Writes a value at parameter index i of a chunk whose values start at start.
void setValue(ByteChunk& chunk, int start, int i, double v) {
    long long pos = start + static_cast<long long>(i) * kValueSize;
    if (pos >= 0 && pos + kValueSize <= chunk.Size()) std::memcpy(chunk.Data() + pos, &v, sizeof v);
}

// The host's display of a parameter into exactly the buffer it guarantees.
void checkDisplay(const IParam* p, double value, bool normalized) {
    std::vector<char> out(IParam::kDisplaySize, '\x7f');
    p->GetDisplayForHost(value, normalized, out.data());
    FUZZ_CHECK(std::memchr(out.data(), '\0', out.size()), "display text not terminated");
    p->GetDisplayForHost(value, normalized, out.data(), false);
    FUZZ_CHECK(std::memchr(out.data(), '\0', out.size()), "display number not terminated");
    // Text typed back by the user is looked up among the display texts.
    int mapped = 0;
    p->MapDisplayText(out.data(), &mapped);
}

// The router decodes the index of every value that arrives; each decoder that takes the index
// gives fields within their ranges that encode back to it.
void checkAddress(int index) {
    using namespace ParamMap;
    Address a;
    auto inRange = [](int v, int count) { return v >= 0 && v < count; };
    if (fromKeyArea(kNoteRelease, index, a))
        FUZZ_CHECK(inRange(a.keyArea, kKeyAreas) && keyArea(kNoteRelease, a.keyArea) == index, "key area %d",
                   index);
    if (fromPattern(kGate, index, a))
        FUZZ_CHECK(inRange(a.pattern, kPatterns) && pattern(kGate, a.keyArea, a.pattern) == index,
                   "pattern %d", index);
    if (fromLane(kDirection, index, a))
        FUZZ_CHECK(inRange(a.lane, kLanes) && lane(kDirection, a.keyArea, a.pattern, a.lane) == index,
                   "lane %d", index);
    if (fromStep(kStepGate, index, a))
        FUZZ_CHECK(inRange(a.step, kSteps) && step(kStepGate, a.keyArea, a.pattern, a.step) == index,
                   "step %d", index);
    if (fromCCStep(index, a))
        FUZZ_CHECK(a.lane >= kFirstCCLane && a.lane < kLanes &&
                       ccStep(a.keyArea, a.pattern, a.lane - kFirstCCLane, a.step) == index,
                   "CC step %d", index);
    if (fromLaneSwitch(index, a))
        FUZZ_CHECK(inRange(a.keyArea, kKeyAreas) && inRange(a.lane, kLanes) && inRange(a.step, kSteps) &&
                       laneSwitch(a.keyArea, a.pattern, a.lane, a.step) == index,
                   "lane switch %d", index);
    if (fromScene(kSceneStepPattern, index, a))
        FUZZ_CHECK(inRange(a.step, kSceneColumns) && scene(kSceneStepPattern, a.keyArea, a.step) == index,
                   "scene %d", index);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    RestorePlug& p = plug();
    FuzzInput in(data, size);
    const uint8_t mode = in.byte();
    const bool patched = mode & 1;               // changes to a saved state, else the input is the chunk
    const bool viaPreset = mode & 2;             // through a preset slot, else as the host's state
    const bool skipFlagged = mode & 4;           // the host's restore may keep the locks
    const int start = viaPreset ? 0 : in.byte(); // bytes of other data before the values

    ByteChunk chunk;
    std::vector<int> touched;
    if (!viaPreset) {
        std::string prefix = in.bytes(static_cast<size_t>(start));
        prefix.resize(static_cast<size_t>(start), '\0');
        chunk.PutBytes(prefix.data(), start);
    }
    if (!patched) {
        std::string raw = in.rest();
        chunk.PutBytes(raw.data(), static_cast<int>(raw.size()));
    } else {
        FUZZ_CHECK(p.SerializeParams(&chunk), "the state could not be saved");
        while (!in.empty()) {
            const uint8_t op = in.byte();
            const int index = static_cast<int>(in.below(kParams + 8, 3)) - 4;
            switch (op % 4) {
            case 0:
                setValue(chunk, start, index, in.f64());
                touched.push_back(index);
                break;
            case 1:
                setValue(chunk, start, index, special(in.byte()));
                touched.push_back(index);
                break;
            case 2: {
                const int count = static_cast<int>(in.below(4096, 2));
                const double v = in.flag() ? special(in.byte()) : in.f64();
                for (int i = 0; i < count; ++i)
                    setValue(chunk, start, index + i, v);
                touched.push_back(index);
                break;
            }
            default: {
                // A cut: near the end of a value block, or anywhere.
                const int total = start + kParams * kValueSize;
                const int cut =
                    in.flag() ? total - static_cast<int>(in.below(64)) : total - index * kValueSize;
                if (cut >= 0 && cut < chunk.Size()) chunk.Resize(cut);
                touched.push_back(index);
                break;
            }
            }
        }
    }

    std::vector<double> before(kParams);
    for (int i = 0; i < kParams; ++i)
        before[static_cast<size_t>(i)] = p.GetParam(i)->Value();

    p.startCounting();
    int result;
    if (viaPreset) {
        IPreset* slot = p.preset(0);
        slot->mChunk.Clear();
        slot->mChunk.AppendChunk(&chunk);
        slot->mInitialized = true;
        const bool restored = p.RestorePreset(0);
        result = restored ? start + kParams * kValueSize : -1;
        FUZZ_CHECK(restored == (chunk.Size() >= kParams * kValueSize), "preset of %d bytes: restored %d",
                   chunk.Size(), restored);
    } else {
        result = p.UnserializeState(&chunk, start, skipFlagged);
    }

    // What the format says of every value.
    const long long need = start + static_cast<long long>(kParams) * kValueSize;
    FUZZ_CHECK(result == (chunk.Size() >= need ? need : -1), "restore of %d bytes from %d returned %d",
               chunk.Size(), start, result);
    FUZZ_CHECK(p.nextChange == kParams && !p.outOfOrder && p.resets == 1,
               "%d changes pushed (out of order: %d), %d resets", p.nextChange, p.outOfOrder, p.resets);
    const int readable = static_cast<int>((chunk.Size() - start) / kValueSize);
    const bool keepLocks = skipFlagged && !viaPreset;
    for (int i = 0; i < kParams; ++i) {
        const IParam* param = p.GetParam(i);
        const double got = param->Value();
        const double old = before[static_cast<size_t>(i)];
        double expected;
        if (keepLocks && param->mSkipOnRestore)
            expected = old;
        else if (i < readable)
            expected = limited(param, valueAt(chunk, start + i * kValueSize));
        else if (i == readable)
            expected = limited(param, 0.0);
        else
            expected = old;
        FUZZ_CHECK(same(got, expected), "parameter %d holds %.17g, expected %.17g", i, got, expected);
        FUZZ_CHECK(std::isfinite(got), "parameter %d holds %g", i, got);
    }

    // What was restored saves and restores to itself. (A value never restored may lie below its
    // range, as the context menus' -1 does until the first restore: that one comes back limited.)
    ByteChunk saved;
    FUZZ_CHECK(p.SerializeParams(&saved) && saved.Size() == kParams * kValueSize, "save after restore");
    p.startCounting();
    FUZZ_CHECK(p.UnserializeParams(&saved, 0, false) == saved.Size(), "restore of a saved state");
    for (int i = 0; i < kParams; ++i)
        FUZZ_CHECK(p.GetParam(i)->Value() == limited(p.GetParam(i), valueAt(saved, i * kValueSize)),
                   "parameter %d changed", i);

    // The host asks for the display of what changed, and of raw values from the chunk.
    for (size_t t = 0; t < touched.size() && t < 64; ++t) {
        checkAddress(touched[t]);
        IParam* param = p.GetParam(touched[t]);
        if (!param) continue;
        const int i = touched[t];
        checkDisplay(param, param->Value(), false);
        checkDisplay(param, param->GetNormalized(), true);
        const double raw =
            i < readable ? valueAt(chunk, start + i * kValueSize) : special(static_cast<uint8_t>(t));
        checkDisplay(param, raw, false);
        checkDisplay(param, raw, true);
        const double n = param->GetNormalized(raw);
        FUZZ_CHECK(std::isnan(raw) || (n >= 0.0 && n <= 1.0), "parameter %d: %g normalizes to %g", i, raw, n);
        // Host automation sends normalized values from 0 to 1: they land within the range, and
        // the normalized form of the result lands back near where it came from.
        if (n >= 0.0 && n <= 1.0) {
            const double kept = param->Value();
            param->SetNormalized(n);
            const double v = param->Value();
            FUZZ_CHECK(v >= param->GetMin() && v <= param->GetMax(), "parameter %d: normalized %g gives %g",
                       i, n, v);
            const double back = param->GetNormalized();
            const double stepWidth = param->Type() == IParam::kTypeDouble
                                         ? 1e-9
                                         : param->GetStep() / (param->GetMax() - param->GetMin());
            FUZZ_CHECK(std::fabs(back - n) <= stepWidth / 2 + 1e-9, "parameter %d: %g comes back as %g", i, n,
                       back);
            param->SetLimited(kept);
        }
    }

    // The uninitialised slot takes the current values under a name of its own.
    IPreset* spare = p.preset(1);
    spare->mInitialized = false;
    std::strcpy(spare->mName, IPreset::kUnusedName);
    spare->mChunk.Clear();
    FUZZ_CHECK(p.RestorePreset(1) && spare->mChunk.Size() == kParams * kValueSize,
               "saving into a spare slot");
    FUZZ_CHECK(!std::strncmp(spare->mName, "user preset ", 12), "spare slot named %s", spare->mName);
    return 0;
}
