// Hand-made PNG files for the reader's tests: any colour type, bit depth, interlacing and extra
// chunk, and broken ones (bad sizes, bad checksums, cut short), which no PNG writer would make.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace pngfiles {

enum ColourType { kGrey = 0, kRGB = 2, kPalette = 3, kGreyAlpha = 4, kRGBA = 6 };

inline int channelsOf(int colourType) {
    switch (colourType) {
    case kRGB:
        return 3;
    case kGreyAlpha:
        return 2;
    case kRGBA:
        return 4;
    default:
        return 1;
    }
}

inline void putU32(std::string& out, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out += static_cast<char>((v >> shift) & 0xff);
}

inline std::string chunk(const std::string& type, const std::string& data) {
    std::string out;
    putU32(out, static_cast<uint32_t>(data.size()));
    const std::string body = type + data;
    out += body;
    putU32(out, static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(body.data()), body.size())));
    return out;
}

inline std::string signature() {
    return std::string("\x89PNG\r\n\x1a\n", 8);
}

inline std::string header(uint32_t w, uint32_t h, int depth, int colourType, bool interlaced) {
    std::string data;
    putU32(data, w);
    putU32(data, h);
    data += static_cast<char>(depth);
    data += static_cast<char>(colourType);
    data += '\0'; // deflate
    data += '\0'; // adaptive filtering
    data += static_cast<char>(interlaced ? 1 : 0);
    return chunk("IHDR", data);
}

inline std::string compressed(const std::string& raw) {
    uLongf size = compressBound(raw.size());
    std::string out(size, '\0');
    compress2(reinterpret_cast<Bytef*>(&out[0]), &size, reinterpret_cast<const Bytef*>(raw.data()),
              raw.size(), 9);
    out.resize(size);
    return out;
}

// One filter-0 scanline of the pixels at columns x0, x0 + dx, ... of row y.
inline std::string scanline(const std::vector<uint16_t>& samples, int w, int channels, int depth, int y,
                            int x0, int dx) {
    std::string line(1, '\0');
    int bits = 0, acc = 0;
    for (int x = x0; x < w; x += dx)
        for (int c = 0; c < channels; ++c) {
            const uint16_t v = samples[(static_cast<size_t>(y) * w + x) * channels + c];
            if (depth == 16) {
                line += static_cast<char>(v >> 8);
                line += static_cast<char>(v & 0xff);
            } else if (depth == 8) {
                line += static_cast<char>(v);
            } else {
                acc = (acc << depth) | (v & ((1 << depth) - 1));
                bits += depth;
                if (bits == 8) {
                    line += static_cast<char>(acc);
                    bits = acc = 0;
                }
            }
        }
    if (bits) line += static_cast<char>(acc << (8 - bits));
    return line;
}

// The image data of samples (row by row, channelsOf(colourType) per pixel), Adam7 when interlaced.
inline std::string imageData(const std::vector<uint16_t>& samples, int w, int h, int depth, int colourType,
                             bool interlaced) {
    const int channels = channelsOf(colourType);
    std::string raw;
    if (!interlaced) {
        for (int y = 0; y < h; ++y)
            raw += scanline(samples, w, channels, depth, y, 0, 1);
    } else {
        struct Pass {
            int x0, y0, dx, dy;
        };
        static const Pass passes[] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                      {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
        for (const Pass& p : passes) {
            if (p.x0 >= w || p.y0 >= h) continue; // an empty pass has no scanlines at all
            for (int y = p.y0; y < h; y += p.dy)
                raw += scanline(samples, w, channels, depth, y, p.x0, p.dx);
        }
    }
    return chunk("IDAT", compressed(raw));
}

// A whole file; extra chunks (PLTE, tRNS, ...) go between the header and the image data.
inline std::string file(int w, int h, int depth, int colourType, const std::vector<uint16_t>& samples,
                        bool interlaced = false, const std::string& extra = "") {
    return signature() + header(w, h, depth, colourType, interlaced) + extra +
           imageData(samples, w, h, depth, colourType, interlaced) + chunk("IEND", "");
}

inline std::string bytes(std::initializer_list<int> values) {
    std::string out;
    for (int v : values)
        out += static_cast<char>(v);
    return out;
}

inline void save(const std::string& path, const std::string& contents) {
    std::ofstream(path, std::ios::binary) << contents;
}

} // namespace pngfiles
