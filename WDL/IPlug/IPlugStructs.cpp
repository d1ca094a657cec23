/*
 * Out-of-line members of the value types: the MIDI makers and decoders, and the MIDI queue. The
 * queue keeps its pending messages as a front-to-back window in a realloc'd buffer that compacts
 * before it grows. Byte chunk reads and writes check bounds and sizes before any copy. The preset
 * and text constructors copy their names into fixed arrays and always terminate them.
 */
#include "IPlugStructs.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

void IMidiMsg::MakeNoteOnMsg(int noteNumber, int velocity, int offset, int channel) {
    mOffset = offset;
    mStatus = static_cast<uint8_t>(0x90 | channel);
    mData1 = static_cast<uint8_t>(noteNumber);
    mData2 = static_cast<uint8_t>(velocity);
}

void IMidiMsg::MakeNoteOffMsg(int noteNumber, int offset, int channel) {
    mOffset = offset;
    mStatus = static_cast<uint8_t>(0x80 | channel);
    mData1 = static_cast<uint8_t>(noteNumber);
    mData2 = 0;
}

void IMidiMsg::MakeControlChangeMsg(int controller, double value, int channel) {
    mOffset = 0;
    mStatus = static_cast<uint8_t>(0xB0 | channel);
    mData1 = static_cast<uint8_t>(controller);
    // Example: 1.0 gives 127 and 0.25 gives 31.
    mData2 = static_cast<uint8_t>(static_cast<int>(value * 127.0));
}

IMidiMsg::EStatusMsg IMidiMsg::StatusMsg() const {
    // Only 0x80 to 0xEF are channel messages. The shift keeps the kind nibble, so 0x93 gives 9,
    // kNoteOn.
    if (mStatus < 0x80 || mStatus > 0xEF) return kNone;
    return static_cast<EStatusMsg>(mStatus >> 4);
}

int IMidiMsg::NoteNumber() const {
    switch (StatusMsg()) {
    case kNoteOff:
    case kNoteOn:
    case kPolyAftertouch:
        return mData1;
    default:
        return -1;
    }
}

int IMidiMsg::Velocity() const {
    switch (StatusMsg()) {
    case kNoteOff:
    case kNoteOn:
        return mData2;
    default:
        return -1;
    }
}

// A negative grow step counts as 0, and a size below 1 counts as 1.
IMidiQueue::IMidiQueue(int size, int growStep) : mGrow(growStep > 0 ? growStep : 0) {
    Reallocate(size > 0 ? size : 1);
}

IMidiQueue::~IMidiQueue() {
    std::free(mBuf);
}

bool IMidiQueue::Reallocate(int size) {
    // The bound keeps size times the message size from overflowing size_t. When realloc fails, the
    // old buffer and capacity stay.
    if (size <= 0 || static_cast<size_t>(size) > SIZE_MAX / sizeof(IMidiMsg)) return false;
    void* grown = std::realloc(mBuf, static_cast<size_t>(size) * sizeof(IMidiMsg));
    if (!grown) return false;
    mBuf = static_cast<IMidiMsg*>(grown);
    mSize = size;
    return true;
}

void IMidiQueue::Compact() {
    if (mFront <= 0) return;
    if (mBack > mFront)
        std::memmove(mBuf, mBuf + mFront, static_cast<size_t>(mBack - mFront) * sizeof(IMidiMsg));
    // Example: with front 3 and back 7, the four pending messages move to slots 0 to 3 and back
    // becomes 4.
    mBack -= mFront;
    mFront = 0;
}

int IMidiQueue::Resize(int size) {
    Compact();
    auto roundUp = [](long long n) {
        long long blocks = (n + kResizeGranularity - 1) / kResizeGranularity;
        // A queue resized to nothing stays usable: at least one block.
        if (blocks < 1) blocks = 1;
        long long rounded = blocks * kResizeGranularity;
        // Example: size 1000 gives 2 blocks, so 1024. The result is capped at INT_MAX / 2, rounded
        // down to a whole block.
        return rounded > INT_MAX / 2 ? INT_MAX / 2 / kResizeGranularity * kResizeGranularity : rounded;
    };
    int wanted = static_cast<int>(roundUp(size));
    mGrow = wanted;
    // The grow step takes the requested size, but the capacity never drops below the pending
    // messages. Size 100 with 700 pending gives a grow step of 512 and a capacity of 1024.
    if (mBack > wanted) wanted = static_cast<int>(roundUp(mBack));
    if (wanted != mSize) Reallocate(wanted);
    return mSize;
}

bool IMidiQueue::Add(const IMidiMsg* msg) {
    if (!msg) return false;
    // Copied first: msg may be one of this queue's own messages, which compaction and growth move.
    const IMidiMsg added = *msg;
    // A full buffer with free slots at the front is compacted instead of grown.
    if (mBack >= mSize) {
        if (mFront > 0) {
            Compact();
        } else {
            if (mGrow <= 0) return false;
            // Grows to the next multiple of the grow step above the capacity. Capacity 1000 with
            // step 512 gives 1024; capacity 1024 with step 1024 gives 2048.
            long long grown = (static_cast<long long>(mSize) / mGrow + 1) * mGrow;
            if (grown > INT_MAX || !Reallocate(static_cast<int>(grown))) return false;
        }
    }

    // Only a message earlier than the last pending one is inserted. The scan runs back from the
    // end, so pending offsets 0, 5, 5, 9 take a new 5 between the second 5 and the 9.
    if (mBack > mFront && added.mOffset < mBuf[mBack - 1].mOffset) {
        // After the last pending message whose offset is not larger, so equal offsets keep
        // the order in which they came.
        int at = mBack - 1;
        while (at > mFront && mBuf[at - 1].mOffset > added.mOffset)
            --at;
        std::memmove(mBuf + at + 1, mBuf + at, static_cast<size_t>(mBack - at) * sizeof(IMidiMsg));
        mBuf[at] = added;
    } else {
        mBuf[mBack] = added;
    }
    ++mBack;
    return true;
}

int ByteChunk::PutBytes(const void* data, int n) {
    int size = Size();
    if (n <= 0) return size;
    if (!data || n > INT_MAX - size) return -1;
    mBytes.Resize(size + n, false);
    // The buffer can keep its old size when memory runs out, so the copy happens only when it
    // really grew.
    if (Size() != size + n) return -1;
    std::memcpy(Data() + size, data, static_cast<size_t>(n));
    return Size();
}

int ByteChunk::GetBytes(void* out, int n, int startPos) const {
    // The sum is taken in long long so that a large startPos plus n cannot wrap past the size
    // test.
    if (!out || n < 0 || startPos < 0 || static_cast<long long>(startPos) + n > Size()) return -1;
    if (n > 0) std::memcpy(out, Data() + startPos, static_cast<size_t>(n));
    return startPos + n;
}

int ByteChunk::Get(bool* value, int startPos) const {
    unsigned char byte = 0;
    if (!value) return -1;
    int next = GetBytes(&byte, 1, startPos);
    if (next >= 0) *value = byte != 0;
    return next;
}

int ByteChunk::PutString(const char* text) {
    if (!text) text = "";
    size_t length = std::strlen(text);
    // Four bytes of int range are left for the length prefix.
    if (length > static_cast<size_t>(INT_MAX - 4)) return -1;
    int32_t n = static_cast<int32_t>(length);
    int size = Size();
    if (Put(&n) < 0) return -1;
    if (PutBytes(text, n) < 0) {
        // The length prefix already appended is taken off again, so a failed put leaves the chunk
        // as it was.
        Resize(size);
        return -1;
    }
    return Size();
}

int ByteChunk::GetString(WDL_String* out, int startPos) const {
    int32_t length = 0;
    int pos = Get(&length, startPos);
    if (pos < 0 || length < 0 || static_cast<long long>(pos) + length > Size()) return -1;
    if (out) {
        if (length == 0)
            out->Set("");
        else
            out->Set(reinterpret_cast<const char*>(Data() + pos), length);
    }
    return pos + length;
}

int ByteChunk::AppendChunk(const ByteChunk* other) {
    if (!other) return Size();
    int n = other->Size();
    // Appending to itself cannot go through PutBytes, because growing the buffer can move the
    // bytes its source pointer points at.
    if (other != this) return PutBytes(other->Data(), n);
    // Appending a chunk to itself: the bytes may move when the buffer grows.
    if (n <= 0) return Size();
    if (n > INT_MAX - n) return -1;
    mBytes.Resize(2 * n, false);
    if (Size() != 2 * n) return -1;
    // The source is read after the resize, from the buffer's current address: the first half is
    // copied into the second.
    std::memcpy(Data() + n, Data(), static_cast<size_t>(n));
    return Size();
}

int ByteChunk::Resize(int newSize) {
    if (newSize < 0) newSize = 0;
    int size = Size();
    mBytes.Resize(newSize);
    // On a failed resize, returns the unchanged size and zeroes nothing.
    if (Size() != newSize) return Size();
    if (newSize > size) std::memset(Data() + size, 0, static_cast<size_t>(newSize - size));
    return newSize;
}

IPreset::IPreset() {
    // At most 255 characters are copied, and the last byte is set so the name always ends.
    std::strncpy(mName, kUnusedName, kNameSize - 1);
    mName[kNameSize - 1] = '\0';
}

IText::IText(int size, const IColor& color, const char* font, int style, int align, int orientation,
             int quality)
    : mSize(size), mColor(color), mStyle(style), mAlign(align), mOrientation(orientation), mQuality(quality) {
    // Copied by hand: every control of the editor makes one.
    const char* name = font ? font : "";
    // At most 31 characters are kept, so a 40-character name loses its last 9.
    const size_t length = strnlen(name, sizeof(mFont) - 1);
    std::memcpy(mFont, name, length);
    mFont[length] = '\0';
}
