// A listener that sees every drawing call of an editor surface, for tests that check geometry
// exactly: the operation, its rectangle, colour, blend, frame or source offset, and text. The
// drawing itself still happens. Surfaces have none unless a test sets one.
#pragma once

#include "IPlugStructs.h"

struct IDrawCall {
    enum EOp { kBitmapFrame, kBitmapSource, kFillRect, kRect, kVerticalLine, kText };

    EOp op = kFillRect;
    // The destination; for a vertical line (x, yLo, x, yHi).
    IRECT rect;
    IColor color;
    int blendMethod = IChannelBlend::kBlendNone;
    float blendWeight = 1.0f;
    // For bitmaps: the image, the frame asked for (0 for the source form) and the source offset.
    IBitmap bitmap;
    int frame = 0;
    int srcX = 0;
    int srcY = 0;
    // For text: valid only during the call.
    const char* text = nullptr;
};

class IDrawRecorder {
public:
    virtual ~IDrawRecorder() = default;
    virtual void Record(const IDrawCall& call) = 0;
};
