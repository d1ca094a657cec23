// What the whole editor costs: building and releasing an instance with its 56,321 controls (the
// first in a process decodes the images and fonts; later ones take them from the bitmap cache),
// the heap the editor adds to an instance without one, one redraw tick of the assembled editor at
// rest (only the step editor is dirty), and loading every resource it reads.
#include "Halvo.h"
#include "InstanceFigures.h"
#include "IGraphicsLinux.h"
#include "ImageTable.h"
#include "SkinFile.h"
#include "BitmapText.h"
#include "ChordMemoryChord.h"
#include "ViewBackend.h"
#include "lice/lice.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <memory>
#include <string>
#include <vector>

namespace {

InstanceFigures measure(bool withEditor) {
    Halvo::setEditorResourceFolder(withEditor ? QUILO_RESOURCE_DIR : "");
    const InstanceFigures f = measureInstance();
    Halvo::setEditorResourceFolder("");
    return f;
}

// Measured while the program starts, before anything has decoded the editor's images.
const InstanceFigures kFirstWithEditor = measure(true);

void BM_EditorFirstInstance(benchmark::State& state) {
    reportInstance(state, kFirstWithEditor);
}
BENCHMARK(BM_EditorFirstInstance)->Iterations(1);

// A warm instance with its editor, against one without: what the editor adds.
void BM_EditorSecondInstance(benchmark::State& state) {
    InstanceFigures with, without;
    for (auto _ : state) {
        with = measure(true);
        without = measure(false);
    }
    state.counters["construct_ms"] = with.constructMs;
    state.counters["destroy_ms"] = with.destroyMs;
    state.counters["heap_bytes"] = with.heapBytes;
    state.counters["editor_heap_bytes"] = with.heapBytes - without.heapBytes;
    struct rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["peak_rss_kib"] = static_cast<double>(usage.ru_maxrss);
}
BENCHMARK(BM_EditorSecondInstance)->Iterations(5)->Unit(benchmark::kMillisecond);

// One tick of the editor's timer at rest: the step editor always asks to be drawn.
void BM_EditorRestTick(benchmark::State& state) {
    Halvo::setEditorResourceFolder(QUILO_RESOURCE_DIR);
    auto plug = std::make_unique<Halvo>(IPlugInstanceInfo());
    Halvo::setEditorResourceFolder("");
    auto* g = static_cast<IGraphicsLinux*>(plug->GetGUI());
    if (!g) {
        state.SkipWithError("no editor");
        return;
    }
    g->OpenWindow(nullptr);
    IRECT all(0, 0, g->Width(), g->Height());
    g->Draw(&all);
    for (auto _ : state)
        g->OnTimer();
    g->CloseWindow();
}
BENCHMARK(BM_EditorRestTick)->Unit(benchmark::kMicrosecond);

// Every resource the editor reads, decoded afresh: the skin, the chord table, the five fonts and
// every image.
void BM_EditorLoadAllResources(benchmark::State& state) {
    IGraphicsLinux g(nullptr, 0, 0, 0);
    g.SetResourceDir(QUILO_RESOURCE_DIR);
    for (auto _ : state) {
        std::vector<IRECT> skin;
        std::unique_ptr<char[]> skinText(g.LoadFile(100, "Quilo.skin"));
        SkinFile::readRectangles(skinText.get(), &skin);
        std::unique_ptr<char[]> chordText(g.LoadFile(145, "chordmemory.res"));
        benchmark::DoNotOptimize(SkinFile::readChords(chordText.get()));
        for (const FontResource& font : kFontTable) {
            std::unique_ptr<char[]> descriptor(
                g.LoadFile(font.descriptorId, (std::string(font.name) + ".fnt").c_str()));
            std::unique_ptr<LICE_IBitmap> atlas(
                g.OSLoadBitmap(font.atlasId, (std::string(font.name) + ".png").c_str()));
            IBitmap bitmap(atlas.get(), atlas ? atlas->getWidth() : 0, atlas ? atlas->getHeight() : 0);
            BitmapText text(&bitmap);
            text.loadDescriptor(descriptor.get());
        }
        for (const ImageSpec& image : kImageTable)
            std::unique_ptr<LICE_IBitmap>(g.OSLoadBitmap(image.id, image.name));
    }
}
BENCHMARK(BM_EditorLoadAllResources)->Unit(benchmark::kMillisecond);

} // namespace
