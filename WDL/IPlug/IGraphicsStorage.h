// The caches that share loaded bitmaps and fonts between every editor of one plug-in bundle. Each
// bundle has its own pair (their accessors are hidden from other bundles), deleted when the bundle is
// unloaded. Look-up and insertion take the cache's mutex separately: two editors that both miss
// insert twice, and the first entry is the one found afterwards.
#pragma once

#include "mutex.h"

#include <memory>
#include <vector>

class LICE_IBitmap;
class LICE_IFont;

class BitmapStorage {
public:
    BitmapStorage() = default;
    ~BitmapStorage();
    BitmapStorage(const BitmapStorage&) = delete;
    BitmapStorage& operator=(const BitmapStorage&) = delete;

    // The bitmap cached under id, or null.
    LICE_IBitmap* Find(int id);
    // Takes ownership of bitmap under id.
    void Add(LICE_IBitmap* bitmap, int id);
    int Count();
    // Bytes of pixel memory held.
    long long PixelBytes();

private:
    struct Entry {
        int id;
        LICE_IBitmap* bitmap;
    };
    WDL_Mutex mutex;
    std::vector<Entry> entries;
};

class FontStorage {
public:
    // Face names are kept up to this many bytes, terminator included.
    static constexpr int kFaceSize = 36;

    FontStorage() = default;
    ~FontStorage();
    FontStorage(const FontStorage&) = delete;
    FontStorage& operator=(const FontStorage&) = delete;

    // The font cached under (size, orientation, style, face), or null.
    LICE_IFont* Find(int size, int orientation, int style, const char* face);
    // Takes ownership of font under the key.
    void Add(LICE_IFont* font, int size, int orientation, int style, const char* face);
    int Count();

private:
    struct Entry {
        int size;
        int orientation;
        int style;
        char face[kFaceSize];
        LICE_IFont* font;
    };
    WDL_Mutex mutex;
    std::vector<Entry> entries;
};

// This bundle's caches: hidden, so that a bundle never finds another bundle's.
__attribute__((visibility("hidden"))) BitmapStorage& s_bitmapCache();
__attribute__((visibility("hidden"))) FontStorage& s_fontCache();
