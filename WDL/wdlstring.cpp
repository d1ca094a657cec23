/*
 * Implements WDL_String over its std::string member: each plain setter passes its source through
 * bounded, which stops at maxLen bytes, and each formatted one through formatted, which measures
 * with a dry vsnprintf run before writing. Insert clamps its position; DeleteSub ignores a bad
 * one.
 */
#include "wdlstring.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {

std::string bounded(const char* source, int maxLen) {
    if (!source) return std::string();
    // With a limit, no byte past it is read: the source need not be terminated (chunk data).
    size_t n = maxLen > 0 ? strnlen(source, static_cast<size_t>(maxLen)) : std::strlen(source);
    return std::string(source, n);
}

std::string formatted(int maxLen, const char* format, va_list args) {
    va_list copy;
    va_copy(copy, args);
    // The dry run uses a copy because args can be consumed only once; a negative result (a format
    // error) or zero gives an empty text.
    int needed = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (needed <= 0) return std::string();
    std::string out(static_cast<size_t>(needed), '\0');
    // The size of out.size() + 1 covers the terminator vsnprintf writes, which std::string keeps
    // just past its size.
    std::vsnprintf(out.data(), out.size() + 1, format, args);
    if (maxLen > 0 && out.size() > static_cast<size_t>(maxLen)) out.resize(static_cast<size_t>(maxLen));
    return out;
}

} // namespace

void WDL_String::Set(const char* source, int maxLen) {
    text = bounded(source, maxLen);
}

void WDL_String::Append(const char* source, int maxLen) {
    text += bounded(source, maxLen);
}

void WDL_String::Insert(const char* source, int position, int maxLen) {
    if (position < 0) position = 0;
    if (position > GetLength()) position = GetLength();
    text.insert(static_cast<size_t>(position), bounded(source, maxLen));
}

void WDL_String::DeleteSub(int position, int length) {
    if (position < 0 || position >= GetLength() || length <= 0) return;
    // erase clips a length that runs past the end, so DeleteSub(2, 100) on "abcdef" leaves "ab".
    text.erase(static_cast<size_t>(position), static_cast<size_t>(length));
}

void WDL_String::SetFormatted(int maxLen, const char* format, ...) {
    va_list args;
    va_start(args, format);
    text = formatted(maxLen, format, args);
    va_end(args);
}

void WDL_String::AppendFormatted(int maxLen, const char* format, ...) {
    va_list args;
    va_start(args, format);
    text += formatted(maxLen, format, args);
    va_end(args);
}

void WDL_String::SetLen(int length) {
    if (length < 0) length = 0;
    text.resize(static_cast<size_t>(length), ' ');
}
