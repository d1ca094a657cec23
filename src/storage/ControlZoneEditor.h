// Turns "controlzone.crm" (one keyword a line, line i for MIDI key 12 + i) into the command
// table of the control zone. Runs once while the plug-in is constructed, before any audio.
#pragma once

#include <map>
#include <string>
#include <vector>

class ControlZone;

class ControlZoneEditor {
public:
    // Replaces the zone's 24 key commands with the file's: a key without a line, or with a
    // word the table does not know, gets no command (0), whatever the zone had before. A missing
    // file thus leaves every key without a command. The file is only read, never created.
    void initialize(ControlZone* zone);

    // The id of a keyword; 0 for anything the table does not hold (matching is exact).
    int commandId(const std::string& keyword) const;
    const std::vector<int>& getIds() const { return ids; }

private:
    void fillKeywords();

    std::vector<int> ids;                // the command id of each zone key
    std::map<std::string, int> keywords; // keyword -> command id
};
