/*
 * Implements the loop bar's binding as atomic fields guarded by a sequence count. Any thread's
 * setters write the fields between beginWrite and endWrite, and every reader takes a Binding copy
 * through binding(). Mouse handlers work on that copy. A press picks a handle, and each drag
 * converts the pointer into a step column and moves the grabbed handle by its offset. The new
 * range is written to the bound looper, and with Control to the linked loopers too. After each
 * move the selection is re-read from the looper through writeSelection, so it only shows what the
 * looper accepted.
 */
#include "ILoopSelectionControl.h"

#include "IGraphics.h"
#include "Looper.h"

ILoopSelectionControl::ILoopSelectionControl(IPlugBase* plug, IRECT rect, IBitmap* startBitmap,
                                             IBitmap* endBitmap, int paramIdx, IChannelBlend blend)
    : IControl(plug, rect, paramIdx, blend) {
    // The handle bitmaps are copied, so the caller's IBitmap need not outlive the control.
    if (startBitmap) this->startBitmap = *startBitmap;
    if (endBitmap) this->endBitmap = *endBitmap;
    SetDirty(false);
}

void ILoopSelectionControl::markDirty() {
    // A restore rebinds the bar some 26,000 times: a mark already waiting for the tick is enough.
    if (!dirty || !changed) SetDirty(false);
}

// The fields are stored with release and loaded with acquire, instead of fences: a reader that
// sees any field of a write under way then sees the odd count and tries again.
unsigned ILoopSelectionControl::beginWrite() {
    // Makes the count odd for the duration of the write: a count of 4 becomes 5 here and 6 in
    // endWrite.
    const unsigned s = sequence.load(std::memory_order_relaxed) + 1;
    sequence.store(s, std::memory_order_relaxed);
    return s;
}

void ILoopSelectionControl::endWrite(unsigned s) {
    // The release store publishes every field written before it, together with the even count.
    sequence.store(s + 1, std::memory_order_release);
}

ILoopSelectionControl::Binding ILoopSelectionControl::binding() {
    constexpr auto acquire = std::memory_order_acquire;
    Binding copy;
    for (int attempt = 1;; ++attempt) {
        // A copy counts as whole only if the count was even before reading and unchanged after.
        // Otherwise the copy is taken again, and on the 64th attempt it is returned as it is.
        const unsigned before = sequence.load(std::memory_order_acquire);
        const int count = boundOtherCount.load(acquire);
        // The count is clamped, so the loop below never reads past the array even from a torn
        // copy.
        copy.otherCount = count < 0 ? 0 : count > kMaxOtherLoopers ? kMaxOtherLoopers : count;
        for (int i = 0; i < copy.otherCount; ++i)
            copy.otherLoopers[i] = boundOthers[i].load(acquire);
        copy.looper = boundLooper.load(acquire);
        copy.selectionStart = boundStart.load(acquire);
        copy.selectionEnd = boundEnd.load(acquire);
        const bool whole = (before & 1u) == 0 && sequence.load(std::memory_order_relaxed) == before;
        if (whole || attempt == kReadAttempts) return copy;
    }
}

void ILoopSelectionControl::setLooper(Looper* looper) {
    const int start = looper ? looper->getStart() : 0;
    // Looper ends are one past the last step, so an end of 16 shows as selection end 15. With no
    // looper the selection spans 0 to stepCount.
    const int end = looper ? looper->getEnd() - 1 : stepCount;
    const unsigned s = beginWrite();
    boundLooper.store(looper, std::memory_order_release);
    boundStart.store(start, std::memory_order_release);
    boundEnd.store(end, std::memory_order_release);
    endWrite(s);
}

void ILoopSelectionControl::resetOtherPatternLoopers() {
    markDirty();
    const unsigned s = beginWrite();
    boundOtherCount.store(0, std::memory_order_release);
    endWrite(s);
}

void ILoopSelectionControl::addOtherPatternLooper(Looper* looper) {
    markDirty();
    // The count is read before the write begins; a full array drops the looper silently.
    const int count = boundOtherCount.load(std::memory_order_relaxed);
    if (count < 0 || count >= kMaxOtherLoopers) return;
    const unsigned s = beginWrite();
    boundOthers[count].store(looper, std::memory_order_release);
    boundOtherCount.store(count + 1, std::memory_order_release);
    endWrite(s);
}

void ILoopSelectionControl::writeSelection(int start, int end) {
    const unsigned s = beginWrite();
    boundStart.store(start, std::memory_order_release);
    boundEnd.store(end, std::memory_order_release);
    endWrite(s);
}

IRECT ILoopSelectionControl::startBoxOf(int selectionStart) const {
    // With stepWidth 24, a start of 3 puts the box at L + 72, 23 pixels wide and boxHeight tall.
    const int left = rect.L + stepWidth * selectionStart;
    return IRECT(left, rect.T, left + startBoxWidth + 1, rect.T + boxHeight);
}

IRECT ILoopSelectionControl::endBoxOf(int selectionEnd) const {
    const int left = rect.L + stepWidth * selectionEnd;
    // The end box covers the whole column of the last step.
    return IRECT(left, rect.T, left + stepWidth, rect.T + boxHeight);
}

IRECT ILoopSelectionControl::getStartBox() {
    // The computed box is kept in startBox as well as returned.
    startBox = startBoxOf(binding().selectionStart);
    return startBox;
}

IRECT ILoopSelectionControl::getEndBox() {
    endBox = endBoxOf(binding().selectionEnd);
    return endBox;
}

void ILoopSelectionControl::OnMouseDown(int x, int y, IMouseMod* mod) {
    const Binding b = binding();
    // An unbound bar ignores presses, so grabbed stays as it was.
    if (!b.looper) return;
    startBox = startBoxOf(b.selectionStart);
    endBox = endBoxOf(b.selectionEnd);
    dragX = x;
    // The start box is tested first, so it wins where the two boxes overlap.
    if (startBox.Contains(x, y)) {
        grabbed = kGrabStart;
        return;
    }
    if (endBox.Contains(x, y)) {
        grabbed = kGrabEnd;
        return;
    }
    // Outside both boxes, a press left of the start grabs the start, and a press right of the end
    // box's left edge grabs the end. In between, the left button grabs the start and any other
    // button the end. The handle then jumps to the pointer through a drag with no movement.
    if (x < startBox.L)
        grabbed = kGrabStart;
    else if (x > endBox.L)
        grabbed = kGrabEnd;
    else
        grabbed = mod && mod->L ? kGrabStart : kGrabEnd;
    OnMouseDrag(x, y, 0, 0, mod);
}

void ILoopSelectionControl::OnMouseUp(int, int, IMouseMod*) {
    // Releasing ends the grab, so later drags change nothing until the next press.
    grabbed = kGrabNone;
    SetDirty(false);
}

void ILoopSelectionControl::OnMouseDrag(int x, int, int, int, IMouseMod* mod) {
    const Binding b = binding();
    // The stepWidth check also keeps the division below from dividing by zero.
    if (!b.looper || grabbed == kGrabNone || stepWidth <= 0) return;
    const bool option = mod && mod->A;
    const bool control = mod && mod->C;
    // The step column under the pointer: 100 pixels into the bar with a width of 24 gives column
    // 4.
    const int s = (x - rect.L) / stepWidth;
    const int p = grabbed == kGrabStart ? b.selectionStart : b.selectionEnd;
    int m = s - p;
    if (option) {
        const int newStart = b.selectionStart + m;
        const int newEnd = b.selectionEnd + m;
        // With Option, the whole move is rejected unless both ends stay in range and in order.
        if (newStart < 0 || newStart > b.selectionEnd || newEnd >= stepCount || newEnd < b.selectionStart)
            m = 0;
    }
    dragX = x;
    // A rejected Option move must not even touch the play position.
    if (m == 0) return;

    int selectionStart = b.selectionStart;
    int selectionEnd = b.selectionEnd;
    // Without Option only the grabbed handle moves in this event: when the grab switches, the
    // other handle follows from the next event, by its own offset.
    const bool moveStart = option || grabbed == kGrabStart;
    const bool moveEnd = option || grabbed == kGrabEnd;
    // Applies one write to the bound looper and, with Control held, to each non-null linked
    // looper.
    auto each = [&](auto write) {
        write(b.looper);
        if (control)
            for (int i = 0; i < b.otherCount; ++i)
                if (b.otherLoopers[i]) write(b.otherLoopers[i]);
    };
    if (moveStart) {
        const int newStart = selectionStart + m;
        // Dragging the start past the end switches the grab to the end instead of moving the
        // start.
        if (newStart > selectionEnd) {
            grabbed = kGrabEnd;
        } else {
            selectionStart = newStart < 0 ? 0 : newStart;
            // The length is taken from the bound looper's end: a start of 2 with an end of 16
            // gives 14 steps.
            const int steps = b.looper->getEnd() - selectionStart;
            each([&](Looper* l) {
                l->setStart(selectionStart);
                // Moving the start also sets the play position to the new start.
                l->setCurrent(selectionStart);
                l->setSteps(steps);
            });
        }
    }
    if (moveEnd) {
        const int newEnd = selectionEnd + m;
        if (newEnd < selectionStart) {
            grabbed = kGrabStart;
        } else {
            // The end is clamped to the last column and stored one past it, so a selection end of
            // 31 is written as 32.
            selectionEnd = newEnd >= stepCount ? stepCount - 1 : newEnd;
            const int end = selectionEnd + 1;
            const int steps = end - b.looper->getStart();
            each([&](Looper* l) {
                l->setEnd(end);
                l->setSteps(steps);
            });
        }
    }
    // The selection follows the looper, unless the bar was rebound meanwhile.
    if (boundLooper.load(std::memory_order_relaxed) == b.looper)
        writeSelection(b.looper->getStart(), b.looper->getEnd() - 1);
    // Each accepted move schedules a redraw.
    SetDirty(false);
}

bool ILoopSelectionControl::Draw(IGraphics* g) {
    const Binding b = binding();
    startBox = startBoxOf(b.selectionStart);
    endBox = endBoxOf(b.selectionEnd);
    // Both boxes are filled first, and the handle bitmaps, when present, are drawn over them at
    // full weight.
    const IColor fill(20, 107, 152, 97);
    g->FillIRect(&fill, &startBox);
    g->FillIRect(&fill, &endBox);
    const IChannelBlend full(IChannelBlend::kBlendNone, 1.0f);
    if (startBitmap.mData) g->DrawBitmap(&startBitmap, &startBox, 1, &full);
    if (endBitmap.mData) g->DrawBitmap(&endBitmap, &endBox, 1, &full);
    return true;
}
