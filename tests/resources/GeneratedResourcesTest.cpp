/*
 * Checks the generated image and font resources in two folders, the product set
 * (QUILO_RESOURCE_DIR) and the coded set (QUILO_CODED_RESOURCE_DIR), against kImageTable and
 * kFontTable. Each image is loaded as a PNG holding its frames stacked top to bottom. Both sets
 * are checked for size and frame count. The coded set must hold flat colours that encode image id
 * and frame number. The product set must show visible, distinct states, measured by mean luminance
 * and frame comparison. Each font's .fnt descriptor is parsed with tinyxml2 and checked glyph by
 * glyph against its atlas pixels.
 */
#include "ImageTable.h"
#include "lice/lice.h"

#include <gtest/gtest.h>
#include <tinyxml2.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <regex>
#include <set>
#include <sstream>
#include <string>

namespace {

// The path is folder and name joined by a slash; a failed LICE_LoadPNG gives an empty pointer,
// which every caller rejects with ASSERT_TRUE before use.
std::unique_ptr<LICE_IBitmap> load(const std::string& folder, const std::string& name) {
    return std::unique_ptr<LICE_IBitmap>(LICE_LoadPNG((folder + "/" + name).c_str()));
}

TEST(GeneratedResources, NamesAndIdsAreUnique) {
    // Image ids and both font ids share one set, so a font id equal to an image id fails too; font
    // names get ".png" added so an atlas that clashes with an image file name is caught.
    std::set<int> ids;
    std::set<std::string> names;
    for (const ImageSpec& img : kImageTable) {
        EXPECT_TRUE(ids.insert(img.id).second) << img.id;
        EXPECT_TRUE(names.insert(img.name).second) << img.name;
    }
    for (const FontResource& f : kFontTable) {
        EXPECT_TRUE(ids.insert(f.atlasId).second) << f.atlasId;
        EXPECT_TRUE(ids.insert(f.descriptorId).second) << f.descriptorId;
        EXPECT_TRUE(names.insert(std::string(f.name) + ".png").second) << f.name;
    }
    EXPECT_EQ(sizeof(kImageTable) / sizeof(kImageTable[0]), 36u);
}

// Both sets hold every image at its size: W wide, N frames of the frame height stacked. Where the
// name carries the frame size ("_21x8"), the image follows the name.
TEST(GeneratedResources, EveryImageHasItsSizeAndFrames) {
    // Captures width and height after an underscore, followed by "_" or ".":
    // "incomingnote_27x9_30frames.png" gives 27 and 9, and a name without such a part skips the
    // check.
    const std::regex sizeInName("_(\\d+)x(\\d+)(_|\\.)");
    for (const char* folder : {QUILO_RESOURCE_DIR, QUILO_CODED_RESOURCE_DIR})
        for (const ImageSpec& img : kImageTable) {
            auto bmp = load(folder, img.name);
            ASSERT_TRUE(bmp) << folder << "/" << img.name;
            // Frames are stacked vertically, so the width is one frame's and the height is all
            // frames together.
            EXPECT_EQ(bmp->getWidth(), img.frameWidth) << img.name;
            EXPECT_EQ(bmp->getHeight(), img.frameHeight * img.frames) << img.name;
            std::cmatch m;
            if (std::regex_search(img.name, m, sizeInName)) {
                EXPECT_EQ(std::stoi(m[1]), img.frameWidth) << img.name;
                EXPECT_EQ(std::stoi(m[2]), img.frameHeight) << img.name;
            }
            std::cmatch frames;
            // "_30frames." gives 30, which must equal the table's frame count.
            if (std::regex_search(img.name, frames, std::regex("_(\\d+)frames\\."))) {
                EXPECT_EQ(std::stoi(frames[1]), img.frames) << img.name;
            }
        }
}

TEST(GeneratedResources, CodedFramesAreFlatColoursNamingImageAndFrame) {
    for (const ImageSpec& img : kImageTable) {
        auto bmp = load(QUILO_CODED_RESOURCE_DIR, img.name);
        ASSERT_TRUE(bmp) << img.name;
        for (int f = 1; f <= img.frames; ++f) {
            // Red is the id less 100, green the 1-based frame number, blue fixed at 0x5A, fully
            // opaque: id 105, frame 3 gives RGBA(5, 3, 0x5A, 255).
            LICE_pixel expected = LICE_RGBA(img.id - 100, f, 0x5A, 255);
            int top = (f - 1) * img.frameHeight, w = img.frameWidth, h = img.frameHeight;
            // Samples the four corners and the centre of the frame: a 21x8 frame 2 starts at row 8
            // and is read at (0,8), (20,8), (0,15), (20,15) and (10,12).
            for (auto [x, y] : {std::pair{0, 0}, {w - 1, 0}, {0, h - 1}, {w - 1, h - 1}, {w / 2, h / 2}})
                ASSERT_EQ(LICE_GetPixel(bmp.get(), x, top + y), expected) << img.name << " frame " << f;
        }
    }
}

// Averages luma over the full width of rows top to top + height, each pixel scaled by its alpha,
// so transparent pixels count as zero and the result lies in 0 to 255.
double meanLuminance(const LICE_IBitmap* bmp, int top, int height) {
    double sum = 0;
    for (int y = top; y < top + height; ++y)
        for (int x = 0; x < bmp->getWidth(); ++x) {
            LICE_pixel p = LICE_GetPixel(bmp, x, y);
            sum += (0.3 * LICE_GETR(p) + 0.59 * LICE_GETG(p) + 0.11 * LICE_GETB(p)) * LICE_GETA(p) / 255.0;
        }
    return sum / (static_cast<double>(bmp->getWidth()) * height);
}

// Frames a and b are 1-based; returns true at the first differing pixel and false only when every
// pixel matches.
bool framesDiffer(const LICE_IBitmap* bmp, const ImageSpec& img, int a, int b) {
    for (int y = 0; y < img.frameHeight; ++y)
        for (int x = 0; x < img.frameWidth; ++x)
            if (LICE_GetPixel(bmp, x, (a - 1) * img.frameHeight + y) !=
                LICE_GetPixel(bmp, x, (b - 1) * img.frameHeight + y))
                return true;
    return false;
}

// The product set is an instrument: an opaque dark panel, and every control's states look different.
TEST(GeneratedResources, ProductImagesShowTheirStates) {
    for (const ImageSpec& img : kImageTable) {
        auto bmp = load(QUILO_RESOURCE_DIR, img.name);
        ASSERT_TRUE(bmp) << img.name;
        // Only the first frame is measured: a mean of 0.5 or less means it is almost all
        // transparent or black.
        EXPECT_GT(meanLuminance(bmp.get(), 0, img.frameHeight), 0.5) << img.name << " has nothing drawn";
        if (img.frames > 1) {
            // Only the first and last frames are compared; middle frames may repeat.
            EXPECT_TRUE(framesDiffer(bmp.get(), img, 1, img.frames)) << img.name;
        }
    }
    auto panel = load(QUILO_RESOURCE_DIR, "background.png");
    ASSERT_TRUE(panel);
    EXPECT_LT(meanLuminance(panel.get(), 0, panel->getHeight()), 60) << "a dark panel";
    // Alpha is sampled on a grid of every 13th column and 17th row rather than at every pixel.
    for (int y = 0; y < panel->getHeight(); y += 17)
        for (int x = 0; x < panel->getWidth(); x += 13)
            ASSERT_EQ(LICE_GETA(LICE_GetPixel(panel.get(), x, y)), 255);
    // Knob rings fill with the value: the last frame carries more lit ring than the first.
    auto knob = load(QUILO_RESOURCE_DIR, "unipolar_knob_with_ring_127frames.png");
    ASSERT_TRUE(knob);
    // Frame 127 starts at row 126 * kKnobSize, so each knob frame is taken as kKnobSize tall; the
    // last frame must be more than 5 brighter than the first.
    EXPECT_GT(meanLuminance(knob.get(), 126 * kKnobSize, kKnobSize),
              meanLuminance(knob.get(), 0, kKnobSize) + 5);
    // Lamps: the incoming-note indicator brightens frame by frame.
    auto lamp = load(QUILO_RESOURCE_DIR, "incomingnote_27x9_30frames.png");
    ASSERT_TRUE(lamp);
    // Compares frame f with frame f + 1 (rows (f - 1) * 9 and f * 9), so all 30 frames must rise
    // strictly in brightness.
    for (int f = 1; f < 30; ++f)
        EXPECT_LT(meanLuminance(lamp.get(), (f - 1) * 9, 9), meanLuminance(lamp.get(), f * 9, 9)) << f;
}

// A file that cannot be opened yields an empty string, which the parse assertion then rejects.
std::string readText(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// "_white" is tested before "_black"; any other name gets the default colour. Alpha is zero so the
// value matches a pixel masked to its colour bytes.
LICE_pixel fontColour(const std::string& name) {
    if (name.find("_white") != std::string::npos) return LICE_RGBA(255, 255, 255, 0);
    if (name.find("_black") != std::string::npos) return LICE_RGBA(0, 0, 0, 0);
    return LICE_RGBA(206, 212, 220, 0);
}

// Each descriptor parses, covers the printable ASCII characters with all eight attributes, and
// every glyph lies inside its one-frame atlas, whose pixels carry the font's colour.
TEST(GeneratedResources, EveryFontDescriptorMatchesItsAtlas) {
    const char* attributes[] = {"id", "x", "y", "width", "height", "xoffset", "yoffset", "xadvance"};
    for (const char* folder : {QUILO_RESOURCE_DIR, QUILO_CODED_RESOURCE_DIR})
        for (const FontResource& font : kFontTable) {
            std::string base = std::string(folder) + "/" + font.name;
            auto atlas = load(folder, std::string(font.name) + ".png");
            ASSERT_TRUE(atlas) << base;
            std::string xml = readText(base + ".fnt");
            tinyxml2::XMLDocument doc;
            ASSERT_EQ(doc.Parse(xml.c_str(), xml.size()), tinyxml2::XML_SUCCESS) << base;
            const tinyxml2::XMLElement* root = doc.FirstChildElement("font");
            ASSERT_TRUE(root);
            const tinyxml2::XMLElement* common = root->FirstChildElement("common");
            ASSERT_TRUE(common);
            // Missing attributes read as -1, which fails the range checks that follow.
            int lineHeight = common->IntAttribute("lineHeight", -1),
                baseLine = common->IntAttribute("base", -1);
            // The line height must lie between the pixel size and twice it.
            EXPECT_GE(lineHeight, font.pixelSize) << base;
            EXPECT_LE(lineHeight, font.pixelSize * 2) << base;
            EXPECT_GT(baseLine, 0);
            EXPECT_LT(baseLine, lineHeight);

            std::set<int> ids;
            const tinyxml2::XMLElement* chars = root->FirstChildElement("chars");
            ASSERT_TRUE(chars);
            for (const tinyxml2::XMLElement* c = chars->FirstChildElement("char"); c;
                 c = c->NextSiblingElement("char")) {
                for (const char* a : attributes)
                    ASSERT_TRUE(c->Attribute(a)) << base << " char lacks " << a;
                int id = c->IntAttribute("id"), x = c->IntAttribute("x"), y = c->IntAttribute("y");
                int w = c->IntAttribute("width"), h = c->IntAttribute("height");
                ids.insert(id);
                EXPECT_GT(c->IntAttribute("xadvance"), 0) << base << " " << id;
                EXPECT_TRUE(x >= 0 && y >= 0 && x + w <= atlas->getWidth() && y + h <= atlas->getHeight())
                    << base << " char " << id;
                // A space must have zero width yet still needs the positive advance checked above.
                if (id == ' ') {
                    EXPECT_EQ(w, 0);
                }
                int inked = 0;
                for (int gy = y; gy < y + h; ++gy)
                    for (int gx = x; gx < x + w; ++gx) {
                        LICE_pixel p = LICE_GetPixel(atlas.get(), gx, gy);
                        // Every pixel with any alpha, including partly transparent edges, must
                        // carry the font's colour exactly; only fully transparent pixels are
                        // skipped.
                        if (LICE_GETA(p) == 0) continue;
                        ++inked;
                        ASSERT_EQ(p & 0x00ffffffu, fontColour(font.name)) << base << " char " << id;
                    }
                if (id != ' ') {
                    EXPECT_GT(inked, 0) << base << " char " << id;
                }
                // A glyph may reach at most one pixel below the line height.
                EXPECT_LE(c->IntAttribute("yoffset") + h, lineHeight + 1) << base << " char " << id;
            }
            // With ids in a set, 95 distinct values running from 32 to 126 means each printable
            // ASCII character is present; duplicate entries collapse and add nothing.
            EXPECT_EQ(ids.size(), 95u);
            EXPECT_EQ(*ids.begin(), 32);
            EXPECT_EQ(*ids.rbegin(), 126);
        }
}

} // namespace
