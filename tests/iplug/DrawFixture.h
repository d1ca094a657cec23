// What the drawing tests share: a recorder of drawing calls, a control that draws what a test
// asks, and images made in memory whose pixels tell where they came from.
#pragma once

#include "IControl.h"
#include "IDrawRecorder.h"
#include "IGraphics.h"
#include "lice/lice.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

struct RecordedCall {
    IDrawCall call;
    std::string text;
};

class DrawLog : public IDrawRecorder {
public:
    void Record(const IDrawCall& call) override { calls.push_back({call, call.text ? call.text : ""}); }
    std::vector<RecordedCall> calls;
};

// Draws whatever the test hands it, inside the editor's Draw, so drawRect is the redrawn rectangle.
class ProbeControl : public IControl {
public:
    ProbeControl(IPlugBase* plug, IRECT r, std::function<void(IGraphics*)> paint = {})
        : IControl(plug, r), paint(std::move(paint)) {}
    bool Draw(IGraphics* g) override {
        if (paint) paint(g);
        return true;
    }
    std::function<void(IGraphics*)> paint;
};

// An image w wide whose pixel (x, y) is (R = x, G = y & 255, B = y >> 8, A = alpha).
inline std::unique_ptr<LICE_MemBitmap> rowCodedBitmap(int w, int h, int alpha = 255) {
    auto bmp = std::make_unique<LICE_MemBitmap>(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            bmp->getBits()[y * bmp->getRowSpan() + x] = LICE_RGBA(x, y & 255, y >> 8, alpha);
    return bmp;
}

constexpr LICE_pixel kUntouched = LICE_RGBA(1, 2, 3, 255);
