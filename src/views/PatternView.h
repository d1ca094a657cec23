// The step editor: one row of 32 step bars that shows and edits one lane of the shown pattern of
// the shown key area, the notes the engine plays on each step, and the incoming-note indicators.
//
// Edits go to the controller as normalised values and come back through updateBarValue; the
// view never writes the engine or a parameter. The engine's note events arrive on the audio
// thread and only enter a queue; each Draw applies them, so the cells and the playing list
// belong to the user-interface thread.
#pragma once

#include "IControl.h"
#include "NoteEventQueue.h"
#include "PatternViewController.h"

#include "StepEditorListener.h"

#include <atomic>
#include <vector>

class Engine;
class ICustomKnobMultiControl;

enum DrawMode : int { kDrawModeDraw = 0, kDrawModeSelect = 1 };

// One cell of the playing-note grid.
struct PatternNote {
    int state = 0; // kIdle, kPlaying, kReleased
    int note = 0;
    int step = 0;
    int fade = -1; // 0 while playing, +2 per frame while released
    int keyArea = 0;

    static constexpr int kIdle = 0;
    static constexpr int kPlaying = 1;
    static constexpr int kReleased = 2;
};

class PatternView : public IControl, public StepEditorListener {
public:
    static constexpr int kBars = 32;
    static constexpr int kCells = 8;
    static constexpr int kKeyAreas = 4;
    static constexpr int kKeys = 128;
    static constexpr int kBarHeight = 111;
    static constexpr int kBarPitch = 24;
    static constexpr int kBarWidth = 21;
    // A released note fades by 2 a frame and leaves the list at 128.
    static constexpr int kFadeEnd = 128;
    static constexpr int kMaxListed = kKeyAreas * kBars * kKeys;
    static constexpr int kQueueCapacity = 8192;

    struct Bar {
        RelaxedAtomic<double> value{20.0};
        RelaxedAtomic<double> stepsValue{0.0};
        RelaxedAtomic<double> min{-100.0};
        RelaxedAtomic<double> max{100.0};
    };

    PatternView(IPlugBase* plug, IRECT rect, int paramIdx, Engine* engine, IBitmap* noteBitmap,
                ICustomKnobMultiControl** incomingKnobs, int flashFrames, IChannelBlend::EBlendMethod blend);
    ~PatternView() override;

    void init();
    void destruct() {}

    int findBar(int x, int y) const;
    int getStep(int x, int y) const;

    void setEditBarMode(int mode) { editBarMode = mode; }
    void setCurrentKeyAreaPattern(int pattern) { currentPattern = pattern; }
    // Any thread: the display is emptied in the order of the note events before it.
    void selectPattern(int keyArea);
    void setDrawMode(DrawMode mode);
    void updateBarValue(int mode, int step, double min, double max, double value);
    void resetCurrentSteps();

    // The engine's view events; any thread, they only queue.
    void addNote(NoteOutAction* action) override;
    void removeNote(NoteOutAction* action) override;
    void emptyPlayingNotes() override;
    // Any thread: the key area's indicator flashes.
    void incomingNote(int keyArea);
    // One fade step of the playing list.
    void increaseFadeOuts();
    // Applies the queued note events in order.
    void applyNoteEvents();

    void OnMouseDown(int x, int y, IMouseMod* mod) override;
    void OnMouseUp(int x, int y, IMouseMod* mod) override;
    void OnMouseDrag(int x, int y, int dX, int dY, IMouseMod* mod) override;
    void OnMouseDblClick(int x, int y, IMouseMod* mod) override;
    void OnMouseWheel(int x, int y, IMouseMod* mod, int d) override;
    void OnMouseOver(int x, int y, IMouseMod* mod) override;
    void OnMouseOut() override;
    bool Draw(IGraphics* g) override;
    IRECT* GetRECT() override { return &viewRect; }
    IRECT* GetDirtyRECT() override { return &dirtyRect; }
    void SetDirty(bool) override {}
    bool IsDirty() override { return true; }

    void OnMouseEvent(int x, int y, int dX, int dY);

    const PatternNote& cell(int keyArea, int step, int key) const { return noteCells[keyArea][step][key]; }
    const std::vector<PatternNote*>& listed() const { return playingNotes; }

    // Read by the controller on any thread; written on the user-interface thread.
    RelaxedAtomic<int> currentKeyArea{0};
    RelaxedAtomic<int> currentPattern{0};
    RelaxedAtomic<int> editBarMode{2};
    RelaxedAtomic<int> drawMode{kDrawModeDraw};
    RelaxedAtomic<int> selectionStart{-1};
    RelaxedAtomic<int> selectionEnd{-1};
    // Set by the controller.
    RelaxedAtomic<bool> gateInSteps{false};
    PatternViewController* controller = nullptr;

    IRECT viewRect;
    IRECT dirtyRect;
    int barsLeft = 0;
    int barsTop = 0;
    int selectionPhase = 0;
    Bar bars[kBars];
    IRECT cellRects[kBars][kCells];
    const IRECT* lastToggledCell = nullptr;
    IRECT lastHitCell;
    int copySourceBar = -1;
    bool mouseOver = false;

    int playingCount = 0;
    int noteRowBase = 4;
    IBitmap noteBitmap;
    ICustomKnobMultiControl** incomingKnobs;
    std::atomic<int> incomingFlash[kKeyAreas] = {};
    int flashFrames;
    double selectionPulse = 10.0;
    bool pulseRising = true;

private:
    enum EventKind : int8_t { kAdd, kRemove, kEmpty };

    void queue(int kind, const NoteOutAction* action);
    void applyAdd(int keyArea, int step, int key);
    void applyRemove(int keyArea, int step, int key);
    void applyEmpty();
    // The bar's range when it is positive and its values are numbers.
    bool usable(int bar) const;
    void send(int mode, int step, double normalized);

    Engine* engine;
    PatternNote noteCells[kKeyAreas][kBars][kKeys];
    bool noteListed[kKeyAreas][kBars][kKeys] = {};
    std::vector<PatternNote*> playingNotes;
    NoteEventQueue events{kQueueCapacity};
    std::atomic<bool> eventsDropped{false};

    IText numberText;
    IText labelText;
    IText cellText;
};
