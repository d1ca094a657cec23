// The QuiloAU library: Halvo on the Audio Unit binding, with the exports a host looks for.
#include "Halvo.h"
#include "IGraphicsLinux.h"
#include "IPlugAU_ViewFactory.h"

IPLUG_AU_LIBRARY(Quilo_Entry, Quilo_ViewEntry, "Quilo_View_64_au", "Quilo View", "com.Halvo.audiounit.Quilo",
                 MakePlug)

IGraphics* MakeGraphics(IPlugAU* plug, int width, int height, int fps) {
    return IPlugAUMakeGraphics(plug, kHalvoIdentity.bundleId, width, height, fps);
}
