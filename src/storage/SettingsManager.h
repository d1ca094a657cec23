// The seven global switches of the settings panel, kept in "settings.crm" and shared by every
// instance. Read when the plug-in is constructed and written on the user-interface thread when
// a switch changes; never touched by the audio thread.
#pragma once

class SettingsManager {
public:
    // The flags in file order, line i of the file holding flag i.
    enum Setting {
        kNoteNames = 0,           // "Enable MIDI note names"
        kStartNotesImmediately,   // "Start notes immediately"
        kOrderOnly,               // "Use only ORDER on/off"
        kTransposeAsSemitones,    // "Transpose as semitones"
        kTransposeAllOutputNotes, // "Transpose all output notes"
        kDisableControlZone,      // "Disable Control Zone"
        kGateLengthInSteps,       // "Gate length in steps"
        kNumSettings
    };

    // Reads the file (creating it as all "false" when missing); a flag is set only by a line
    // that reads exactly "true".
    SettingsManager();

    // Rewrites the whole file from the flags. False when it could not be written; the flags
    // keep their values and the old file stays whole.
    bool saveSettings();

    bool settings[kNumSettings] = {};
};
