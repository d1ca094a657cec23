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

// The length of the well-formed UTF-8 sequence at text[i] (i < text.size()), or 0 for a byte that
// starts none: a stray continuation byte, a truncated sequence, an overlong form or a surrogate.
inline std::size_t utf8SequenceLength(const std::string& text, std::size_t i) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char c = byte(i);
    if (c < 0x80) return 1;
    std::size_t n = 0;
    unsigned lo = 0x80, hi = 0xbf;
    if (c >= 0xc2 && c <= 0xdf) {
        n = 2;
    } else if (c >= 0xe0 && c <= 0xef) {
        n = 3;
        if (c == 0xe0) lo = 0xa0;
        if (c == 0xed) hi = 0x9f; // no surrogates
    } else if (c >= 0xf0 && c <= 0xf4) {
        n = 4;
        if (c == 0xf0) lo = 0x90;
        if (c == 0xf4) hi = 0x8f;
    } else {
        return 0;
    }
    if (i + n > text.size()) return 0;
    if (byte(i + 1) < lo || byte(i + 1) > hi) return 0;
    for (std::size_t k = 2; k < n; ++k)
        if (byte(i + k) < 0x80 || byte(i + k) > 0xbf) return 0;
    return n;
}

// The length of the longest prefix of text, at most max bytes, that ends at a UTF-8 character
// boundary (other bytes count one each).
inline std::size_t utf8BoundaryBefore(const std::string& text, std::size_t max) {
    if (text.size() <= max) return text.size();
    std::size_t end = max;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    return end;
}
