#include "ControlZoneEditor.h"

#include "ControlZone.h"
#include "FileResource.h"

static_assert(ControlZone::kKeys == FileResource::kControlZoneLines, "one line per zone key");

namespace {

// The file's words for the command ids. Id 8 (the shift lane) has no word here, while the
// two preset steps, which the zone itself leaves unnamed, have.
constexpr int kFirstPatternId = 15; // "pattern1" .. "pattern16" are ids 15 .. 30
constexpr int kPatternWords = 16;

} // namespace

void ControlZoneEditor::fillKeywords() {
    keywords = {
        {"n/a", 0},         {"order", 1},     {"chordmemory", 2}, {"length", 3}, {"gate", 4},
        {"accent", 5},      {"transpose", 6}, {"div", 7},         {"seq", 9},    {"previouspreset", 10},
        {"nextpreset", 11}, {"hold", 12},     {"holdbypass", 13}, {"panic", 14},
    };
    for (int i = 0; i < kPatternWords; ++i)
        keywords["pattern" + std::to_string(i + 1)] = kFirstPatternId + i;
}

int ControlZoneEditor::commandId(const std::string& keyword) const {
    auto found = keywords.find(keyword);
    return found == keywords.end() ? 0 : found->second;
}

void ControlZoneEditor::initialize(ControlZone* zone) {
    fillKeywords();
    std::vector<std::string> lines = FileResource().getControlZoneSettings();
    // Set, not appended: a second call reads the file again rather than keeping stale ids.
    ids.assign(ControlZone::kKeys, 0);
    for (size_t i = 0; i < lines.size() && i < ids.size(); ++i)
        ids[i] = commandId(lines[i]);
    // Same size as the zone's table, so the copy allocates nothing.
    if (zone) zone->keyIds.assign(ids.begin(), ids.end());
}
