// The QuiloMIDIFX library: Halvo on the Audio Unit MIDI-effect binding, with the exports a host
// looks for.
#include "Halvo.h"
#include "IPlugAU_ViewFactory.h"

IPLUG_AU_LIBRARY(Quilo_Entry, Quilo_ViewEntry, "Quilo_View_64_au_midifx", "Quilo View",
                 "com.Halvo.audiounit.QuiloFX", MakePlug)
