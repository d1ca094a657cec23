// The custom controls drawn through the editor surface: with coded images, whose pixels tell which
// frame of which image went where, and with the product images into custom-controls.png to look at.
#include "ViewsFixture.h"

#include "DoubleRadioButtonsListener.h"
#include "ICustomKnobMultiControl.h"
#include "ICustomRadioButtonsControl.h"
#include "ICustomSwitchControl.h"
#include "ICustomTextControl.h"
#include "ImageTable.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// Loads a generated font through the editor's resource layer.
struct Font {
    // Walks kFontTable for the entry named name. On a match it loads the atlas image under
    // idOffset plus the entry's atlas id, loads the descriptor under the entry's descriptor id
    // without the offset, and parses the descriptor into font. Without a match, both members keep
    // their default state. The descriptor buffer belongs to the unique_ptr and is released once
    // parsed.
    Font(IGraphics* g, const char* name, int idOffset) {
        for (const FontResource& res : kFontTable)
            if (std::string(res.name) == name) {
                atlas = g->LoadIBitmap(idOffset + res.atlasId, (std::string(name) + ".png").c_str());
                std::unique_ptr<char[]> xml(
                    g->LoadFile(res.descriptorId, (std::string(name) + ".fnt").c_str()));
                font.loadDescriptor(xml.get());
            }
    }
    // Declared before font, so it is already constructed when font is initialised with its
    // address.
    IBitmap atlas;
    BitmapText font{&atlas};
};

// Fills the surface black first, so faded buttons blend over a known colour. Then it draws a
// five-button group on parameter 4 with two enabled, and reads one pixel per button from the drawn
// bitmap.
TEST(ControlSheet, CodedRadioGroupShowsItsFramesAndFadesUnusableButtons) {
    ViewEditor e(200, 60);
    e.g->SetResourceDir(QUILO_CODED_RESOURCE_DIR);
    e.attach(new ProbeControl(&e.plug, IRECT(0, 0, 200, 60), [](IGraphics* g) {
        IRECT all(0, 0, 200, 60);
        g->FillIRect(&COLOR_BLACK, &all);
    }));
    // Coded id 111 gives red 11 in both frames of this two-frame image.
    IBitmap button = e.g->LoadIBitmap(111, "button_27x23.png", 2);
    auto* radio =
        e.attach(new ICustomRadioButtonsControl(&e.plug, IRECT(10, 10, 190, 33), 4, 5, &button, kHorizontal));
    // Value 0.25 selects button 1, which shows frame 2. As the expected colours show, with enabled
    // count 2 buttons 0 to 2 keep full weight and 3 and 4 are faded.
    radio->enabledCount = 2;
    radio->value = 0.25;
    e.attachGraphics();
    IRECT all(0, 0, 200, 60);
    e.g->Draw(&all);
    // Coded frames: red = id - 100, green = frame; a faded frame 2 is 0.15 of it over black.
    const int red[] = {11, 11, 11, 2, 2};
    // For the faded buttons, 0.15 × 11 ≈ 1.65 and 0.15 × 2 = 0.3, so red 2 and green 0 match
    // within the tolerance of one.
    const int green[] = {1, 2, 1, 0, 0};
    for (int i = 0; i < 5; ++i) {
        // Samples 5 px right of each button's left edge at y 20, inside the group's rows 10 to 33.
        LICE_pixel p = LICE_GetPixel(e.g->GetDrawBitmap(), radio->ButtonRect(i)->L + 5, 20);
        EXPECT_NEAR(LICE_GETR(p), red[i], 1) << i;
        EXPECT_NEAR(LICE_GETG(p), green[i], 1) << i;
    }
}

// Builds each custom control on the product images and checks, from the recorded calls of one full
// draw, which frames and how many glyphs came out. The result goes to custom-controls.png for a
// person to inspect.
TEST(ControlSheet, CustomControlsOnTheProductImages) {
    constexpr int kProductIds = 3000;
    constexpr int kWidth = 600, kHeight = 260;
    ViewEditor e(kWidth, kHeight);
    // Parameter 6 displays "Virtual output" at index 1; the switch below draws this text, and the
    // glyph count at the end depends on it.
    e.textParam(6, {"Host", "Virtual output"}, 1);
    e.g->SetResourceDir(QUILO_RESOURCE_DIR);
    // Each id is kProductIds plus the id the coded test uses for the same image, for example 3111
    // for button_27x23.png.
    e.g->AttachBackground(kProductIds + 101, "background.png");
    Font white(e.g, "Calibri_12px_white", kProductIds);
    Font plain(e.g, "Calibri_12px", kProductIds);
    Font small(e.g, "Calibri_10px", kProductIds);
    auto caption = [&](IRECT r, const char* text) {
        auto* c = e.attach(new ICustomTextControl(&e.plug, r, text));
        c->font = &small.font;
    };

    IBitmap button = e.g->LoadIBitmap(kProductIds + 111, "button_27x23.png", 2);
    auto* limited = e.attach(
        new ICustomRadioButtonsControl(&e.plug, IRECT(30, 110, 230, 133), 1, 5, &button, kHorizontal));
    limited->enabledCount = 2;
    limited->value = 0.25;
    limited->font = &white.font;
    const char* numbers[] = {"1", "2", "3", "4", "5"};
    for (int i = 0; i < 5; ++i)
        limited->SetLabel(i, numbers[i]);
    caption(IRECT(30, 136, 230, 150), "5 buttons, enabled count 2");

    IBitmap small23 = e.g->LoadIBitmap(kProductIds + 138, "Sbutton_23x21.png", 2);
    ICustomRadioButtonsControl* coupled[2];
    const char* letters[][4] = {{"A", "B", "C", "D"}, {"1/4", "1/8", "1/16", "1/32"}};
    for (int k = 0; k < 2; ++k) {
        coupled[k] = e.attach(new ICustomRadioButtonsControl(
            &e.plug, IRECT(30, 160 + 26 * k, 200, 181 + 26 * k), 2 + k, 4, &small23, kHorizontal));
        coupled[k]->font = &white.font;
        for (int i = 0; i < 4; ++i)
            coupled[k]->SetLabel(i, letters[k][i]);
    }
    // With four buttons, 1/3 selects button 1. The frame checks below show this selection hidden
    // once the other group has been clicked.
    coupled[0]->value = 1.0 / 3.0;
    caption(IRECT(30, 212, 200, 226), "coupled: the second clicked");
    // Couples the two groups. The click below goes to coupled[1], so coupled[0] stops showing its
    // selection.
    DoubleRadioButtonsListener listener(coupled[0], coupled[1]);

    IBitmap freeButton = e.g->LoadIBitmap(kProductIds + 106, "freebutton_38x19.png", 2);
    auto* output = e.attach(new ICustomSwitchControl(&e.plug, IRECT(270, 110, 390, 130), 6, &freeButton));
    // Without drawn the switch draws nothing. With a font set and bitmapMode off, it draws its
    // parameter's display text instead of a frame.
    output->drawn = true;
    output->font = &plain.font;
    output->promptOnClick = true;
    caption(IRECT(270, 136, 390, 150), "value-text switch");
    auto* status = e.attach(new ICustomTextControl(&e.plug, IRECT(270, 164, 560, 182), ""));
    status->font = &white.font;
    caption(IRECT(270, 186, 560, 200), "text control");

    IBitmap knob = e.g->LoadIBitmap(kProductIds + 109, "unipolar_knob_with_ring_127frames.png", 127);
    const double knobValues[] = {0.0, 0.5, 1.0};
    const char* knobCaptions[] = {"0", "0.5", "1"};
    ICustomKnobMultiControl* knobs[3];
    for (int i = 0; i < 3; ++i) {
        // Knobs stand 50 px apart from x 420. The knob check later reads the area 420..560 by
        // 100..136, which has to hold all three.
        IRECT r(420 + 50 * i, 100, 420 + 50 * i + kKnobSize, 100 + kKnobSize);
        knobs[i] = e.attach(new ICustomKnobMultiControl(&e.plug, r, 7 + i, &knob, kVertical, 5.0));
        knobs[i]->value = knobValues[i];
        caption(IRECT(r.L - 7, r.B + 2, r.R + 7, r.B + 16), knobCaptions[i]);
    }
    e.attachGraphics();
    status->SetTextFromPlug("Pattern 3 copied to pattern 7");
    IMouseMod left(true, false);
    // The press goes through the graphics object, which routes it to the control under the point 4
    // px inside button 2 of coupled[1].
    e.g->OnMouseDown(coupled[1]->ButtonRect(2)->L + 4, coupled[1]->rect.T + 4, &left);

    IRECT all(0, 0, kWidth, kHeight);
    // Clears earlier records, so the checks see this one full draw only.
    e.draws.calls.clear();
    e.g->Draw(&all);
    // Collects the frame numbers of bitmap-frame calls lying wholly inside area, in drawing order.
    auto framesIn = [&](const IRECT& area) {
        std::vector<int> frames;
        for (const RecordedCall& c : e.draws.calls)
            if (c.call.op == IDrawCall::kBitmapFrame && c.call.rect.T >= area.T && c.call.rect.B <= area.B &&
                c.call.rect.L >= area.L && c.call.rect.R <= area.R)
                frames.push_back(c.call.frame);
        return frames;
    };
    // Button 1 is selected (frame 2), and buttons 3 and 4 show the faded frame 2.
    EXPECT_EQ(framesIn(limited->rect), (std::vector<int>{1, 2, 1, 2, 2}));
    EXPECT_EQ(framesIn(coupled[0]->rect), (std::vector<int>{1, 1, 1, 1}));
    // Only the clicked group shows a selection, at button 2; coupled[0] draws every button at
    // frame 1.
    EXPECT_EQ(framesIn(coupled[1]->rect), (std::vector<int>{1, 1, 2, 1}));
    // Frames count from 1 here, so the values 0, 0.5 and 1 map to frames 1, 0.5 × 126 + 1 = 64,
    // and 127.
    EXPECT_EQ(framesIn(IRECT(420, 100, 560, 136)), (std::vector<int>{1, 64, 127}));
    int glyphs = 0;
    for (const RecordedCall& c : e.draws.calls)
        glyphs += c.call.op == IDrawCall::kBitmapSource && c.call.rect.T >= 110 && c.call.rect.B <= 130 &&
                  c.call.rect.L >= 270 && c.call.rect.R <= 390;
    // "Virtual output" has 14 characters counting the space, and each is one source blit inside
    // the switch's rectangle.
    EXPECT_EQ(glyphs, 14) << "\"Virtual output\", one call per character";
    // Written into the working directory; the assertion fails the test if the PNG cannot be
    // written.
    ASSERT_TRUE(LICE_WritePNG("custom-controls.png", e.g->GetDrawBitmap(), false));
}

} // namespace
