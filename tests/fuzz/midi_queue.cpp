// Fuzz target: the offset-ordered MIDI queue under any sequence of adds (any offsets and bytes),
// deliveries, compactions and resizes, checked against a plain list kept in the same order; and
// the message readers over arbitrary status and data bytes.
#include "fuzz/FuzzInput.h"

#include "IPlugStructs.h"

#include <climits>
#include <deque>

namespace {

// Queues here stay small, so every op stays quick.
constexpr int kMaxPending = 4096;

struct Pending {
    IMidiMsg msg;
    bool operator==(const IMidiMsg& other) const {
        return msg.mOffset == other.mOffset && msg.mStatus == other.mStatus && msg.mData1 == other.mData1 &&
               msg.mData2 == other.mData2;
    }
};

int offset(FuzzInput& in) {
    switch (in.byte() % 8) {
    case 0:
        return INT_MIN + static_cast<int>(in.below(4));
    case 1:
        return INT_MAX - static_cast<int>(in.below(4));
    case 2:
        return -static_cast<int>(in.below(64));
    default:
        return static_cast<int>(in.below(64));
    }
}

// Where the model puts a message: after the last pending one whose offset is not larger.
void insert(std::deque<Pending>& model, const IMidiMsg& msg) {
    auto at = model.end();
    while (at != model.begin() && (at - 1)->msg.mOffset > msg.mOffset)
        --at;
    model.insert(at, Pending{msg});
}

void checkSame(const IMidiQueue& queue, const std::deque<Pending>& model) {
    FUZZ_CHECK(queue.ToDo() == static_cast<int>(model.size()), "%d pending, expected %zu", queue.ToDo(),
               model.size());
    FUZZ_CHECK(queue.Empty() == model.empty(), "Empty");
    FUZZ_CHECK(queue.GetSize() >= queue.ToDo(), "capacity %d below %d pending", queue.GetSize(),
               queue.ToDo());
    if (!model.empty()) FUZZ_CHECK(model.front() == *queue.Peek(), "another message in front");
}

void checkReaders(const IMidiMsg& msg) {
    const int status = msg.mStatus;
    const int kind = status >= 0x80 && status <= 0xEF ? status >> 4 : 0;
    FUZZ_CHECK(msg.StatusMsg() == kind, "StatusMsg of %02x", status);
    const bool note = kind == 8 || kind == 9;
    FUZZ_CHECK(msg.NoteNumber() == (note || kind == 10 ? msg.mData1 : -1), "NoteNumber of %02x", status);
    FUZZ_CHECK(msg.Velocity() == (note ? msg.mData2 : -1), "Velocity of %02x", status);
    FUZZ_CHECK(static_cast<int>(msg.ControlChangeIdx()) == msg.mData1, "ControlChangeIdx");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput in(data, size);
    const int capacity = static_cast<int>(in.below(1100, 2)) - 2;
    const int growStep = static_cast<int>(in.below(1100, 2)) - 2;
    IMidiQueue queue(capacity, growStep);
    FUZZ_CHECK(queue.GetSize() >= 1, "a queue made with capacity %d holds nothing", capacity);
    std::deque<Pending> model;

    while (!in.empty()) {
        switch (in.byte() % 8) {
        case 0:
        case 1:
        case 2: {
            // One read per statement, so that an input means the same in every compiler.
            const uint8_t data2 = in.byte();
            const uint8_t data1 = in.byte();
            const uint8_t status = in.byte();
            IMidiMsg msg(offset(in), status, data1, data2);
            checkReaders(msg);
            if (model.size() >= kMaxPending) break;
            const int before = queue.GetSize();
            const bool full = queue.ToDo() == before;
            if (queue.Add(&msg)) {
                insert(model, msg);
            } else {
                // Dropped only when full with a queue that may not grow.
                FUZZ_CHECK(full && queue.GetGrowStep() == 0, "dropped with %d of %d pending, grow step %d",
                           queue.ToDo(), before, queue.GetGrowStep());
            }
            break;
        }
        case 3: {
            // A run of messages at one offset keeps the order in which it came.
            int at = offset(in);
            int n = static_cast<int>(in.below(40));
            for (int i = 0; i < n && model.size() < kMaxPending; ++i) {
                IMidiMsg msg(at, 0x90, static_cast<uint8_t>(i), 100);
                if (queue.Add(&msg)) insert(model, msg);
            }
            break;
        }
        case 4: {
            int n = static_cast<int>(in.below(64));
            for (int i = 0; i < n && !queue.Empty(); ++i) {
                FUZZ_CHECK(model.front() == *queue.Peek(), "delivered out of order");
                queue.Remove();
                model.pop_front();
            }
            break;
        }
        case 5:
            queue.Compact();
            break;
        case 6: {
            int n = static_cast<int>(in.below(5000, 2)) - 600;
            int got = queue.Resize(n);
            FUZZ_CHECK(got == queue.GetSize(), "Resize answered %d, capacity %d", got, queue.GetSize());
            FUZZ_CHECK(got % IMidiQueue::kResizeGranularity == 0 && got >= n && got >= queue.ToDo(),
                       "Resize(%d) gave capacity %d with %d pending", n, got, queue.ToDo());
            FUZZ_CHECK(queue.GetGrowStep() > 0 && queue.GetGrowStep() % IMidiQueue::kResizeGranularity == 0,
                       "grow step %d", queue.GetGrowStep());
            break;
        }
        default:
            // Removing from an empty queue, and adding nothing, change nothing.
            if (queue.Empty()) queue.Remove();
            FUZZ_CHECK(!queue.Add(nullptr), "a null message was taken");
            // A message handed back from the queue's own front is copied in like any other.
            if (!queue.Empty() && model.size() < kMaxPending) {
                IMidiMsg front = *queue.Peek();
                if (queue.Add(queue.Peek())) insert(model, front);
            }
            break;
        }
        checkSame(queue, model);
    }
    while (!queue.Empty()) {
        FUZZ_CHECK(model.front() == *queue.Peek(), "drained out of order");
        queue.Remove();
        model.pop_front();
    }
    FUZZ_CHECK(model.empty(), "messages lost");
    return 0;
}
