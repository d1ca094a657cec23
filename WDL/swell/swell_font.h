// Stand-in for the window layer's font creation (SWELL's CreateFont): a system font is a FreeType face
// of DejaVu Sans at a pixel height, with the weight, slant and rendering quality asked for.
#pragma once

struct RECT {
    int left;
    int top;
    int right;
    int bottom;
};

struct HFONT__;
typedef HFONT__* HFONT;

enum { FW_NORMAL = 400, FW_BOLD = 700 };

// Rendering qualities: only non-antialiased renders monochrome; every other one renders grey levels.
enum {
    DEFAULT_QUALITY = 0,
    DRAFT_QUALITY = 1,
    PROOF_QUALITY = 2,
    NONANTIALIASED_QUALITY = 3,
    ANTIALIASED_QUALITY = 4,
    CLEARTYPE_QUALITY = 5,
};

enum { DEFAULT_CHARSET = 1, OUT_DEFAULT_PRECIS = 0, CLIP_DEFAULT_PRECIS = 0, DEFAULT_PITCH = 0 };

// A positive height is the requested pixel size of the face; 0 or below is refused. Every face name
// ("Verdana" and any other) maps to DejaVu Sans, regular, Bold, Oblique or BoldOblique by weight (700
// and above is bold) and italic. Escapement and orientation are kept but the text is drawn unrotated.
// Null when the face file does not open.
HFONT CreateFont(int height, int width, int escapement, int orientation, int weight, char italic,
                 char underline, char strikeOut, char charSet, char outPrecision, char clipPrecision,
                 char quality, char pitchAndFamily, const char* faceName);
void DeleteObject(HFONT font);

// The folder holding the DejaVu Sans files; null or empty restores the system's folder. Tests point it
// at a folder of their own; fonts already made keep their faces.
void SWELL_SetFontFolder(const char* folder);
