// Fuzz target: a bitmap-font descriptor from outside, read and then used to draw and break lines
// on a real surface. Nothing may crash or overrun; a document in which the XML parser finds no
// top-level "font" element gives no font; broken lines put back together give the text they came
// from.
#include "fuzz/FuzzInput.h"

#include "BitmapText.h"
#include "IControl.h"
#include "IGraphicsLinux.h"
#include "iplug/TestPlug.h"
#include "lice/lice.h"

#include <string>

#include <tinyxml2.h>

namespace {

class Blank : public IControl {
public:
    using IControl::IControl;
    bool Draw(IGraphics*) override { return true; }
};

// A small surface whose whole area stays the drawing rectangle after one redraw.
IGraphics* surface() {
    static TestPlug* plug = [] {
        auto* p = new TestPlug(1, 1);
        auto* g = new IGraphicsLinux(p, 64, 32, 30);
        g->AttachControl(new Blank(p, IRECT(0, 0, 64, 32)));
        p->AttachGraphics(g);
        IRECT all(0, 0, 64, 32);
        g->Draw(&all);
        return p;
    }();
    return plug->GetGUI();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string xml(reinterpret_cast<const char*>(data), size);
    static LICE_MemBitmap pixels(16, 8);
    IBitmap atlas(&pixels, 16, 8, 1);
    BitmapText font(&atlas);
    font.loadDescriptor(xml.c_str());
    // The parser says what the text holds ("<\nfont>" is a font element too).
    tinyxml2::XMLDocument doc;
    const bool fontElement = doc.Parse(xml.c_str()) == tinyxml2::XML_SUCCESS && doc.FirstChildElement("font");
    if (!fontElement)
        FUZZ_CHECK(font.NGlyphs() == 0 && font.LineHeight() == 0, "a font read from no descriptor");

    const char* texts[] = {"AAAA.A", "", "A\nB\r\xC3\xA9 ..", "The arpeggiator plays held notes"};
    const IRECT rects[] = {IRECT(0, 0, 64, 32), IRECT(10, 5, 12, 6), IRECT(-2147483647, -5, 2147483647, 40),
                           IRECT(30, 30, 0, 0)};
    IGraphics* g = surface();
    for (int align = 0; align < 2; ++align) {
        font.leftAlign = font.topAlign = align;
        for (const char* text : texts)
            for (IRECT r : rects) {
                FUZZ_CHECK(font.Draw(g, text, &r, false), "Draw is always true");
                TextLine line(text, 0, 0);
                std::string joined;
                for (const TextLine& piece : font.splitLine(&line, &r))
                    joined += piece.text;
                FUZZ_CHECK(joined == text, "broken lines lose or add bytes");
            }
    }
    return 0;
}
