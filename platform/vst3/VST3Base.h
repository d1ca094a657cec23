// Stands in for the VST 3 SDK's base layer: basic types, result codes, interface ids and FUnknown, as x86_64
// Linux hosts expect them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace Steinberg {

using int8 = char;
using uint8 = uint8_t;
using uchar = unsigned char;
using int16 = int16_t;
using uint16 = uint16_t;
using int32 = int32_t;
using uint32 = uint32_t;
using int64 = int64_t;
using uint64 = uint64_t;
using TSize = int64;
using tresult = int32;
using TBool = uint8;
using char8 = char;
using char16 = char16_t;
using TChar = char16;
using String128 = TChar[128];
using CStringA = const char8*;
using FIDString = const char8*;
using TUID = char[16];
using UCoord = int32;

// Result codes without the COM layout (Linux and macOS).
enum : tresult {
    kNoInterface = -1,
    kResultOk = 0,
    kResultTrue = kResultOk,
    kResultFalse = 1,
    kInvalidArgument = 2,
    kNotImplemented = 3,
    kInternalError = 4,
    kNotInitialized = 5,
    kOutOfMemory = 6,
};

// An interface id: the four 32-bit words, each stored most significant byte first, in order.
struct InterfaceID {
    char bytes[16];
};

constexpr InterfaceID makeIID(uint32 w1, uint32 w2, uint32 w3, uint32 w4) {
    return InterfaceID{{static_cast<char>(w1 >> 24), static_cast<char>(w1 >> 16), static_cast<char>(w1 >> 8),
                        static_cast<char>(w1), static_cast<char>(w2 >> 24), static_cast<char>(w2 >> 16),
                        static_cast<char>(w2 >> 8), static_cast<char>(w2), static_cast<char>(w3 >> 24),
                        static_cast<char>(w3 >> 16), static_cast<char>(w3 >> 8), static_cast<char>(w3),
                        static_cast<char>(w4 >> 24), static_cast<char>(w4 >> 16), static_cast<char>(w4 >> 8),
                        static_cast<char>(w4)}};
}

// Ids arrive as 16 raw bytes that are not terminated; a null id matches nothing.
inline bool iidEqual(const char* a, const InterfaceID& b) {
    return a && std::memcmp(a, b.bytes, sizeof(b.bytes)) == 0;
}
inline bool iidEqual(const char* a, const char* b) {
    return a && b && std::memcmp(a, b, 16) == 0;
}

// The root of every interface: a vtable of only these three before the interface's own
// methods. Interfaces hold no data and no virtual destructor, which would shift the slots.
class FUnknown {
public:
    virtual tresult queryInterface(const TUID iid, void** obj) = 0;
    virtual uint32 addRef() = 0;
    virtual uint32 release() = 0;

    static constexpr InterfaceID iid = makeIID(0x00000000, 0x00000000, 0xC0000000, 0x00000046);
};

// Dependency notification of the helper objects; only its id crosses the interface.
class IDependent : public FUnknown {
public:
    virtual void update(FUnknown* changedUnknown, int32 message) = 0;

    static constexpr InterfaceID iid = makeIID(0xF52B7AAE, 0xDE72416D, 0x8AF18ACE, 0x9DD7BD5E);
};

// Hands out the interface I of obj when the asked id is I's: the pointer to that sub-object,
// with a reference added.
template <class I, class T> bool answerInterface(const char* asked, T* obj, void** out) {
    if (!iidEqual(asked, I::iid)) return false;
    I* itf = static_cast<I*>(obj);
    itf->addRef();
    *out = itf;
    return true;
}

// A counted reference that releases what it holds.
template <class I> class IPtr {
public:
    IPtr() = default;
    // Takes over a reference the caller already owns.
    static IPtr adopt(I* p) {
        IPtr ptr;
        ptr.mPtr = p;
        return ptr;
    }
    // Adds its own reference.
    explicit IPtr(I* p) : mPtr(p) {
        if (mPtr) mPtr->addRef();
    }
    IPtr(const IPtr& other) : IPtr(other.mPtr) {}
    IPtr(IPtr&& other) noexcept : mPtr(other.mPtr) { other.mPtr = nullptr; }
    IPtr& operator=(IPtr other) noexcept {
        I* old = mPtr;
        mPtr = other.mPtr;
        other.mPtr = old;
        return *this;
    }
    ~IPtr() {
        if (mPtr) mPtr->release();
    }

    I* get() const { return mPtr; }
    I* operator->() const { return mPtr; }
    explicit operator bool() const { return mPtr != nullptr; }
    void reset() { *this = IPtr(); }

private:
    I* mPtr = nullptr;
};

// Asks obj for the interface I; an empty pointer when it has none.
template <class I> IPtr<I> queryAs(FUnknown* obj) {
    void* out = nullptr;
    if (!obj || obj->queryInterface(I::iid.bytes, &out) != kResultOk || !out) return IPtr<I>();
    return IPtr<I>::adopt(static_cast<I*>(out));
}

} // namespace Steinberg
