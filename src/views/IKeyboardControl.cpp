/*
 * Lays out the 36 key cells once, relative to the control. Those cells then serve both to hit-test
 * clicks and drags and to draw the shown slot's keys and base-key marker. The shown slot comes
 * from the slot selector's value through the observer callbacks, and it is also made the chord
 * memory's current slot. Every path checks that the engine has a chord memory and that the slot is
 * within its count before touching it.
 */
#include "IKeyboardControl.h"

#include "ChordMemory.h"
#include "Engine.h"
#include "IGraphics.h"
#include "IParam.h"

IKeyboardControl::IKeyboardControl(Engine* engine, IPlugBase* plug, IRECT rect, IBitmap* baseKeyBitmap,
                                   int paramIdx, IChannelBlend blend)
    : IControl(plug, rect, paramIdx, blend), engine(engine) {
    // The bitmap is copied, so the caller's IBitmap need not outlive the control.
    if (baseKeyBitmap) this->baseKeyBitmap = *baseKeyBitmap;
}

void IKeyboardControl::buildKeys() {
    const int height = rect.H();
    for (int k = 0; k < kKeys; ++k) {
        // Every key is the same 16-pixel width, so key 14 sits at 192 + 32 = 224 and spans 224 to
        // 240.
        const int x = kOctaveWidth * (k / 12) + kKeyWidth * (k % 12);
        keyCells[k] = IRECT(x, 0, x + kKeyWidth, kKeyHeight);
        // The base-key strip starts at 32 and reaches the control's height, or 38 if the control
        // is shorter.
        baseKeyCells[k] =
            IRECT(x, kBaseKeyTop, x + kKeyWidth, height > kBaseKeyBottom ? height : kBaseKeyBottom);
    }
    keysBuilt = true;
}

void IKeyboardControl::OnMouseDownEvent(int x, int y, IMouseMod*, bool drag) {
    SetDirty(false);
    // The cells are built on first use, because the control's height is read then.
    if (!keysBuilt) buildKeys();
    ChordMemory* memory = engine ? engine->chordMemory : nullptr;
    const int slot = shownSlot;
    // With no chord memory, or a slot outside its count, a click does nothing.
    if (!memory || slot < 0 || slot >= memory->getSlotCount()) return;
    // Cells are relative, so the point is moved into the control's own coordinates.
    const int px = x - rect.L;
    const int py = y - rect.T;
    for (int k = 0; k < kKeys; ++k) {
        // Only a press toggles a key, and it stops at the first key hit; a drag across the keys
        // changes nothing there.
        if (!drag && keyCells[k].Contains(px, py)) {
            memory->enableKeyInChord(slot, k, !memory->isChordKeyEnabled(slot, k));
            return;
        }
        // A press or a drag in the strip under key k makes k the chord's base key.
        if (baseKeyCells[k].Contains(px, py)) memory->setChordBaseKey(slot, k);
    }
}

bool IKeyboardControl::Draw(IGraphics* g) {
    if (!keysBuilt) buildKeys();
    ChordMemory* memory = engine ? engine->chordMemory : nullptr;
    const int slot = shownSlot;
    if (!memory || slot < 0 || slot >= memory->getSlotCount()) return true;
    const ChordMemoryNoteList* chord = memory->getChord(slot);
    if (!chord) return true;
    // One published copy of the chord, which a restore or a preset may be replacing meanwhile.
    const ChordMemoryNoteList::Keys shown = chord->published();
    bool enabled[kKeys] = {};
    // Keys outside 0 to 35 in the copy are ignored rather than indexed.
    for (int i = 0; i < shown.count; ++i)
        if (shown.key[i] >= 0 && shown.key[i] < kKeys) enabled[shown.key[i]] = true;
    const IColor fill(215, 106, 166, 236);
    const IColor outline(250, 0, 0, 0);
    for (int k = 0; k < kKeys; ++k) {
        // The marker is drawn at the fixed height from 32 to 38, even where the hit strip is
        // taller.
        if (k == shown.baseKey && baseKeyBitmap.mData) {
            IRECT cell(rect.L + baseKeyCells[k].L, rect.T + kBaseKeyTop, rect.L + baseKeyCells[k].R,
                       rect.T + kBaseKeyBottom);
            // Frame 2 is the marker's "on" frame.
            g->DrawBitmap(&baseKeyBitmap, &cell, 2, &blend);
        }
        // Each key in the chord is filled and outlined in its own cell.
        if (enabled[k]) {
            IRECT cell(rect.L + keyCells[k].L, rect.T + keyCells[k].T, rect.L + keyCells[k].R,
                       rect.T + keyCells[k].B);
            g->FillIRect(&fill, &cell);
            g->DrawRect(&outline, &cell);
        }
    }
    return true;
}

void IKeyboardControl::showSlotOf(IControl* sender) {
    const IParam* p = sender ? sender->GetParam() : nullptr;
    if (!p) return;
    // The selector's plain value, 0..15; anything else is a slot that shows nothing.
    const double v = p->Value();
    // A value of 3.0 selects slot 3. A value outside the int range gives -1, which later range
    // checks turn into an empty keyboard.
    const int slot = v > -2147483648.0 && v < 2147483648.0 ? static_cast<int>(v) : -1;
    shownSlot = slot;
    if (engine && engine->chordMemory) engine->chordMemory->setCurrentSlot(slot);
}

void IKeyboardControl::controlDirty(IControl* sender) {
    // Any sender is treated as the slot selector here, unlike mouseEvent, which checks the kind.
    showSlotOf(sender);
    SetDirty(false);
}

void IKeyboardControl::mouseEvent(IControl* sender, int, int, MouseEvent, IMouseMod*) {
    // Clicks from other controls only redraw; only the slot selector's events change the shown
    // slot.
    if (sender && sender->kind == kSlotSelectorKind) showSlotOf(sender);
    SetDirty(false);
}
