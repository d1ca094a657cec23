// The chord-memory keyboard: three octaves of keys (0 to 35) showing the chord of the slot the
// slot selector points at. A click on a key switches it in the chord; a click or drag in the
// strip under the keys moves the chord's base key.
#pragma once

#include "IControl.h"
#include "Relaxed.h"

class Engine;

class IKeyboardControl : public IControl, public IObserverInterface {
public:
    IKeyboardControl(Engine* engine, IPlugBase* plug, IRECT rect, IBitmap* baseKeyBitmap, int paramIdx,
                     IChannelBlend blend);
    // The engine goes before the editor: nothing of it is touched here.
    ~IKeyboardControl() override = default;

    void OnMouseDown(int x, int y, IMouseMod* mod) override { OnMouseDownEvent(x, y, mod, false); }
    void OnMouseUp(int, int, IMouseMod*) override {}
    void OnMouseDrag(int x, int y, int, int, IMouseMod* mod) override { OnMouseDownEvent(x, y, mod, true); }
    // The second click of a double click switches the key back.
    void OnMouseDblClick(int x, int y, IMouseMod* mod) override { OnMouseDown(x, y, mod); }
    bool Draw(IGraphics* g) override;

    // The slot selector changed: its value is the slot to show and edit. Any thread (after a
    // chord-memory load it comes as a view event on the audio thread).
    void controlDirty(IControl* sender) override;
    void mouseEvent(IControl* sender, int x, int y, MouseEvent kind, IMouseMod* mod) override;

    void OnMouseDownEvent(int x, int y, IMouseMod* mod, bool drag);

    static constexpr int kKeys = 36;
    static constexpr int kKeyWidth = 16;
    static constexpr int kKeyHeight = 31;
    static constexpr int kOctaveWidth = 12 * kKeyWidth;
    static constexpr int kBaseKeyTop = 32;
    static constexpr int kBaseKeyBottom = 38;
    // The kind id of the chord-memory slot selector.
    static constexpr int kSlotSelectorKind = 10;

    Relaxed<int> shownSlot = 0;
    int firstOctave = 0;
    int firstKey = 0;
    bool keysBuilt = false;
    Engine* engine;
    // Relative to the control's top-left corner.
    IRECT keyCells[kKeys];
    IRECT baseKeyCells[kKeys];
    IBitmap baseKeyBitmap;

private:
    void buildKeys();
    void showSlotOf(IControl* sender);
};
