// Time per pixel of the raster kit's blits and fills over an editor-sized surface (1000 x 700).
// The "px" counter reads as time per pixel. The editor redraws such a surface for every dirty
// frame, so a full plain copy should stay under 0.5 ms, a blit with alpha of an image whose pixels
// are opaque or transparent (as the product's images are) and an alpha fill under 2 ms each.
#include "lice/lice.h"

#include <benchmark/benchmark.h>

#include <random>

namespace {

constexpr int kW = 1000, kH = 700;

enum class Alphas { Opaque, OpaqueOrTransparent, Random };

void fillSource(LICE_IBitmap& bmp, Alphas alphas) {
    std::mt19937 rng(7);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const uint32_t noise = rng();
            int a = 255;
            if (alphas == Alphas::Random) a = noise >> 24;
            // Shapes on a transparent ground, with a one-pixel soft edge.
            if (alphas == Alphas::OpaqueOrTransparent)
                a = (x / 40 + y / 40) % 2 ? 255 : (x % 40 == 0 ? 128 : 0);
            bmp.getBits()[y * bmp.getRowSpan() + x] = LICE_RGBA(noise, noise >> 8, noise >> 16, a);
        }
}

void perPixel(benchmark::State& state) {
    state.counters["px"] =
        benchmark::Counter(static_cast<double>(kW) * kH,
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_Blit(benchmark::State& state, int mode, float weight, Alphas alphas) {
    LICE_SysBitmap dest(kW, kH);
    LICE_MemBitmap src(kW, kH);
    LICE_Clear(&dest, LICE_RGBA(30, 60, 90, 255));
    fillSource(src, alphas);
    for (auto _ : state) {
        LICE_Blit(&dest, &src, 0, 0, 0, 0, kW, kH, weight, mode);
        benchmark::DoNotOptimize(dest.getBits());
        benchmark::ClobberMemory();
    }
    perPixel(state);
}

void BM_Fill(benchmark::State& state, int mode, float weight, LICE_pixel colour) {
    LICE_SysBitmap dest(kW, kH);
    LICE_Clear(&dest, LICE_RGBA(30, 60, 90, 255));
    for (auto _ : state) {
        LICE_FillRect(&dest, 0, 0, kW, kH, colour, weight, mode);
        benchmark::DoNotOptimize(dest.getBits());
        benchmark::ClobberMemory();
    }
    perPixel(state);
}

constexpr int kCopyAlpha = LICE_BLIT_MODE_COPY | LICE_BLIT_USE_ALPHA;

BENCHMARK_CAPTURE(BM_Blit, copy, LICE_BLIT_MODE_COPY, 1.0f, Alphas::Opaque)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Blit, copy_weight_half, LICE_BLIT_MODE_COPY, 0.5f, Alphas::Opaque)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Blit, copy_alpha_opaque_or_clear, kCopyAlpha, 1.0f, Alphas::OpaqueOrTransparent)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Blit, copy_alpha_random, kCopyAlpha, 1.0f, Alphas::Random)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Blit, add_alpha, LICE_BLIT_MODE_ADD | LICE_BLIT_USE_ALPHA, 1.0f,
                  Alphas::OpaqueOrTransparent)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Blit, dodge_alpha, LICE_BLIT_MODE_DODGE | LICE_BLIT_USE_ALPHA, 1.0f,
                  Alphas::OpaqueOrTransparent)
    ->Unit(benchmark::kMicrosecond);

BENCHMARK_CAPTURE(BM_Fill, copy, LICE_BLIT_MODE_COPY, 1.0f, LICE_RGBA(10, 20, 30, 255))
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Fill, copy_alpha, kCopyAlpha, 1.0f, LICE_RGBA(10, 20, 30, 128))
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Fill, add, LICE_BLIT_MODE_ADD, 0.5f, LICE_RGBA(10, 20, 30, 255))
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Fill, dodge, LICE_BLIT_MODE_DODGE, 0.5f, LICE_RGBA(10, 20, 30, 255))
    ->Unit(benchmark::kMicrosecond);

} // namespace
