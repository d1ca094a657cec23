// Stand-in for the window layer's font object: what a system font holds, shared with the raster kit's
// text drawing.
#pragma once

#include "swell_font.h"

#include <ft2build.h>
#include FT_FREETYPE_H

struct HFONT__ {
    FT_Face face = nullptr;
    int height = 0;
    int escapement = 0;
    int orientation = 0;
    bool bold = false;
    bool italic = false;
    bool monochrome = false;
};
