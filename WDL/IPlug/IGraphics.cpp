#include "IGraphics.h"

namespace {
// Redraw ticks per second when the plug-in asks for none.
constexpr int kDefaultFPS = 10;
} // namespace

IGraphics::IGraphics(IPlugBase* plug, int w, int h, int fps)
    : plug(plug), width(w), height(h), fps(fps > 0 ? fps : kDefaultFPS) {}

// The editor has no drawing surfaces and no controls yet: the drawing layer and the control
// list fill these two in.
void IGraphics::PrepDraw() {}

void IGraphics::updateAfterSerialize() {}
