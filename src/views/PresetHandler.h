// The two preset boxes of the editor: text controls that show the current preset's name in a
// bitmap font and open the preset menu on a click. The main box (PresetHandler) lists main
// presets by type and has "Init"; the chord-memory box (ChordMemoryPresetHandler) lists chord
// presets. Each menu ends with "Save preset...", which opens the box's save dialog.
//
// What a box holds across editors (its menu, its PresetUtil, the name it shows) is the
// controller's (MainPresetBox, ChordMemoryPresetBox), so that the preset worker, a host's
// restore and the state chunk reach it while no editor is open; these controls show it.
//
// Threads: clicks, menu choices, saving and drawing on the editor thread. The name shown may
// change on the preset worker: the box redraws when its count of changes moves.
#pragma once

#include "IControl.h"
#include "IndexChangedListener.h"

#include <string>

class BitmapText;
class ByteChunk;
class ChordMemoryPresetBox;
class Engine;
class Halvo;
class MainPresetBox;
class PresetBoxBase;
class PresetUtil;

class CommonPresetHandler : public ITextControl, public IndexChangedListener {
public:
    // plug is the Halvo; the last argument is not used.
    CommonPresetHandler(IPlugBase* plug, Engine* engine, IRECT rect, BitmapText* font, std::string ext,
                        std::string gzExt, const char* unused);
    ~CommonPresetHandler() override;

    // Binds the box to the controller's box of that folder and makes its menu this control's
    // menu; that menu, or null when the controller has no such box.
    IPopupMenu* init(std::string folder, bool typed);
    // A non-empty name becomes the shown name; an empty one leaves it.
    void setCurrentPresetName(const char* name);
    std::string getShownName() const;
    // The box's menu (null until init).
    IPopupMenu* getMenu() const { return boxMenu; }
    PresetUtil* getUtil() const;

    // The menu at the box's rectangle, or with its left at x and its bottom at y when
    // promptAtMouseX is set; the button and modifiers play no part.
    void OnMouseDown(int x, int y, IMouseMod* mod) override;
    bool Draw(IGraphics* g) override;
    bool IsDirty() override;
    void previousPreset();
    void nextPreset();

    // IndexChangedListener, handed to the controller's box.
    void indexChanged(const char* name) override;
    bool savePreset(std::vector<unsigned char>* out, void* data) override;
    void loadPreset(const std::vector<unsigned char>& bytes, std::string name) override;
    bool saveGZPreset(std::string* path, void* data) override;
    void loadGZPreset(int size, std::string* path, std::string name) override;
    void loadFailed() override;

protected:
    Halvo* halvo() const;
    // The controller's box of the folder.
    virtual PresetBoxBase* boxFor(const std::string& folder) const = 0;
    // The chosen item made current and loaded (id 2 or higher), or the box's save dialog;
    // false for ids it leaves to the caller.
    bool chooseItem(IPopupMenu* chosen);
    virtual void openSaveDialog() = 0;

    BitmapText* font;
    Engine* engine;
    PresetBoxBase* box = nullptr;
    std::string plainExtension;
    std::string compressedExtension;

private:
    IPopupMenu* boxMenu = nullptr; // the controller's box owns it
    unsigned shownChanges = 0;
};

class PresetHandler : public CommonPresetHandler {
public:
    PresetHandler(IPlugBase* plug, Engine* engine, IRECT rect, BitmapText* font, const char* unused);

    // Binds the menu of main presets; until then the box has no menu.
    void start();
    // "Init" resets every control; a preset is made current and loaded; "Save preset..." opens
    // the save dialog.
    void notifyPurePopupmenuInput(IPopupMenu* chosen) override;
    // Writes the main preset in the user folder of the type; shows the cleaned name.
    bool savePreset(std::string name, ByteChunk* chunk, int type);
    using CommonPresetHandler::savePreset;

protected:
    PresetBoxBase* boxFor(const std::string& folder) const override;
    void openSaveDialog() override;
};

class ChordMemoryPresetHandler : public CommonPresetHandler {
public:
    // Binds the menu of chord-memory presets at once.
    ChordMemoryPresetHandler(IPlugBase* plug, Engine* engine, IRECT rect, BitmapText* font,
                             const char* unused);

    void notifyPurePopupmenuInput(IPopupMenu* chosen) override;
    // Shows the name as typed and writes the chord memory in the user folder.
    bool saveChordMemoryPreset(std::string name);

protected:
    PresetBoxBase* boxFor(const std::string& folder) const override;
    void openSaveDialog() override;
};
