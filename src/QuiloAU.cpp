// The QuiloAU library: Halvo on the Audio Unit binding, with the exports a host looks for and its
// virtual MIDI output over RtMidi.
#include "Halvo.h"
#include "IGraphicsLinux.h"
#include "IPlugAU_ViewFactory.h"
#include "RtMidiOutput.h"

IPLUG_AU_LIBRARY(Quilo_Entry, Quilo_ViewEntry, "Quilo_View_64_au", "Quilo View", "com.Halvo.audiounit.Quilo",
                 MakePlug)

namespace {
const bool kVirtualOutputSet = (IPlugAU::SetMakeVirtualOutput(MakeRtMidiOutput), true);
} // namespace

IGraphics* MakeGraphics(IPlugAU* plug, int width, int height, int fps) {
    return IPlugAUMakeGraphics(plug, kHalvoIdentity.bundleId, width, height, fps);
}
