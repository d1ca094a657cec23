// What presets cost: saving a default preset (state, header, compression, atomic write), loading
// one (reading and decompressing off the lock, then the worker's time under the plug-in's mutex,
// which the audio thread may wait for), building both preset menus over 8 type folders of 1,000
// files, and the audio thread's step request (allocations counted, no lock taken).
#include "FileResource.h"
#include "Halvo.h"
#include "HeapCount.h"
#include "IPlugStructs.h"
#include "PresetFile.h"
#include "PresetLoader.h"
#include "PresetUtil.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace {

namespace fs = std::filesystem;

// Ignores index changes and loads, and reports every save as failed, so the menus can be built
// with nothing behind them.
class NoListener : public IndexChangedListener {
public:
    void indexChanged(const char*) override {}
    bool savePreset(std::vector<unsigned char>*, void*) override { return false; }
    void loadPreset(const std::vector<unsigned char>&, std::string) override {}
    bool saveGZPreset(std::string*, void*) override { return false; }
    void loadGZPreset(int, std::string*, std::string) override {}
};

// Saves a "Bench" preset with empty fields, then returns the path the benchmarks read it back
// from.
std::string savedPresetPath(Halvo& plug) {
    plug.savePreset("Bench", "", "", "", 0);
    return FileResource::supportRoot() + "presets/User/1 bass/Bench.k2z";
}

// Each timed save overwrites the same preset; the size comes from one more save after the loop.
void BM_PresetSaveDefault(benchmark::State& state) {
    auto plug = std::make_unique<Halvo>(IPlugInstanceInfo());
    for (auto _ : state)
        benchmark::DoNotOptimize(plug->savePreset("Bench", "", "", "", 0));
    // Stays 0 if the size can't be read.
    std::size_t size = 0;
    FileResource::regularFileSize(savedPresetPath(*plug), &size);
    state.counters["file_bytes"] = static_cast<double>(size);
}
BENCHMARK(BM_PresetSaveDefault)->Unit(benchmark::kMillisecond);

// A fresh chunk and reader each iteration; the reported size is the last iteration's content.
void BM_PresetReadAndDecompress(benchmark::State& state) {
    auto plug = std::make_unique<Halvo>(IPlugInstanceInfo());
    std::string path = savedPresetPath(*plug);
    int bytes = 0;
    for (auto _ : state) {
        ByteChunk chunk;
        benchmark::DoNotOptimize(FileResource().decompress_one_file(&path, 0, &chunk));
        bytes = chunk.Size();
    }
    state.counters["content_bytes"] = bytes;
}
BENCHMARK(BM_PresetReadAndDecompress)->Unit(benchmark::kMillisecond);

// Reading, decompressing and parsing the header happen once before the loop, so only the apply is
// timed.
void BM_PresetApplyUnderMutex(benchmark::State& state) {
    auto plug = std::make_unique<Halvo>(IPlugInstanceInfo());
    std::string path = savedPresetPath(*plug);
    ByteChunk chunk;
    FileResource().decompress_one_file(&path, 0, &chunk);
    const PresetFile::Header header =
        PresetFile::parseHeader(chunk.Data(), static_cast<std::size_t>(chunk.Size()));
    for (auto _ : state)
        benchmark::DoNotOptimize(plug->applyPreset(&chunk, header, plug->hostRestoreCount()));
}
BENCHMARK(BM_PresetApplyUnderMutex)->Unit(benchmark::kMillisecond);

// Fills both the Factory and User sides with 1,000 empty preset files in each type folder before
// timing.
void BM_PresetMenus8000Files(benchmark::State& state) {
    const std::string root = FileResource::supportRoot() + "presets/";
    for (const char* side : {"Factory/", "User/"}) {
        for (const char* type : PresetUtil::userPresetTypes) {
            const std::string folder = root + side + type + "/";
            fs::create_directories(folder);
            for (int i = 0; i < 1000; ++i)
                std::ofstream(folder + "Preset " + std::to_string(i) + ".k2z");
        }
    }
    NoListener listener;
    for (auto _ : state) {
        // Both menus are built each iteration; only the main one's menu is read back.
        PresetUtil mainMenu("presets", &listener, ".k2", ".k2z", true);
        PresetUtil chordMenu("presets/chordmemory", &listener, ".cmb", "", false);
        benchmark::DoNotOptimize(mainMenu.getMainMenu());
    }
    // Removes the whole presets folder, including the preset the benchmarks above saved.
    fs::remove_all(root);
}
BENCHMARK(BM_PresetMenus8000Files)->Unit(benchmark::kMillisecond);

// The worker has no menu here, so what it does for a step allocates nothing either.
void BM_PresetStepRequest(benchmark::State& state) {
    auto plug = std::make_unique<Halvo>(IPlugInstanceInfo());
    PresetLoader loader(plug.get());
    long allocations = 0;
    for (auto _ : state) {
        const long before = heapAllocationCount();
        // Only this call's heap allocations are counted; the worker's own work runs outside the
        // count.
        loader.requestStep(true);
        allocations += heapAllocationCount() - before;
    }
    // Lets the worker finish every requested step before the loader and plug are destroyed.
    loader.waitUntilIdle();
    state.counters["allocations"] = static_cast<double>(allocations);
}
BENCHMARK(BM_PresetStepRequest);

} // namespace
