/*
 * Implements the controls' behaviour. A mouse handler changes value, then SetDirty clamps it,
 * raises changed and dirty (whose stores mark the editor's sets) and hands it to the plug-in. The
 * plug-in sends values back through SetValueFromPlug, which marks the control without pushing.
 * After drawing, SetClean turns a pending redraw into the next tick's dirty mark. The stock
 * controls turn value into an image frame or button with FrameOfValue or the same rounding.
 * ITextControl keeps its text in a fixed buffer behind a spin lock.
 */
#include "IControl.h"

#include "IGraphics.h"
#include "IParam.h"
#include "IPlugBase.h"
#include "IPopupMenu.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Steps of the mouse wheel in normalized units: coarse, and fine with shift or control.
constexpr double kWheelStep = 0.01;
constexpr double kFineWheelStep = 0.001;
// The blend weight of a grayed control.
constexpr float kGrayedWeight = 0.25f;

// A shared all-false modifier set that handlers get in place of a null pointer, so they can read
// mod-> fields without checking.
IMouseMod noModifiers;

IMouseMod* orNoModifiers(IMouseMod* mod) {
    return mod ? mod : &noModifiers;
}

} // namespace

void ISubject::RegisterObserver(IObserverInterface* observer) {
    if (!observer) return;
    if (!observers) observers = new WDL_PtrList<IObserverInterface>;
    // A second registration of the same observer adds nothing, so each observer hears each gesture
    // once.
    if (observers->Find(observer) < 0) observers->Add(observer);
}

void ISubject::NotifyMouseEvent(IControl* control, int x, int y, MouseEvent kind, IMouseMod* mod) {
    if (!observers) return;
    for (int i = 0; i < observers->GetSize(); ++i)
        observers->Get(i)->mouseEvent(control, x, y, kind, mod);
}

// The flags store only the offset to marks, whose sets stay null until the control is attached, so
// stores made during construction mark nothing.
IControl::IControl(IPlugBase* plug, IRECT rect, int paramIdx, IChannelBlend blend)
    : hidden(&marks, IControlFlag::kHiddenFlag, false), plug(plug),
      dirty(&marks, IControlFlag::kPendingWhenSet, true), rect(rect), targetRect(rect), paramIdx(paramIdx),
      redraw(&marks, IControlFlag::kPendingWhenSet, false), blend(blend) {
    if (plug && paramIdx >= 0) param = plug->GetParam(paramIdx);
    // The base version on purpose: a derived class's own has not been made yet.
    if (param) IControl::SetValueFromPlug(param->GetNormalized());
}

// Only the menu is deleted here; ISubject's destructor frees the observer list.
IControl::~IControl() {
    delete menu;
}

void IControl::OnMouseDown(int x, int y, IMouseMod* mod) {
    mod = orNoModifiers(mod);
    NotifyMouseEvent(this, x, y, kMouseDown, mod);
    if (mod->R) PromptAt(paramIdx, x, y);
}

void IControl::OnMouseUp(int x, int y, IMouseMod* mod) {
    NotifyMouseEvent(this, x, y, kMouseUp, orNoModifiers(mod));
}

void IControl::OnMouseDblClick(int x, int y, IMouseMod* mod) {
    NotifyMouseEvent(this, x, y, kMouseDblClick, orNoModifiers(mod));
    // With no default yet, a double click only notifies; otherwise SetDirty(true) clamps the
    // default and pushes it.
    if (defaultValue < 0.0) return;
    value = defaultValue.load();
    SetDirty(true);
}

void IControl::OnMouseWheel(int, int, IMouseMod* mod, int d) {
    mod = orNoModifiers(mod);
    // With shift, d = 3 adds 0.003; with no modifier, 0.995 plus one step is 1.005, which SetDirty
    // clamps to 1.0.
    value += d * (mod->C || mod->S ? kFineWheelStep : kWheelStep);
    SetDirty(true);
}

void IControl::SetValueFromPlug(double normalized) {
    // The first value becomes the default and returns before any marking, which is why
    // construction leaves the control clean.
    if (defaultValue < 0.0) {
        value = normalized;
        defaultValue = normalized;
        return;
    }
    // A value that is not a number never compares equal, so it goes on to SetDirty and is clamped
    // to clampLo.
    if (normalized == value) return;
    value = normalized;
    // Not pushed back, so a value from the plug-in is not echoed to it.
    SetDirty(false);
    redraw = true;
}

void IControl::Hide(bool hide) {
    hidden = hide;
    redraw = true;
    SetDirty(false);
}

void IControl::GrayOut(bool gray) {
    grayed = gray;
    // Ungraying sets the weight to 1 whatever weight the blend was built with.
    blend.mWeight = gray ? kGrayedWeight : 1.0f;
    SetDirty(false);
}

bool IControl::IsHit(int x, int y) {
    return targetRect.Contains(x, y);
}

void IControl::SetDirty(bool pushToPlug) {
    double v = value;
    // A value that is not a number would reach the plug-in as it is: it counts as the lowest.
    if (std::isnan(v) || clampLo > v)
        v = clampLo;
    else if (v > clampHi)
        v = clampHi;
    value = v;
    changed = true;
    dirty = true;
    if (pushToPlug && plug && paramIdx >= 0) plug->SetParameterFromGUI(paramIdx, v);
}

// Exchanging redraw to false marks nothing, and storing true into dirty marks the control pending.
void IControl::SetClean() {
    // Taking redraw first means a redraw requested meanwhile is either copied or stays set.
    dirty = redraw.exchange(false);
}

// Unlike SetValueFromPlug, this pushes to the plug-in and has no first-value default rule.
void IControl::SetValueFromUserInput(double normalized) {
    if (normalized == value) return;
    value = normalized;
    SetDirty(true);
    redraw = true;
}

void IControl::PromptUserInput() {
    if (paramIdx < 0 || promptDisabled) return;
    IRECT box = rect;
    // For rect (100, 50, 140, 70), the centre is (120, 60) and the box is (102, 52, 138, 68). A
    // parameter with display texts and no textPrompt keeps the whole rectangle.
    if (!param || param->GetNDisplayTexts() == 0 || textPrompt) {
        const int cx = static_cast<int>((rect.L + rect.R) * 0.5);
        const int cy = static_cast<int>((rect.T + rect.B) * 0.5);
        box = IRECT(cx - kPromptBoxHalfWidth, cy - kPromptBoxHalfHeight, cx + kPromptBoxHalfWidth,
                    cy + kPromptBoxHalfHeight);
    }
    if (IGraphics* g = plug ? plug->GetGUI() : nullptr) g->PromptUserInput(this, param, &box);
    // The redraw is asked for even when there is no editor to prompt in.
    redraw = true;
}

void IControl::PromptUserInput(int x, int y) {
    PromptAt(paramIdx, x, y);
}

void IControl::PromptSecondaryUserInput(int x, int y) {
    PromptAt(secondParamIdx, x, y);
}

void IControl::notifySecondaryUserInput(double normalized, int x, int y) {
    if (plug) plug->SetParameterFromGUI(controlIdx, paramIdx, secondParamIdx, normalized, x, y);
}

IRECT IControl::PromptRectAt(int x, int y) const {
    IRECT r = rect;
    // For rect (10, 20, 60, 40) and a click at (30, 35), with both flags set, the box is (30, 20,
    // 60, 35).
    if (promptAtMouseX) r.L = x;
    if (promptAtMouseY) r.B = y;
    return r;
}

void IControl::PromptAt(int idx, int x, int y) {
    if (idx < 0 || promptDisabled) return;
    // The parameter is looked up by idx rather than taken from param, so the same path serves
    // secondParamIdx.
    IParam* p = plug ? plug->GetParam(idx) : nullptr;
    IGraphics* g = plug ? plug->GetGUI() : nullptr;
    if (p && g) {
        IRECT r = PromptRectAt(x, y);
        g->PromptUserInput(this, p, &r);
    }
    redraw = true;
}

namespace {

// Copies src into dest of size bytes, cut to fit and terminated; no allocation.
void copyCut(char* dest, const char* src, int size) {
    // size must be positive: "abcdef" with size 4 gives "abc".
    size_t n = std::min(std::strlen(src), static_cast<size_t>(size - 1));
    std::memcpy(dest, src, n);
    dest[n] = '\0';
}

} // namespace

int FrameOfValue(double value, int n) {
    if (n < 2 || !std::isfinite(value)) return 1;
    // Frames count from 1. For n = 5 and value 0.6, floor(2.9) = 2 gives frame 3; 1.2 gives
    // floor(5.3) = 5, limited to 5; -0.3 gives -1, so frame 1.
    double i = std::floor(0.5 + value * (n - 1));
    if (i < 0) return 1;
    if (i + 1 > n) return n;
    return static_cast<int>(i) + 1;
}

IBitmapControl::IBitmapControl(IPlugBase* plug, IRECT rect, int paramIdx, const IBitmap* bitmap,
                               IChannelBlend blend)
    : IControl(plug, rect, paramIdx, blend), bitmap(bitmap ? *bitmap : IBitmap()) {}

bool IBitmapControl::Draw(IGraphics* g) {
    return Draw(g, &rect);
}

bool IBitmapControl::Draw(IGraphics* g, IRECT* r) {
    g->DrawBitmap(&bitmap, r, FrameOfValue(value, bitmap.N), &blend);
    return true;
}

void ISwitchControl::OnMouseDown(int x, int y, IMouseMod* mod) {
    // A right click prompts and leaves the value, but the current value is still pushed below.
    if (mod && mod->R)
        PromptUserInput(x, y);
    else
        value += bitmap.N >= 2 ? 1.0 / (bitmap.N - 1) : 1.0;
    // Past the last state the switch wraps to the first.
    if (value > 1.001) value = 0.0;
    SetDirty(true);
}

void IContactControl::OnMouseDown(int x, int y, IMouseMod* mod) {
    value = 1.0;
    SetDirty(true);
    NotifyMouseEvent(this, x, y, kMouseDown, mod);
}

void IContactControl::OnMouseUp(int x, int y, IMouseMod* mod) {
    value = 0.0;
    SetDirty(true);
    NotifyMouseEvent(this, x, y, kMouseUp, mod);
}

IInvisibleSwitchControl::IInvisibleSwitchControl(IPlugBase* plug, IRECT rect, int paramIdx)
    : IControl(plug, rect, paramIdx, IChannelBlend(IChannelBlend::kBlendClobber)) {
    // With prompts disabled, both PromptUserInput forms and a right click do nothing.
    promptDisabled = true;
}

void IInvisibleSwitchControl::OnMouseDown(int, int, IMouseMod*) {
    // Any value below 0.5 becomes 1, and any other value becomes 0.
    value = value < 0.5 ? 1.0 : 0.0;
    SetDirty(true);
}

IRadioButtonsControl::IRadioButtonsControl(IPlugBase* plug, IRECT rect, int paramIdx, int nButtons,
                                           const IBitmap* bitmap, EDirection direction)
    : IControl(plug, rect, paramIdx), bitmap(bitmap ? *bitmap : IBitmap()) {
    int n = std::max(0, nButtons);
    int w = this->bitmap.W;
    int h = this->bitmap.N > 0 ? this->bitmap.H / this->bitmap.N : this->bitmap.H;
    // The gap is truncated and may be negative: buttons then overlap.
    int gap = 0;
    // Horizontally, a 200-wide rectangle with 3 buttons 40 wide gives a gap of (200 - 120) / 2 =
    // 40, so the buttons start at L, L + 80 and L + 160.
    if (n > 1) gap = direction == kHorizontal ? (rect.W() - n * w) / (n - 1) : (rect.H() - n * h) / (n - 1);
    if (!buttonRects.Resize(n)) return;
    for (int i = 0; i < n; ++i) {
        if (direction == kHorizontal) {
            int left = rect.L + i * (w + gap);
            buttonRects.Get()[i] = IRECT(left, rect.T, left + w, rect.T + h);
        } else {
            int top = rect.T + i * (h + gap);
            buttonRects.Get()[i] = IRECT(rect.L, top, rect.L + w, top + h);
        }
    }
}

void IRadioButtonsControl::OnMouseDown(int x, int y, IMouseMod* mod) {
    // A right click only prompts: the value neither changes nor goes to the plug-in.
    if (mod && mod->R) {
        PromptUserInput(x, y);
        return;
    }
    int n = NButtons();
    for (int i = 0; i < n; ++i)
        if (buttonRects.Get()[i].Contains(x, y)) {
            // With n = 5, button 3 gives 0.75; a single button always gives 0.
            value = n > 1 ? static_cast<double>(i) / (n - 1) : 0.0;
            break;
        }
    // A click between buttons still pushes the current value.
    SetDirty(true);
}

bool IRadioButtonsControl::Draw(IGraphics* g) {
    int n = NButtons();
    if (n == 0) return true;
    double v = value;
    // The nearest button to value: with n = 3, 0.8 gives floor(2.1) = 2, and a non-finite value
    // shows button 0 as on.
    int active =
        std::isfinite(v) ? static_cast<int>(std::clamp(std::floor(0.5 + v * (n - 1)), 0.0, n - 1.0)) : 0;
    for (int i = 0; i < n; ++i)
        g->DrawBitmap(&bitmap, buttonRects.Get() + i, i == active ? 2 : 1, &blend);
    return true;
}

IKnobControl::IKnobControl(IPlugBase* plug, IRECT rect, int paramIdx, EDirection direction, double gearing,
                           IChannelBlend blend)
    : IControl(plug, rect, paramIdx, blend), direction(direction), gearing(gearing) {}

void IKnobControl::OnMouseDrag(int, int, int dX, int dY, IMouseMod* mod) {
    double g = gearing;
    if (mod && (mod->C || mod->S)) g *= 10.0;
    // Upwards is negative dY over a negative divisor; a knob with no extent in that direction cannot turn.
    int divisor = direction == kHorizontal ? rect.R - rect.L : rect.T - rect.B;
    if (divisor == 0) return;
    value += (direction == kHorizontal ? dX : dY) / static_cast<double>(divisor) / g;
    SetDirty(true);
}

IKnobMultiControl::IKnobMultiControl(IPlugBase* plug, IRECT rect, int paramIdx, const IBitmap* bitmap,
                                     EDirection direction, double gearing, IChannelBlend blend)
    : IKnobControl(plug, rect, paramIdx, direction, gearing, blend), bitmap(bitmap ? *bitmap : IBitmap()) {}

bool IKnobMultiControl::Draw(IGraphics* g) {
    g->DrawBitmap(&bitmap, &rect, FrameOfValue(value, bitmap.N), &blend);
    return true;
}

ITextControl::ITextControl(IPlugBase* plug, IRECT rect, const char* str) : IControl(plug, rect, -1) {
    copyCut(textBuffer, str ? str : "", kMaxText);
}

ITextControl::ITextControl(IPlugBase* plug, IRECT rect, IText* style, const char* str)
    : ITextControl(plug, rect, str) {
    if (style) text = *style;
}

void ITextControl::SetTextFromPlug(const char* str) {
    const char* s = str ? str : "";
    {
        SpinGuard guard(textLock);
        // Only the bytes the buffer can hold are compared, so a longer text whose first 255 bytes
        // match counts as equal. The lock is released before SetDirty, so marking runs without it.
        if (std::strncmp(textBuffer, s, kMaxText - 1) == 0) return;
    }
    SetDirty(false);
    {
        SpinGuard guard(textLock);
        copyCut(textBuffer, s, kMaxText);
    }
    redraw = true;
}

void ITextControl::GetText(char* out, int size) const {
    // A null buffer or a size of zero or less leaves out untouched.
    if (!out || size <= 0) return;
    SpinGuard guard(textLock);
    copyCut(out, textBuffer, size);
}

bool ITextControl::Draw(IGraphics* g) {
    char shown[kMaxText];
    // The text is copied out first so drawing holds no lock; empty text draws nothing and still
    // reports success.
    GetText(shown, kMaxText);
    if (!shown[0]) return true;
    return g->DrawIText(&text, shown, &rect, false);
}
