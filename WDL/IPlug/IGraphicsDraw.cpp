// The editor surface's drawing: bitmaps from the shared cache, rectangles, lines and system-font
// text, all into the off-screen surface through the raster kit.
#include "IGraphics.h"

#include "IDrawRecorder.h"
#include "IGraphicsStorage.h"
#include "lice/lice.h"
#include "lice/lice_text.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>

namespace {

// Maps a blend to a raster-kit blit mode. A null blend and kBlendNone both take the default, a
// copy that uses the source's alpha. Clobber is the only mode that copies without alpha, so it
// overwrites what is below.
int kitMode(const IChannelBlend* blend) {
    switch (blend ? blend->mMethod : IChannelBlend::kBlendNone) {
    case IChannelBlend::kBlendClobber:
        return LICE_BLIT_MODE_COPY;
    case IChannelBlend::kBlendAdd:
        return LICE_BLIT_MODE_ADD | LICE_BLIT_USE_ALPHA;
    case IChannelBlend::kBlendColorDodge:
        return LICE_BLIT_MODE_DODGE | LICE_BLIT_USE_ALPHA;
    default:
        return LICE_BLIT_MODE_COPY | LICE_BLIT_USE_ALPHA;
    }
}

// A null blend draws at full weight 1. Otherwise mWeight is read once, atomically, per call, so
// another thread may change it between draws.
float kitWeight(const IChannelBlend* blend) {
    return blend ? blend->mWeight.load() : 1.0f;
}

LICE_pixel kitColour(const IColor* c) {
    return LICE_RGBA(c->R, c->G, c->B, c->A);
}

// A coordinate difference or sum from outside, limited to what an int holds.
int limited(long long v) {
    return static_cast<int>(std::clamp<long long>(v, INT_MIN, INT_MAX));
}

// A surface coordinate as one of a part of it that starts at origin.
int from(int origin, int v) {
    // Example: origin 100 and v 130 give 30. The subtraction is done in long long so that v near
    // INT_MIN cannot overflow before limited clamps it.
    return limited(static_cast<long long>(v) - origin);
}

} // namespace

// Callers check drawRecorder before calling this. A null blend is recorded as kBlendNone at weight
// 1, the same weight kitWeight gives the kit.
void IGraphics::Record(IDrawCall& call, const IChannelBlend* blend) {
    call.blendMethod = blend ? blend->mMethod : IChannelBlend::kBlendNone;
    call.blendWeight = kitWeight(blend);
    drawRecorder->Record(call);
}

// The cache is keyed by id alone. On a hit, name is ignored and the first bitmap loaded under that
// id comes back, with only nStates taken from this call. Frames are always recorded as vertical,
// whatever framesAreHoriz says.
IBitmap IGraphics::LoadIBitmap(int id, const char* name, int nStates, bool /*framesAreHoriz*/) {
    BitmapStorage& cache = s_bitmapCache();
    LICE_IBitmap* bitmap = cache.Find(id);
    if (!bitmap) {
        bitmap = OSLoadBitmap(id, name);
        if (!bitmap) {
            // The editor reads every image's size at once: a missing one becomes a transparent
            // placeholder with one row per frame.
            std::fprintf(stderr, "IGraphics: image %d \"%s\" is missing or unreadable\n", id,
                         name ? name : "");
            // Example: nStates 0 gives a 1×1 placeholder, and nStates 4 gives 1×4. Clearing to 0
            // makes every pixel fully transparent.
            bitmap = new LICE_MemBitmap(1, std::max(1, nStates));
            LICE_Clear(bitmap, 0);
        }
        // The placeholder is cached like a real image, so a missing image is looked up only once.
        cache.Add(bitmap, id);
    }
    return IBitmap(bitmap, bitmap->getWidth(), bitmap->getHeight(), nStates, false);
}

void IGraphics::AttachBackground(int id, const char* name) {
    // The background has one frame at its own size and is inserted at control index 0. It is drawn
    // with clobber, so its pixels replace the surface's, alpha included.
    IBitmap bg = LoadIBitmap(id, name, 1);
    InsertControl(0, new IBitmapControl(plug, IRECT(0, 0, bg.W, bg.H), -1, &bg,
                                        IChannelBlend(IChannelBlend::kBlendClobber)));
}

// Returns null when txt is null or a system font cannot be made, and then mCached is left as it
// was. A cache hit or a new font is also stored in txt->mCached, and DrawIText uses that first.
LICE_IFont* IGraphics::CacheFont(IText* txt) {
    if (!txt) return nullptr;
    FontStorage& cache = s_fontCache();
    LICE_IFont* found = cache.Find(txt->mSize, txt->mOrientation, txt->mStyle, txt->mFont);
    if (found) {
        txt->mCached = found;
        return found;
    }

    // Sizes below 2 are raised to 2, for the first font and for the corrected one.
    int h = std::max(2, txt->mSize);
    // The escapement and orientation arguments of CreateFont are in tenths of a degree.
    int tenths = 10 * txt->mOrientation;
    int weight = txt->mStyle == IText::kStyleBold ? FW_BOLD : FW_NORMAL;
    char italic = txt->mStyle == IText::kStyleItalic;
    // Default quality maps to DEFAULT_QUALITY, anti-aliased and ClearType both map to
    // ANTIALIASED_QUALITY, and any other value stays non-antialiased.
    int quality = NONANTIALIASED_QUALITY;
    if (txt->mQuality == IText::kQualityDefault)
        quality = DEFAULT_QUALITY;
    else if (txt->mQuality == IText::kQualityAntiAliased || txt->mQuality == IText::kQualityClearType)
        quality = ANTIALIASED_QUALITY;
    auto systemFont = [&](int height) {
        return CreateFont(height, 0, tenths, tenths, weight, italic, 0, 0, DEFAULT_CHARSET,
                          OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, static_cast<char>(quality), DEFAULT_PITCH,
                          txt->mFont);
    };
    const int flags = LICE_FONT_FLAG_OWNS_HFONT | LICE_FONT_FLAG_FORCE_NATIVE;

    HFONT first = systemFont(h);
    if (!first) return nullptr;
    auto* font = new LICE_CachedFont;
    font->SetFromHFont(first, flags);
    // One correction, so that the line height comes near the requested pixel size.
    int lineHeight = font->GetLineHeight();
    if (lineHeight != h && lineHeight > 0) {
        // Example: asking for 12 gives line height 14, so 12·12/14 = 10.29, plus 0.5 rounds to 10.
        // The new font's line height is not checked again.
        HFONT corrected =
            systemFont(std::max(2, static_cast<int>(static_cast<double>(h) * h / lineHeight + 0.5)));
        if (!corrected) {
            // If the corrected font fails, nothing is cached and the caller gets null, just as
            // when the first font fails.
            delete font;
            return nullptr;
        }
        font->SetFromHFont(corrected, flags);
    }
    // The key is the requested mSize, not the corrected height, so the next request with the same
    // size finds this font.
    cache.Add(font, txt->mSize, txt->mOrientation, txt->mStyle, txt->mFont);
    txt->mCached = font;
    return font;
}

// Frames are numbered from 1, and frame 1 or below, or a bitmap with one frame, reads from the
// origin. Example: H 300, N 3, frame 2 gives floor(0.5 + 300·1/3) = 100, so srcY is 100. The 1e15
// limit keeps a huge frame inside long long.
bool IGraphics::DrawBitmap(IBitmap* b, IRECT* dest, int frame, const IChannelBlend* blend) {
    // A null bitmap or rectangle draws nothing and still returns true.
    if (!b || !dest) return true;
    long long srcX = 0, srcY = 0;
    if (frame > 1 && b->N > 1) {
        double offset = std::floor(0.5 + (b->mFramesAreHorizontal ? b->W : b->H) * (frame - 1.0) / b->N);
        (b->mFramesAreHorizontal ? srcX : srcY) = static_cast<long long>(std::min(offset, 1e15));
    }
    if (drawRecorder) {
        IDrawCall call;
        call.op = IDrawCall::kBitmapFrame;
        call.rect = *dest;
        call.bitmap = *b;
        call.frame = frame;
        // Only the recorded copy is clamped to int. The blit gets the full offset, and BlitClipped
        // drops offsets that no int holds.
        call.srcX = limited(srcX);
        call.srcY = limited(srcY);
        Record(call, blend);
    }
    return BlitClipped(b, *dest, srcX, srcY, blend);
}

// srcX and srcY are pixel offsets into the bitmap, drawn at dest's top-left corner.
bool IGraphics::DrawBitmap(IBitmap* b, IRECT* dest, int srcX, int srcY, const IChannelBlend* blend) {
    if (!b || !dest) return true;
    if (drawRecorder) {
        IDrawCall call;
        call.op = IDrawCall::kBitmapSource;
        call.rect = *dest;
        call.bitmap = *b;
        call.srcX = srcX;
        call.srcY = srcY;
        Record(call, blend);
    }
    return BlitClipped(b, *dest, srcX, srcY, blend);
}

// Draws only where dest overlaps drawRect, the area being redrawn. The source moves by as much as
// the clipped corner moved. Example: dest.L 10, drawRect.L 25 and srcX 0 give l = 25 and sx = 15.
// R and B are exclusive here. Every path returns true.
bool IGraphics::BlitClipped(IBitmap* b, const IRECT& dest, long long srcX, long long srcY,
                            const IChannelBlend* blend) {
    if (!b->mData || !drawBitmap || dest.Empty() || drawRect.Empty()) return true;
    int l = std::max(dest.L, drawRect.L), t = std::max(dest.T, drawRect.T);
    int r = std::min(dest.R, drawRect.R), bottom = std::min(dest.B, drawRect.B);
    if (l >= r || t >= bottom) return true;
    long long sx = srcX + l - dest.L, sy = srcY + t - dest.T;
    // A source offset no int holds lies outside every image: nothing to draw.
    if (sx > INT_MAX || sy > INT_MAX || sx < INT_MIN || sy < INT_MIN) return true;
    LICE_Blit(drawBitmap, b->mData, l, t, static_cast<int>(sx), static_cast<int>(sy),
              limited(static_cast<long long>(r) - l), limited(static_cast<long long>(bottom) - t),
              kitWeight(blend), kitMode(blend));
    return true;
}

// A view of the surface limited to drawRect, so drawing into it is clipped to the redrawn area.
// Its coordinates start at drawRect's top-left, which is why callers convert with from().
LICE_SubBitmap IGraphics::Redrawn() {
    return LICE_SubBitmap(drawBitmap, drawRect.L, drawRect.T,
                          limited(static_cast<long long>(drawRect.R) - drawRect.L),
                          limited(static_cast<long long>(drawRect.B) - drawRect.T));
}

bool IGraphics::FillIRect(const IColor* c, IRECT* r, const IChannelBlend* blend) {
    if (!c || !r) return true;
    if (drawRecorder) {
        IDrawCall call;
        call.op = IDrawCall::kFillRect;
        call.rect = *r;
        call.color = *c;
        Record(call, blend);
    }
    // The fill has width R - L and height B - T, so R and B are exclusive. Note that DrawRect's
    // outline is drawn on R and B themselves.
    LICE_SubBitmap into = Redrawn();
    LICE_FillRect(&into, from(into.left(), r->L), from(into.top(), r->T),
                  limited(static_cast<long long>(r->R) - r->L), limited(static_cast<long long>(r->B) - r->T),
                  kitColour(c), kitWeight(blend), kitMode(blend));
    return true;
}

bool IGraphics::DrawRect(const IColor* c, IRECT* r) {
    if (!c || !r) return true;
    if (drawRecorder) {
        IDrawCall call;
        call.op = IDrawCall::kRect;
        call.rect = *r;
        call.color = *c;
        Record(call, nullptr);
    }
    LICE_SubBitmap into = Redrawn();
    // Example: (0, 0, 10, 10) puts the vertical lines at x 0 and x 10, so the outline spans 11
    // pixels, one more than FillIRect covers.
    const int L = from(into.left(), r->L), R = from(into.left(), r->R);
    const int T = from(into.top(), r->T), B = from(into.top(), r->B);
    LICE_pixel colour = kitColour(c);
    // Opaque whatever the colour's alpha: lines are drawn at weight 1 in plain copy.
    LICE_Line(&into, L, T, R, T, colour, 1.0f, LICE_BLIT_MODE_COPY, false);
    LICE_Line(&into, L, B, R, B, colour, 1.0f, LICE_BLIT_MODE_COPY, false);
    LICE_Line(&into, L, T, L, B, colour, 1.0f, LICE_BLIT_MODE_COPY, false);
    LICE_Line(&into, R, T, R, B, colour, 1.0f, LICE_BLIT_MODE_COPY, false);
    return true;
}

bool IGraphics::DrawVerticalLine(const IColor* c, int x, int yLo, int yHi) {
    if (!c) return true;
    if (drawRecorder) {
        IDrawCall call;
        call.op = IDrawCall::kVerticalLine;
        // The line is recorded as a rectangle with L equal to R.
        call.rect = IRECT(x, yLo, x, yHi);
        call.color = *c;
        Record(call, nullptr);
    }
    LICE_SubBitmap into = Redrawn();
    const int column = from(into.left(), x);
    LICE_Line(&into, column, from(into.top(), yLo), column, from(into.top(), yHi), kitColour(c), 1.0f,
              LICE_BLIT_MODE_COPY, false);
    return true;
}

// A null or empty string returns true without measuring, so r is left as it is. A null txt or
// rect, or a font that cannot be made, returns false.
bool IGraphics::DrawIText(IText* txt, const char* str, IRECT* r, bool measure) {
    if (!str || !*str) return true;
    if (!txt || !r) return false;
    LICE_IFont* font = txt->mCached ? txt->mCached : CacheFont(txt);
    if (!font) return false;
    if (drawRecorder && !measure) {
        IDrawCall call;
        call.op = IDrawCall::kText;
        call.rect = *r;
        call.color = txt->mColor;
        call.text = str;
        Record(call, nullptr);
    }
    // The text is never clipped to the box and never wrapped. It starts at the top, and is
    // left-aligned unless the alignment asks for centre or far.
    unsigned int flags = DT_NOCLIP | DT_SINGLELINE | DT_NOPREFIX | DT_TOP;
    // Below full alpha, the kit is asked to apply the colour's alpha to the glyphs.
    if (txt->mColor.A < 255) flags |= LICE_DT_USEFGALPHA;
    if (txt->mAlign == IText::kAlignCenter)
        flags |= DT_CENTER;
    else if (txt->mAlign == IText::kAlignFar)
        flags |= DT_RIGHT;
    // Measuring uses r as surface coordinates. Only drawing converts the box to Redrawn()
    // coordinates.
    RECT box{r->L, r->T, r->R, r->B};
    if (measure) {
        // Measuring sets the rectangle to the text's extent and draws nothing.
        font->DrawText(nullptr, str, -1, &box, flags | DT_CALCRECT);
        // L and T are kept, and only the far edges take the extent. A measure is never recorded.
        r->R = box.right;
        r->B = box.bottom;
        return true;
    }
    LICE_SubBitmap into = Redrawn();
    box = RECT{from(into.left(), box.left), from(into.top(), box.top), from(into.left(), box.right),
               from(into.top(), box.bottom)};
    // The colour is set on every draw because a cached font is shared by every IText with the same
    // key.
    font->SetTextColor(kitColour(&txt->mColor));
    font->DrawText(&into, str, -1, &box, flags);
    return true;
}
