// The editor of an Audio Unit build: a surface that reads its resources from the bundle the
// library registered, and the host's way to it: the view component list (18), the Cocoa view (31)
// and the view factory's view.
#include "AUFixture.h"
#include "support/BundleResources.h"

#include "IGraphicsLinux.h"
#include "IPlugAU_ViewFactory.h"
#include "lice/lice.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// The identifier that tests register and unregister the bundle folder under.
constexpr const char* kBundleID = "com.Halvo.audiounit.Quilo";

// Converts into a 512-byte UTF-8 buffer, which is long enough for the paths and view class names
// compared here.
std::string text(CFStringRef s) {
    char buf[512] = "";
    CFStringGetCString(s, buf, sizeof buf, kCFStringEncodingUTF8);
    return buf;
}

// A missing file yields an empty vector, which the surface test rejects with ASSERT_FALSE(empty).
std::vector<char> fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

using AUEditor = AUFixture;

TEST(AUBundleResources, AreTheRegisteredBundlesContentsResources) {
    struct Case {
        const char* what;
        const char* folder; // null: not registered
        std::string expected;
    };
    const Case cases[] = {
        {"registered", "/opt/Quilo.component", "/opt/Quilo.component/Contents/Resources"},
        {"not registered", nullptr, ""},
    };
    for (const Case& c : cases) {
        // Unregistering first means each case starts with nothing registered under the identifier,
        // whatever an earlier case left behind.
        CFBundleUnregister(kBundleID);
        if (c.folder) CFBundleRegisterFolder(kBundleID, c.folder);
        EXPECT_EQ(c.expected, IPlugAUBundleResourceDir(kBundleID)) << c.what;
    }
    // A null identifier gives an empty directory rather than a lookup.
    EXPECT_EQ("", IPlugAUBundleResourceDir(nullptr));
    // Removes the registration so later tests start unregistered.
    CFBundleUnregister(kBundleID);
}

TEST(AUBundleResources, TheQuiloAUBundleCarriesEveryGeneratedResource) {
    ExpectBundleCarriesEveryResource(QUILO_AU_BUNDLE, QUILO_RESOURCE_DIR);
}

// With the QuiloAU bundle of this build registered, as the library registers it when it loads.
TEST_F(AUEditor, TheSurfaceReadsTheBundlesResourcesAndTheHostOpensItsView) {
    // The bundle must be registered before the surface is made, because the surface takes its
    // resource directory from the registration.
    CFBundleRegisterFolder(kBundleID, QUILO_AU_BUNDLE);
    IGraphicsLinux* editor = IPlugAUMakeGraphics(plug, kBundleID, 240, 120, 0);
    ASSERT_NE(nullptr, editor);
    EXPECT_EQ(std::string(QUILO_AU_BUNDLE) + "/Contents/Resources", editor->GetResourceDir());
    // The bundle carries the build's generated resources.
    char* skin = editor->LoadFile(0, "resources/images/background.png");
    ASSERT_NE(nullptr, skin);
    const std::vector<char> generated = fileBytes(std::string(QUILO_RESOURCE_DIR) + "/background.png");
    ASSERT_FALSE(generated.empty());
    // Only the first generated.size() bytes are compared, so the loaded file must start with the
    // generated PNG.
    EXPECT_EQ(0, std::memcmp(skin, generated.data(), generated.size()));
    // The buffer LoadFile returns belongs to the caller and is released with delete[].
    delete[] skin;
    IBitmap background = editor->LoadIBitmap(101, "resources/images/background.png");
    ASSERT_NE(nullptr, background.mData);
    editor->Resize(background.W, background.H);
    IRECT all(0, 0, background.W, background.H);
    editor->AttachControl(new IBitmapControl(plug, all, -1, &background));
    // Once the graphics are attached, the view requests below have an editor to open.
    plug->AttachGraphics(editor);

    ComponentDescription ui{};
    ASSERT_EQ(noErr, get(kAudioUnitProperty_GetUIComponentList, kAudioUnitScope_Global, 0, &ui));
    EXPECT_EQ(0x61757677u, ui.componentType);
    AudioUnitCocoaViewInfo cocoa{};
    ASSERT_EQ(noErr, get(kAudioUnitProperty_CocoaUI, kAudioUnitScope_Global, 0, &cocoa));
    // CFURLCopyFileSystemPath returns a copy, and the view info holds retained objects; all three
    // are released so TearDown's live-object count matches.
    CFStringRef path = CFURLCopyFileSystemPath(cocoa.mCocoaAUViewBundleLocation, kCFURLPOSIXPathStyle);
    EXPECT_EQ(QUILO_AU_BUNDLE, text(path));
    EXPECT_EQ("Quilo_View_64_au", text(cocoa.mCocoaAUViewClass[0]));
    CFRelease(path);
    CFRelease(cocoa.mCocoaAUViewBundleLocation);
    CFRelease(cocoa.mCocoaAUViewClass[0]);

    void* factory = IPlugAUViewFactory::Init();
    NSView* view = IPlugAUViewFactory::UIViewForAudioUnit(factory, unit, NSSize{0, 0});
    ASSERT_NE(nullptr, view);
    ASSERT_TRUE(editor->Draw(&all));
    // The product background's own pixels, not an empty surface.
    LICE_IBitmap* drawn = editor->GetDrawBitmap();
    // Samples three points across the middle row, near both edges and at the centre, and compares
    // them with the loaded bitmap.
    for (int x : {5, background.W / 2, background.W - 5})
        EXPECT_EQ(LICE_GetPixel(background.mData, x, background.H / 2),
                  LICE_GetPixel(drawn, x, background.H / 2))
            << x;
    // Writes the drawn surface into the build folder so the result can be looked at.
    ASSERT_TRUE(LICE_WritePNG((std::string(QUILO_BUILD_DIR) + "/au-editor.png").c_str(), drawn, false));
    IPlugAUViewFactory::Release(factory);
    CFBundleUnregister(kBundleID);
}

} // namespace
