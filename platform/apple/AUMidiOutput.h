// Stands in for the system's MIDI routing through which a host hears what the Audio Units it
// loads send: one process-wide maker of the MIDI output each new instance gets. The libraries
// export only their entries, so the maker lives here, shared by the host and every library.
#pragma once

#include <memory>

class IMidiOutput;

using AUMakeMidiOutputProc = std::unique_ptr<IMidiOutput> (*)();

// Instances made afterwards get what makeOutput makes; null: they send nowhere.
void AUSetMakeMidiOutput(AUMakeMidiOutputProc makeOutput);
AUMakeMidiOutputProc AUGetMakeMidiOutput();
