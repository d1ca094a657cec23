// The sizes of Quilo's musical model, shared by the engine and the controller's parameter map:
// every table and every parameter block is laid out by these numbers.
#pragma once

namespace Dimensions {

constexpr int kKeyAreas = 4;   // "T1" to "T4"
constexpr int kPatterns = 12;  // per key area
constexpr int kSteps = 32;     // per pattern
constexpr int kValueLanes = 9; // the step-data lanes with a per-step switch: order .. chord notes
constexpr int kCcLanes = 8;    // the controller lanes, after the value lanes
constexpr int kLanes = kValueLanes + kCcLanes; // the looping lanes of a pattern
constexpr int kChannels = 16;                  // MIDI channels 1 to 16
constexpr int kKeys = 128;                     // MIDI keys 0 to 127

static_assert(kLanes == 17, "a pattern has 17 looping lanes");

} // namespace Dimensions
