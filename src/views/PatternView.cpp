/*
 * Draws and edits the step editor's 32 bars for the lane chosen by editBarMode, and shows the
 * notes the engine plays on each step. The mouse handlers turn a position into a normalised value
 * and send it to the controller; a bar changes only when updateBarValue brings the value back.
 * queue checks note events and queues them from any thread. Draw drains them through
 * applyNoteEvents and then ages released notes with increaseFadeOuts, so the note grid changes
 * only where Draw runs. Lane 8 is an eight-bit cell mask, lanes 0 and 1 are stacked cells, and
 * every other lane is a bar drawn from a zero line.
 */
#include "PatternView.h"

#include "ControlLooper.h"
#include "Engine.h"
#include "ICustomKnobMultiControl.h"
#include "IGraphics.h"
#include "NoteOutAction.h"
#include "PatternEngine.h"
#include "PatternManager.h"
#include "PatternStepper.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

const IColor kBarColor(215, 132, 174, 225);
const IColor kBarColor2(215, 106, 166, 236);
const IColor kChordSectionFillColor(235, 132, 174, 225);
const IColor kChordSectionFillColor2(180, 106, 166, 236);
const IColor kLoopSectionColor(100, 132, 174, 225);
const IColor kPatternDotColor(115, 255, 255, 255);
const IColor kLaneOnColor(125, 0, 200, 0);
const IColor kLaneOffColor(225, 200, 34, 34);

// The skin's fixed places: the lowest row a bar reaches, and the markers of the CC lanes, which
// sit beside the lane selectors rather than above the bars.
constexpr int kBarsBottomLimit = 403;
constexpr int kCCMarkersLeft = 648;
constexpr int kCCMarkersTop = 256;
constexpr int kFirstCCLane = 9;
constexpr int kLanes = 17;
constexpr int kPatterns = 12;

// Indexed by the lit cell value of lane 0; Draw reads only entries 1..7.
const char* const kOrderNames[] = {"", "Off", "Prev", "1st", "Last", "Hi", "Low", "Rnd"};

// Rounds half away from zero: 27.75 gives 28 and -2.5 gives -3.
int nearest(double product) {
    return static_cast<int>(product > 0 ? product + 0.5 : product - 0.5);
}

// Clamps v into lo..hi inclusive; it keeps looper and stepper positions inside the 32 steps.
int limited(int v, int lo, int hi) {
    return std::min(std::max(v, lo), hi);
}

// Lanes 0 and 1 are drawn and edited as stacked cells counted from the bar range rather than as
// continuous bars.
bool isCellLane(int mode) {
    return mode == 0 || mode == 1;
}

} // namespace

// flashFrames is held at 1 or more because Draw divides by it, and a null noteBitmap leaves an
// empty bitmap. viewRect, which GetRECT returns, reaches 50 pixels above the bars, where findBar
// still accepts presses. dirtyRect is widened to cover the CC markers that Draw paints outside the
// control's rectangle.
PatternView::PatternView(IPlugBase* plug, IRECT rect, int paramIdx, Engine* engine, IBitmap* noteBitmap,
                         ICustomKnobMultiControl** incomingKnobs, int flashFrames,
                         IChannelBlend::EBlendMethod blend)
    : IControl(plug, rect, paramIdx, IChannelBlend(blend, 1.0f)),
      noteBitmap(noteBitmap ? *noteBitmap : IBitmap()), incomingKnobs(incomingKnobs),
      flashFrames(flashFrames > 0 ? flashFrames : 1), engine(engine), numberText(10, COLOR_WHITE, "Verdana"),
      labelText(12, IColor(240, 255, 255, 255), "Verdana"), cellText(12, COLOR_WHITE, "Verdana") {
    dirtinessOfItsOwn = true;
    // The context menu's step commands find their step at the prompt's left and bottom.
    promptAtMouseX = true;
    promptAtMouseY = true;
    // Each cell is listed at most once, guarded by noteListed, so this reserve is enough and
    // push_back in applyAdd never reallocates.
    playingNotes.reserve(kMaxListed);
    init();
    viewRect = IRECT(rect.L, rect.T - 50, rect.R, rect.B);
    // Everything Draw paints: the pattern dots, the step numbers below, the labels and the
    // markers of the CC lanes.
    dirtyRect =
        IRECT(rect.L - 1, rect.T - 54, std::max(rect.R, kCCMarkersLeft + 20 * 7 + 17), rect.B + 20)
            .Union(IRECT(kCCMarkersLeft, kCCMarkersTop, kCCMarkersLeft + 20 * 7 + 17, kCCMarkersTop + 3));
}

PatternView::~PatternView() = default;

// Resets the edit state and fixes the geometry of the mask cells. Each noteCells entry records its
// own key area, step and note, so a pointer held in playingNotes can find its noteListed flag
// again.
void PatternView::init() {
    barsLeft = rect.L + 1;
    barsTop = rect.T;
    editBarMode = 2;
    currentKeyArea = 0;
    currentPattern = 0;
    drawMode = kDrawModeDraw;
    selectionStart = -1;
    selectionEnd = -1;
    selectionPhase = 0;
    lastToggledCell = nullptr;
    lastHitCell = IRECT();
    copySourceBar = -1;
    mouseOver = false;
    for (Bar& bar : bars) {
        bar.value = 20.0;
        bar.min = -100.0;
        bar.max = 100.0;
    }
    for (int k = 0; k < kKeyAreas; ++k)
        for (int s = 0; s < kBars; ++s)
            for (int n = 0; n < kKeys; ++n) {
                PatternNote& c = noteCells[k][s][n];
                c.note = n;
                c.step = s;
                c.keyArea = k;
            }
    // Cell 0 is 13 pixels tall at the top, and cells 1..7 follow at a 14-pixel pitch, so cell 1
    // spans barsTop+13..+27 and cell 7 ends at barsTop+111, the bar height.
    for (int k = 0; k < kBars; ++k) {
        int l = barsLeft + kBarPitch * k, r = l + kBarWidth;
        cellRects[k][0] = IRECT(l, barsTop, r, barsTop + 13);
        for (int j = 1; j < kCells; ++j)
            cellRects[k][j] = IRECT(l, barsTop + 13 + 14 * (j - 1), r, barsTop + 27 + 14 * (j - 1));
    }
}

// Maps a point to a bar 0..31 at a 24-pixel pitch and accepts rows from 21 pixels above the bars.
// The gap after a bar counts as part of that bar, so x = rect.L + 50 gives 2.
int PatternView::findBar(int x, int y) const {
    if (y < rect.T - 21 || y >= rect.T + 121) return -1;
    int d = x - rect.L;
    if (d < 0 || d >= kBarPitch * kBars) return -1;
    return d / kBarPitch;
}

// Unlike findBar, accepts only rows inside the bars and measures from one pixel right of rect.L,
// so x = rect.L gives -1 and x = rect.L + 25 gives 1.
int PatternView::getStep(int x, int y) const {
    if (y < rect.T || y >= rect.T + 121) return -1;
    int d = x - rect.L - 1;
    if (d < 0 || d >= kBarPitch * kBars) return -1;
    return d / kBarPitch;
}

// Every handler checks this before dividing by max - min, so a zero, negative or infinite range,
// or a NaN value, skips the bar instead of sending NaN.
bool PatternView::usable(int bar) const {
    double lo = bars[bar].min, hi = bars[bar].max, v = bars[bar].value;
    return hi - lo > 0 && std::isfinite(hi - lo) && !std::isnan(v);
}

void PatternView::send(int mode, int step, double normalized) {
    if (controller) controller->updatePatternDataValues(mode, step, normalized);
}

// The empty event goes through the queue instead of clearing at once, so it takes effect after the
// note events queued before it, and on the thread that runs Draw.
void PatternView::selectPattern(int keyArea) {
    queue(kEmpty, nullptr);
    currentKeyArea = keyArea;
}

void PatternView::setDrawMode(DrawMode mode) {
    drawMode = mode;
    selectionPhase = 0;
    selectionStart = -1;
    selectionEnd = -1;
}

// Values for a lane other than the shown one are dropped, because the view holds only one lane's
// bars. For the gate lane in steps mode, 0..100 maps onto steps 1..32: 50 gives trunc(16.5) = 16,
// 100 gives 32, and negative values pass through unchanged.
void PatternView::updateBarValue(int mode, int step, double min, double max, double value) {
    if (step < 0 || step >= kBars) return;
    int shown = editBarMode;
    if (mode != shown) return;
    Bar& bar = bars[step];
    bar.min = min;
    bar.max = max;
    bar.value = value;
    if (shown == 3 && gateInSteps)
        bar.stepsValue = value < 0 ? value : std::trunc(value / 100.0 * 31.0 + 1.0);
}

// Sends zero, not the minimum, for each usable bar: with min -100 and max 100 the normalised value
// is 0.5. The whole row is reset unless select mode has a selection with both ends set.
void PatternView::resetCurrentSteps() {
    int first = 0, last = kBars - 1;
    int start = selectionStart, end = selectionEnd;
    if (drawMode == kDrawModeSelect && start >= 0 && end >= 0) {
        first = start;
        last = end;
    }
    int mode = editBarMode;
    for (int s = first; s <= last && s < kBars; ++s) {
        if (!usable(s)) continue;
        bars[s].value = 0.0;
        send(mode, s, (0.0 - bars[s].min) / (bars[s].max - bars[s].min));
    }
}

// Out-of-range actions are discarded before being narrowed into the event fields, and an empty
// event carries zeros. When the queue is full the event is lost and eventsDropped is set, so the
// next Draw rebuilds from an empty list.
void PatternView::queue(int kind, const NoteOutAction* action) {
    NoteEventQueue::Event e;
    e.kind = static_cast<int8_t>(kind);
    if (action) {
        if (action->keyArea < 0 || action->keyArea >= kKeyAreas || action->step < 0 ||
            action->step >= kBars || action->key < 0 || action->key >= kKeys)
            return;
        e.keyArea = static_cast<int8_t>(action->keyArea);
        e.step = static_cast<int8_t>(action->step);
        e.key = static_cast<uint8_t>(action->key);
    }
    if (!events.push(e)) eventsDropped.store(true, std::memory_order_relaxed);
}

void PatternView::addNote(NoteOutAction* action) {
    if (action) queue(kAdd, action);
}

void PatternView::removeNote(NoteOutAction* action) {
    if (action) queue(kRemove, action);
}

void PatternView::emptyPlayingNotes() {
    queue(kEmpty, nullptr);
}

void PatternView::incomingNote(int keyArea) {
    if (keyArea >= 0 && keyArea < kKeyAreas) incomingFlash[keyArea].store(30, std::memory_order_relaxed);
}

// A cell that is already playing is re-armed but not listed again, which keeps playingNotes free
// of duplicates and playingCount equal to its length.
void PatternView::applyAdd(int keyArea, int step, int key) {
    PatternNote& c = noteCells[keyArea][step][key];
    // Released in this same frame: the release wins.
    if (c.state == PatternNote::kReleased && c.fade == 0) return;
    c.state = PatternNote::kPlaying;
    c.fade = 0;
    bool& isListed = noteListed[keyArea][step][key];
    if (!isListed) {
        isListed = true;
        playingNotes.push_back(&c);
        ++playingCount;
    }
}

// Releases the key on every step from 0 through step in the key area, not only on the given step.
// Cells move to kReleased with fade 0 and stay listed until increaseFadeOuts retires them.
void PatternView::applyRemove(int keyArea, int step, int key) {
    for (int s = 0; s <= step; ++s) {
        PatternNote& c = noteCells[keyArea][s][key];
        if (c.state == PatternNote::kPlaying) {
            c.state = PatternNote::kReleased;
            c.fade = 0;
        }
    }
}

// Clears each listed cell and its noteListed flag. A cell can only be playing or released after
// applyAdd has listed it, so the whole grid ends idle.
void PatternView::applyEmpty() {
    for (PatternNote* c : playingNotes) {
        c->state = PatternNote::kIdle;
        c->fade = 0;
        noteListed[c->keyArea][c->step][c->note] = false;
    }
    playingNotes.clear();
    playingCount = 0;
}

void PatternView::applyNoteEvents() {
    // After a refused event the display may be wrong: take what is queued, then start afresh.
    bool dropped = eventsDropped.exchange(false, std::memory_order_relaxed);
    // The flag is taken before draining, so an event refused while draining is handled by the next
    // Draw.
    NoteEventQueue::Event e;
    while (events.pop(&e)) {
        switch (e.kind) {
        case kAdd:
            applyAdd(e.keyArea, e.step, e.key);
            break;
        case kRemove:
            applyRemove(e.keyArea, e.step, e.key);
            break;
        // kEmpty, and any other kind, clears the display.
        default:
            applyEmpty();
            break;
        }
    }
    if (dropped) applyEmpty();
}

// Compacts playingNotes in place and keeps its order. A released note gains 2 per call and leaves
// at kFadeEnd, 64 calls after release; a playing note keeps fade 0 and stays.
void PatternView::increaseFadeOuts() {
    size_t kept = 0;
    for (PatternNote* c : playingNotes) {
        if (c->state == PatternNote::kReleased) c->fade += 2;
        if (c->fade >= kFadeEnd) {
            c->state = PatternNote::kIdle;
            c->fade = 0;
            noteListed[c->keyArea][c->step][c->note] = false;
            --playingCount;
            continue;
        }
        playingNotes[kept++] = c;
    }
    playingNotes.resize(kept);
}

// With Control, the press picks the bar whose value a Control-drag copies. The right button opens
// the prompt at the mouse. Any other press edits the same way a drag does.
void PatternView::OnMouseDown(int x, int y, IMouseMod* mod) {
    SetDirty(false);
    if (mod && mod->C)
        copySourceBar = findBar(x, y);
    else if (mod && mod->R)
        PromptSecondaryUserInput(x, y);
    else
        OnMouseEvent(x, y, 0, 0);
}

// With Control held, each bar crossed receives the source bar's value re-expressed in its own
// range: a source value of 50 into a target of 0..100 sends 0.5. The source bar itself is skipped.
void PatternView::OnMouseDrag(int x, int y, int dX, int dY, IMouseMod* mod) {
    SetDirty(false);
    if (!mod || !mod->C) {
        OnMouseEvent(x, y, dX, dY);
        return;
    }
    int bar = findBar(x, y);
    if (bar < 0 || copySourceBar < 0 || bar == copySourceBar) return;
    if (!usable(bar) || !usable(copySourceBar)) return;
    const Bar& target = bars[bar];
    send(editBarMode, bar, (bars[copySourceBar].value - target.min) / (target.max - target.min));
}

// Phase 2 marks the selection as finished but still drawn; the next press in select mode starts a
// new one. Clearing lastToggledCell and lastHitCell lets the next press hit the same cell again.
void PatternView::OnMouseUp(int, int, IMouseMod*) {
    SetDirty(false);
    lastToggledCell = nullptr;
    copySourceBar = -1;
    selectionPhase = 2;
    lastHitCell = IRECT();
}

// Lane 8 treats a double click as one more toggle. Other lanes are reset: a range with min below 0
// gets 0.5, its middle, which is 0 for -100..100; any other range gets its minimum.
void PatternView::OnMouseDblClick(int x, int y, IMouseMod*) {
    SetDirty(false);
    int mode = editBarMode;
    if (mode == 8) {
        OnMouseEvent(x, y, 0, 0);
        return;
    }
    int step = getStep(x, y);
    if (step < 0 || !usable(step)) return;
    send(mode, step, bars[step].min < 0 ? 0.5 : 0.0);
}

// Each notch moves the value by d units; with Control it moves by a twentieth of the range, but by
// at least one unit. For -100..100 with value 20 and d = 1 under Control, delta is 10 and the
// value sent is (20 + 100 + 10) / 200 = 0.65.
void PatternView::OnMouseWheel(int x, int y, IMouseMod* mod, int d) {
    SetDirty(false);
    int mode = editBarMode;
    if (mode == 8) return;
    int bar = findBar(x, y);
    if (bar < 0 || !usable(bar)) return;
    double lo = bars[bar].min, range = bars[bar].max - lo;
    double delta = d;
    if (mod && mod->C) {
        delta = d * range / 20.0;
        if (d > 0 && delta < 1.0) delta = 1.0;
        if (d < 0 && delta > -1.0) delta = -1.0;
    }
    send(mode, bar, (bars[bar].value - lo + delta) / range);
}

void PatternView::OnMouseOver(int, int, IMouseMod*) {
    mouseOver = true;
}

void PatternView::OnMouseOut() {
    mouseOver = false;
}

void PatternView::OnMouseEvent(int x, int y, int dX, int dY) {
    int bar = findBar(x, y);
    if (drawMode == kDrawModeSelect) {
        // The first event of a press anchors both ends at the bar. Later drag events move only the
        // end: leftward motion can shrink it within the current range, and rightward motion
        // extends it past its current end.
        if (selectionPhase != 1) {
            selectionStart = bar;
            selectionEnd = bar;
            selectionPhase = 1;
            return;
        }
        int start = selectionStart, end = selectionEnd;
        if (dX < 1 && start <= bar && bar < end) selectionEnd = bar;
        if (dX >= 1 && bar >= start && bar > end) selectionEnd = bar;
        return;
    }
    if (bar < 0 || !usable(bar)) return;
    int mode = editBarMode;
    const Bar& b = bars[bar];
    if (mode == 8) {
        for (int j = 0; j < kCells; ++j) {
            const IRECT* cell = &cellRects[bar][j];
            if (!cell->Contains(x, y)) continue;
            // Stops a drag from toggling the same cell on every move event.
            if (cell == lastToggledCell) return;
            lastToggledCell = cell;
            // Toggles bit j of the mask held in the value and sends the result over the range
            // maximum: value 5 with cell 1 gives 7, sent as 7/255 when max is 255.
            int bits = (static_cast<int>(b.value) & 0xff) ^ (1 << j);
            send(8, bar, bits / b.max);
            return;
        }
        return;
    }
    if (isCellLane(mode)) {
        int left = rect.L + 1 + kBarPitch * bar, right = left + kBarWidth;
        if (x < left || x >= right) return;
        // The range counts the cells. Cell i spans rect.B - 111*i/count to rect.B -
        // 111*(i-1)/count in integer division, so with 7 cells, cell 1 is the bottom 15 pixels.
        int count = static_cast<int>(b.max - b.min);
        for (int i = 1; i <= count; ++i) {
            int top = rect.B - kBarHeight * i / count, bottom = rect.B - kBarHeight * (i - 1) / count;
            if (y < top || y >= bottom) continue;
            if (lastHitCell.Contains(x, y)) return;
            lastHitCell = IRECT(left, top, right, bottom);
            // A press with no vertical motion on the lit cell clears it by sending 0; dragging
            // onto the lit cell keeps it lit.
            bool clearsLitCell = dY == 0 && static_cast<int>(b.value) == i;
            send(mode, bar, clearsLitCell ? 0.0 : i / b.max);
            return;
        }
        return;
    }
    // zeroOffset is the zero line's height above the bottom when min is negative. For -100..100 it
    // is 55, so y = rect.T + 55 gives (0 + 100) / 200 = 0.5, the value 0. For 0..100, a press at
    // the bottom gives 0 and one at rect.T gives 1. The result is clamped to 0..1.
    double lo = b.min, range = b.max - lo;
    int zeroOffset = lo < 0 ? static_cast<int>(-lo / range * kBarHeight) : kBarHeight;
    double m = lo <= 0 ? lo : 0.0;
    double v = ((rect.T - y + zeroOffset) * range / kBarHeight - m) / range;
    send(mode, bar, std::min(std::max(v, 0.0), 1.0));
}

// Runs the pending preset load and drains the note events. It then paints, in order, bars, loop
// shading, playhead, step bracket, pattern dots, lane markers, selection and notes, and it
// advances the fades and the selection pulse once per call.
bool PatternView::Draw(IGraphics* g) {
    if (controller) controller->triggerPresetLoadFromUIThread();
    int keyArea = currentKeyArea;
    // The note events belong to the list whatever is shown.
    applyNoteEvents();
    // An out-of-range key area paints nothing, but only after the queue has been drained.
    if (keyArea < 0 || keyArea >= kKeyAreas) return false;
    PatternStepper* stepper = nullptr;
    if (engine && engine->patternManager)
        if (PatternEngine* pattern = engine->patternManager->getPattern(keyArea))
            stepper = pattern->getStepper();
    const int L = rect.L, T = rect.T, R = rect.R, B = rect.B;
    const int mode = editBarMode, pattern = currentPattern;

    // incomingNote sets a key area's counter to 30. Each Draw lowers it by one down to a floor of
    // 1 and shows counter / flashFrames on the knob, so with flashFrames 30 a flash starts at
    // 29/30 and rests at 1/30 after 29 frames.
    if (incomingKnobs)
        for (int k = 0; k < kKeyAreas; ++k) {
            ICustomKnobMultiControl* knob = incomingKnobs[k];
            int c = incomingFlash[k].load(std::memory_order_relaxed);
            if (c > 1) {
                if (knob) knob->SetValueFromPlug(static_cast<double>(c) / flashFrames);
                // A flash that arrived meanwhile stays whole.
                if (incomingFlash[k].compare_exchange_strong(c, c - 1, std::memory_order_relaxed)) --c;
            }
            if (c < 1) {
                c = 1;
                incomingFlash[k].store(1, std::memory_order_relaxed);
            }
            if (knob) knob->SetValueFromPlug(static_cast<double>(c) / flashFrames);
        }

    char str[16];
    for (int k = 0; k < kBars; ++k) {
        int x = barsLeft + kBarPitch * k;
        // Numbers every fourth step: 4, 8, and so on up to 32.
        if (k % 4 == 3) {
            std::snprintf(str, sizeof str, " %d", k + 1);
            IRECT r(x - 2, B + 5, x + 21, B);
            g->DrawIText(&numberText, str, &r);
        }
        if (!usable(k)) continue;
        const Bar& bar = bars[k];
        double value = bar.value, lo = bar.min, range = bar.max - lo;
        // Colours alternate in groups of four steps, with steps 4..7, 12..15 and so on using the
        // second pair.
        bool alternate = (k & 4) != 0;
        const IColor& color = alternate ? kBarColor2 : kBarColor;
        const IColor& fill = alternate ? kChordSectionFillColor2 : kChordSectionFillColor;
        if (mode == 8) {
            int bits = static_cast<int>(value) & 0xff;
            for (int j = 0; j < kCells; ++j) {
                IRECT cell = cellRects[k][j];
                g->DrawRect(&kBarColor, &cell);
                if (!(bits & (1 << j))) continue;
                IRECT inset(cell.L + 2, cell.T + 2, cell.R - 1, cell.B - 1);
                g->FillIRect(&fill, &inset);
                // Cell j is labelled 8 - j, so the top cell, bit 0, reads 8.
                std::snprintf(str, sizeof str, " %d", 8 - j);
                IRECT r(cell.L, cell.T + 1, cell.R - 2, cell.B - 1);
                g->DrawIText(&cellText, str, &r);
            }
            continue;
        }
        if (isCellLane(mode)) {
            int count = static_cast<int>(range);
            int lit = static_cast<int>(value);
            for (int i = 1; i <= count; ++i) {
                // Cells stack from the bottom as in the hit test of OnMouseEvent. The lit cell is
                // the one equal to the value, and in lane 0 it also shows its order name.
                IRECT cell(x, B - 110 * i / count - 1, x + 20, B - 110 * (i - 1) / count - 1);
                g->DrawRect(&kBarColor, &cell);
                if (i != value) continue;
                IRECT inset(cell.L + 2, cell.T + 2, cell.R - 1, cell.B - 1);
                g->FillIRect(&fill, &inset);
                if (mode == 0 && lit >= 1 && lit <= 7) {
                    IRECT r(cell.L + 2, cell.T + 1, cell.R - 2, cell.B - 1);
                    g->DrawIText(&cellText, kOrderNames[lit], &r);
                }
            }
            continue;
        }
        // Bars with value 0, below the minimum, or at the minimum in lane 2 are not drawn, though
        // their step numbers still are.
        if (value < lo || value == 0 || (mode == 2 && value == lo)) continue;
        // The bar runs between the zero line and the value, with its bottom capped at
        // kBarsBottomLimit. For -100..100 and value 50, zeroOffset 55 puts the zero line at T+56,
        // and nearest(27.75) = 28 puts the top at T+28. A zero-height bar is drawn one pixel tall.
        int zeroOffset = static_cast<int>(-lo / range * kBarHeight);
        int yZero = T + kBarHeight - zeroOffset;
        int yValue = yZero - nearest(value * kBarHeight / range);
        int top = std::min(yZero, yValue), bottom = std::min(std::max(yZero, yValue), kBarsBottomLimit);
        bool flat = top == bottom;
        IRECT r(x, top - (flat ? 1 : 0), x + 21, bottom);
        g->FillIRect(&color, &r);
        if (mouseOver) {
            // The hover label shows whole numbers: gate steps from updateBarValue in steps mode,
            // and lane 6 counted from 1.
            double label = value;
            if (mode == 3 && gateInSteps)
                label = bar.stepsValue;
            else if (mode == 6)
                label = value + 1;
            std::snprintf(str, sizeof str, "%d", static_cast<int>(label));
            IRECT lr(x - 2, T, x + 21, T);
            g->DrawIText(&labelText, str, &lr);
        }
    }

    // Steps outside the looper's start..end are shaded; when start is 0, nothing is shaded on the
    // left.
    ControlLooper* looper = stepper ? stepper->getControlLooper(pattern, mode) : nullptr;
    if (looper) {
        int start = limited(looper->getStart(), 0, kBars), end = limited(looper->getEnd(), 0, kBars);
        if (start > 0) {
            IRECT r(L, T, barsLeft + kBarPitch * start - 1, B);
            g->FillIRect(&kLoopSectionColor, &r);
        }
        IRECT r(barsLeft + kBarPitch * end - 1, T, R, B);
        g->FillIRect(&kLoopSectionColor, &r);
    }

    increaseFadeOuts();

    // The playhead marker is drawn only while a note is listed in any key area.
    if (playingCount > 0 && looper) {
        int x = barsLeft + kBarPitch * limited(looper->getCurrent(), 0, kBars - 1);
        IRECT r(x, T, x + 21, T + 4);
        g->FillIRect(&kBarColor2, &r);
    }

    if (stepper) {
        // The bracket above the bars spans the stepper's step count and ends 3 pixels short of the
        // next bar's pitch, with a tick at each end.
        int w = kBarPitch * limited(stepper->getSteps(), 0, kBars) - 3;
        IRECT r(barsLeft - 1, T - 3, barsLeft + w, T - 1);
        g->FillIRect(&kBarColor, &r);
        g->DrawVerticalLine(&kBarColor, barsLeft - 1, T - 3, T - 2);
        g->DrawVerticalLine(&kBarColor, barsLeft + w, T - 3, T - 2);
    }

    if (controller)
        for (int p = 0; p < kPatterns; ++p)
            if (controller->hasPatternValues(p)) {
                // One dot for each pattern that holds values, 32 pixels apart, starting 76 pixels
                // right of the bars.
                IRECT r(barsLeft + 76 + 32 * p, T - 54, barsLeft + 79 + 32 * p, T - 51);
                g->FillIRect(&kPatternDotColor, &r);
            }

    if (mouseOver && stepper)
        for (int n = 0; n < kLanes; ++n) {
            // The first nine lanes are marked above the bars, 64 pixels apart, and the CC lanes at
            // the fixed skin place, 20 pixels apart. kLaneOnColor or kLaneOffColor follows whether
            // the lane's looper is enabled, and a white marker beside it shows that the lane holds
            // values.
            IRECT r = n < kFirstCCLane
                          ? IRECT(barsLeft + 1 + 64 * n, T - 33, barsLeft + 4 + 64 * n, T - 30)
                          : IRECT(kCCMarkersLeft + 20 * (n - kFirstCCLane), kCCMarkersTop,
                                  kCCMarkersLeft + 3 + 20 * (n - kFirstCCLane), kCCMarkersTop + 3);
            g->FillIRect(stepper->isControlLooperEnabled(pattern, n) ? &kLaneOnColor : &kLaneOffColor, &r);
            if (controller && controller->hasPatternDataValues(n)) {
                int shift = n < kFirstCCLane ? 57 : 14;
                IRECT w(r.L + shift, r.T, r.R + shift, r.B);
                g->FillIRect(&COLOR_WHITE, &w);
            }
        }

    int start = selectionStart, end = selectionEnd;
    // The selection is drawn both while it is being made and after release, with selectionPulse as
    // the first channel of its fill colour.
    if (drawMode == kDrawModeSelect && selectionPhase > 0 && start >= 0 && end >= 0) {
        IRECT r(barsLeft + kBarPitch * start, T, barsLeft + kBarPitch * end + 21, T + kBarHeight);
        IColor pulse(static_cast<int>(selectionPulse), 255, 255, 255);
        g->FillIRect(&pulse, &r);
        g->DrawRect(&COLOR_WHITE, &r);
    }

    for (PatternNote* c : playingNotes) {
        if (c->state <= PatternNote::kIdle || c->keyArea != keyArea) continue;
        // Notes stack by pitch: note 0 sits noteRowBase pixels above the bottom and note 127 at
        // the top, so with noteRowBase 4, note 127 gives h = 111.
        int h = nearest((kBarHeight - noteRowBase) / 127.0f * c->note) + noteRowBase;
        int x = barsLeft + kBarPitch * c->step;
        IRECT r(x, T + kBarHeight - h, x + 21, T + kBarHeight + 8 - h);
        g->DrawBitmap(&noteBitmap, &r, c->fade);
    }

    // The pulse climbs 0.3 a frame until it passes 30, then falls 0.5 a frame until it drops below
    // 0.
    if (pulseRising)
        selectionPulse += 0.3;
    else
        selectionPulse -= 0.5;
    if (selectionPulse > 30) pulseRising = false;
    if (selectionPulse < 0) pulseRising = true;
    return true;
}
