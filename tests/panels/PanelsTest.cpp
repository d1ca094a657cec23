/*
 * Tests for the info panel and the settings panel of the preset dialogs, driven through a bare
 * editor that has only the backdrop. Most of them use a one-glyph synthetic font over the real
 * atlas, so line heights and glyph positions are known numbers. A Recorder hooked into the
 * graphics captures each draw call, which lets the two-pass drawing be checked: the first Draw
 * after a change only measures and lays out, and the next one paints. Snapshots of both panels are
 * written with the product's font.
 */
#include "PanelsFixture.h"

#include "IDrawRecorder.h"
#include "InfoControl.h"
#include "ParamMap.h"
#include "SettingsControl.h"

#include <gtest/gtest.h>

namespace {

// Line height 12; 'A' 7 pixels wide; no blank.
constexpr const char* kSyntheticDescriptor = R"(<?xml version="1.0"?>
<font>
  <info face="Synthetic" size="12"/>
  <common lineHeight="12" base="9" pages="1"/>
  <chars count="1">
    <char id="65" x="0" y="0" width="6" height="8" xoffset="1" yoffset="2" xadvance="7"/>
  </chars>
</font>)";

// Once passed to SetDrawRecorder, it keeps every draw call in order. Detach it before it goes out
// of scope.
class Recorder : public IDrawRecorder {
public:
    void Record(const IDrawCall& call) override { calls.push_back(call); }
    std::vector<IDrawCall> calls;
    // Each comparison adds 0 or 1, so the result is how many recorded calls used this op.
    int count(IDrawCall::EOp op) const {
        int n = 0;
        for (const IDrawCall& c : calls)
            n += c.op == op;
        return n;
    }
};

// Rectangles are compared as "L,T,R,B" strings so that a failed expectation prints all four edges.
std::string rectText(const IRECT& r) {
    return std::to_string(r.L) + "," + std::to_string(r.T) + "," + std::to_string(r.R) + "," +
           std::to_string(r.B);
}

// Sharing the atlas with the real font lets the synthetic font draw. Only its descriptor, and so
// its metrics, differ: line height 12 and an advance of 7 for 'A'.
class Panels : public HalvoEditorTest {
protected:
    void SetUp() override {
        HalvoEditorTest::SetUp();
        makePlug();
        synthetic = std::make_unique<BitmapText>(&atlas);
        synthetic->loadDescriptor(kSyntheticDescriptor);
    }
    std::unique_ptr<BitmapText> synthetic;
};

// Turns each line into its text, with two leading spaces when indented, followed by the left and
// top alignment digits. An indented "AA" aligned 1 and 1 gives "  AA 11", and an indented empty
// line gives "   11".
std::vector<std::string> described(const std::vector<TextLine>& lines) {
    std::vector<std::string> out;
    for (const TextLine& l : lines)
        out.push_back((l.indent ? "  " : "") + l.text + " " + std::to_string(l.leftAlign) +
                      std::to_string(l.topAlign));
    return out;
}

// Texts that are empty or only whitespace give the single line "NO INFO" aligned 0 and 0.
// Otherwise all four headings appear, each followed by an indented line, which is empty for an
// empty text. Surrounding whitespace is trimmed.
TEST_F(Panels, InfoLinesFromThePresetTexts) {
    struct Case {
        const char* name;
        const char* texts[4];
        std::vector<std::string> lines;
    } cases[] = {
        {"all empty", {"", "", "", ""}, {"NO INFO 00"}},
        {"only blanks and line breaks", {" \t", "\r\n", "\n \n", "  "}, {"NO INFO 00"}},
        {"only a name",
         {"AA", "", "", ""},
         {"NAME: 11", "  AA 11", "AUTHOR: 11", "   11", "DESCRIPTION: 11", "   11", "USAGE: 11", "   11"}},
        {"leading and trailing blanks go",
         {"", "", " \t AA\n", ""},
         {"NAME: 11", "   11", "AUTHOR: 11", "   11", "DESCRIPTION: 11", "  AA 11", "USAGE: 11", "   11"}},
    };
    // One control serves every case, so each setData must replace the previous lines, not add to
    // them.
    auto* info = attach(new InfoControl(plug.get(), IRECT(0, 0, 200, 100), synthetic.get()));
    for (const Case& c : cases) {
        info->setData(c.texts[0], c.texts[1], c.texts[2], c.texts[3]);
        EXPECT_EQ(described(info->getLines()), c.lines) << c.name;
    }
}

TEST_F(Panels, LongDescriptionsWrapWithTheirIndent) {
    // Inset by 5 on each side: 90 wide, broken past 90 - 20 pixels.
    auto* info = attach(new InfoControl(plug.get(), IRECT(0, 0, 100, 100), synthetic.get()));
    // 25 glyphs at 7 pixels are 175 pixels with no blank to break at, so the text must be cut
    // inside the word.
    const std::string description(25, 'A');
    info->setData("AA", "", description.c_str(), "");
    std::vector<std::string> pieces;
    std::string joined;
    // The flag turns on only after the "DESCRIPTION:" heading has been checked, so the heading
    // itself is never collected. The loop stops at the next heading.
    bool inDescription = false;
    for (const TextLine& l : info->getLines()) {
        if (l.text == "USAGE:") break;
        if (inDescription) {
            EXPECT_TRUE(l.indent) << l.text;
            pieces.push_back(l.text);
            joined += l.text;
        }
        inDescription = inDescription || l.text == "DESCRIPTION:";
    }
    EXPECT_EQ(joined, description);
    // At most 11 glyphs fit in a piece (77 / 7), so 25 glyphs need at least three pieces. Joining
    // them back must give the text unchanged.
    ASSERT_EQ(pieces.size(), 3u);
    for (const std::string& p : pieces)
        EXPECT_LE(p.size() * 7, 77u) << p;
}

TEST_F(Panels, InfoMeasuresFirstThenDrawsItsBoxAndLines) {
    auto* info = attach(new InfoControl(plug.get(), IRECT(10, 20, 210, 40), synthetic.get()));
    openEditor();
    Recorder drawn;
    g->SetDrawRecorder(&drawn);
    info->setData("AA", "A", "", "");
    // -1 forces the next Draw to measure again.
    info->measuredHeight = -1;
    info->Draw(g);
    EXPECT_TRUE(drawn.calls.empty());
    // Eight lines, four headings and four texts, at height 12 plus 10 make 106. The rect grows
    // from top 20 to bottom 126, and the control stays dirty so that the next frame paints.
    EXPECT_EQ(info->measuredHeight, 8 * 12 + 10);
    EXPECT_EQ(rectText(info->rect), "10,20,210,126");
    EXPECT_TRUE(info->IsDirty());

    // The second pass paints: first a nearly opaque fill over the grown rect, then its outline.
    info->Draw(g);
    ASSERT_GE(drawn.calls.size(), 2u);
    EXPECT_EQ(drawn.calls[0].op, IDrawCall::kFillRect);
    EXPECT_EQ(rectText(drawn.calls[0].rect), "10,20,210,126");
    EXPECT_EQ(drawn.calls[0].color.A, 250);
    EXPECT_EQ(drawn.calls[0].color.R, 62);
    EXPECT_EQ(drawn.calls[1].op, IDrawCall::kRect);
    // "AA" indented on line 1: glyphs from left + 5 + 10 and below top + 5 + 12.
    std::vector<int> xs;
    // Keeps the glyphs of the second line, whose tops lie in 37..48. The first 'A' sits at 10 + 15
    // plus xoffset 1 = 26, and the second one 7 pixels further on, at 33.
    for (const IDrawCall& c : drawn.calls)
        if (c.op == IDrawCall::kBitmapSource && c.rect.T >= 20 + 5 + 12 && c.rect.T < 20 + 5 + 24)
            xs.push_back(c.rect.L);
    EXPECT_EQ(xs, (std::vector<int>{10 + 15 + 1, 10 + 15 + 8}));
    // The lines carry alignments 1 and 1, yet the shared font must be left at 0 and 0 once drawing
    // is done.
    EXPECT_EQ(synthetic->leftAlign, 0);
    EXPECT_EQ(synthetic->topAlign, 0);
    g->SetDrawRecorder(nullptr);
}

// The click at (100, 100) falls inside the shown panel's rect, and that alone hides it.
TEST_F(Panels, AClickHidesTheInfoPanel) {
    auto* info = attach(new InfoControl(plug.get(), IRECT(10, 20, 210, 140), synthetic.get()));
    openEditor();
    info->Hide(false);
    click(100, 100);
    EXPECT_TRUE(info->hidden);
}

// Seven switches become rows of the settings panel. Each starts at (0, 0) and is placed only by
// the panel's layout. The panel is hidden before the editor opens.
class SettingsPanel : public Panels {
protected:
    void build() {
        switchImage = g->LoadIBitmap(107, "buttonOnOff_27x23.png", 2);
        settings = attach(new SettingsControl(plug.get(), IRECT(20, 20, 320, 30), font.get()));
        const int params[] = {ParamMap::kSettingNoteNames,          ParamMap::kSettingStartNotesImmediately,
                              ParamMap::kSettingOrderOnly,          ParamMap::kSettingTransposeAsSemitones,
                              ParamMap::kSettingTransposeAllOutput, ParamMap::kSettingDisableControlZone,
                              ParamMap::kSettingGateLengthInSteps};
        for (int i = 0; i < 7; ++i) {
            switches[i] =
                attach(new ISwitchControl(plug.get(), IRECT(0, 0, 27, 23), params[i], &switchImage));
            settings->addControl(switches[i], SettingsControl::kLabels[i]);
        }
        settings->Hide(true);
        openEditor();
    }
    IBitmap switchImage;
    SettingsControl* settings = nullptr;
    ISwitchControl* switches[7] = {};
};

// Row i starts at 20 + (i + 1) * 30, below the title line, and 5 pixels in from the panel's left:
// row 0 covers 25..52 across and 50..73 down. The hit rect must match the drawn one.
TEST_F(SettingsPanel, RowsSitThirtyPixelsApartAndHitWhereTheyAreDrawn) {
    build();
    for (int i = 0; i < 7; ++i) {
        SCOPED_TRACE(i);
        const int top = 20 + (i + 1) * 30;
        EXPECT_EQ(rectText(switches[i]->rect), rectText(IRECT(25, top, 52, top + 23)));
        EXPECT_EQ(rectText(switches[i]->targetRect), rectText(switches[i]->rect));
        EXPECT_TRUE(switches[i]->hidden);
    }
}

// Showing the panel does not lay it out. The first Draw places and draws only the seven switches,
// with no fill, and sets height to one text line plus seven 30-pixel rows plus 10. The second Draw
// paints the box, its outline, the switches and the label glyphs.
TEST_F(SettingsPanel, FirstOpeningDrawsOnlyTheRowsThenTheWholePanel) {
    build();
    Recorder drawn;
    g->SetDrawRecorder(&drawn);
    settings->Hide(false);
    // Not laid out yet: the switches stay hidden with the panel shown.
    EXPECT_TRUE(switches[0]->hidden);
    settings->Draw(g);
    EXPECT_EQ(drawn.count(IDrawCall::kFillRect), 0);
    EXPECT_EQ(drawn.count(IDrawCall::kBitmapFrame), 7);
    EXPECT_FALSE(switches[0]->hidden);
    EXPECT_TRUE(settings->IsDirty());
    const int h = font->LineHeight();
    EXPECT_EQ(settings->height, h + 7 * 30 + 10);
    EXPECT_EQ(settings->rect.B, 20 + settings->height);

    drawn.calls.clear();
    settings->Draw(g);
    EXPECT_EQ(drawn.count(IDrawCall::kFillRect), 1);
    EXPECT_EQ(drawn.count(IDrawCall::kRect), 1);
    EXPECT_EQ(drawn.count(IDrawCall::kBitmapFrame), 7);
    EXPECT_GT(drawn.count(IDrawCall::kBitmapSource), 60);
    g->SetDrawRecorder(nullptr);
    // The snapshot keeps a 10-pixel margin of backdrop around the panel.
    snapshot("settings-panel.png", IRECT(10, 10, 330, 20 + settings->height + 10));

    // Laid out, the rows hide and show with the panel.
    settings->Hide(true);
    EXPECT_TRUE(switches[3]->hidden);
    settings->Hide(false);
    EXPECT_FALSE(switches[3]->hidden);
}

// Clicks a switch row, then clicks the panel beside the rows. The first click must flip the
// parameter and leave the panel open; the second must close it.
TEST_F(SettingsPanel, ASwitchRowTogglesItsSwitchAndAClickElsewhereCloses) {
    build();
    settings->Hide(false);
    IRECT all(0, 0, kWidth, kHeight);
    // The first full draw lays out the rows and the second paints them, so that clicks find the
    // switches in place.
    g->Draw(&all);
    g->Draw(&all);
    IParam* orderOnly = plug->GetParam(ParamMap::kSettingOrderOnly);
    const double before = orderOnly->GetNormalized();
    // The third row's switch.
    click(30, 20 + 3 * 30 + 5);
    EXPECT_NE(orderOnly->GetNormalized(), before);
    EXPECT_FALSE(settings->hidden);
    // Beside the switches, on the panel.
    IMouseMod left(true, false);
    // The point is on the panel but right of every switch. It goes straight to the panel, which
    // hides itself together with its rows.
    settings->OnMouseDown(200, 20 + 3 * 30 + 5, &left);
    EXPECT_TRUE(settings->hidden);
    EXPECT_TRUE(switches[2]->hidden);
}

// Uses the product's font and four real texts. The long description wraps, so the panel measures
// more than eight lines. The full draw only measures, and the snapshot's own draw is the pass that
// paints.
TEST_F(Panels, InfoSnapshotShowsAFourTextPreset) {
    auto* info = attach(new InfoControl(plug.get(), IRECT(20, 20, 320, 40), font.get()));
    openEditor();
    info->setData("Rolling Bass", "Halvo",
                  "  A sixteenth-note bass line that climbs through the held chord and falls back on the "
                  "last step of each bar.",
                  "Hold a chord in the lower octaves; turn Gate down for a tighter feel.");
    info->measuredHeight = -1;
    info->Hide(false);
    IRECT all(0, 0, kWidth, kHeight);
    g->Draw(&all);
    EXPECT_GT(info->measuredHeight, 8 * font->LineHeight());
    snapshot("info-panel.png", IRECT(10, 10, 330, 20 + info->measuredHeight + 10));
}

} // namespace
