/*
 * Reads one line per flag through FileResource, a flag being true only for the text "true", and
 * writes every flag back as a "true" or "false" line.
 */
#include "SettingsManager.h"

#include "FileResource.h"

#include <string>

static_assert(SettingsManager::kNumSettings == FileResource::kSettingsLines, "one line per flag");

SettingsManager::SettingsManager() {
    std::string lines[kNumSettings];
    FileResource().getSettings(lines);
    for (int i = 0; i < kNumSettings; ++i)
        settings[i] = lines[i] == "true";
}

bool SettingsManager::saveSettings() {
    std::string lines[kNumSettings];
    for (int i = 0; i < kNumSettings; ++i)
        lines[i] = settings[i] ? "true" : "false";
    return FileResource().saveSettings(lines, kNumSettings);
}
