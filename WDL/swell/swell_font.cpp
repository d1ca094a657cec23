// Stand-in for the window layer's font creation (SWELL's CreateFont) over FreeType and DejaVu Sans.
#include "swell_font_face.h"

#include <mutex>
#include <new>
#include <string>

namespace {

const char* const kSystemFontFolder = "/usr/share/fonts/truetype/dejavu";

// One FreeType library for every face of the process; it lives while any face does, so a bundle
// that is unloaded leaves nothing behind. FreeType wants face creation and release serialised.
struct FontLibrary {
    std::mutex lock;
    FT_Library library = nullptr;
    int faces = 0;
    std::string folder; // empty for the system's folder
};

// Never destroyed, since fonts may outlive static objects; it lives in static storage and holds
// nothing on the heap unless a folder was set, so an unloaded bundle leaks nothing.
FontLibrary& fontLibrary() {
    alignas(FontLibrary) static unsigned char storage[sizeof(FontLibrary)];
    static FontLibrary* shared = new (storage) FontLibrary;
    return *shared;
}

const char* faceFile(bool bold, bool italic) {
    if (bold) return italic ? "DejaVuSans-BoldOblique.ttf" : "DejaVuSans-Bold.ttf";
    return italic ? "DejaVuSans-Oblique.ttf" : "DejaVuSans.ttf";
}

} // namespace

HFONT CreateFont(int height, int /*width*/, int escapement, int orientation, int weight, char italic,
                 char /*underline*/, char /*strikeOut*/, char /*charSet*/, char /*outPrecision*/,
                 char /*clipPrecision*/, char quality, char /*pitchAndFamily*/, const char* /*faceName*/) {
    if (height <= 0) return nullptr;
    bool bold = weight >= FW_BOLD;
    bool slanted = italic != 0;

    FontLibrary& lib = fontLibrary();
    std::lock_guard<std::mutex> guard(lib.lock);
    if (!lib.library && FT_Init_FreeType(&lib.library) != 0) {
        lib.library = nullptr;
        return nullptr;
    }
    std::string path =
        (lib.folder.empty() ? std::string(kSystemFontFolder) : lib.folder) + "/" + faceFile(bold, slanted);
    FT_Face face = nullptr;
    if (FT_New_Face(lib.library, path.c_str(), 0, &face) != 0 || FT_Set_Pixel_Sizes(face, 0, height) != 0) {
        if (face) FT_Done_Face(face);
        if (lib.faces == 0) {
            FT_Done_FreeType(lib.library);
            lib.library = nullptr;
        }
        return nullptr;
    }
    ++lib.faces;

    HFONT font = new HFONT__;
    font->face = face;
    font->height = height;
    font->escapement = escapement;
    font->orientation = orientation;
    font->bold = bold;
    font->italic = slanted;
    font->monochrome = quality == NONANTIALIASED_QUALITY;
    return font;
}

void DeleteObject(HFONT font) {
    if (!font) return;
    FontLibrary& lib = fontLibrary();
    {
        std::lock_guard<std::mutex> guard(lib.lock);
        FT_Done_Face(font->face);
        if (--lib.faces == 0) {
            FT_Done_FreeType(lib.library);
            lib.library = nullptr;
        }
    }
    delete font;
}

void SWELL_SetFontFolder(const char* folder) {
    FontLibrary& lib = fontLibrary();
    std::lock_guard<std::mutex> guard(lib.lock);
    if (folder && *folder)
        lib.folder = folder;
    else
        std::string().swap(lib.folder);
}
