#include "IControl.h"

#include "IGraphics.h"
#include "IParam.h"
#include "IPlugBase.h"
#include "IPopupMenu.h"

#include <cmath>

namespace {

// Steps of the mouse wheel in normalized units: coarse, and fine with shift or control.
constexpr double kWheelStep = 0.01;
constexpr double kFineWheelStep = 0.001;
// The blend weight of a grayed control.
constexpr float kGrayedWeight = 0.25f;

IMouseMod noModifiers;

IMouseMod* orNoModifiers(IMouseMod* mod) {
    return mod ? mod : &noModifiers;
}

} // namespace

void ISubject::RegisterObserver(IObserverInterface* observer) {
    if (!observer) return;
    if (!observers) observers = new WDL_PtrList<IObserverInterface>;
    if (observers->Find(observer) < 0) observers->Add(observer);
}

void ISubject::NotifyMouseEvent(IControl* control, int x, int y, MouseEvent kind, IMouseMod* mod) {
    if (!observers) return;
    for (int i = 0; i < observers->GetSize(); ++i)
        observers->Get(i)->mouseEvent(control, x, y, kind, mod);
}

IControl::IControl(IPlugBase* plug, IRECT rect, int paramIdx, IChannelBlend blend)
    : hidden(&marks, IControlFlag::kHiddenFlag, false), plug(plug),
      dirty(&marks, IControlFlag::kPendingWhenSet, true), rect(rect), targetRect(rect), paramIdx(paramIdx),
      redraw(&marks, IControlFlag::kPendingWhenSet, false), blend(blend) {
    if (plug && paramIdx >= 0) param = plug->GetParam(paramIdx);
    // The base version on purpose: a derived class's own has not been made yet.
    if (param) IControl::SetValueFromPlug(param->GetNormalized());
}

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
    if (defaultValue < 0.0) return;
    value = defaultValue.load();
    SetDirty(true);
}

void IControl::OnMouseWheel(int, int, IMouseMod* mod, int d) {
    mod = orNoModifiers(mod);
    value += d * (mod->C || mod->S ? kFineWheelStep : kWheelStep);
    SetDirty(true);
}

void IControl::SetValueFromPlug(double normalized) {
    if (defaultValue < 0.0) {
        value = normalized;
        defaultValue = normalized;
        return;
    }
    if (normalized == value) return;
    value = normalized;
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

void IControl::SetClean() {
    // Taking redraw first means a redraw requested meanwhile is either copied or stays set.
    dirty = redraw.exchange(false);
}

void IControl::SetValueFromUserInput(double normalized) {
    if (normalized == value) return;
    value = normalized;
    SetDirty(true);
    redraw = true;
}

void IControl::PromptUserInput() {
    if (paramIdx < 0 || promptDisabled) return;
    IRECT box = rect;
    if (!param || param->GetNDisplayTexts() == 0 || textPrompt) {
        const int cx = static_cast<int>((rect.L + rect.R) * 0.5);
        const int cy = static_cast<int>((rect.T + rect.B) * 0.5);
        box = IRECT(cx - kPromptBoxHalfWidth, cy - kPromptBoxHalfHeight, cx + kPromptBoxHalfWidth,
                    cy + kPromptBoxHalfHeight);
    }
    if (IGraphics* g = plug ? plug->GetGUI() : nullptr) g->PromptUserInput(this, param, &box);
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
    if (promptAtMouseX) r.L = x;
    if (promptAtMouseY) r.B = y;
    return r;
}

void IControl::PromptAt(int idx, int x, int y) {
    if (idx < 0 || promptDisabled) return;
    IParam* p = plug ? plug->GetParam(idx) : nullptr;
    IGraphics* g = plug ? plug->GetGUI() : nullptr;
    if (p && g) {
        IRECT r = PromptRectAt(x, y);
        g->PromptUserInput(this, p, &r);
    }
    redraw = true;
}
