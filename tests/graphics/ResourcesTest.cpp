/*
 * Resource loading of the Linux editor: LoadFile reads a named file of the resource folder into a
 * zero-ended buffer, OSLoadBitmap and LoadIBitmap load PNGs, the latter through a cache keyed by
 * id and shared by every editor, AttachBackground puts the background control first, and
 * DefaultResourceDir chooses the folder. Most tests make a folder of their own with TempFolder and
 * point a Surface at it; the table tests use the coded resources folder, whose images carry their
 * id and frame in their colour.
 */
#include "GraphicsFixture.h"

#include "IGraphicsStorage.h"
#include "ImageTable.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// A resource folder of its own for one test, removed afterwards.
struct TempFolder {
    TempFolder() {
        // The process id and a counter keep the folders of parallel runs and of successive tests
        // apart.
        path = fs::temp_directory_path() /
               ("quilo-resources-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        fs::create_directories(path);
    }
    ~TempFolder() {
        // Gives back owner rights to the file one test locks, then removes the folder; errors are
        // ignored.
        std::error_code ec;
        fs::permissions(path / "locked.txt", fs::perms::owner_all, ec);
        fs::remove_all(path, ec);
    }
    std::string file(const std::string& name) const { return (path / name).string(); }
    void write(const std::string& name, const std::string& bytes) const {
        std::ofstream(file(name), std::ios::binary) << bytes;
    }
    void png(const std::string& name, int w, int h) const {
        LICE_MemBitmap b(w, h);
        // The colour holds the image's width and height in red and green.
        LICE_Clear(&b, LICE_RGBA(w, h, 7, 255));
        ASSERT_TRUE(LICE_WritePNG(file(name).c_str(), &b, true));
    }
    fs::path path;
    static inline int counter = 0;
};

TEST(LoadFile, ReadsTheLastPathComponentIntoAZeroEndedBuffer) {
    TempFolder dir;
    dir.write("Quilo.skin", "10 20 30 40\n");
    Surface s(20, 20, dir.path.c_str());
    // Only the last path component counts, so the file is found at the folder's root; its 12 bytes
    // are followed by zeros up to at least byte 63.
    std::unique_ptr<char[]> skin(s.g->LoadFile(100, "resources/skin/Quilo.skin"));
    ASSERT_TRUE(skin);
    EXPECT_STREQ(skin.get(), "10 20 30 40\n");
    for (int i = 12; i < 64; ++i)
        ASSERT_EQ(skin[i], 0);

    struct Case {
        const char* dirName;
        const char* name;
    };
    // An empty or null name, a name ending in a slash, a missing file and an empty resource folder
    // each give no buffer.
    for (Case c :
         {Case{dir.path.c_str(), ""}, Case{dir.path.c_str(), nullptr}, Case{dir.path.c_str(), "skin/"},
          Case{dir.path.c_str(), "missing.skin"}, Case{"", "Quilo.skin"}}) {
        s.g->SetResourceDir(c.dirName);
        std::unique_ptr<char[]> none(s.g->LoadFile(100, c.name));
        EXPECT_FALSE(none) << (c.name ? c.name : "(null)") << " in '" << c.dirName << "'";
    }
}

TEST(LoadFile, LongFilesAreCutAndStillEndInAZero) {
    TempFolder dir;
    // 5 MB of 'x' with a letter every 4096 bytes, so a cut in the wrong place shows; no byte is
    // zero, so strlen gives the cut length.
    std::string big(5000000, 'x');
    for (size_t i = 0; i < big.size(); i += 4096)
        big[i] = static_cast<char>('a' + (i / 4096) % 26);
    dir.write("big.res", big);
    Surface s(20, 20, dir.path.c_str());
    std::unique_ptr<char[]> data(s.g->LoadFile(145, "resources/misc/big.res"));
    ASSERT_TRUE(data);
    EXPECT_EQ(std::string(data.get(), IGraphicsLinux::kMaxResourceFile),
              big.substr(0, IGraphicsLinux::kMaxResourceFile));
    // The buffer holds the first kMaxResourceFile bytes and then a zero.
    EXPECT_EQ(data[IGraphicsLinux::kMaxResourceFile], 0);
    EXPECT_EQ(std::strlen(data.get()), static_cast<size_t>(IGraphicsLinux::kMaxResourceFile));
}

TEST(LoadFile, AFileThatCannotBeOpenedIsReported) {
    if (::geteuid() == 0) GTEST_SKIP() << "the superuser opens any file";
    TempFolder dir;
    dir.write("locked.txt", "secret");
    // With no permissions the open fails; LoadFile prints a line to standard output and returns
    // null.
    fs::permissions(dir.file("locked.txt"), fs::perms::none);
    Surface s(20, 20, dir.path.c_str());
    testing::internal::CaptureStdout();
    std::unique_ptr<char[]> data(s.g->LoadFile(1, "locked.txt"));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "failed to open file\n");
    EXPECT_FALSE(data);
}

TEST(LoadBitmap, OnlyPngNamesInAnyCaseLoad) {
    TempFolder dir;
    dir.png("Knob.png", 4, 6);
    dir.png("Odd.PNG", 3, 3);
    dir.write("knob.jpg", "not an image");
    dir.write("broken.png", "12345");
    Surface s(20, 20, dir.path.c_str());
    struct Case {
        const char* name;
        int width; // 0: null
    };
    // Each case names the width of the image it should load, 0 where none: the extension is
    // matched in any case, while another extension, none, bad PNG bytes, a missing file and an
    // empty name fail.
    for (Case c : {Case{"pics/Knob.PNG", 4}, Case{"Knob.png", 4}, Case{"Knob.pNg", 4}, Case{"Odd.PNG", 3},
                   Case{"pics/knob.jpg", 0}, Case{"Knob", 0}, Case{"broken.png", 0}, Case{"missing.png", 0},
                   Case{"", 0}}) {
        std::unique_ptr<LICE_IBitmap> b(s.g->OSLoadBitmap(1, c.name));
        EXPECT_EQ(b ? b->getWidth() : 0, c.width) << c.name;
    }
}

// Ids from 9000 up are this test's own: the bitmap cache is shared by the whole program.
TEST(LoadBitmap, TheCacheKeysOnTheIdAlone) {
    TempFolder dir;
    dir.png("a.png", 10, 20);
    dir.png("b.png", 5, 5);
    Surface s(20, 20, dir.path.c_str());
    IBitmap first = s.g->LoadIBitmap(9012, "a.png", 1);
    // Same id, other file and states: the cached bitmap of a.png comes back at 10 x 20 with this
    // call's 2 states, and the horizontal flag stays false though true was asked.
    IBitmap second = s.g->LoadIBitmap(9012, "b.png", 2, true);
    ASSERT_TRUE(first.mData);
    EXPECT_EQ(second.mData, first.mData);
    EXPECT_EQ(second.W, 10);
    EXPECT_EQ(second.H, 20);
    EXPECT_EQ(second.N, 2);
    EXPECT_FALSE(second.mFramesAreHorizontal);
    IBitmap again = s.g->LoadIBitmap(9013, "a.png", 1);
    EXPECT_NE(again.mData, first.mData) << "one file under two ids is loaded twice";

    // A surface with an empty resource folder still gets the bitmap, from the shared cache.
    Surface other(20, 20, "");
    EXPECT_EQ(other.g->LoadIBitmap(9012, "a.png").mData, first.mData) << "every editor shares the cache";
}

TEST(LoadBitmap, AMissingImageIsATransparentPlaceholder) {
    Surface s(20, 20, QUILO_CODED_RESOURCE_DIR);
    struct Case {
        int id;
        const char* name;
        int states;
        int height;
    };
    // A missing file or a name not ending in .png gives a 1-wide transparent placeholder, as tall
    // as the states when they are positive, else 1, keeping the states given.
    for (Case c :
         {Case{9101, "nothere.png", 3, 3}, Case{9102, "nothere.png", 0, 1}, Case{9103, "skin.txt", -4, 1}}) {
        IBitmap b = s.g->LoadIBitmap(c.id, c.name, c.states);
        ASSERT_TRUE(b.mData);
        EXPECT_EQ(b.W, 1);
        EXPECT_EQ(b.H, c.height);
        EXPECT_EQ(b.N, c.states);
        EXPECT_EQ(LICE_GetPixel(b.mData, 0, 0), 0u);
    }
}

// Every image of the table loads through the editor with its size and frame count, and each frame
// drawn shows its own coded colour.
TEST(LoadBitmap, EveryImageOfTheTableLoadsAndDrawsItsFrames) {
    Surface s(1000, 700, QUILO_CODED_RESOURCE_DIR);
    for (const ImageSpec& img : kImageTable) {
        IBitmap b = s.g->LoadIBitmap(img.id, img.name, img.frames);
        ASSERT_EQ(b.W, img.frameWidth) << img.name;
        ASSERT_EQ(b.H / b.N, img.frameHeight) << img.name;
        ASSERT_EQ(b.N, img.frames) << img.name;
        for (int frame : {1, img.frames}) {
            IRECT dest(0, 0, b.W, b.H / b.N);
            s.draw(dest, [&](IGraphics* g) { g->DrawBitmap(&b, &dest, frame); });
            for (auto [x, y] : {std::pair{0, 0}, {b.W - 1, b.H / b.N - 1}})
                ASSERT_EQ(s.px(x, y), LICE_RGBA(img.id - 100, frame, 0x5A, 255))
                    << img.name << " frame " << frame;
        }
    }
    for (const FontResource& font : kFontTable) {
        std::unique_ptr<char[]> descriptor(
            s.g->LoadFile(font.descriptorId, (std::string(font.name) + ".fnt").c_str()));
        ASSERT_TRUE(descriptor) << font.name;
        EXPECT_NE(std::strstr(descriptor.get(), "<font>"), nullptr);
        // A width over 1 tells the font atlas from a placeholder.
        EXPECT_GT(s.g->LoadIBitmap(font.atlasId, (std::string(font.name) + ".png").c_str()).W, 1);
    }
}

TEST(LoadBitmap, TheBackgroundIsAPlainCopyOfItsImageAtPositionZero) {
    EditorPlug plug;
    auto* g = new IGraphicsLinux(&plug, 1000, 680, 30);
    g->SetResourceDir(QUILO_CODED_RESOURCE_DIR);
    auto* first = new ProbeControl(&plug, IRECT(5, 5, 10, 10));
    g->AttachControl(first);
    // Attached before the graphics reach the plug, the background becomes control 0 and moves the
    // probe to index 1.
    g->AttachBackground(101, "background.png");
    plug.AttachGraphics(g);
    ASSERT_EQ(g->GetNControls(), 2);
    auto* bg = dynamic_cast<IBitmapControl*>(g->GetControl(0));
    ASSERT_TRUE(bg);
    EXPECT_EQ(bg->rect, IRECT(0, 0, kBackgroundWidth, kBackgroundHeight));
    EXPECT_EQ(bg->paramIdx, -1);
    EXPECT_EQ(bg->blend.mMethod, IChannelBlend::kBlendClobber);
    EXPECT_EQ(first->controlIdx, 1);
    IRECT all(0, 0, 1000, 680);
    g->Draw(&all);
    // The far corner shows id 101 - 100 = 1, frame 1.
    EXPECT_EQ(LICE_GetPixel(g->GetDrawBitmap(), 999, 679), LICE_RGBA(1, 1, 0x5A, 255));
}

TEST(ResourceFolder, TheEnvironmentComesFirstThenTheBuildTree) {
    const char* before = std::getenv("QUILO_RESOURCE_DIR");
    const std::string saved = before ? before : "";
    setenv("QUILO_RESOURCE_DIR", "/somewhere/else", 1);
    EXPECT_EQ(IGraphicsLinux::DefaultResourceDir(), "/somewhere/else");
    // An empty variable counts as unset, so the folder the build generated is used.
    setenv("QUILO_RESOURCE_DIR", "", 1);
    // A test program is no bundle: the folder the build generated.
    EXPECT_EQ(IGraphicsLinux::DefaultResourceDir(), QUILO_RESOURCE_DIR);
    IGraphicsLinux g(nullptr, 10, 10, 30);
    EXPECT_EQ(g.GetResourceDir(), QUILO_RESOURCE_DIR);
    // Restores the variable as the test found it.
    if (before)
        setenv("QUILO_RESOURCE_DIR", saved.c_str(), 1);
    else
        unsetenv("QUILO_RESOURCE_DIR");
}

} // namespace
