// Draws two pictures to look at, in the build folder: resource-sheet.png (every product image at
// its first and last frames, knobs at 0, 0.5 and 1, a line of each bitmap font blitted glyph by
// glyph, and system text at 10 and 12 pixels) and stock-controls.png (a small editor of stock
// controls on the product images, drawn through the surface).
#include "GraphicsFixture.h"

#include "ImageTable.h"

#include <gtest/gtest.h>
#include <tinyxml2.h>

#include <map>
#include <memory>
#include <string>

namespace {

// The product images are cached under their ids plus this, apart from the coded ones other tests load.
constexpr int kProductIds = 1000;
const IColor kSheetColour(255, 64, 67, 74);

// One char entry of a bitmap-font descriptor: x, y, w and h locate the glyph in the atlas, xoffset
// and yoffset shift it from the pen position, and xadvance is how far the pen moves after it.
struct Glyph {
    int x, y, w, h, xoffset, yoffset, xadvance;
};

// Reads font/chars/char elements into a map keyed by each char's id attribute, so a repeated id
// keeps the later entry; a parse failure returns an empty map, and tinyxml2 gives 0 for a missing
// attribute.
std::map<int, Glyph> glyphsOf(const char* xml) {
    std::map<int, Glyph> glyphs;
    tinyxml2::XMLDocument doc;
    if (doc.Parse(xml) != tinyxml2::XML_SUCCESS) return glyphs;
    const tinyxml2::XMLElement* chars = doc.FirstChildElement("font")->FirstChildElement("chars");
    for (const tinyxml2::XMLElement* c = chars->FirstChildElement("char"); c;
         c = c->NextSiblingElement("char"))
        glyphs[c->IntAttribute("id")] = {c->IntAttribute("x"),       c->IntAttribute("y"),
                                         c->IntAttribute("width"),   c->IntAttribute("height"),
                                         c->IntAttribute("xoffset"), c->IntAttribute("yoffset"),
                                         c->IntAttribute("xadvance")};
    return glyphs;
}

// Blits a line of a bitmap font glyph by glyph from (x, top); returns the pixels inked.
int drawFontLine(IGraphics* g, const FontResource& font, const char* line, int x, int top) {
    // The descriptor is loaded under the font's descriptor id as name plus ".fnt", and the
    // unique_ptr<char[]> releases the buffer with delete[]; when nothing loads the function
    // returns 0 and draws nothing.
    std::unique_ptr<char[]> xml(g->LoadFile(font.descriptorId, (std::string(font.name) + ".fnt").c_str()));
    if (!xml) return 0;
    // The atlas is cached under the same kProductIds offset as the product images.
    IBitmap atlas = g->LoadIBitmap(kProductIds + font.atlasId, (std::string(font.name) + ".png").c_str());
    std::map<int, Glyph> glyphs = glyphsOf(xml.get());
    for (const char* c = line; *c; ++c) {
        // The cast keeps bytes above 127 as ids 128 to 255 rather than negative ids; a character
        // with no glyph is skipped and the pen does not move.
        auto it = glyphs.find(static_cast<unsigned char>(*c));
        if (it == glyphs.end()) continue;
        const Glyph& gl = it->second;
        // With the pen at x = 20, xoffset 1 and w 6, the glyph lands on columns 21 to 27, copied
        // from (gl.x, gl.y) in the atlas; the pen then moves on by xadvance, and the final pen x
        // is what the function returns.
        IRECT dest(x + gl.xoffset, top + gl.yoffset, x + gl.xoffset + gl.w, top + gl.yoffset + gl.h);
        g->DrawBitmap(&atlas, &dest, gl.x, gl.y);
        x += gl.xadvance;
    }
    return x;
}

// Counts the pixels of r, half-open on the right and bottom, whose value differs from background
// at all; an empty or inverted rectangle gives 0.
int inkedPixels(const LICE_IBitmap* bmp, IRECT r, LICE_pixel background) {
    int n = 0;
    for (int y = r.T; y < r.B; ++y)
        for (int x = r.L; x < r.R; ++x)
            n += LICE_GetPixel(bmp, x, y) != background;
    return n;
}

TEST(Sheets, ResourceSheetShowsEveryImageFontAndSystemText) {
    Surface s(1040, 1500, QUILO_RESOURCE_DIR);
    IText label(10, IColor(255, 170, 176, 186), "Verdana", IText::kStyleNormal, IText::kAlignNear);
    LICE_pixel background = LICE_RGBA(kSheetColour.R, kSheetColour.G, kSheetColour.B, 255);
    // Each drawn frame's rectangle is kept with its image name, so a failing check names the image
    // that came out blank.
    std::vector<std::pair<IRECT, std::string>> cells; // where each image went, to check
    std::vector<IRECT> textLines;

    s.draw(IRECT(0, 0, 1040, 1500), [&](IGraphics* g) {
        IRECT all(0, 0, 1040, 1500);
        g->FillIRect(&kSheetColour, &all);
        // x and y are the top-left of the next cell, and rowHeight is the tallest frame in the
        // current row, used when wrapping.
        int x = 20, y = 20, rowHeight = 0;
        for (const ImageSpec& img : kImageTable) {
            IBitmap b = g->LoadIBitmap(kProductIds + img.id, img.name, img.frames);
            // An image whose name contains "knob" shows the frames FrameOfValue gives for 0, 0.5
            // and 1; any other shows frame 1, plus frame img.frames when it has more than one
            // frame.
            bool knob = std::string(img.name).find("knob") != std::string::npos;
            std::vector<int> frames = {1};
            if (knob)
                frames = {FrameOfValue(0.0, img.frames), FrameOfValue(0.5, img.frames),
                          FrameOfValue(1.0, img.frames)};
            else if (img.frames > 1)
                frames.push_back(img.frames);
            int fw = img.frameWidth, fh = img.frameHeight;
            // Frames sit 6 pixels apart, and a cell is never narrower than 96 so its caption has
            // room; two 27-pixel frames need 2 * 33 = 66, so the cell is 96 wide.
            int cellWidth = std::max<int>(static_cast<int>(frames.size()) * (fw + 6), 96);
            // A cell that would pass x = 1020, 20 short of the right edge, starts a new row below
            // the tallest frame, with 22 pixels left for the caption.
            if (x + cellWidth > 1020) {
                x = 20;
                y += rowHeight + 22;
                rowHeight = 0;
            }
            for (size_t i = 0; i < frames.size(); ++i) {
                IRECT dest(x + static_cast<int>(i) * (fw + 6), y, x + static_cast<int>(i) * (fw + 6) + fw,
                           y + fh);
                g->DrawBitmap(&b, &dest, frames[i]);
                cells.push_back({dest, img.name});
            }
            // The caption runs 3 to 15 pixels below the frames, across the whole cell width.
            IRECT caption(x, y + fh + 3, x + cellWidth, y + fh + 15);
            std::string name(img.name);
            // The last four characters of the name are dropped and at most 22 of the rest are
            // kept.
            g->DrawIText(&label, name.substr(0, name.size() - 4).substr(0, 22).c_str(), &caption);
            x += cellWidth + 14;
            rowHeight = std::max(rowHeight, fh);
        }
        // 40 pixels separate the last image row from the font lines.
        y += rowHeight + 40;
        const char* sample = "Quilo 1.2.4  ORDER GATE  Rate 1/16  T1 P12  Hold \"Off\"  0123456789 %+-";
        for (const FontResource& font : kFontTable) {
            // A font whose name contains "black" gets a light band from x 16 to 540 behind its
            // line.
            if (std::string(font.name).find("black") != std::string::npos) {
                IColor paper(255, 232, 228, 220);
                IRECT band(16, y - 2, 540, y + 20);
                g->FillIRect(&paper, &band);
            }
            int end = drawFontLine(g, font, sample, 20, y);
            // The checked rectangle runs from 20 to the pen's end; the floor of 21 keeps it one
            // pixel wide even when drawFontLine returns 0.
            textLines.push_back(IRECT(20, y, std::max(end, 21), y + font.pixelSize + 4));
            IRECT caption(560, y + 2, 1020, y + 20);
            g->DrawIText(&label, font.name, &caption);
            y += 26;
        }
        // System text is drawn at 10 and 12 pixels, each line box size + 4 high, with lines size +
        // 12 apart.
        for (int size : {10, 12}) {
            IText system(size, COLOR_WHITE, "Verdana", IText::kStyleNormal, IText::kAlignNear);
            IRECT line(20, y, 1020, y + size + 4);
            // The sample includes bytes above 127, so characters outside ASCII are drawn too.
            g->DrawIText(&system, "System text (DejaVu Sans): Transpose +12, Swing 50%, \xc9t\xe9 \xfc\xdf",
                         &line);
            textLines.push_back(line);
            y += size + 12;
        }
    });

    // Each frame cell must differ from the sheet in at least one pixel, and each text line in more
    // than 100.
    for (const auto& [r, name] : cells)
        EXPECT_GT(inkedPixels(s.g->GetDrawBitmap(), r, background), 0) << name;
    for (const IRECT& r : textLines)
        EXPECT_GT(inkedPixels(s.g->GetDrawBitmap(), r, background), 100);
    // The sheet is written to the working directory, then read back to check that the file decodes
    // at the full width.
    ASSERT_TRUE(LICE_WritePNG("resource-sheet.png", s.g->GetDrawBitmap(), false));
    std::unique_ptr<LICE_IBitmap> back(LICE_LoadPNG("resource-sheet.png"));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->getWidth(), 1040);
}

TEST(Sheets, StockControlsDrawnThroughTheSurface) {
    EditorPlug plug(16);
    for (int i = 0; i < 16; ++i)
        plug.GetParam(i)->InitDouble("p", 0.0, 0.0, 1.0, 0.001);
    // The editor is created on plug with the product background cached under kProductIds + 101;
    // parameters 0 to 15 were set up as doubles from 0 to 1 just above.
    auto* g = new IGraphicsLinux(&plug, kBackgroundWidth, kBackgroundHeight, 30);
    g->SetResourceDir(QUILO_RESOURCE_DIR);
    g->AttachBackground(kProductIds + 101, "background.png");
    auto image = [&](int id, const char* name, int frames) {
        return g->LoadIBitmap(kProductIds + id, name, frames);
    };
    // Places a bitmap's single frame at (x, y): its height is H / N, so a two-frame strip 46 high
    // gives a 23-high rectangle.
    auto at = [](int x, int y, const IBitmap& b) { return IRECT(x, y, x + b.W, y + b.H / b.N); };
    IText white(12, COLOR_WHITE, "Verdana", IText::kStyleBold);
    IText caption(10, IColor(255, 150, 158, 168), "Verdana");

    IBitmap knob = image(109, "unipolar_knob_with_ring_127frames.png", 127);
    IBitmap bipolar = image(108, "bipolar_knob_with_ring_127frames.png", 127);
    const char* knobNames[] = {"Gate", "Swing", "Rate", "Volume"};
    const double knobValues[] = {0.75, 0.5, 0.2, 0.62};
    // Knobs 0 to 2 use the unipolar strip and knob 3 the bipolar one, on parameters 0 to 3, with
    // their values set directly rather than through the plug-in; captions are 56 wide, centred 48
    // apart.
    for (int i = 0; i < 4; ++i) {
        IBitmap* b = i == 3 ? &bipolar : &knob;
        auto* k = new IKnobMultiControl(&plug, at(40 + 48 * i, 96, *b), i, b, kVertical, 5.0);
        k->value = knobValues[i];
        g->AttachControl(k);
        g->AttachControl(
            new ITextControl(&plug, IRECT(30 + 48 * i, 134, 86 + 48 * i, 148), &caption, knobNames[i]));
    }
    IBitmap onOff = image(107, "buttonOnOff_27x23.png", 2);
    const char* switchNames[] = {"Hold", "Bypass", "Scene"};
    for (int i = 0; i < 3; ++i) {
        // The switches drive parameters 4 to 6, and only the first, Hold, starts on.
        auto* sw = new ISwitchControl(&plug, at(44 + 64 * i, 170, onOff), 4 + i, &onOff);
        sw->value = i == 0 ? 1.0 : 0.0;
        g->AttachControl(sw);
        g->AttachControl(
            new ITextControl(&plug, IRECT(30 + 64 * i, 196, 86 + 64 * i, 210), &caption, switchNames[i]));
    }
    IBitmap button = image(111, "button_27x23.png", 2);
    // Four radio buttons on parameter 7; a value of 1/3 is 1 of the 3 steps between the four
    // buttons, so the second button is the chosen one, as the check on ButtonRect(1) below
    // expects.
    auto* keyAreas = new IRadioButtonsControl(&plug, IRECT(30, 240, 210, 263), 7, 4, &button, kHorizontal);
    keyAreas->value = 1.0 / 3.0;
    g->AttachControl(keyAreas);
    for (int i = 0; i < 4; ++i) {
        // Each button is labelled 1 to 4, its text box starting 4 pixels below the button's top.
        const IRECT* r = keyAreas->ButtonRect(i);
        g->AttachControl(new ITextControl(&plug, IRECT(r->L, r->T + 4, r->R, r->B), &white,
                                          std::to_string(i + 1).c_str()));
    }
    IBitmap steps = image(102, "ptnviewStepOnoff_23x13.png", 2);
    for (int s = 0; s < 16; ++s) {
        auto* step = new ISwitchControl(&plug, at(268 + 24 * s, 372, steps), 8, &steps);
        // All sixteen step switches share parameter 8, 24 pixels apart, and steps 0, 4, 6, 8, 11
        // and 12 start on.
        step->value = (s % 4 == 0 || s == 6 || s == 11) ? 1.0 : 0.0;
        g->AttachControl(step);
    }
    const std::pair<int, const char*> tools[] = {{130, "editDraw_33x27.png"},  {133, "editSelect_33x27.png"},
                                                 {132, "editRand_33x27.png"},  {129, "editCopy_33x27.png"},
                                                 {131, "editPaste_33x27.png"}, {128, "editClear_33x27.png"}};
    // Six tool contacts on parameter 9, 40 pixels apart, with only the first, the draw tool, lit.
    for (int i = 0; i < 6; ++i) {
        IBitmap tool = image(tools[i].first, tools[i].second, 2);
        auto* contact = new IContactControl(&plug, at(30 + 40 * i, 440, tool), 9, &tool);
        contact->value = i == 0 ? 1.0 : 0.0;
        g->AttachControl(contact);
    }
    IBitmap panic = image(135, "panicbutton_29x19.png", 2);
    g->AttachControl(new IContactControl(&plug, at(280, 444, panic), 10, &panic));
    // A switch with no image on parameter 11 covers the top-left 100 by 40 pixels.
    g->AttachControl(new IInvisibleSwitchControl(&plug, IRECT(0, 0, 100, 40), 11));
    auto* status = new ITextControl(&plug, IRECT(30, 596, 600, 616), &white, "");
    status->text.mAlign = IText::kAlignNear;
    g->AttachControl(status);
    plug.AttachGraphics(g);
    // The status line has no parameter; its text is set once the editor is attached to the plug.
    status->SetTextFromPlug("Gate 75%  \xb7  Rate 1/16  \xb7  Key area 2");

    IRECT all(0, 0, kBackgroundWidth, kBackgroundHeight);
    g->Draw(&all);
    LICE_SysBitmap* surface = g->GetDrawBitmap();
    // The lit Hold lamp, the unlit Bypass lamp and the chosen key-area button show their states.
    EXPECT_GT(LICE_GETR(LICE_GetPixel(surface, 44 + 13, 170 + 11)), 200);
    EXPECT_LT(LICE_GETR(LICE_GetPixel(surface, 44 + 64 + 13, 170 + 11)), 120);
    const IRECT* chosen = keyAreas->ButtonRect(1);
    EXPECT_GT(LICE_GETR(LICE_GetPixel(surface, chosen->L + 3, chosen->T + 3)), 200);
    // (29, 595) lies just outside the status rectangle and serves as the background; the status
    // text must change more than 50 pixels.
    EXPECT_GT(inkedPixels(surface, IRECT(30, 596, 600, 616), LICE_GetPixel(surface, 29, 595)), 50);
    ASSERT_TRUE(LICE_WritePNG("stock-controls.png", surface, false));
}

} // namespace
