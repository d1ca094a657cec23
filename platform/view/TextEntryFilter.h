// Stand-in for the Cocoa text field's formatter: which texts a field for a parameter accepts while
// the user types.
#pragma once

#include <string>

class IParam;

class TextEntryFilter {
public:
    // Bool, int and enum parameters take note names and numbers, doubles take decimal numbers;
    // other types take no character at all. Without a parameter anything goes.
    static constexpr const char* kChoiceCharacters = "0123456789-+abcdefgaABCDEFGA#";
    static constexpr const char* kNumberCharacters = "0123456789.-+";

    // No filter and no limit.
    TextEntryFilter() = default;
    // The filter for p, at most maxLength bytes (0: no limit); without p, none.
    static TextEntryFilter For(const IParam* p, int maxLength);

    // Whether the field may hold s: every character in the set, no longer than the limit. An
    // empty text always passes.
    bool Accepts(const std::string& s) const;
    // Types text character by character: each one the filter refuses is dropped.
    std::string Type(const std::string& text) const;

private:
    bool filtered = false;
    std::string characters;
    int maxLength = 0;
};
