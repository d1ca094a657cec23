// A plug-in's state as hosts keep it: the VST3 preset file (what Ardour stores base64-encoded in
// its sessions), the host's save and load sequences, and how a state saved again after a
// restore compares with the one restored.
#pragma once

#include "VST3Host.h"

#include <string>
#include <vector>

namespace vst3host {

struct PluginState {
    // Text form of the class id (32 hex digits); empty when unknown.
    std::string classId;
    std::vector<char> component;
    std::vector<char> controller;
};

// The file: "VST3", version 1, the class id as text, the offset of the chunk list (int64), the
// chunks, then the list: "List", a count and per chunk its id ("Comp", "Cont"), offset and size
// (int64 each), little-endian. Chunks of other ids are skipped.
std::vector<char> writePresetFile(const PluginState& state);
// False with a message for a file that is no VST3 preset or whose list points outside it.
bool readPresetFile(const std::vector<char>& file, PluginState* state, std::string* error);

// component getState, controller getState, as a host saves; false when either refuses.
bool saveState(Plugin& plugin, PluginState* state);
// component setState, controller setComponentState and setState, as a host loads; the
// controller's answer (or the first refusal).
tresult loadState(Plugin& plugin, const PluginState& state);

// What changed between a controller state restored and the one saved right after. A restore
// limits each parameter value to its range, so a state whose values lie outside saves again
// with those values limited. Quilo's state ends with one 8-byte value per parameter in id order
// and a 4-byte bypass flag; where it does not, any change is "other".
struct StateChange {
    bool identical = false;
    // Parameters whose value came back limited to its range.
    std::vector<int> limited;
    // Offset of the first difference that is no limited value, -1 when there is none.
    long other = -1;
};
StateChange compareSavedAgain(IEditController* controller, const std::vector<char>& restored,
                              const std::vector<char>& saved);
// "identical", "3 values limited to their range (parameters 30473 30474 30475)", or "differs at
// byte N".
std::string describe(const StateChange& change);

} // namespace vst3host
