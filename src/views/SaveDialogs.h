// The two save dialogs: main presets (type, name, author, description, usage) and chord-memory
// presets (name only), as dialog resources and their procedures. They refuse short names, ask
// before a save would replace a user preset, and hand the texts to Halvo. Editor thread only.
#pragma once

#include "Dialogs.h"

enum SaveDialogIds {
    IDD_SAVE_PRESET = 10000,
    IDC_PRESET_AUTHOR = 10001,
    IDC_PRESET_DESCRIPTION = 10002,
    IDC_PRESET_USAGE = 10003,
    IDC_PRESET_NAME = 10004,
    IDD_SAVE_CM_PRESET = 10005,
    IDC_CM_OK = 10006,
    IDC_CM_PRESET_NAME = 10007,
    IDC_PRESET_TYPE = 10013,
};

// Both dialogs' resources.
const DialogResourceList& saveDialogResources();

// The dialog procedures: 1 for a message they handled, 0 otherwise. The initialisation's lParam
// is the Halvo.
int SavePreset(HWND dialog, unsigned message, unsigned long wParam, long lParam);
int SaveCMPreset(HWND dialog, unsigned message, unsigned long wParam, long lParam);

namespace SaveDialogTexts {
constexpr const char* kOverwriteQuestion = "Do you want to overwrite the existing file?";
constexpr const char* kOverwriteCaption = "File exists!";
constexpr const char* kNotSaved = "The preset could not be saved.";
} // namespace SaveDialogTexts
