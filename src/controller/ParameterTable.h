// Defines the plug-in's 56738 parameters (names, types, ranges, defaults, display texts and the
// locks' skip-on-restore flag) at the indices of ParamMap. The plug-in base creates the
// parameter objects; the plug-in's constructor defines its share and the step editor's and scene
// strip's set-up define theirs. Every index is defined once, so the order of the calls decides
// nothing; indices that no call defines keep the plain parameter (type none, range 0 to 1,
// value 0) and are stored like the others.
//
// Runs on the thread that creates the instance, before anything else can reach it.
#pragma once

#include "Hosts.h"

#include <string>
#include <vector>

class IParam;
class IPlugBase;

class ParameterTable {
public:
    // The parameters are those of plug, created by its initialize(). host is the host
    // identified when the instance is built: it decides the octaves of the note texts, which
    // stay as they are afterwards.
    ParameterTable(IPlugBase& plug, EHost host);

    // 1 when the host counts octaves from -1 (Cubase, Live, Logic: key 60 is "C 4"), else 0
    // (key 60 is "C 5").
    static int noteOctaveShift(EHost host);

    // The constructor's share: the global parameters, the MIDI-learn slots, and every
    // per-key-area and per-pattern parameter. chordNames are the names of the chord table's
    // preset chords in file order, which the chord-selection parameter shows (an empty table
    // leaves it with the range 0 to 1 and no texts).
    void defineControllerParameters(const std::vector<std::string>& chordNames);
    // The step editor's share: per pattern and lane the pattern-reset switch and the loop
    // direction, the lane's 32 step values and its 32 step switches.
    void definePatternViewParameters();
    // The scene strip's share: per key area the 16 columns of length, pattern and repeat.
    void defineSceneViewParameters();
    // The last three: "MIDI output" with its choices (0 in builds that offer none: range 0 to 1,
    // no texts; 1 "Host"; 2 "Host" and "Virtual output"), the chord-slot selection and the
    // preset browser button.
    void defineClosingParameters(int midiOutputChoices);

    // Everything above, in order.
    void defineAll(const std::vector<std::string>& chordNames, int midiOutputChoices);

private:
    // Null for an index the plug-in does not have: definitions of it are skipped.
    IParam* param(int index) const;
    void defineSwitch(int index, const char* name, int defaultValue = 0);

    IPlugBase& mPlug;
    int mOctaveShift;
};
