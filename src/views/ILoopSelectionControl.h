// The loop bar above the step editor: two handles over the 32 step columns mark the first and
// the last step of a looper's range. Dragging a handle moves that end; with Option both move
// together; with Control the linked loopers of the other patterns get the same range.
//
// The controller rebinds the bar for every step-lane change, which happens on the audio thread
// (automation, MIDI learn) and on the loader thread (restores, some 26,000 rebinds each) while
// the user drags here. The binding (bound looper, linked loopers, selection) is a set of atomic
// fields under a sequence count: a writer never waits and allocates nothing, and a reader copies
// the binding whole, trying again while a write is under way. Every field alone is always a
// looper of the engine or null and a count within the array, so even a copy that gives up
// retrying after a burst of writes is safe to use. A drag works on its own copy; the loopers'
// own setters keep every range valid for the audio thread that steps them.
#pragma once

#include "Dimensions.h"
#include "IControl.h"

#include <atomic>

class Looper;

class ILoopSelectionControl : public IControl {
public:
    enum Grab { kGrabNone, kGrabStart, kGrabEnd };

    // The lanes of a pattern: more linked loopers are ignored.
    static constexpr int kMaxOtherLoopers = Dimensions::kLanes;

    ILoopSelectionControl(IPlugBase* plug, IRECT rect, IBitmap* startBitmap, IBitmap* endBitmap, int paramIdx,
                          IChannelBlend blend);
    // The loopers go with the engine, before the editor: nothing of them is touched here.
    ~ILoopSelectionControl() override = default;

    // Any thread.
    void setLooper(Looper* looper);
    void resetOtherPatternLoopers();
    void addOtherPatternLooper(Looper* looper);

    // The handle boxes of the current selection.
    IRECT getStartBox();
    IRECT getEndBox();

    void OnMouseDown(int x, int y, IMouseMod* mod) override;
    void OnMouseUp(int x, int y, IMouseMod* mod) override;
    void OnMouseDrag(int x, int y, int dX, int dY, IMouseMod* mod) override;
    void OnMouseDblClick(int, int, IMouseMod*) override {}
    bool Draw(IGraphics* g) override;

    // The binding as one value: what a drag or a draw works on.
    struct Binding {
        Looper* otherLoopers[kMaxOtherLoopers] = {};
        int otherCount = 0;
        Looper* looper = nullptr;
        int selectionStart = 0;
        int selectionEnd = Dimensions::kSteps;
    };
    Binding binding();

    IBitmap startBitmap;
    IBitmap endBitmap;
    int stepWidth = 24;
    int startBoxWidth = 22;
    int stepCount = Dimensions::kSteps;
    int boxHeight = 15;
    int dragX = 0;
    IRECT startBox;
    IRECT endBox;
    Grab grabbed = kGrabNone;

private:
    IRECT startBoxOf(int selectionStart) const;
    IRECT endBoxOf(int selectionEnd) const;
    void markDirty();
    // A write between the two is seen by readers as under way.
    unsigned beginWrite();
    void endWrite(unsigned sequence);
    void writeSelection(int start, int end);

    // Copies before a reader takes what it has.
    static constexpr int kReadAttempts = 64;

    std::atomic<unsigned> sequence{0};
    std::atomic<Looper*> boundOthers[kMaxOtherLoopers] = {};
    std::atomic<int> boundOtherCount{0};
    std::atomic<Looper*> boundLooper{nullptr};
    std::atomic<int> boundStart{0};
    std::atomic<int> boundEnd{Dimensions::kSteps};
};
