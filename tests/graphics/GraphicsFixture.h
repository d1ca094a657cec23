// A headless editor with one probe control, a drawing recorder, and the coded resources folder.
#pragma once

#include "iplug/DrawFixture.h"
#include "iplug/EditorFixture.h"

#include "lice/lice.h"

struct Surface {
    explicit Surface(int w = 200, int h = 150, const char* resources = QUILO_CODED_RESOURCE_DIR) {
        g = new IGraphicsLinux(&plug, w, h, 30);
        g->SetResourceDir(resources);
        probe = new ProbeControl(&plug, IRECT(0, 0, w, h));
        g->AttachControl(probe);
        plug.AttachGraphics(g);
        LICE_Clear(g->GetDrawBitmap(), kUntouched);
        g->SetDrawRecorder(&log);
    }

    // Runs paint inside the editor's Draw of r, so that drawRect is r.
    void draw(IRECT r, std::function<void(IGraphics*)> paint) {
        probe->paint = std::move(paint);
        g->Draw(&r);
    }
    LICE_pixel px(int x, int y) const { return LICE_GetPixel(g->GetDrawBitmap(), x, y); }
    int changedPixels() const {
        int n = 0;
        for (int y = 0; y < g->Height(); ++y)
            for (int x = 0; x < g->Width(); ++x)
                n += px(x, y) != kUntouched;
        return n;
    }

    EditorPlug plug;
    IGraphicsLinux* g;
    ProbeControl* probe;
    DrawLog log;
};
