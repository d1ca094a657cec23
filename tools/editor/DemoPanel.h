// The editor the tool shows until the plug-in assembles its own: stock controls on the product's
// images over real parameters, with a status line, and the two preset boxes.
#pragma once

class Halvo;
class IGraphicsLinux;

namespace DemoPanel {

constexpr int kWidth = 1000, kHeight = 680;

// The parameters it shows.
constexpr int kGlobalVolume = 0;
constexpr int kKeyAreaSelect = 1;
constexpr int kGateT1P1 = 29;
constexpr int kFirstStepSwitch = 1281; // the first 16 steps of key area 1, pattern 1
constexpr int kSteps = 16;
constexpr int kScaleKey = 3254;

// Where the controls sit, for scripts and tests: step s's switch and the scale key's knob.
constexpr int kStepX0 = 270, kStepPitch = 27, kStepY = 100, kStepW = 23, kStepH = 13;
constexpr int kScaleKeyX = 170, kKnobY = 95, kKnobSize = 36;

// Attaches the panel's controls to g, whose plug-in is plug.
void Build(Halvo* plug, IGraphicsLinux* g);

} // namespace DemoPanel
