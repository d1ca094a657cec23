// The framework's value types: MIDI messages and their offset-ordered queue, byte chunks,
// preset slots, the host transport and the instance record, and the editor's rectangles,
// colours, text styles, bitmaps and blends.
#pragma once

#include "heapbuf.h"
#include "wdlstring.h"

#include <atomic>
#include <cstdint>
#include <type_traits>

class LICE_IBitmap;
class LICE_IFont;

// One MIDI message at a sample offset inside the current block.
struct IMidiMsg {
    // The kind: the high nibble of the status byte.
    enum EStatusMsg : int {
        kNone = 0,
        kNoteOff = 8,
        kNoteOn = 9,
        kPolyAftertouch = 10,
        kControlChange = 11,
        kProgramChange = 12,
        kChannelAftertouch = 13,
        kPitchWheel = 14,
    };

    // Controller numbers of the MIDI standard.
    enum EControlChangeMsg : int {
        kModWheel = 1,
        kBreathController = 2,
        kFootController = 4,
        kPortamentoTime = 5,
        kChannelVolume = 7,
        kBalance = 8,
        kPan = 10,
        kExpressionController = 11,
        kSustainOnOff = 64,
        kPortamentoOnOff = 65,
        kSustenutoOnOff = 66,
        kSoftPedalOnOff = 67,
        kAllSoundOff = 120,
        kResetAllControllers = 121,
        kLocalControl = 122,
        kAllNotesOff = 123,
    };

    int mOffset;
    uint8_t mStatus;
    uint8_t mData1;
    uint8_t mData2;

    IMidiMsg(int offset = 0, uint8_t status = 0, uint8_t data1 = 0, uint8_t data2 = 0)
        : mOffset(offset), mStatus(status), mData1(data1), mData2(data2) {}

    // The makers store their arguments unmasked: the caller keeps notes, velocities and
    // controllers within 0 to 127 and channels within 0 to 15. A channel of 16 or more
    // changes the kind (0x90 | 0x20 is a control change), so data from outside is masked
    // before it gets here.
    void MakeNoteOnMsg(int noteNumber, int velocity, int offset, int channel = 0);
    void MakeNoteOffMsg(int noteNumber, int offset, int channel = 0);
    // value 0 to 1, sent as value x 127 truncated (0.5 gives 63); offset 0.
    void MakeControlChangeMsg(int controller, double value, int channel = 0);
    void MakeControlChangeMsg(EControlChangeMsg controller, double value, int channel = 0) {
        MakeControlChangeMsg(static_cast<int>(controller), value, channel);
    }

    // kNone for system messages (status 0xF0 and above) and data bytes.
    EStatusMsg StatusMsg() const;
    // -1 unless a note off, note on or aftertouch.
    int NoteNumber() const;
    // -1 unless a note off or note on.
    int Velocity() const;
    EControlChangeMsg ControlChangeIdx() const { return static_cast<EControlChangeMsg>(mData1); }
};

// A system-exclusive message as a host hands it over: the bytes stay the host's, valid for the
// call only.
struct ISysEx {
    int mOffset = 0;
    int mSize = 0;
    const uint8_t* mData = nullptr;
};

// Outgoing messages of one block, pending from front to back in non-decreasing offset order;
// messages with equal offsets stay in the order they were added. Filled and drained on the
// audio thread: Add allocates only when the buffer is full and cannot be compacted.
class IMidiQueue {
public:
    static constexpr int kDefaultSize = 1024;
    // Resize works in whole multiples of this many messages.
    static constexpr int kResizeGranularity = 512;

    // growStep 0: a full queue never grows and drops what does not fit.
    explicit IMidiQueue(int size = kDefaultSize, int growStep = kDefaultSize);
    ~IMidiQueue();
    IMidiQueue(const IMidiQueue&) = delete;
    IMidiQueue& operator=(const IMidiQueue&) = delete;

    // Copies the message in at its place by offset. False when it was dropped: the queue was
    // full and could not grow.
    bool Add(const IMidiMsg* msg);

    bool Empty() const { return mFront == mBack; }
    int ToDo() const { return mBack - mFront; }
    // The first pending message; only while the queue is not empty.
    const IMidiMsg* Peek() const { return mBuf + mFront; }
    // Takes the first pending message off the queue.
    void Remove() {
        if (mFront < mBack) ++mFront;
    }

    // Moves the pending messages to the start of the buffer.
    void Compact();
    // Rounds size up to whole multiples of kResizeGranularity (at least one) and makes that
    // the grow step and, unless more messages are pending, the capacity. Returns the capacity;
    // when memory runs out the old buffer and capacity stay.
    int Resize(int size);

    int GetSize() const { return mSize; }
    int GetGrowStep() const { return mGrow; }

private:
    bool Reallocate(int size);

    IMidiMsg* mBuf = nullptr;
    int mSize = 0;
    int mGrow = 0;
    int mFront = 0;
    int mBack = 0;
};

// A growable byte buffer with typed put and get. Values keep the machine's native byte order
// and width, with no alignment and no type tags. Every read is bounded by the size: it
// returns the next position, or -1 and leaves its target unchanged.
class ByteChunk {
public:
    // Allocation granularity in bytes.
    static constexpr int kGranularity = 4096;

    ByteChunk() = default;

    // Appends the bytes of the value; the new size, or -1 when the chunk could not grow.
    template <class T> int Put(const T* value) {
        static_assert(std::is_trivially_copyable<T>::value, "chunks hold plain values");
        return PutBytes(value, static_cast<int>(sizeof(T)));
    }
    template <class T> int Get(T* value, int startPos) const {
        static_assert(std::is_trivially_copyable<T>::value, "chunks hold plain values");
        return GetBytes(value, static_cast<int>(sizeof(T)), startPos);
    }
    // A bool is one byte, and any byte but 0 reads as true: a stray byte copied into a bool
    // would make a value that is neither, which no code may use.
    int Get(bool* value, int startPos) const;

    int PutBytes(const void* data, int n);
    int GetBytes(void* out, int n, int startPos) const;

    // An int32 length (characters without the terminator), then the characters.
    int PutString(const char* text);
    // Reads the length and that many characters (stopping early at a zero byte). -1 when the
    // length cannot be read or is negative, or the characters run past the end.
    int GetString(WDL_String* out, int startPos) const;

    int AppendChunk(const ByteChunk* other);

    void Clear() { mBytes.Resize(0); }
    int Size() const { return mBytes.GetSize(); }
    // Sets the size; new bytes are zero. Returns the size, which stays when memory ran out.
    int Resize(int newSize);
    unsigned char* Data() { return mBytes.Get(); }
    const unsigned char* Data() const { return mBytes.Get(); }

private:
    WDL_TypedBuf<unsigned char> mBytes{kGranularity};
};

// One preset slot of the plug-in: the parameter values as SerializeParams writes them.
struct IPreset {
    static constexpr int kNameSize = 256;
    static constexpr const char* kUnusedName = "empty";

    IPreset();

    bool mInitialized = false;
    char mName[kNameSize];
    ByteChunk mChunk;
};

// The host transport as the binding reports it.
struct ITimeInfo {
    double mTempo = 120.0;
    double mSamplePos = -1.0;
    double mPPQPos = -1.0;
    // Start of the last bar, in quarter notes.
    double mLastBar = -1.0;
    double mCycleStart = -1.0;
    double mCycleEnd = -1.0;
    int mNumerator = 4;
    int mDenominator = 4;
    bool mTransportIsRunning = false;
    bool mTransportLoopEnabled = false;
};

// What MakePlug hands through the plug-in constructor to the binding: empty for VST3; the
// Audio Unit builds (QUILO_AU, QUILO_MIDIFX) carry the bundle identifier and the class name of
// the Cocoa view factory.
#if defined(QUILO_AU) || defined(QUILO_MIDIFX)
struct IPlugInstanceInfo {
    WDL_String mBundleID;
    WDL_String mCocoaViewFactoryClassName;
};
#else
struct IPlugInstanceInfo {};
#endif

// A value that one thread writes and others read, with no ordering beyond the value itself:
// reads and writes are relaxed atomic loads and stores, so it reads like a plain field.
// A compound assignment is a load and a store, not one atomic step: only one thread may use it.
template <class T> class RelaxedAtomic {
public:
    constexpr RelaxedAtomic(T value = T()) : mValue(value) {}
    RelaxedAtomic(const RelaxedAtomic& other) : mValue(other.load()) {}
    RelaxedAtomic& operator=(const RelaxedAtomic& other) {
        store(other.load());
        return *this;
    }
    RelaxedAtomic& operator=(T value) {
        store(value);
        return *this;
    }
    operator T() const { return load(); }
    T load() const { return mValue.load(std::memory_order_relaxed); }
    void store(T value) { mValue.store(value, std::memory_order_relaxed); }
    T exchange(T value) { return mValue.exchange(value, std::memory_order_relaxed); }
    RelaxedAtomic& operator+=(T delta) {
        store(load() + delta);
        return *this;
    }
    RelaxedAtomic& operator-=(T delta) {
        store(load() - delta);
        return *this;
    }

private:
    std::atomic<T> mValue;
};

// A rectangle of editor pixels, origin top-left, right and bottom exclusive. All four values 0
// is the empty rectangle: it contains no point and intersects nothing.
struct IRECT {
    int L = 0;
    int T = 0;
    int R = 0;
    int B = 0;

    constexpr IRECT() = default;
    constexpr IRECT(int l, int t, int r, int b) : L(l), T(t), R(r), B(b) {}

    bool Empty() const { return L == 0 && T == 0 && R == 0 && B == 0; }
    int W() const { return R - L; }
    int H() const { return B - T; }
    int MW() const { return (L + R) / 2; }
    int MH() const { return (T + B) / 2; }

    bool Contains(int x, int y) const { return !Empty() && x >= L && x < R && y >= T && y < B; }
    // The editor's test, not symmetric: other's left and top edges touching this rectangle's
    // right and bottom edges count, the other way round they do not.
    bool Intersects(const IRECT& other) const {
        return !Empty() && !other.Empty() && R >= other.L && L < other.R && B >= other.T && T < other.B;
    }
    // The smallest rectangle holding both; an empty side gives the other unchanged.
    IRECT Union(const IRECT& other) const {
        if (Empty()) return other;
        if (other.Empty()) return *this;
        return IRECT(L < other.L ? L : other.L, T < other.T ? T : other.T, R > other.R ? R : other.R,
                     B > other.B ? B : other.B);
    }

    bool operator==(const IRECT& other) const {
        return L == other.L && T == other.T && R == other.R && B == other.B;
    }
    bool operator!=(const IRECT& other) const { return !(*this == other); }
};

// A colour: alpha, red, green, blue, each 0 to 255.
struct IColor {
    int A = 255;
    int R = 0;
    int G = 0;
    int B = 0;

    constexpr IColor() = default;
    constexpr IColor(int a, int r, int g, int b) : A(a), R(r), G(g), B(b) {}

    bool operator==(const IColor& other) const {
        return A == other.A && R == other.R && G == other.G && B == other.B;
    }
    bool operator!=(const IColor& other) const { return !(*this == other); }
};

inline constexpr IColor COLOR_TRANSPARENT(0, 0, 0, 0);
inline constexpr IColor COLOR_BLACK(255, 0, 0, 0);
inline constexpr IColor COLOR_GRAY(255, 127, 127, 127);
inline constexpr IColor COLOR_WHITE(255, 255, 255, 255);
inline constexpr IColor COLOR_RED(255, 255, 0, 0);
inline constexpr IColor COLOR_GREEN(255, 0, 255, 0);
inline constexpr IColor COLOR_BLUE(255, 0, 0, 255);
inline constexpr IColor COLOR_YELLOW(255, 255, 255, 0);
inline constexpr IColor COLOR_ORANGE(255, 255, 127, 0);
inline constexpr IColor COLOR_CUSTOM(174, 238, 210, 159);
inline constexpr IColor COLOR_WINTAUPE(175, 182, 167, 145);
inline constexpr IColor DEFAULT_TEXT_COLOR = COLOR_BLACK;

// A text style. The default is what every control starts with.
struct IText {
    static constexpr int kFontNameSize = 32;
    static constexpr const char* kDefaultFont = "Verdana";
    static constexpr int kDefaultSize = 12;

    enum EStyle { kStyleNormal = 0, kStyleBold, kStyleItalic };
    enum EAlign { kAlignNear = 0, kAlignCenter, kAlignFar };
    enum EQuality { kQualityDefault = 0, kQualityNonAntiAliased, kQualityAntiAliased, kQualityClearType };

    char mFont[kFontNameSize];
    int mSize = kDefaultSize;
    IColor mColor = DEFAULT_TEXT_COLOR;
    // The colours of a text field opened for this style.
    IColor mTextEntryBGColor = COLOR_BLACK;
    IColor mTextEntryFGColor = COLOR_BLACK;
    int mStyle = kStyleNormal;
    int mAlign = kAlignCenter;
    // Degrees.
    int mOrientation = 0;
    int mQuality = kQualityDefault;
    // Filled from the font cache on first use; not owned.
    LICE_IFont* mCached = nullptr;

    // A null or overlong font name is cut to what fits.
    explicit IText(int size = kDefaultSize, const IColor& color = DEFAULT_TEXT_COLOR,
                   const char* font = kDefaultFont, int style = kStyleNormal, int align = kAlignCenter,
                   int orientation = 0, int quality = kQualityDefault);
};

// An image as the editor draws it: N equal frames, stacked vertically unless the frames are
// horizontal. The pixels belong to the bitmap cache, never to the IBitmap.
struct IBitmap {
    LICE_IBitmap* mData = nullptr;
    int W = 0;
    int H = 0;
    int N = 0;
    bool mFramesAreHorizontal = false;

    IBitmap() = default;
    IBitmap(LICE_IBitmap* data, int w, int h, int n = 1, bool framesAreHorizontal = false)
        : mData(data), W(w), H(h), N(n), mFramesAreHorizontal(framesAreHorizontal) {}
};

// How a control's pixels combine with what is below them. The weight is the kit's alpha; it is
// changed while other threads draw (graying out), so it is read and written whole.
struct IChannelBlend {
    enum EBlendMethod { kBlendNone = 0, kBlendClobber, kBlendAdd, kBlendColorDodge };

    int mMethod = kBlendNone;
    RelaxedAtomic<float> mWeight{1.0f};

    IChannelBlend() = default;
    IChannelBlend(int method, float weight = 1.0f) : mMethod(method), mWeight(weight) {}
};
