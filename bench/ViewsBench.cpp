// The bitmap fonts: reading the five descriptors, as every instance's editor does while hosts scan,
// and drawing one 64-character line.
#include "BenchPlug.h"
#include "BitmapText.h"
#include "IControl.h"
#include "IGraphicsLinux.h"
#include "ImageTable.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Ids of the benchmark's own, apart from what other benchmarks cache.
constexpr int kViewsBenchIds = 7000;

// A control that draws nothing, so the editor has a control attached without adding drawing work.
class Blank : public IControl {
public:
    using IControl::IControl;
    bool Draw(IGraphics*) override { return true; }
};

// Returns the font's descriptor text, or an empty string when the load yields null; the unique_ptr
// frees the loaded buffer either way.
std::string descriptorOf(IGraphicsLinux& g, const FontResource& f) {
    std::unique_ptr<char[]> xml(g.OSLoadFile(f.descriptorId, (std::string(f.name) + ".fnt").c_str()));
    return xml ? xml.get() : "";
}

// Descriptors are read from disk once before the loop, so each iteration times only building a
// BitmapText and parsing all five; the atlas stays empty since no glyph is drawn.
void BM_LoadFiveDescriptors(benchmark::State& state) {
    BenchPlug plug;
    IGraphicsLinux g(&plug, 10, 10, 10);
    g.SetResourceDir(QUILO_RESOURCE_DIR);
    std::vector<std::string> descriptors;
    for (const FontResource& f : kFontTable)
        descriptors.push_back(descriptorOf(g, f));
    IBitmap atlas;
    for (auto _ : state)
        for (const std::string& xml : descriptors) {
            BitmapText font(&atlas);
            font.loadDescriptor(xml.c_str());
            // Using the line height keeps each parse from being optimised away.
            benchmark::DoNotOptimize(font.LineHeight());
        }
}
BENCHMARK(BM_LoadFiveDescriptors)->Unit(benchmark::kMicrosecond);

void BM_DrawLine64(benchmark::State& state) {
    BenchPlug plug;
    auto* g = new IGraphicsLinux(&plug, 600, 40, 30);
    g->SetResourceDir(QUILO_RESOURCE_DIR);
    g->AttachControl(new Blank(&plug, IRECT(0, 0, 600, 40)));
    plug.AttachGraphics(g);
    // One redraw leaves the whole surface as the drawing rectangle.
    IRECT all(0, 0, 600, 40);
    g->Draw(&all);
    const FontResource& res = kFontTable[0];
    IBitmap atlas = g->LoadIBitmap(kViewsBenchIds + res.atlasId, (std::string(res.name) + ".png").c_str());
    BitmapText font(&atlas);
    font.loadDescriptor(descriptorOf(*g, res).c_str());
    const std::string line = "Pattern 12 of key area 4: gate 75%, swing 54%, rate 1/16, hold.";
    // The sentence is 63 characters, so one dot is appended; padding then cutting gives exactly 64
    // for any shorter sentence.
    const std::string line64 = (line + std::string(64, '.')).substr(0, 64);
    // A 20-pixel-high band inside the 40-pixel surface.
    IRECT r(0, 10, 600, 30);
    for (auto _ : state)
        benchmark::DoNotOptimize(font.Draw(g, line64.c_str(), &r, false));
}
BENCHMARK(BM_DrawLine64)->Unit(benchmark::kMicrosecond);

} // namespace
