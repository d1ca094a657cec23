// Stand-in for the WDL kit's pointer list: an ordered list of pointers that owns nothing
// unless the caller asks for its items to be deleted as they are removed.
#pragma once

#include <vector>

template <class T> class WDL_PtrList {
public:
    WDL_PtrList() = default;
    WDL_PtrList(const WDL_PtrList&) = delete;
    WDL_PtrList& operator=(const WDL_PtrList&) = delete;

    // The item at index, or null outside the list.
    T* Get(int index) const {
        return index >= 0 && index < GetSize() ? items[static_cast<size_t>(index)] : nullptr;
    }
    T* GetLast() const { return Get(GetSize() - 1); }
    int GetSize() const { return static_cast<int>(items.size()); }
    T* const* GetList() const { return items.data(); }

    T* Add(T* item) {
        items.push_back(item);
        return item;
    }

    // Inserts before index; an index outside the list appends or prepends.
    T* Insert(int index, T* item) {
        if (index < 0) index = 0;
        if (index > GetSize()) index = GetSize();
        items.insert(items.begin() + index, item);
        return item;
    }

    // Replaces the pointer at index (the old item is not deleted); false outside the list.
    bool Set(int index, T* item) {
        if (index < 0 || index >= GetSize()) return false;
        items[static_cast<size_t>(index)] = item;
        return true;
    }

    int Find(const T* item) const {
        for (size_t i = 0; i < items.size(); ++i)
            if (items[i] == item) return static_cast<int>(i);
        return -1;
    }

    void Delete(int index, bool wantDelete = false) {
        if (index < 0 || index >= GetSize()) return;
        T* item = items[static_cast<size_t>(index)];
        items.erase(items.begin() + index);
        if (wantDelete) delete item;
    }

    bool DeletePtr(T* item, bool wantDelete = false) {
        int index = Find(item);
        if (index < 0) return false;
        Delete(index, wantDelete);
        return true;
    }

    void Empty(bool wantDelete = false) {
        if (wantDelete) {
            // Items are deleted from the back, so an item's destructor never sees a half-moved list.
            while (!items.empty()) {
                T* item = items.back();
                items.pop_back();
                delete item;
            }
        }
        items.clear();
    }

private:
    std::vector<T*> items;
};
