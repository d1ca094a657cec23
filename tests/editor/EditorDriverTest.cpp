// The editor driver over the tool's panel, headless: scripts play the user, and what they change
// is what a musician would see change.
#include "DemoPanel.h"
#include "EditorDriver.h"
#include "Halvo.h"
#include "HeadlessView.h"
#include "IGraphicsLinux.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>

namespace {

struct PanelFixture : ::testing::Test {
    // Builds the panel the way the editor does: graphics created, panel built on it, graphics
    // attached, window opened, and only then the driver wrapped around it.
    PanelFixture() : plug(std::make_unique<Halvo>(IPlugInstanceInfo())) {
        g = new IGraphicsLinux(plug.get(), DemoPanel::kWidth, DemoPanel::kHeight, 30);
        DemoPanel::Build(plug.get(), g);
        plug->AttachGraphics(g);
        g->OpenWindow(nullptr);
        driver = std::make_unique<EditorDriver>(g);
    }
    // Runs the lines; the error of the first that fails, or "".
    std::string run(const std::string& script) {
        // The script is read from a string, and whatever the driver writes to its error stream is
        // returned, so an empty result means every line passed.
        std::istringstream in(script);
        std::ostringstream err;
        driver->RunScript(in, err);
        return err.str();
    }

    std::unique_ptr<Halvo> plug;
    IGraphicsLinux* g;
    std::unique_ptr<EditorDriver> driver;
};

// The middle of step s's switch and of the scale key's knob.
std::string step(int s) {
    // x is the left edge of step 0's switch plus s step pitches plus half a switch width; y is
    // half a switch height below the top.
    return std::to_string(DemoPanel::kStepX0 + s * DemoPanel::kStepPitch + DemoPanel::kStepW / 2) + " " +
           std::to_string(DemoPanel::kStepY + DemoPanel::kStepH / 2);
}
// The centre of the scale key's knob, which a right click opens as a menu.
const std::string scaleKey = std::to_string(DemoPanel::kScaleKeyX + DemoPanel::kKnobSize / 2) + " " +
                             std::to_string(DemoPanel::kKnobY + DemoPanel::kKnobSize / 2);

TEST_F(PanelFixture, AScriptClicksAStepAndChoosesANoteFromTheScaleKeysMenu) {
    // Each "menu" line gives the answer before the right click opens the menu: "D#" picks by name,
    // "cancel" keeps D#, and "#11" picks by index the twelfth entry, B.
    EXPECT_EQ(run("# steps start on\n"
                  "expect-param 1281 1\n"
                  "click " +
                  step(0) +
                  "\n"
                  "expect-param 1281 0\n"
                  "menu D#\n"
                  "rightclick " +
                  scaleKey +
                  "\n"
                  "expect-menu C|C#|D|D#|E|F|F#|G|G#|A|A#|B\n"
                  "expect-param 3254 D#\n"
                  "menu cancel\n"
                  "rightclick " +
                  scaleKey +
                  "\n"
                  "expect-param 3254 D#\n"
                  "menu #11\n"
                  "rightclick " +
                  scaleKey +
                  "\n"
                  "expect-param 3254 B\n"),
              "");
    // Errors name the failing line counting from 1 and show the text the parameter displays.
    EXPECT_EQ(run("expect-param 1282 0"), "line 1: parameter 1282 shows \"1\", not \"0\"\n");
    EXPECT_EQ(run("click 1"), "line 1: click X Y\n");
    EXPECT_EQ(run("\nfly 1 2"), "line 2: unknown command fly\n");
    EXPECT_EQ(run("type 12"), "line 1: no text field is open\n");
}

TEST_F(PanelFixture, TicksPresentWhatChangedAndSnapshotsShowIt) {
    // A first tick presents the initial state, so the count taken next is the baseline for the
    // click.
    driver->Tick();
    const size_t before = driver->Presented().size();
    // A pixel inside step 0's switch, sampled before the click so the redraw can be detected.
    const unsigned lit = driver->Pixel(DemoPanel::kStepX0 + 11, DemoPanel::kStepY + 6);
    EXPECT_EQ(run("click " + step(0) + "\ntick"), "");
    // The tick after the click must present exactly one changed area.
    ASSERT_EQ(driver->Presented().size(), before + 1);
    const ViewArea shown = driver->Presented().back();
    // Presented areas are in view coordinates with y counted from the bottom; FromView converts
    // them back using the panel height, and the result must cover step 0's switch.
    const IRECT r = IGraphicsLinux::FromView(shown, DemoPanel::kHeight);
    EXPECT_LE(r.L, DemoPanel::kStepX0);
    EXPECT_GE(r.R, DemoPanel::kStepX0 + DemoPanel::kStepW);
    EXPECT_NE(driver->Pixel(DemoPanel::kStepX0 + 11, DemoPanel::kStepY + 6), lit) << "the step is drawn off";
}

TEST_F(PanelFixture, ViewAndX11EventsReachTheSameControlAsEditorPoints) {
    // Step 2's switch at editor (309, 106): X11 pixel (311, 109), view point (311, 680 - 109).
    const int H = DemoPanel::kHeight;
    // The view y is 680 - 109 + 0.6 = 571.6; the fractional coordinates must still land on step
    // 2's switch.
    driver->ViewMouseDown(311.4, H - 109 + 0.6, 1, 0, 1);
    driver->ViewMouseUp(311.4, H - 109 + 0.6, 1, 0);
    // The view click turns step 2 from on to off, and the X11 click turns it back on.
    EXPECT_EQ(driver->ParamText(1282), "0");
    driver->X11Press(1, 311, 109, 0, 50000);
    driver->X11Release(1, 311, 109, 0);
    EXPECT_EQ(driver->ParamText(1282), "1");
    // Return (code 36) is no key of the editor's; two characters are dropped.
    EXPECT_FALSE(driver->ViewKeyDown(36, "\r"));
    EXPECT_FALSE(driver->ViewKeyDown(0, "ab"));
}

} // namespace
