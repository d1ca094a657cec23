/*
 * Builds the character filter for a parameter's text field and applies it to whole texts or to
 * typed text. For chooses a character set by parameter type, Accepts checks a candidate text
 * against that set and the byte limit, and Type runs Accepts over each growing prefix.
 */
#include "TextEntryFilter.h"

#include "IParam.h"

TextEntryFilter TextEntryFilter::For(const IParam* p, int maxLength) {
    TextEntryFilter f;
    // Without a parameter the filter stays off, so Accepts passes every text.
    if (!p) return f;
    f.filtered = true;
    // A negative limit counts as 0, which means no limit.
    f.maxLength = maxLength > 0 ? maxLength : 0;
    switch (p->Type()) {
    case IParam::kTypeBool:
    case IParam::kTypeInt:
    case IParam::kTypeEnum:
        f.characters = kChoiceCharacters;
        break;
    case IParam::kTypeDouble:
        f.characters = kNumberCharacters;
        break;
    // Other types keep an empty set, so every non-empty text is refused.
    default:
        break;
    }
    return f;
}

bool TextEntryFilter::Accepts(const std::string& s) const {
    if (!filtered || s.empty()) return true;
    if (s.find_first_not_of(characters) != std::string::npos) return false;
    return maxLength == 0 || int(s.size()) <= maxLength;
}

std::string TextEntryFilter::Type(const std::string& text) const {
    std::string typed;
    // Only characters already taken form the prefix, so a refused one is skipped; once the limit
    // is reached, every later character is dropped.
    for (char c : text)
        if (Accepts(typed + c)) typed += c;
    return typed;
}
