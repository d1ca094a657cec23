// The test host on an Audio Unit library made from the test plug-in: what a host finds in the
// library, its order of requests, the view-factory class, and that closing leaves no CF object;
// and the component each of Quilo's Audio Unit bundles names for its library.
#include "AUHost.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

namespace {

// Path of the library built from the test plug-in, fixed at build time.
const char* kLibrary = TEST_PLUG_AU_LIBRARY;

// Copies a CFString as UTF-8 through a 256-byte buffer.
std::string text(CFStringRef s) {
    char buf[256] = "";
    CFStringGetCString(s, buf, sizeof buf, kCFStringEncodingUTF8);
    return buf;
}

// Keeps what precedes the last slash: "/a/b/X.so" gives "/a/b"; a path with no slash comes back
// whole, since npos keeps every character.
std::string folderOf(const std::string& path) {
    return path.substr(0, path.rfind('/'));
}

TEST(AUHost, ALibraryWithoutTheEntriesIsNotTaken) {
    AUHost host;
    // A path that does not exist fails to load, leaves an error text, and gives nothing to open.
    EXPECT_FALSE(host.load("/nonexistent/QuiloAU.so"));
    EXPECT_FALSE(host.error().empty());
    EXPECT_EQ(invalidComponentID, host.open(AUHost::QuiloDescription()));
}

TEST(AUHost, TheHostsOrderRunsThroughAndLeavesNoCFObjectAlive) {
    AUHost host;
    ASSERT_TRUE(host.load(kLibrary)) << host.error();
    // Counted after loading, so only objects the run itself made and kept are caught at the end.
    const long liveBefore = CFGetLiveObjectCount();
    const std::vector<AUHost::Step> steps = host.runHostOrder(AUHost::QuiloDescription());
    ASSERT_FALSE(steps.empty());
    // Only steps marked required must succeed; the rest may fail, as the checks below expect of
    // some.
    for (const AUHost::Step& step : steps) {
        if (step.required) {
            EXPECT_EQ(noErr, step.status) << step.what;
        }
    }
    // The second step reports the version 0x10204 as 1.2.4, and the last must be close.
    EXPECT_EQ("version 1.2.4", steps[1].what);
    EXPECT_EQ("close", steps.back().what);
    // Without an editor a host finds no view; an effect counts no instruments.
    for (const AUHost::Step& step : steps) {
        // These three property steps must fail with invalid property; other optional steps go
        // unchecked.
        if (step.what == "31" || step.what == "18" || step.what == "1000") {
            EXPECT_EQ(kAudioUnitErr_InvalidProperty, step.status) << step.what;
        }
    }
    // The host listens to the sample rate and the format, and sets each once.
    EXPECT_EQ(2, host.listenerCalls());
    EXPECT_EQ(nullptr, host.unit());
    // The live count back at its value before the run means each CF object the run made was
    // released.
    EXPECT_EQ(liveBefore, CFGetLiveObjectCount());
}

TEST(AUHost, DescribeListsWhatAHostShows) {
    AUHost host;
    ASSERT_TRUE(host.load(kLibrary)) << host.error();
    ASSERT_EQ(noErr, host.open(AUHost::QuiloDescription()));
    const std::string text = host.describe();
    // The identity line gives type, subtype and maker as four-character texts, then the version.
    EXPECT_NE(std::string::npos, text.find("aumu arpg HLVO\nversion 1.2.4\n")) << text;
    EXPECT_NE(std::string::npos, text.find("channel configurations: 2 in / 2 out\n")) << text;
    EXPECT_NE(std::string::npos, text.find("elements: global 1, input 1, output 1\n")) << text;
    // Four, the host's share of the six parameters, which is also why no hidden name appears.
    EXPECT_NE(std::string::npos, text.find("parameters: 4\n")) << text;
    // The gain row pads the name with spaces to a fixed column before its unit, range and default.
    EXPECT_NE(std::string::npos,
              text.find("Gain                             custom \"dB\" -70 to 12, default 0"))
        << text;
    EXPECT_NE(std::string::npos, text.find("texts: Up, Down, Random")) << text;
    EXPECT_EQ(std::string::npos, text.find("Hidden")) << text;
    EXPECT_EQ(noErr, host.close());
}

TEST(AUHost, TheViewFactoryClassIsFoundByName) {
    AUHost host;
    ASSERT_TRUE(host.load(kLibrary)) << host.error();
    // Lookup needs the exact class name: an extra suffix or a null name finds nothing.
    EXPECT_EQ(nullptr, host.getClass()("Quilo_View_64_au_midifx"));
    EXPECT_EQ(nullptr, host.getClass()(nullptr));
    const AUCocoaUIBaseClass* viewClass = host.getClass()("Quilo_View_64_au");
    ASSERT_NE(nullptr, viewClass);
    EXPECT_STREQ("Quilo_View_64_au", viewClass->name);

    // Counted before opening, so the open, the factory and its description must all be undone by
    // the end.
    const long liveBefore = CFGetLiveObjectCount();
    ASSERT_EQ(noErr, host.open(AUHost::QuiloDescription()));
    void* factory = viewClass->init();
    ASSERT_NE(nullptr, factory);
    EXPECT_EQ(0u, viewClass->interfaceVersion(factory));
    // The caller releases the returned description once it is checked.
    CFStringRef description = viewClass->description(factory);
    EXPECT_EQ("Quilo View", text(description));
    CFRelease(description);
    // The test plug-in has no editor, so there is no view to give.
    EXPECT_EQ(nullptr, viewClass->uiViewForAudioUnit(factory, host.unit(), NSSize{800, 600}));
    viewClass->release(factory);
    EXPECT_EQ(noErr, host.close());
    EXPECT_EQ(liveBefore, CFGetLiveObjectCount());
}

TEST(AUHost, TheLibraryRegistersItsBundleFolderWhenLoaded) {
    AUHost host;
    ASSERT_TRUE(host.load(kLibrary)) << host.error();
    // Loading the library registers its bundle under the identifier, with the folder holding the
    // library file as the bundle's location.
    CFBundleRef bundle = CFBundleGetBundleWithIdentifier(CFSTR("com.Halvo.audiounit.Quilo"));
    ASSERT_NE(nullptr, bundle);
    CFURLRef url = CFBundleCopyBundleURL(bundle);
    // Converted to a POSIX path so it compares with the folder cut from the library path.
    CFStringRef path = CFURLCopyFileSystemPath(url, kCFURLPOSIXPathStyle);
    EXPECT_EQ(folderOf(kLibrary), text(path));
    CFRelease(path);
    CFRelease(url);
}

TEST(AUHost, TwoInstancesOfOneLibraryAreIndependent) {
    AUHost first, second;
    ASSERT_TRUE(first.load(kLibrary)) << first.error();
    ASSERT_TRUE(second.load(kLibrary)) << second.error();
    ASSERT_EQ(noErr, first.open(AUHost::QuiloDescription()));
    ASSERT_EQ(noErr, second.open(AUHost::QuiloDescription()));
    // A rate set on the first unit must not reach the second, which keeps 44100.
    const Float64 rate = 96000.0;
    ASSERT_EQ(noErr, AudioUnitSetProperty(first.unit(), kAudioUnitProperty_SampleRate, kAudioUnitScope_Global,
                                          0, &rate, sizeof rate));
    Float64 other = 0;
    UInt32 size = sizeof other;
    ASSERT_EQ(noErr, AudioUnitGetProperty(second.unit(), kAudioUnitProperty_SampleRate,
                                          kAudioUnitScope_Global, 0, &other, &size));
    EXPECT_EQ(44100.0, other);
}

} // namespace

namespace {

// Each bundle's property list names the component its library implements; a list that names
// none in the form a host reads is refused with the reason.
TEST(AUHost, ABundlesPropertyListNamesItsComponent) {
    // Each built library with the type and subtype its bundle must name; both must also name the
    // same maker.
    struct Bundle {
        const char* library;
        UInt32 type, subtype;
    } bundles[] = {
        {QUILO_AU_LIBRARY, 0x61756D75 /* 'aumu' */, 0x61727067 /* 'arpg' */},
        {QUILO_MIDIFX_LIBRARY, 0x61756D69 /* 'aumi' */, 0x61727078 /* 'arpx' */},
    };
    for (const Bundle& b : bundles) {
        ComponentDescription found{};
        std::string error;
        // DescriptionOf reads the component from the property list of the bundle around the
        // library and reports the reason when it cannot.
        ASSERT_TRUE(AUHost::DescriptionOf(b.library, &found, &error)) << error;
        EXPECT_EQ(FourCharText(b.type), FourCharText(found.componentType)) << b.library;
        EXPECT_EQ(FourCharText(b.subtype), FourCharText(found.componentSubType)) << b.library;
        EXPECT_EQ("HLVO", FourCharText(found.componentManufacturer)) << b.library;
    }

    namespace fs = std::filesystem;
    // The process ID keeps concurrent runs from sharing one folder.
    const fs::path folder = fs::temp_directory_path() / ("auhost-plist-" + std::to_string(getpid()));
    // The library sits two levels below Contents, the folder the cases write Info.plist into, in
    // the layout of a bundle.
    fs::create_directories(folder / "Contents" / "x86_64-linux");
    const std::string library = (folder / "Contents" / "x86_64-linux" / "X.so").string();
    // Wraps key and value text in one component dictionary inside the AudioComponents array, so
    // the cases differ only in their entries.
    auto component = [](const char* entries) {
        return std::string("<plist version=\"1.0\"><dict><key>AudioComponents</key><array><dict>") + entries +
               "</dict></array></dict></plist>";
    };
    struct Case {
        const char* what;
        std::string plist; // empty: no file
    } cases[] = {
        {"no property list", ""},
        {"not XML", "<plist"},
        {"no components",
         "<plist version=\"1.0\"><dict><key>CFBundleName</key><string>X</string></dict></plist>"},
        {"a subtype of three characters",
         component("<key>type</key><string>aumu</string><key>subtype</key><string>arp</string>"
                   "<key>manufacturer</key><string>HLVO</string>")},
        {"no manufacturer",
         component("<key>type</key><string>aumu</string><key>subtype</key><string>arpg</string>")},
    };
    for (const Case& c : cases) {
        // Each case starts without a property list, so a file left by the previous case cannot
        // serve the next.
        fs::remove(folder / "Contents" / "Info.plist");
        if (!c.plist.empty()) {
            std::FILE* f = std::fopen((folder / "Contents" / "Info.plist").c_str(), "w");
            ASSERT_TRUE(f);
            std::fputs(c.plist.c_str(), f);
            std::fclose(f);
        }
        // Filled with 1 to 5 so a refused call can be seen to leave the result untouched.
        ComponentDescription found{1, 2, 3, 4, 5};
        std::string error;
        EXPECT_FALSE(AUHost::DescriptionOf(library, &found, &error)) << c.what;
        // Every refusal's reason must name Info.plist.
        EXPECT_NE(error.find("Info.plist"), std::string::npos) << c.what << ": " << error;
        EXPECT_EQ(1u, found.componentType) << c.what << ": unchanged when refused";
    }
    // Removes the temporary bundle folder and everything in it.
    fs::remove_all(folder);
}

} // namespace
