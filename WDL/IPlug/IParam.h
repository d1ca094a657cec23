// One plug-in parameter: a typed value with range, step, shape, default, display precision,
// names and display texts, and its conversions to and from the normalized form (0 to 1).
#pragma once

#include <atomic>

class IParam {
public:
    enum EParamType { kTypeNone = 0, kTypeBool, kTypeInt, kTypeEnum, kTypeDouble };

    // Names, labels, groups and display texts hold at most 31 characters and the terminator.
    static constexpr int kTextSize = 32;
    // The smallest buffer a caller hands to GetDisplayForHost.
    static constexpr int kDisplaySize = 128;

    // One display text: the text shown for a value.
    struct DisplayText {
        int value;
        char text[kTextSize];
    };

    IParam() = default;

    // The first Init call decides the type; every call sets name, range, default and value.
    void InitBool(const char* name, bool defaultVal, const char* label = "");
    void InitEnum(const char* name, int defaultVal, int nEnums);
    void InitInt(const char* name, int defaultVal, int minVal, int maxVal, const char* label = "");
    void InitDouble(const char* name, double defaultVal, double minVal, double maxVal, double step,
                    const char* label = "");

    // Appends {value, text}; an earlier entry for the same value keeps precedence in look-ups.
    void SetDisplayText(int value, const char* text);
    // Appends count entries as SetDisplayText would, one after the other, but a parameter that
    // has no texts yet only refers to the list instead of copying it, so that thousands of
    // parameters showing the same texts keep one copy. The list must stay unchanged and alive
    // as long as the parameter (a static table); a later SetDisplayText copies it first.
    void ShareDisplayTexts(const DisplayText* entries, int count);
    // A shape of 0 is ignored.
    void SetShape(double shape);

    // Audio thread (host automation) and editor thread; allocates nothing.
    void SetNormalized(double normalized);
    double GetNormalized() const;
    double GetNormalized(double nonNormalized) const;
    double GetNonNormalized(double normalized) const;

    // Stores a plain value that came from outside (a state chunk, a host): limited to the
    // range, and a value that is not a finite number counts as the minimum.
    void SetLimited(double value);

    double Value() const { return mValue.load(); }
    int Int() const { return static_cast<int>(Value()); }
    bool Bool() const { return Value() >= 0.5; }
    EParamType Type() const { return static_cast<EParamType>(mType); }
    double GetMin() const { return mMin; }
    double GetMax() const { return mMax; }
    void GetBounds(double* minVal, double* maxVal) const;
    double GetStep() const { return mStep; }
    double GetShape() const { return mShape; }
    double GetDefault() const { return mDefault; }
    int GetPrecision() const { return mDisplayPrecision; }

    // Writes the display of a value (plain, or normalized when asked) into out, which holds at
    // least kDisplaySize characters: its display text when one matches, else the number.
    void GetDisplayForHost(double value, bool normalized, char* out, bool withDisplayText = true) const;
    void GetDisplayForHost(char* out, bool withDisplayText = true) const {
        GetDisplayForHost(Value(), false, out, withDisplayText);
    }
    // The first text entered for value, or "".
    const char* GetDisplayText(int value) const;
    int GetNDisplayTexts() const { return mDisplayTexts.GetSize(); }
    // The text of the entry at position idx (in the order entries were added) and its value;
    // "" outside the list.
    const char* GetDisplayTextAtIdx(int idx, int* value = nullptr) const;
    // Finds the first entry whose text equals text; writes its value.
    bool MapDisplayText(const char* text, int* value) const;

    const char* GetNameForHost() const { return mName; }
    const char* GetLabelForHost() const { return mLabel; }
    const char* GetParamGroupForHost() const { return mParamGroup; }

    // UnserializeParams with its skip argument set leaves this parameter as it is.
    bool mSkipOnRestore = false;
    // Set for every parameter the host does not see; editor changes of it are not reported.
    int mHostExcluded = 0;
    // Shown and typed values change sign.
    bool mNegateDisplay = false;
    // Reported to the host as automatable.
    bool mCanAutomate = true;

private:
    void InitCommon(int type, const char* name, double defaultVal, double minVal, double maxVal, double step,
                    const char* label);

    int mType = kTypeNone;
    // Written by the editor, automation and restores, read on the audio thread: one whole value
    // at a time (a relaxed atomic that copies with the parameter).
    struct AtomicValue {
        std::atomic<double> value{0.0};
        AtomicValue() = default;
        AtomicValue(const AtomicValue& other) : value(other.load()) {}
        AtomicValue& operator=(const AtomicValue& other) {
            store(other.load());
            return *this;
        }
        double load() const { return value.load(std::memory_order_relaxed); }
        void store(double v) { value.store(v, std::memory_order_relaxed); }
    };
    AtomicValue mValue;
    double mMin = 0.0;
    double mMax = 1.0;
    double mStep = 1.0;
    double mShape = 1.0;
    double mDefault = 0.0;
    int mDisplayPrecision = 0;
    char mName[kTextSize] = {};
    char mLabel[kTextSize] = {};
    char mParamGroup[kTextSize] = {};
    // The display texts in the order they were added (look-ups take the first match): a list
    // of its own, or a shared list until an entry is appended. One pointer and a count, since
    // the program keeps tens of thousands of parameters.
    class DisplayTextList {
    public:
        DisplayTextList() = default;
        DisplayTextList(const DisplayTextList& other);
        DisplayTextList& operator=(const DisplayTextList& other);
        ~DisplayTextList();

        const DisplayText* Get() const { return mEntries; }
        int GetSize() const { return mCount; }
        // False when memory ran out; the list is then unchanged.
        bool Add(const DisplayText& entry);
        // Refers to a list kept elsewhere; only while this list is empty.
        bool Share(const DisplayText* entries, int count);

    private:
        // Own lists hold room for the count rounded up to a power of two (at least 4).
        static int Capacity(int count);
        bool CopyFrom(const DisplayText* entries, int count);

        // Written only when the list is its own, never through a shared list.
        DisplayText* mEntries = nullptr;
        int mCount = 0;
        bool mShared = false;
    };

    DisplayTextList mDisplayTexts;
};
