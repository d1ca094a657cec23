// The editor's images, fonts and drawing: loading the resources cold and from the caches, a full
// redraw of an editor the size of Quilo's, and one short system-font label.
#include "BenchPlug.h"
#include "IControl.h"
#include "IGraphicsLinux.h"
#include "IGraphicsStorage.h"
#include "ImageTable.h"
#include "lice/lice.h"

#include <benchmark/benchmark.h>
#include <tinyxml2.h>

#include <memory>
#include <string>

namespace {

// Ids of the benchmark's own, apart from what tests or other benchmarks cache.
constexpr int kBenchIds = 5000;

std::string fileOf(const FontResource& f, const char* type) {
    return std::string(f.name) + type;
}

// Cold: every product image and the five fonts (descriptor parsed, atlas decoded) read from disk,
// as the first editor of a bundle loads them.
void BM_LoadResourcesCold(benchmark::State& state) {
    BenchPlug plug;
    IGraphicsLinux g(&plug, 10, 10, 10);
    g.SetResourceDir(QUILO_RESOURCE_DIR);
    for (auto _ : state) {
        for (const ImageSpec& img : kImageTable) {
            std::unique_ptr<LICE_IBitmap> b(g.OSLoadBitmap(img.id, img.name));
            benchmark::DoNotOptimize(b.get());
        }
        for (const FontResource& f : kFontTable) {
            std::unique_ptr<char[]> xml(g.OSLoadFile(f.descriptorId, fileOf(f, ".fnt").c_str()));
            tinyxml2::XMLDocument doc;
            doc.Parse(xml.get());
            std::unique_ptr<LICE_IBitmap> atlas(g.OSLoadBitmap(f.atlasId, fileOf(f, ".png").c_str()));
            benchmark::DoNotOptimize(atlas.get());
        }
    }
}
BENCHMARK(BM_LoadResourcesCold)->Unit(benchmark::kMillisecond);

// A second editor: the same images and atlases come from the bundle's cache.
void BM_LoadResourcesCached(benchmark::State& state) {
    BenchPlug plug;
    IGraphicsLinux first(&plug, 10, 10, 10);
    first.SetResourceDir(QUILO_RESOURCE_DIR);
    for (const ImageSpec& img : kImageTable)
        first.LoadIBitmap(kBenchIds + img.id, img.name, img.frames);
    for (const FontResource& f : kFontTable)
        first.LoadIBitmap(kBenchIds + f.atlasId, fileOf(f, ".png").c_str());
    IGraphicsLinux second(&plug, 10, 10, 10);
    second.SetResourceDir(QUILO_RESOURCE_DIR);
    for (auto _ : state) {
        for (const ImageSpec& img : kImageTable)
            benchmark::DoNotOptimize(second.LoadIBitmap(kBenchIds + img.id, img.name, img.frames).mData);
        for (const FontResource& f : kFontTable)
            benchmark::DoNotOptimize(
                second.LoadIBitmap(kBenchIds + f.atlasId, fileOf(f, ".png").c_str()).mData);
    }
    state.counters["image_bytes"] = static_cast<double>(s_bitmapCache().PixelBytes());
}
BENCHMARK(BM_LoadResourcesCached)->Unit(benchmark::kMicrosecond);

// An editor like Quilo's: the background, about 600 visible stock controls on the product images,
// 56,000 hidden ones and 32 system-font labels, redrawn whole.
void BM_DrawFullEditor(benchmark::State& state) {
    BenchPlug plug;
    auto* g = new IGraphicsLinux(&plug, kBackgroundWidth, kBackgroundHeight, 10);
    g->SetResourceDir(QUILO_RESOURCE_DIR);
    g->AttachBackground(kBenchIds + 101, "background.png");
    IBitmap knob = g->LoadIBitmap(kBenchIds + 109, "unipolar_knob_with_ring_127frames.png", 127);
    IBitmap step = g->LoadIBitmap(kBenchIds + 102, "ptnviewStepOnoff_23x13.png", 2);
    IBitmap onOff = g->LoadIBitmap(kBenchIds + 107, "buttonOnOff_27x23.png", 2);
    IBitmap button = g->LoadIBitmap(kBenchIds + 111, "button_27x23.png", 2);
    int param = 0;
    auto place = [](int i, int w, int h) {
        int x = 20 + (i % 36) * 26, y = 60 + (i / 36) * 34;
        return IRECT(x, y, x + w, y + h);
    };
    for (int i = 0; i < 600; ++i) {
        IControl* c;
        switch (i % 4) {
        case 0:
            c = new IKnobMultiControl(&plug, place(i, 24, 24), param++, &knob, kVertical, 5.0);
            break;
        case 1:
            c = new ISwitchControl(&plug, place(i, 23, 13), param++, &step);
            break;
        case 2:
            c = new ISwitchControl(&plug, place(i, 27, 23), param++, &onOff);
            break;
        default:
            c = new IRadioButtonsControl(&plug, place(i, 25, 23), param++, 1, &button, kHorizontal);
        }
        c->value = (i % 7) / 6.0;
        g->AttachControl(c);
    }
    for (int i = 0; i < 56000; ++i) {
        auto* hidden =
            new ISwitchControl(&plug, place(i % 600, 23, 13), param++ % BenchPlug::kAllParams, &step);
        hidden->hidden = true;
        g->AttachControl(hidden);
    }
    IText label(12, COLOR_WHITE, "Verdana");
    for (int i = 0; i < 32; ++i)
        g->AttachControl(new ITextControl(&plug, IRECT(260 + 22 * i, 640, 282 + 22 * i, 656), &label,
                                          std::to_string(i + 1).c_str()));
    plug.AttachGraphics(g);
    IRECT all(0, 0, kBackgroundWidth, kBackgroundHeight);
    for (auto _ : state)
        benchmark::DoNotOptimize(g->Draw(&all));
}
BENCHMARK(BM_DrawFullEditor)->Unit(benchmark::kMillisecond);

// The step editor's step numbers: size 10, glyphs already rendered.
void BM_DrawITextWarm(benchmark::State& state) {
    BenchPlug plug;
    auto* g = new IGraphicsLinux(&plug, 200, 100, 10);
    plug.AttachGraphics(g);
    IText number(10, COLOR_WHITE, "Verdana");
    IRECT r(20, 60, 43, 55);
    g->DrawIText(&number, " 12", &r);
    for (auto _ : state)
        benchmark::DoNotOptimize(g->DrawIText(&number, " 12", &r));
}
BENCHMARK(BM_DrawITextWarm);

} // namespace
