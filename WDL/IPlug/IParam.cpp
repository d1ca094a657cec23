/*
 * Implements parameters: each one holds a range, step, shape and an atomic current value. The Init
 * functions all go through InitCommon, and each widens a range that would be empty. SetNormalized
 * and GetNormalized map between 0..1 and the value through a power curve set by the shape, and
 * SetNormalized rounds to the step for types other than double. Display texts are int-to-text
 * pairs in a DisplayTextList. The list either owns malloc'd storage or points at a caller's array,
 * which it copies before its first own Add. GetDisplayForHost prefers a matching text over the
 * formatted number.
 */
#include "IParam.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <utility>

namespace {

// Copies at most size - 1 characters and always terminates; null copies as "".
void copyText(char* dest, const char* source, int size) {
    int n = 0;
    if (source)
        while (n < size - 1 && source[n]) {
            dest[n] = source[n];
            ++n;
        }
    dest[n] = '\0';
}

// Truncation toward zero that stays defined for values outside int and for NaN (as 0).
int truncateToInt(double v) {
    // Only NaN compares unequal to itself.
    if (!(v == v)) return 0;
    if (v >= static_cast<double>(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
    if (v <= static_cast<double>(std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
    return static_cast<int>(v);
}

// A step is shown with as many decimals as it takes to make it whole by repeated
// multiplication by 10 (0.01 shows two), at most 32.
int decimalsOf(double step) {
    constexpr int kMaxPrecision = 32;
    int precision = 0;
    // A step that never becomes whole, such as NaN, stops at 32. An infinite step equals its floor
    // and gives 0.
    while (step != std::floor(step) && precision < kMaxPrecision) {
        step *= 10.0;
        ++precision;
    }
    return precision;
}

} // namespace

void IParam::InitCommon(int type, const char* name, double defaultVal, double minVal, double maxVal,
                        double step, const char* label) {
    // The type is set only while none is set, so a parameter that is initialised again keeps its
    // first type.
    if (mType == kTypeNone) mType = type;
    copyText(mName, name, kTextSize);
    copyText(mLabel, label, kTextSize);
    // Precision returns to 0 here, and only InitDouble sets it again afterwards.
    mParamGroup[0] = '\0';
    mMin = minVal;
    mMax = maxVal;
    mStep = step;
    mDefault = defaultVal;
    mValue.store(defaultVal);
    mDisplayPrecision = 0;
}

void IParam::InitBool(const char* name, bool defaultVal, const char*) {
    InitCommon(kTypeBool, name, defaultVal ? 1.0 : 0.0, 0.0, 1.0, 1.0, "");
    SetDisplayText(0, "off");
    SetDisplayText(1, "on");
}

void IParam::InitEnum(const char* name, int defaultVal, int nEnums) {
    // Example: 5 enums give 0..4. One or two enums, or fewer, give 0..1.
    InitCommon(kTypeEnum, name, defaultVal, 0.0, nEnums - 1 > 1 ? nEnums - 1 : 1, 1.0, "");
}

void IParam::InitInt(const char* name, int defaultVal, int minVal, int maxVal, const char* label) {
    double lowest = static_cast<double>(minVal);
    // The maximum is at least min + 1: InitInt with min 5 and max 5 gives 5..6.
    double highest = lowest + 1.0 > maxVal ? lowest + 1.0 : static_cast<double>(maxVal);
    InitCommon(kTypeInt, name, defaultVal, lowest, highest, 1.0, label);
}

void IParam::InitDouble(const char* name, double defaultVal, double minVal, double maxVal, double step,
                        const char* label) {
    // Likewise the range is at least one step wide: min 0, max 0 and step 0.5 give 0..0.5.
    InitCommon(kTypeDouble, name, defaultVal, minVal, minVal + step > maxVal ? minVal + step : maxVal, step,
               label);
    // Example: step 0.25 becomes 2.5 and then 25, so it shows two decimals.
    mDisplayPrecision = decimalsOf(step);
}

void IParam::SetDisplayText(int value, const char* text) {
    DisplayText entry{};
    entry.value = value;
    copyText(entry.text, text, kTextSize);
    mDisplayTexts.Add(entry);
}

void IParam::ShareDisplayTexts(const DisplayText* entries, int count) {
    // Sharing is tried first. A list that already holds entries refuses to share, and then the
    // entries are copied in one by one.
    if (!entries || count <= 0 || mDisplayTexts.Share(entries, count)) return;
    for (int i = 0; i < count; ++i)
        SetDisplayText(entries[i].value, entries[i].text);
}

IParam::DisplayTextList::DisplayTextList(const DisplayTextList& other) {
    // A copy of a shared list points at the same array, and a copy of an owned list gets its own
    // storage.
    if (other.mShared)
        Share(other.mEntries, other.mCount);
    else
        CopyFrom(other.mEntries, other.mCount);
}

IParam::DisplayTextList& IParam::DisplayTextList::operator=(const DisplayTextList& other) {
    if (this != &other) {
        // Copy-and-swap: the old storage ends up in copy, and copy's destructor frees it.
        DisplayTextList copy(other);
        std::swap(mEntries, copy.mEntries);
        std::swap(mCount, copy.mCount);
        std::swap(mShared, copy.mShared);
    }
    return *this;
}

IParam::DisplayTextList::~DisplayTextList() {
    if (!mShared) std::free(mEntries);
}

int IParam::DisplayTextList::Capacity(int count) {
    // The smallest power of two that holds count, never below 4. Example: count 5 gives 8.
    int capacity = 4;
    while (capacity < count)
        capacity *= 2;
    return capacity;
}

bool IParam::DisplayTextList::CopyFrom(const DisplayText* entries, int count) {
    if (count <= 0) return true;
    auto* own =
        static_cast<DisplayText*>(std::malloc(sizeof(DisplayText) * static_cast<size_t>(Capacity(count))));
    if (!own) return false;
    std::memcpy(own, entries, sizeof(DisplayText) * static_cast<size_t>(count));
    if (!mShared) std::free(mEntries);
    mEntries = own;
    mCount = count;
    mShared = false;
    return true;
}

bool IParam::DisplayTextList::Add(const DisplayText& entry) {
    // A shared list is copied before it grows; out of memory keeps it, so no text is lost.
    if (mShared && !CopyFrom(mEntries, mCount)) return false;
    // Storage grows on the first Add and whenever count reaches its capacity (4, 8, 16…). Example:
    // count 4 reallocates to Capacity(5), which is 8.
    if (!mEntries || mCount == Capacity(mCount)) {
        size_t bytes = sizeof(DisplayText) * static_cast<size_t>(Capacity(mCount + 1));
        auto* grown = static_cast<DisplayText*>(std::realloc(mEntries, bytes));
        if (!grown) return false;
        mEntries = grown;
    }
    mEntries[mCount++] = entry;
    return true;
}

bool IParam::DisplayTextList::Share(const DisplayText* entries, int count) {
    // Only an empty list shares. A false result tells ShareDisplayTexts to copy the entries
    // instead.
    if (mCount > 0 || !entries || count <= 0) return false;
    if (!mShared) std::free(mEntries);
    mEntries = const_cast<DisplayText*>(entries);
    mCount = count;
    mShared = true;
    return true;
}

void IParam::SetShape(double shape) {
    // A zero shape is ignored, because GetNormalized divides by the shape.
    if (shape != 0.0) mShape = shape;
}

void IParam::SetNormalized(double normalized) {
    // Example: 0..100 with shape 2 and normalized 0.5 gives 25. An int parameter 0..10 with
    // normalized 0.33 gives 3.3, which rounds to 3.
    double v = mMin + (mMax - mMin) * (mShape == 1.0 ? normalized : std::pow(normalized, mShape));
    if (mType != kTypeDouble) v = std::floor(v / mStep + 0.5) * mStep;
    // Only the upper end is limited: SetNormalized(-0.1) on a double parameter stores below the minimum.
    if (v > mMax) v = mMax;
    mValue.store(v);
}

double IParam::GetNormalized() const {
    return GetNormalized(Value());
}

double IParam::GetNormalized(double nonNormalized) const {
    double v = nonNormalized < mMin ? mMin : (nonNormalized > mMax ? mMax : nonNormalized);
    double n = (v - mMin) / (mMax - mMin);
    // Example: 25 in 0..100 with shape 2 gives 0.25, and the square root gives back 0.5.
    return mShape == 1.0 ? n : std::pow(n, 1.0 / mShape);
}

double IParam::GetNonNormalized(double normalized) const {
    // Unlike SetNormalized, this neither rounds to the step nor limits the result.
    return (mShape == 1.0 ? normalized : std::pow(normalized, mShape)) * (mMax - mMin) + mMin;
}

void IParam::SetLimited(double value) {
    // NaN and infinities become the minimum.
    if (!std::isfinite(value)) value = mMin;
    mValue.store(value < mMin ? mMin : (value > mMax ? mMax : value));
}

void IParam::GetBounds(double* minVal, double* maxVal) const {
    if (minVal) *minVal = mMin;
    if (maxVal) *maxVal = mMax;
}

void IParam::GetDisplayForHost(double value, bool normalized, char* out, bool withDisplayText) const {
    if (!out) return;
    double v = normalized ? mMin + (mMax - mMin) * (mShape == 1.0 ? value : std::pow(value, mShape)) : value;
    if (withDisplayText) {
        // Texts are looked up by truncation, while SetNormalized rounds: both stay as they are.
        const char* text = GetDisplayText(truncateToInt(v));
        if (text[0]) {
            copyText(out, text, kDisplaySize);
            return;
        }
    }
    // Negation comes after the text lookup, so texts are matched on the value as it is stored.
    if (mNegateDisplay) v = -v;
    if (mDisplayPrecision == 0)
        std::snprintf(out, kDisplaySize, "%d", truncateToInt(v));
    else
        std::snprintf(out, kDisplaySize, "%.*f", mDisplayPrecision, v);
}

const char* IParam::GetDisplayText(int value) const {
    const DisplayText* entries = mDisplayTexts.Get();
    for (int i = 0; i < mDisplayTexts.GetSize(); ++i)
        if (entries[i].value == value) return entries[i].text;
    return "";
}

const char* IParam::GetDisplayTextAtIdx(int idx, int* value) const {
    if (idx < 0 || idx >= mDisplayTexts.GetSize()) return "";
    const DisplayText& entry = mDisplayTexts.Get()[idx];
    if (value) *value = entry.value;
    return entry.text;
}

bool IParam::MapDisplayText(const char* text, int* value) const {
    if (!text) return false;
    const DisplayText* entries = mDisplayTexts.Get();
    for (int i = 0; i < mDisplayTexts.GetSize(); ++i)
        if (!std::strcmp(entries[i].text, text)) {
            if (value) *value = entries[i].value;
            return true;
        }
    return false;
}
