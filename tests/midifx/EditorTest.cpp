// The MIDI effect's editor, as QuiloAU's: Halvo builds it from the resources of the bundle the
// library registers, and the view factory hands the host its view.
#include "MidiFXFixture.h"

#include "IGraphicsLinux.h"
#include "IPlugAU_ViewFactory.h"
#include "lice/lice.h"

#include <memory>
#include <string>

namespace {

constexpr const char* kBundleID = "com.Halvo.audiounit.QuiloFX";

// The bundle of this build registered under the MIDI effect's identifier, as the library
// registers it when it loads, before the entry makes Halvo.
class MidiFXEditor : public MidiFXFixture {
protected:
    void SetUp() override {
        CFBundleRegisterFolder(kBundleID, QUILO_MIDIFX_BUNDLE);
        MidiFXFixture::SetUp();
    }
    void TearDown() override {
        MidiFXFixture::TearDown();
        CFBundleUnregister(kBundleID);
    }
};

TEST_F(MidiFXEditor, TheViewFactorysViewDrawsTheEditorFromTheBundle) {
    auto* editor = dynamic_cast<IGraphicsLinux*>(plug()->GetGUI());
    ASSERT_NE(nullptr, editor);
    EXPECT_EQ(std::string(QUILO_MIDIFX_BUNDLE) + "/Contents/Resources", editor->GetResourceDir());

    void* factory = IPlugAUViewFactory::Init();
    NSView* view = IPlugAUViewFactory::UIViewForAudioUnit(factory, unit, NSSize{0, 0});
    ASSERT_NE(nullptr, view);
    EXPECT_EQ(editor->Width(), static_cast<int>(view->frameSize.width));
    EXPECT_EQ(editor->Height(), static_cast<int>(view->frameSize.height));

    IRECT all(0, 0, editor->Width(), editor->Height());
    ASSERT_TRUE(editor->Draw(&all));
    // The product background shows where no control lies: the corners and the top edge.
    std::unique_ptr<LICE_IBitmap> background(
        LICE_LoadPNG((std::string(QUILO_RESOURCE_DIR) + "/background.png").c_str()));
    ASSERT_NE(nullptr, background);
    LICE_IBitmap* drawn = editor->GetDrawBitmap();
    const int w = editor->Width(), h = editor->Height();
    for (const auto& p : {std::pair<int, int>{2, 2}, {w / 2, 2}, {w - 3, 2}, {2, h - 3}, {w - 3, h - 3}})
        EXPECT_EQ(LICE_GetPixel(background.get(), p.first, p.second), LICE_GetPixel(drawn, p.first, p.second))
            << p.first << "," << p.second;
    ASSERT_TRUE(
        LICE_WritePNG((std::string(QUILO_BUILD_DIR) + "/au-midifx-editor.png").c_str(), drawn, false));
    IPlugAUViewFactory::Release(factory);
}

} // namespace
