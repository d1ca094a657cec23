/*
 * Text controls that show a preset box's name and pop up its menu, forwarding every preset
 * operation to that box. CommonPresetHandler finds its box through the subclass's boxFor when init
 * runs; while no box is found, the forwarders do nothing or return false. PresetHandler serves the
 * main presets and waits for start to call init, while ChordMemoryPresetHandler serves chord
 * memory and calls init in its constructor. Menu choices come back through
 * notifyPurePopupmenuInput to chooseItem, which opens the subclass's save dialog or makes the
 * chosen preset current.
 */
#include "PresetHandler.h"

#include "BitmapText.h"
#include "Halvo.h"
#include "IGraphics.h"
#include "IPopupMenu.h"
#include "PresetBoxes.h"
#include "PresetUtil.h"

namespace {

// boxFor compares the folder with these exact strings, and any other folder finds no box.
constexpr const char* kMainFolder = "presets";
constexpr const char* kChordMemoryFolder = "presets/chordmemory";
// Menu ids: "Init" is 1 in the main menu; files and every other choice have 2 or higher.
constexpr int kInitItemId = 1;
// chooseItem ignores ids below this, which leaves Init to PresetHandler.
constexpr int kFirstPresetItemId = 2;

// The box's menu is the control's only while the prompt shows it: the controller's box owns it.
class LentMenu {
public:
    // Sets the control's menu for this object's lifetime and clears it on every exit from the
    // scope, including an exception thrown by the prompt.
    LentMenu(IControl* control, IPopupMenu* menu) : control(control) { control->menu = menu; }
    ~LentMenu() { control->menu = nullptr; }
    LentMenu(const LentMenu&) = delete;
    LentMenu& operator=(const LentMenu&) = delete;

private:
    IControl* control;
};

} // namespace

// The extensions are only stored here, and the last argument is unused. The no-preset name shows
// until a box supplies a name.
CommonPresetHandler::CommonPresetHandler(IPlugBase* plug, Engine* engine, IRECT rect, BitmapText* font,
                                         std::string ext, std::string gzExt, const char*)
    : ITextControl(plug, rect, ""), font(font), engine(engine), plainExtension(std::move(ext)),
      compressedExtension(std::move(gzExt)) {
    SetTextFromPlug(PresetBoxBase::kNoPresetName);
    // The box prompts with its own menu and has no parameter.
    purePopup = true;
    dirtinessOfItsOwn = true;
}

CommonPresetHandler::~CommonPresetHandler() {
    // The menu belongs to the box, so the control clears its pointer instead of keeping it.
    menu = nullptr;
}

Halvo* CommonPresetHandler::halvo() const {
    return static_cast<Halvo*>(plug);
}

// Looks up the box for folder and caches its main menu. A missing box or util leaves both null,
// and the control then shows the no-preset name and opens no menu.
IPopupMenu* CommonPresetHandler::init(std::string folder, bool) {
    box = boxFor(folder);
    boxMenu = box && box->getUtil() ? box->getUtil()->getMainMenu() : nullptr;
    return boxMenu;
}

PresetUtil* CommonPresetHandler::getUtil() const {
    return box ? box->getUtil() : nullptr;
}

void CommonPresetHandler::setCurrentPresetName(const char* name) {
    if (box) box->setCurrentPresetName(name);
}

std::string CommonPresetHandler::getShownName() const {
    return box ? box->getShownName() : PresetBoxBase::kNoPresetName;
}

void CommonPresetHandler::OnMouseDown(int x, int y, IMouseMod*) {
    IRECT where = rect;
    // With promptAtMouseX, the prompt's left edge and bottom move to the press point.
    if (promptAtMouseX) {
        where.L = x;
        where.B = y;
    }
    if (IGraphics* g = plug->GetGUI(); g && boxMenu) {
        // The menu is lent only for the prompt call and is taken back before SetDirty.
        LentMenu lent(this, boxMenu);
        g->PromptUserInput(this, nullptr, &where);
    }
    SetDirty(false);
}

bool CommonPresetHandler::Draw(IGraphics* g) {
    // Records the box's change count at the time of drawing; IsDirty compares against it, so a
    // name changed elsewhere triggers a redraw.
    if (box) shownChanges = box->shownNameChanges();
    const std::string name = getShownName();
    if (font) font->Draw(g, name.c_str(), &rect, false);
    return true;
}

bool CommonPresetHandler::IsDirty() {
    return dirty || (box && box->shownNameChanges() != shownChanges);
}

void CommonPresetHandler::previousPreset() {
    if (box) box->step(false);
}

void CommonPresetHandler::nextPreset() {
    if (box) box->step(true);
}

// Returns true for the save item and for any preset id of 2 or higher; ids below 2 return false so
// the caller can handle them.
bool CommonPresetHandler::chooseItem(IPopupMenu* chosen) {
    if (!box || !chosen) return false;
    // Ids are distinct across the tree; the chosen menu holds the user's choice even when the
    // preset worker steps the main menu meanwhile.
    const int id = chosen->GetChosenItemIdx();
    if (chosen == boxMenu && id == box->saveItemId()) {
        openSaveDialog();
        return true;
    }
    if (id < kFirstPresetItemId) return false;
    box->getUtil()->setCurrentIndex(chosen, true);
    SetDirty(false);
    return true;
}

void CommonPresetHandler::indexChanged(const char* name) {
    if (box) box->indexChanged(name);
}

bool CommonPresetHandler::savePreset(std::vector<unsigned char>* out, void* data) {
    return box && box->savePreset(out, data);
}

void CommonPresetHandler::loadPreset(const std::vector<unsigned char>& bytes, std::string name) {
    if (box) box->loadPreset(bytes, std::move(name));
}

bool CommonPresetHandler::saveGZPreset(std::string* path, void* data) {
    return box && box->saveGZPreset(path, data);
}

void CommonPresetHandler::loadGZPreset(int size, std::string* path, std::string name) {
    if (box) box->loadGZPreset(size, path, std::move(name));
}

void CommonPresetHandler::loadFailed() {
    if (box) box->loadFailed();
}

PresetHandler::PresetHandler(IPlugBase* plug, Engine* engine, IRECT rect, BitmapText* font,
                             const char* unused)
    : CommonPresetHandler(plug, engine, rect, font, ".k2", ".k2z", unused) {}

void PresetHandler::start() {
    init(kMainFolder, true);
}

PresetBoxBase* PresetHandler::boxFor(const std::string& folder) const {
    return folder == kMainFolder ? halvo()->getMainPresetBox() : nullptr;
}

// Init, id 1 of this handler's menu, resets all controls; anything chooseItem handled returns
// first.
void PresetHandler::notifyPurePopupmenuInput(IPopupMenu* chosen) {
    if (chooseItem(chosen)) return;
    if (chosen && chosen == getMenu() && chosen->GetChosenItemIdx() == kInitItemId)
        halvo()->resetAllControls();
}

// Saves only when this handler's box is the main box; a successful save marks the control for
// redraw.
bool PresetHandler::savePreset(std::string name, ByteChunk* chunk, int type) {
    MainPresetBox* main = halvo()->getMainPresetBox();
    if (!main || box != main) return false;
    const bool saved = main->savePreset(name, chunk, type);
    if (saved) SetDirty(false);
    return saved;
}

void PresetHandler::openSaveDialog() {
    halvo()->showSavePresetDialog();
}

ChordMemoryPresetHandler::ChordMemoryPresetHandler(IPlugBase* plug, Engine* engine, IRECT rect,
                                                   BitmapText* font, const char* unused)
    : CommonPresetHandler(plug, engine, rect, font, ".cmb", "", unused) {
    // Chord memory finds its box at construction, unlike PresetHandler, which waits for start.
    init(kChordMemoryFolder, false);
}

PresetBoxBase* ChordMemoryPresetHandler::boxFor(const std::string& folder) const {
    return folder == kChordMemoryFolder ? halvo()->getChordMemoryPresetBox() : nullptr;
}

void ChordMemoryPresetHandler::notifyPurePopupmenuInput(IPopupMenu* chosen) {
    // Chord memory has no Init item, so ids below 2 are ignored.
    chooseItem(chosen);
}

bool ChordMemoryPresetHandler::saveChordMemoryPreset(std::string name) {
    ChordMemoryPresetBox* chords = halvo()->getChordMemoryPresetBox();
    // Saves only when this handler's box is the chord memory box.
    return chords && box == chords && chords->saveChordMemoryPreset(name);
}

void ChordMemoryPresetHandler::openSaveDialog() {
    halvo()->showSaveCMPresetDialog();
}
