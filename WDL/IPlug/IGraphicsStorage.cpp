/*
 * Keeps cached bitmaps and fonts in vectors, each guarded by its own mutex, and searches them
 * linearly. Find compares under the lock, Add appends under it, and the destructors delete every
 * object they own. Each cache is a function-local static, made on first use.
 */
#include "IGraphicsStorage.h"

#include "lice/lice.h"
#include "lice/lice_text.h"

#include <cstring>

BitmapStorage::~BitmapStorage() {
    for (Entry& e : entries)
        delete e.bitmap;
}

LICE_IBitmap* BitmapStorage::Find(int id) {
    WDL_MutexLock lock(&mutex);
    for (const Entry& e : entries)
        if (e.id == id) return e.bitmap;
    return nullptr;
}

void BitmapStorage::Add(LICE_IBitmap* bitmap, int id) {
    WDL_MutexLock lock(&mutex);
    entries.push_back({id, bitmap});
}

int BitmapStorage::Count() {
    WDL_MutexLock lock(&mutex);
    return static_cast<int>(entries.size());
}

long long BitmapStorage::PixelBytes() {
    WDL_MutexLock lock(&mutex);
    long long bytes = 0;
    for (const Entry& e : entries)
        bytes += static_cast<long long>(e.bitmap->getRowSpan()) * e.bitmap->getHeight() * sizeof(LICE_pixel);
    return bytes;
}

FontStorage::~FontStorage() {
    for (Entry& e : entries)
        delete e.font;
}

LICE_IFont* FontStorage::Find(int size, int orientation, int style, const char* face) {
    // The face is cut to kFaceSize - 1 bytes, just as Add cuts it, so a long name still finds its
    // entry. Two faces that differ only beyond that length share one entry.
    char key[kFaceSize] = {};
    std::strncpy(key, face ? face : "", kFaceSize - 1);
    WDL_MutexLock lock(&mutex);
    for (const Entry& e : entries)
        if (e.size == size && e.orientation == orientation && e.style == style &&
            std::strcmp(e.face, key) == 0)
            return e.font;
    return nullptr;
}

void FontStorage::Add(LICE_IFont* font, int size, int orientation, int style, const char* face) {
    Entry e{size, orientation, style, {}, font};
    std::strncpy(e.face, face ? face : "", kFaceSize - 1);
    WDL_MutexLock lock(&mutex);
    entries.push_back(e);
}

int FontStorage::Count() {
    WDL_MutexLock lock(&mutex);
    return static_cast<int>(entries.size());
}

BitmapStorage& s_bitmapCache() {
    // C++ makes the first call construct it, even when threads race. It is destroyed at static
    // destruction, which deletes the bitmaps it holds.
    static BitmapStorage cache;
    return cache;
}

FontStorage& s_fontCache() {
    static FontStorage cache;
    return cache;
}
