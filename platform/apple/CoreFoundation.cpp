// Stand-in for CoreFoundation: the objects behind the CF handles, their counts and the bundle registry.
#include "CoreFoundation.h"

#include <atomic>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace {

// The type IDs run on from 7 (7 to 13), so none is 0, which CFGetTypeID answers for a null handle.
enum TypeIDs : CFTypeID { kStringID = 7, kNumberID, kDataID, kDictionaryID, kArrayID, kURLID, kBundleID };

// Counts the objects made and not yet deleted, leaving out immortal ones; CFGetLiveObjectCount
// reads it, so a test can compare it before and after to find leaks.
std::atomic<long> gLiveObjects{0};

} // namespace

// Every handle points at one of these. Constants and bundles are immortal: retain and release
// leave them alone and they are not counted.
struct CFObject {
    // The creator holds the first reference, so every Create or Copy function returns an object
    // its caller must release exactly once.
    explicit CFObject(CFTypeID id, bool immortal = false) : typeID(id), immortal(immortal) {
        if (!immortal) ++gLiveObjects;
    }
    // Virtual because CFRelease deletes through a CFObject pointer; without it the dictionary and
    // array destructors would not run and their contents would never be released.
    virtual ~CFObject() {
        if (!immortal) --gLiveObjects;
    }
    // A copy would share no count with the original, so copying is forbidden and objects are only
    // reached through their handles.
    CFObject(const CFObject&) = delete;
    CFObject& operator=(const CFObject&) = delete;

    // Stays at 1 for immortal objects, since CFRetain and CFRelease never touch it;
    // CFGetRetainCount then always answers 1 for them.
    std::atomic<long> refs{1};
    const CFTypeID typeID;
    const bool immortal;
};

// Holds the text as UTF-8 bytes, already checked when made through CFStringCreateWithCString.
struct __CFString : CFObject {
    __CFString(std::string text, bool immortal = false)
        : CFObject(kStringID, immortal), text(std::move(text)) {}
    std::string text;
};

// isFloat says which of integer or real holds the value; the other field stays 0.
struct __CFNumber : CFObject {
    __CFNumber() : CFObject(kNumberID) {}
    bool isFloat = false;
    SInt64 integer = 0;
    Float64 real = 0.0;
};

struct __CFData : CFObject {
    __CFData() : CFObject(kDataID) {}
    std::vector<UInt8> bytes;
};

struct __CFDictionary : CFObject {
    __CFDictionary() : CFObject(kDictionaryID) {}
    // Balances the two retains that CFDictionarySetValue takes for each entry.
    ~__CFDictionary() override {
        for (auto& entry : entries) {
            CFRelease(entry.second.first);
            CFRelease(entry.second.second);
        }
    }
    // Keyed by the key's text; holds the key and the value, both retained.
    std::map<std::string, std::pair<CFTypeRef, CFTypeRef>> entries;
};

// Elements are owned only as far as callBacks say: with a null release callback the destructor
// leaves them alone.
struct __CFArray : CFObject {
    __CFArray() : CFObject(kArrayID) {}
    ~__CFArray() override {
        if (callBacks.release)
            for (const void* value : values)
                callBacks.release(kCFAllocatorDefault, value);
    }
    // Value-initialized, so an array made with no callbacks neither retains nor releases its
    // elements.
    CFArrayCallBacks callBacks{};
    std::vector<const void*> values;
};

struct __CFURL : CFObject {
    __CFURL() : CFObject(kURLID) {}
    std::string path;
};

struct __CFBundle : CFObject {
    // Immortal: bundles live in the registry for the whole process, so handles given out stay
    // valid after unregistering.
    __CFBundle() : CFObject(kBundleID, true) {}
    // Written under the registry's lock; a bundle handed out keeps its address.
    std::string identifier;
    std::string folder;
    // Points at a constant string from the registry, so it never needs releasing.
    CFStringRef identifierString = nullptr;
};

namespace {

// Casts away const because counts change through const handles; it checks nothing, so the handle
// must be null or a real CFObject.
CFObject* object(CFTypeRef ref) {
    return const_cast<CFObject*>(static_cast<const CFObject*>(ref));
}

// The checked downcast: null for a null handle or one of another type, so callers treat a wrong
// type like a missing object.
template <class T> const T* as(CFTypeRef ref, CFTypeID id) {
    const CFObject* o = static_cast<const CFObject*>(ref);
    return o && o->typeID == id ? static_cast<const T*>(o) : nullptr;
}

// Adapters that let kCFTypeArrayCallBacks hold CFRetain and CFRelease.
const void* retainCF(CFAllocatorRef, const void* value) {
    return CFRetain(value);
}
void releaseCF(CFAllocatorRef, const void* value) {
    CFRelease(value);
}

// Checks only the lead byte's range (ASCII, 2-, 3- or 4-byte leads) and that the right number of
// continuation bytes follow.
bool validUTF8(const std::string& text) {
    const size_t n = text.size();
    for (size_t i = 0; i < n;) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        size_t follow;
        if (c < 0x80)
            follow = 0;
        else if (c >= 0xC2 && c <= 0xDF)
            follow = 1;
        else if (c >= 0xE0 && c <= 0xEF)
            follow = 2;
        else if (c >= 0xF0 && c <= 0xF4)
            follow = 3;
        else
            return false;
        // Written as follow > n - 1 - i so nothing overflows; for "\xE2\x82", n is 2, i is 0 and
        // follow is 2 > 1, so the cut-off character fails instead of reading past the end.
        if (follow > n - 1 - i) return false;
        for (size_t k = 1; k <= follow; ++k)
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
        i += follow + 1;
    }
    return true;
}

// The registry of bundles and of the constant strings: both live as long as the process.
struct Registry {
    std::mutex lock;
    std::map<std::string, std::unique_ptr<__CFString>> constants;
    std::map<std::string, std::unique_ptr<__CFBundle>> bundles;
    __CFBundle mainBundle;
};

Registry& registry() {
    static Registry* instance = new Registry; // never destroyed: libraries may release CF objects at exit
    return *instance;
}

// One immortal string per distinct text: the same text always gives the same pointer, and the lock
// makes concurrent first calls agree on it.
__CFString* constantString(const std::string& text) {
    Registry& r = registry();
    std::lock_guard<std::mutex> hold(r.lock);
    // operator[] inserts an empty slot on first use, which the next line fills.
    auto& slot = r.constants[text];
    if (!slot) slot.reset(new __CFString(text, true));
    return slot.get();
}

} // namespace

// The dictionary callback tables stay all null, since dictionaries ignore callbacks and always
// retain.
const CFArrayCallBacks kCFTypeArrayCallBacks = {0, retainCF, releaseCF, nullptr, nullptr};
const CFDictionaryKeyCallBacks kCFTypeDictionaryKeyCallBacks = {0,       nullptr, nullptr,
                                                                nullptr, nullptr, nullptr};
const CFDictionaryValueCallBacks kCFTypeDictionaryValueCallBacks = {0, nullptr, nullptr, nullptr, nullptr};

// A relaxed increment is enough because the caller already holds a reference that keeps the object
// alive.
CFTypeRef CFRetain(CFTypeRef ref) {
    CFObject* o = object(ref);
    if (o && !o->immortal) o->refs.fetch_add(1, std::memory_order_relaxed);
    return ref;
}

void CFRelease(CFTypeRef ref) {
    CFObject* o = object(ref);
    if (!o || o->immortal) return;
    // acq_rel makes every earlier owner's writes visible to the thread that sees the count go from
    // 1 to 0 and deletes.
    if (o->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) delete o;
}

CFIndex CFGetRetainCount(CFTypeRef ref) {
    const CFObject* o = object(ref);
    return o ? o->refs.load() : 0;
}

// Reads the ID from any non-null handle without checking it is a CF object.
CFTypeID CFGetTypeID(CFTypeRef ref) {
    return ref ? object(ref)->typeID : 0;
}
CFTypeID CFStringGetTypeID(void) {
    return kStringID;
}
CFTypeID CFNumberGetTypeID(void) {
    return kNumberID;
}
CFTypeID CFDataGetTypeID(void) {
    return kDataID;
}
CFTypeID CFDictionaryGetTypeID(void) {
    return kDictionaryID;
}
CFTypeID CFArrayGetTypeID(void) {
    return kArrayID;
}
CFTypeID CFURLGetTypeID(void) {
    return kURLID;
}
CFTypeID CFBundleGetTypeID(void) {
    return kBundleID;
}

// Only UTF-8 is accepted; the text is copied, and the caller owns the one reference.
CFStringRef CFStringCreateWithCString(CFAllocatorRef, const char* text, CFStringEncoding encoding) {
    if (!text || encoding != kCFStringEncodingUTF8) return nullptr;
    std::string s(text);
    if (!validUTF8(s)) return nullptr;
    return new __CFString(std::move(s));
}

Boolean CFStringGetCString(CFStringRef string, char* buffer, CFIndex bufferSize, CFStringEncoding encoding) {
    const __CFString* s = as<__CFString>(string, kStringID);
    // With no buffer or no room at all, nothing is written.
    if (!buffer || bufferSize <= 0) return false;
    // The text needs size + 1 bytes: "abc" fits a buffer of 4, while a buffer of 3 gets "" and
    // false.
    if (!s || encoding != kCFStringEncodingUTF8 || static_cast<CFIndex>(s->text.size()) >= bufferSize) {
        buffer[0] = '\0';
        return false;
    }
    std::memcpy(buffer, s->text.c_str(), s->text.size() + 1);
    return true;
}

CFIndex CFStringGetLength(CFStringRef string) {
    const __CFString* s = as<__CFString>(string, kStringID);
    if (!s) return 0;
    CFIndex units = 0;
    for (unsigned char c : s->text) {
        // For "a€😀" (1, 3 and 4 bytes) the three lead bytes give 3 and the 4-byte lead adds 1, so
        // 4 units.
        if ((c & 0xC0) != 0x80) ++units; // one unit per character...
        if ((c & 0xF8) == 0xF0) ++units; // ...two beyond the basic plane
    }
    return units;
}

// For 4 units this answers 12 bytes; zero or negative lengths and other encodings answer 0.
CFIndex CFStringGetMaximumSizeForEncoding(CFIndex length, CFStringEncoding encoding) {
    // A UTF-16 unit takes at most 3 bytes in UTF-8 (a surrogate pair 4 for 2 units).
    return encoding == kCFStringEncodingUTF8 && length > 0 ? length * 3 : 0;
}

CFStringRef __CFStringMakeConstantString(const char* text) {
    return constantString(text ? text : "");
}

// Other types free the half-built number through CFRelease, which also takes it off the live
// count.
CFNumberRef CFNumberCreate(CFAllocatorRef, CFNumberType type, const void* value) {
    if (!value) return nullptr;
    __CFNumber* n = new __CFNumber;
    if (type == kCFNumberFloat64Type) {
        n->isFloat = true;
        std::memcpy(&n->real, value, sizeof(Float64));
    } else if (type == kCFNumberSInt32Type) {
        SInt32 v;
        std::memcpy(&v, value, sizeof v);
        n->integer = v;
    } else {
        CFRelease(n);
        return nullptr;
    }
    return n;
}

Boolean CFNumberGetValue(CFNumberRef number, CFNumberType type, void* value) {
    const __CFNumber* n = as<__CFNumber>(number, kNumberID);
    if (!n || !value) return false;
    // Reading as Float64 always succeeds; integers are widened.
    if (type == kCFNumberFloat64Type) {
        Float64 v = n->isFloat ? n->real : static_cast<Float64>(n->integer);
        std::memcpy(value, &v, sizeof v);
        return true;
    }
    if (type != kCFNumberSInt32Type) return false;
    // SInt32 goes through a double: 3.5 stores 3 and answers false (3.0 != 3.5); 1e10 and NaN
    // store 0 and answer false.
    Float64 real = n->isFloat ? n->real : static_cast<Float64>(n->integer);
    bool fits = std::isfinite(real) && real >= INT32_MIN && real <= INT32_MAX;
    SInt32 v = fits ? static_cast<SInt32>(real) : 0;
    std::memcpy(value, &v, sizeof v);
    return fits && static_cast<Float64>(v) == real;
}

CFDataRef CFDataCreate(CFAllocatorRef, const UInt8* bytes, CFIndex length) {
    // A zero length with null bytes is allowed and makes empty data.
    if (length < 0 || (length > 0 && !bytes)) return nullptr;
    __CFData* d = new __CFData;
    d->bytes.assign(bytes, bytes + length);
    return d;
}

CFIndex CFDataGetLength(CFDataRef data) {
    const __CFData* d = as<__CFData>(data, kDataID);
    return d ? static_cast<CFIndex>(d->bytes.size()) : 0;
}

const UInt8* CFDataGetBytePtr(CFDataRef data) {
    const __CFData* d = as<__CFData>(data, kDataID);
    // Empty data answers null rather than a pointer to no bytes.
    return d && !d->bytes.empty() ? d->bytes.data() : nullptr;
}

CFMutableDictionaryRef CFDictionaryCreateMutable(CFAllocatorRef, CFIndex, const CFDictionaryKeyCallBacks*,
                                                 const CFDictionaryValueCallBacks*) {
    // Capacity and callbacks are ignored; CFDictionarySetValue always retains keys and values.
    return new __CFDictionary;
}

void CFDictionarySetValue(CFMutableDictionaryRef dictionary, const void* key, const void* value) {
    const __CFString* k = as<__CFString>(key, kStringID);
    if (!dictionary || dictionary->typeID != kDictionaryID || !k || !value) return;
    // Retaining the new pair before releasing the old keeps an object alive when it is set again
    // under its own key.
    CFRetain(key);
    CFRetain(value);
    auto found = dictionary->entries.find(k->text);
    if (found != dictionary->entries.end()) {
        CFRelease(found->second.first);
        CFRelease(found->second.second);
        // The entry now holds the new key object, though the map's text key is unchanged.
        found->second = {key, value};
    } else {
        dictionary->entries.emplace(k->text, std::make_pair(key, value));
    }
}

Boolean CFDictionaryGetValueIfPresent(CFDictionaryRef dictionary, const void* key, const void** value) {
    const __CFDictionary* d = as<__CFDictionary>(dictionary, kDictionaryID);
    const __CFString* k = as<__CFString>(key, kStringID);
    if (!d || !k) return false;
    // Found by text, so a different string object with the same text finds the entry; the value
    // returned is borrowed, not retained.
    auto found = d->entries.find(k->text);
    if (found == d->entries.end()) return false;
    if (value) *value = found->second.second;
    return true;
}

const void* CFDictionaryGetValue(CFDictionaryRef dictionary, const void* key) {
    const void* value = nullptr;
    // Null means absent, since CFDictionarySetValue never stores a null value.
    return CFDictionaryGetValueIfPresent(dictionary, key, &value) ? value : nullptr;
}

CFIndex CFDictionaryGetCount(CFDictionaryRef dictionary) {
    const __CFDictionary* d = as<__CFDictionary>(dictionary, kDictionaryID);
    return d ? static_cast<CFIndex>(d->entries.size()) : 0;
}

CFMutableArrayRef CFArrayCreateMutable(CFAllocatorRef, CFIndex, const CFArrayCallBacks* callBacks) {
    __CFArray* a = new __CFArray;
    // The callbacks are copied, so the caller's table need not outlive the array.
    if (callBacks) a->callBacks = *callBacks;
    return a;
}

CFArrayRef CFArrayCreate(CFAllocatorRef allocator, const void** values, CFIndex count,
                         const CFArrayCallBacks* callBacks) {
    if (count < 0 || (count > 0 && !values)) return nullptr;
    // Filled through the mutable path, so each element passes through the retain callback once.
    CFMutableArrayRef a = CFArrayCreateMutable(allocator, count, callBacks);
    for (CFIndex i = 0; i < count; ++i)
        CFArrayAppendValue(a, values[i]);
    return a;
}

void CFArrayAppendValue(CFMutableArrayRef array, const void* value) {
    if (!array || array->typeID != kArrayID) return;
    // Stores what the retain callback returns, or the value itself when there is none.
    array->values.push_back(array->callBacks.retain ? array->callBacks.retain(kCFAllocatorDefault, value)
                                                    : value);
}

CFIndex CFArrayGetCount(CFArrayRef array) {
    const __CFArray* a = as<__CFArray>(array, kArrayID);
    return a ? static_cast<CFIndex>(a->values.size()) : 0;
}

const void* CFArrayGetValueAtIndex(CFArrayRef array, CFIndex index) {
    const __CFArray* a = as<__CFArray>(array, kArrayID);
    return a && index >= 0 && index < static_cast<CFIndex>(a->values.size()) ? a->values[index] : nullptr;
}

// isDirectory is ignored; the path text is copied.
CFURLRef CFURLCreateWithFileSystemPath(CFAllocatorRef, CFStringRef path, CFURLPathStyle style, Boolean) {
    const __CFString* p = as<__CFString>(path, kStringID);
    if (!p || style != kCFURLPOSIXPathStyle) return nullptr;
    __CFURL* url = new __CFURL;
    url->path = p->text;
    return url;
}

CFStringRef CFURLCopyFileSystemPath(CFURLRef url, CFURLPathStyle style) {
    const __CFURL* u = as<__CFURL>(url, kURLID);
    if (!u || style != kCFURLPOSIXPathStyle) return nullptr;
    // A new string with one reference, for the caller to release.
    return new __CFString(u->path);
}

CFBundleRef CFBundleGetMainBundle(void) {
    // The main bundle is a registry member, so its address never changes.
    return &registry().mainBundle;
}

CFBundleRef CFBundleGetBundleWithIdentifier(CFStringRef identifier) {
    const __CFString* id = as<__CFString>(identifier, kStringID);
    if (!id) return nullptr;
    Registry& r = registry();
    std::lock_guard<std::mutex> hold(r.lock);
    auto found = r.bundles.find(id->text);
    // Unregistered bundles stay in the map with an empty folder and answer null here.
    return found != r.bundles.end() && !found->second->folder.empty() ? found->second.get() : nullptr;
}

CFStringRef CFBundleGetIdentifier(CFBundleRef bundle) {
    if (!bundle || bundle->typeID != kBundleID) return nullptr;
    // The lock pairs with the writers in CFBundleSetMainBundleIdentifier and
    // CFBundleRegisterFolder.
    std::lock_guard<std::mutex> hold(registry().lock);
    return bundle->identifierString;
}

CFURLRef CFBundleCopyBundleURL(CFBundleRef bundle) {
    if (!bundle || bundle->typeID != kBundleID) return nullptr;
    std::string folder;
    {
        std::lock_guard<std::mutex> hold(registry().lock);
        // Only the copy is made under the lock; the URL is built after releasing it.
        folder = bundle->folder;
    }
    if (folder.empty()) return nullptr;
    __CFURL* url = new __CFURL;
    url->path = folder;
    return url;
}

void CFBundleSetMainBundleIdentifier(const char* identifier) {
    // constantString takes the registry lock itself, so it must run before this function takes the
    // same lock, which is not recursive.
    CFStringRef text = identifier && *identifier ? constantString(identifier) : nullptr;
    Registry& r = registry();
    std::lock_guard<std::mutex> hold(r.lock);
    // A null identifier stores an empty one, and the identifier string becomes null.
    r.mainBundle.identifier = identifier ? identifier : "";
    r.mainBundle.identifierString = text;
}

void CFBundleRegisterFolder(const char* identifier, const char* folder) {
    if (!identifier || !*identifier) return;
    // Called before locking for the same reason as in CFBundleSetMainBundleIdentifier.
    CFStringRef text = constantString(identifier);
    Registry& r = registry();
    std::lock_guard<std::mutex> hold(r.lock);
    auto& slot = r.bundles[identifier];
    // Reuses an existing record, so handles given out earlier see the new folder.
    if (!slot) slot.reset(new __CFBundle);
    slot->identifier = identifier;
    slot->identifierString = text;
    slot->folder = folder ? folder : "";
}

void CFBundleUnregister(const char* identifier) {
    // Keeps the record and only empties its folder, so the handle stays valid but no longer found
    // by identifier.
    CFBundleRegisterFolder(identifier, "");
}

long CFGetLiveObjectCount(void) {
    return gLiveObjects.load();
}
