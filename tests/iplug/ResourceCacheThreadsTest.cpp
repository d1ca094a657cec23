/*
 * Writes a 12 by 30 PNG into a directory of its own and points two editors with separate plugs at
 * it. The two editors load the same image ids and font styles on two threads at once. Afterwards
 * both must find one shared entry per image id and per font size.
 */
#include "EditorFixture.h"
#include "IGraphicsStorage.h"
#include "lice/lice.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Two editors of one bundle on two threads load the same image and font at once: both get a
// usable result, and afterwards every editor finds the same cached one.
TEST(ResourceCaches, EditorsOnTwoThreadsShareTheCaches) {
    // The process id keeps concurrent runs apart.
    fs::path dir = fs::temp_directory_path() / ("quilo-cache-threads-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    LICE_MemBitmap image(12, 30);
    LICE_Clear(&image, LICE_RGBA(9, 8, 7, 255));
    ASSERT_TRUE(LICE_WritePNG((dir / "shared.png").c_str(), &image, true));

    constexpr int kRounds = 40;
    EditorPlug plugA, plugB;
    IGraphicsLinux a(&plugA, 10, 10, 10), b(&plugB, 10, 10, 10);
    a.SetResourceDir(dir.c_str());
    b.SetResourceDir(dir.c_str());
    std::atomic<int> ready{0};
    auto load = [&](IGraphicsLinux* g, int* wrong) {
        ready.fetch_add(1);
        // Spins until both threads have arrived, so their loads overlap.
        while (ready.load() < 2) {
        }
        for (int i = 0; i < kRounds; ++i) {
            IBitmap bmp = g->LoadIBitmap(7000 + i, "shared.png", 3);
            *wrong += !bmp.mData || bmp.W != 12 || bmp.H != 30 || bmp.N != 3;
            IText style(60 + i, COLOR_WHITE, "Verdana");
            *wrong += g->CacheFont(&style) == nullptr;
        }
    };
    int wrongA = 0, wrongB = 0;
    std::thread other(load, &b, &wrongB);
    load(&a, &wrongA);
    other.join();
    EXPECT_EQ(wrongA + wrongB, 0);

    for (int i = 0; i < kRounds; ++i) {
        // b names a file that was never written, so the same pixels can only come from the entry a
        // found under the same id.
        EXPECT_EQ(a.LoadIBitmap(7000 + i, "shared.png").mData, b.LoadIBitmap(7000 + i, "other.png").mData);
        IText x(60 + i, COLOR_BLACK, "Verdana"), y(60 + i, COLOR_RED, "Verdana");
        // The colours differ while size and face match, and the same font comes back.
        EXPECT_EQ(a.CacheFont(&x), b.CacheFont(&y));
    }
    std::error_code ec;
    // The error code keeps a failed cleanup from throwing.
    fs::remove_all(dir, ec);
}

} // namespace
