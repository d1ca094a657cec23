// Stand-in for the WDL kit's string: an owned, always zero-terminated text with formatted set and append.
#pragma once

#include <cstddef>
#include <string>

class WDL_String {
public:
    WDL_String() = default;
    explicit WDL_String(const char* text, int maxLen = 0) { Set(text, maxLen); }
    WDL_String(const WDL_String&) = default;
    WDL_String& operator=(const WDL_String&) = default;

    // The text; never null. Writable up to GetLength() characters.
    char* Get() { return text.data(); }
    const char* Get() const { return text.c_str(); }
    int GetLength() const { return static_cast<int>(text.size()); }

    // maxLen > 0 takes at most that many characters of the source and reads no further, so the
    // source need not be terminated; a null source counts as "".
    void Set(const char* source, int maxLen = 0);
    void Append(const char* source, int maxLen = 0);
    void Insert(const char* source, int position, int maxLen = 0);
    void DeleteSub(int position, int length);

    // printf-style; the result is cut to maxLen characters when maxLen > 0.
    void SetFormatted(int maxLen, const char* format, ...) __attribute__((format(printf, 3, 4)));
    void AppendFormatted(int maxLen, const char* format, ...) __attribute__((format(printf, 3, 4)));

    // Cuts the text to length characters, or pads it with blanks up to length.
    void SetLen(int length);

private:
    std::string text;
};

// The length of the longest prefix of text, at most max bytes, that ends at a UTF-8 character
// boundary (other bytes count one each).
inline std::size_t utf8BoundaryBefore(const std::string& text, std::size_t max) {
    if (text.size() <= max) return text.size();
    std::size_t end = max;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    return end;
}
