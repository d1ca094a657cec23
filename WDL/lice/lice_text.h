// Stand-in for the raster kit's cached font (LICE_CachedFont): draws one line of Latin-1 text from a
// system font into a bitmap, with the glyphs it renders kept for the next call.
#pragma once

#include "lice/lice.h"
#include "swell/swell_font.h"

#include <cstdint>
#include <memory>
#include <mutex>

// Text format flags. The alignments are exclusive; the text is laid out from the rectangle's top.
enum {
    DT_TOP = 0,
    DT_LEFT = 0,
    DT_CENTER = 0x1,
    DT_RIGHT = 0x2,
    DT_VCENTER = 0x4,
    DT_SINGLELINE = 0x20,
    DT_NOCLIP = 0x100,
    DT_CALCRECT = 0x400,
    DT_NOPREFIX = 0x800,
};
// The colour's alpha weighs the coverage.
constexpr unsigned int LICE_DT_USEFGALPHA = 0x80000000u;

// SetFromHFont flags: the font deletes the system font it is given; it renders through the system
// font itself (our only way).
enum { LICE_FONT_FLAG_OWNS_HFONT = 0x1, LICE_FONT_FLAG_FORCE_NATIVE = 0x2 };

class LICE_IFont {
public:
    virtual ~LICE_IFont() = default;
    virtual void SetFromHFont(HFONT font, int flags) = 0;
    virtual LICE_pixel SetTextColor(LICE_pixel colour) = 0;
    // Draws text (length -1: up to the terminator) into dest, one line; DT_CALCRECT only measures and
    // sets rect's right and bottom. Returns the line height, 0 without a font.
    virtual int DrawText(LICE_IBitmap* dest, const char* text, int length, RECT* rect,
                         unsigned int flags) = 0;
    virtual int GetLineHeight() = 0;
};

class LICE_CachedFont : public LICE_IFont {
public:
    LICE_CachedFont();
    ~LICE_CachedFont() override;
    LICE_CachedFont(const LICE_CachedFont&) = delete;
    LICE_CachedFont& operator=(const LICE_CachedFont&) = delete;

    void SetFromHFont(HFONT font, int flags) override;
    LICE_pixel SetTextColor(LICE_pixel colour) override;
    int DrawText(LICE_IBitmap* dest, const char* text, int length, RECT* rect, unsigned int flags) override;
    // ceil(line spacing / 64) of the face at its size; 0 without a font.
    int GetLineHeight() override { return lineHeight; }
    int GetAscender() const { return ascender; }
    // Width of the text in pixels: the sum of its glyphs' advances.
    int MeasureWidth(const char* text, int length);

    HFONT GetHFont() const { return font; }

private:
    struct Glyph;
    const Glyph& GlyphFor(unsigned char code);
    void Release();

    HFONT font = nullptr;
    bool ownsFont = false;
    LICE_pixel colour = 0;
    int lineHeight = 0;
    int ascender = 0;
    // Glyphs by byte, rendered on first use; a byte stands for the Latin-1 character of its value.
    std::unique_ptr<Glyph[]> glyphs;
    // Editors on several threads may share one font; its glyph table is filled under this lock.
    std::mutex drawing;
};
