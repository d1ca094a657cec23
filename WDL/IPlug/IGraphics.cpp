/*
 * Keeps the editor's controls indexed by position and routes work to them. Attaching or inserting
 * a control links it into its parameter's chain and marks it in the control sets, so
 * SetParameterFromPlug visits only bound controls and IsDirty and Draw walk only marked positions.
 * The editor thread prunes a bit by clearing it and then reading the flags again. Mouse events go
 * to the captured control, else to the topmost visible control that is hit; for a bound control a
 * press begins the host gesture and the release ends it.
 */
#include "IGraphics.h"

#include "IParam.h"
#include "IPlugBase.h"
#include "IPopupMenu.h"
#include "lice/lice.h"

#include <cassert>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// The scratch bitmap's row alignment in bytes.
constexpr unsigned kTmpBitmapRowAlign = 4;

// Masks for the walks: or-ing them visits the union of those sets.
constexpr unsigned kVisible = IControlSets::Of(IControlSets::kVisible);
constexpr unsigned kPending = IControlSets::Of(IControlSets::kPending);
constexpr unsigned kParked = IControlSets::Of(IControlSets::kParked);
constexpr unsigned kOwn = IControlSets::Of(IControlSets::kOwnDirtiness);

// A host value as the controls take it: 0..1, and not a number counts as the minimum.
double limitNormalized(double v) {
    // +inf falls here too and gives 0; 1.3 gives 1, -0.2 gives 0.
    if (!std::isfinite(v)) return 0.0;
    return v < 0.0 ? 0.0 : (v > 1.0 ? 1.0 : v);
}

} // namespace

// A rate of 0 or -5 becomes kDefaultFPS, 10.
IGraphics::IGraphics(IPlugBase* plug, int w, int h, int fps)
    : plug(plug), width(w), height(h), fps(fps > 0 ? fps : kDefaultFPS) {}

IGraphics::~IGraphics() {
    delete keyCatcher;
    // Last to first, then the list is emptied so it holds no deleted pointer.
    for (int i = controls.GetSize() - 1; i >= 0; --i)
        delete controls.Get(i);
    controls.Empty();
    delete drawBitmap;
    delete tmpBitmap;
}

bool IGraphics::MeasureIText(IText* txt, char* str, IRECT* r) {
    return DrawIText(txt, str, r, true);
}

void IGraphics::PrepDraw() {
    // The old bitmaps go first, so a second call replaces them without leaking.
    delete drawBitmap;
    delete tmpBitmap;
    drawBitmap = new LICE_SysBitmap(width, height);
    tmpBitmap = new LICE_MemBitmap(0, 0, kTmpBitmapRowAlign);
}

void IGraphics::Resize(int w, int h) {
    width = w;
    height = h;
    // The bitmaps are made anew at the new size, keeping nothing drawn before; the plug-in is told
    // last.
    ReleaseMouseCapture();
    delete drawBitmap;
    delete tmpBitmap;
    drawBitmap = new LICE_SysBitmap(w, h);
    tmpBitmap = new LICE_MemBitmap(0, 0, kTmpBitmapRowAlign);
    if (plug) plug->ResizeGraphics(w, h);
}

bool IGraphics::PlugHasAttachedThis() const {
    return plug && plug->GetGUI() == this;
}

void IGraphics::AttachControl(IControl* c) {
    if (!c) return;
    // Other threads read the list once the plug-in has the surface.
    assert(!PlugHasAttachedThis());
    const int idx = controls.GetSize();
    controls.Add(c);
    IndexControl(c, idx);
}

void IGraphics::InsertControl(int idx, IControl* c) {
    if (!c) return;
    assert(!PlugHasAttachedThis());
    // An index at or past the end appends; a negative one puts the control first.
    if (idx >= controls.GetSize()) return AttachControl(c);
    if (idx < 0) idx = 0;
    controls.Insert(idx, c);
    // Every later control moved up one position, so the chains and bits, keyed by position, are
    // rebuilt.
    ReindexControls();
}

void IGraphics::IndexControl(IControl* c, int idx) {
    c->controlIdx = idx;
    sets.Reserve(idx + 1);
    c->Marks().sets = &sets;
    c->Marks().idx = idx;

    if (nextControlOnParam.size() <= static_cast<size_t>(idx)) {
        nextControlOnParam.resize(idx + 1, -1);
        paramIdxWhenAttached.resize(idx + 1, -1);
    }
    // Appending at the tail keeps each chain in list order: controls 2 and 5 on parameter 3 give
    // first 2, next[2] = 5, last 5.
    nextControlOnParam[idx] = -1;
    const int p = c->paramIdx;
    paramIdxWhenAttached[idx] = p;
    if (p >= 0) {
        if (firstControlOfParam.size() <= static_cast<size_t>(p)) {
            firstControlOfParam.resize(p + 1, -1);
            lastControlOfParam.resize(p + 1, -1);
        }
        if (firstControlOfParam[p] < 0)
            firstControlOfParam[p] = idx;
        else
            nextControlOnParam[lastControlOfParam[p]] = idx;
        lastControlOfParam[p] = idx;
    }

    // The initial bits come from the flags, so a control dirty before attaching is seen at the
    // first tick.
    if (!c->hidden) sets.Mark(IControlSets::kVisible, idx);
    if (c->dirty || c->redraw) sets.Mark(IControlSets::kPending, idx);
    if (c->dirtinessOfItsOwn) sets.Mark(IControlSets::kOwnDirtiness, idx);
}

void IGraphics::ReindexControls() {
    // The vectors keep their sizes, all -1; the sets keep their capacity.
    firstControlOfParam.assign(firstControlOfParam.size(), -1);
    lastControlOfParam.assign(lastControlOfParam.size(), -1);
    nextControlOnParam.assign(nextControlOnParam.size(), -1);
    paramIdxWhenAttached.assign(paramIdxWhenAttached.size(), -1);
    sets.Clear();
    for (int i = 0; i < controls.GetSize(); ++i)
        IndexControl(controls.Get(i), i);
}

void IGraphics::ReleaseMouseCapture() {
    mouseCapture = -1;
    mouseX = -1;
    mouseY = -1;
}

void IGraphics::SetParameterFromPlug(int paramIdx, double value, bool normalized) {
    IParam* param = plug ? plug->GetParam(paramIdx) : nullptr;
    if (!param) return;
    // Only a finite plain value is converted; NaN then becomes 0 below.
    if (!normalized && std::isfinite(value)) value = param->GetNormalized(value);
    value = limitNormalized(value);
    // A parameter past the index's end has no control; a negative index also fails, as the cast
    // makes it huge.
    if (static_cast<size_t>(paramIdx) >= firstControlOfParam.size()) return;
    for (int i = firstControlOfParam[paramIdx]; i >= 0; i = nextControlOnParam[i]) {
        IControl* c = controls.Get(i);
        // The index is made once: a control's parameter must never change after attaching.
        assert(c->paramIdx == paramIdx);
        c->SetValueFromPlug(value);
    }
}

void IGraphics::updateAfterSerialize() {
    for (int i = 0; i < controls.GetSize(); ++i) {
        IControl* c = controls.Get(i);
        assert(c->paramIdx == paramIdxWhenAttached[i]);
        if (c->paramIdx < 0 || !c->param) continue;
        c->SetValueFromPlug(limitNormalized(c->param->GetNormalized()));
    }
}

void IGraphics::PromptUserInput(IControl* c, IParam* p, IRECT* r) {
    if (!c || !r) return;
    const bool ownMenuOnly = c->menu && c->purePopup;
    if (!p && !ownMenuOnly) return;

    if (c->textPrompt && p) {
        char shown[IParam::kDisplaySize];
        p->GetDisplayForHost(p->Value(), false, shown, false);
        CreateTextEntry(c, &c->text, r, shown, p);
        return;
    }

    IPopupMenu* temporary = nullptr;
    IPopupMenu* menu = c->menu;
    // Without its own menu the control gets a temporary one of p's display texts, the current one
    // checked, deleted at the end.
    if (!menu) {
        temporary = menu = new IPopupMenu;
        char current[IParam::kDisplaySize];
        p->GetDisplayForHost(p->Value(), false, current, true);
        for (int i = 0; i < p->GetNDisplayTexts(); ++i) {
            const char* text = p->GetDisplayTextAtIdx(i);
            menu->AddItem(text, -1, std::strcmp(text, current) ? 0 : IPopupMenuItem::kChecked);
        }
    }

    if (IPopupMenu* chosen = CreateIPopupMenu(menu, r)) {
        if (c->purePopup) {
            c->notifyPurePopupmenuInput(chosen);
        } else if (p) {
            // Item ids start at 1 in a menu whose id base is 0: the id less one is the position.
            const double v = p->GetNormalized(chosen->GetChosenItemIdx() - 1);
            // The third item gives id 3, position 2; a value for the control's second parameter
            // goes to the secondary handler with r's bottom-left corner.
            if (plug && p == plug->GetParam(c->secondParamIdx))
                c->notifySecondaryUserInput(v, r->L, r->B);
            else
                c->SetValueFromUserInput(v);
        }
    }
    delete temporary;
}

void IGraphics::SetFromStringAfterPrompt(IControl* c, IParam* p, const char* str) {
    if (!c || !p || !str) return;
    char typed[kMaxTypedText];
    // With %s as the format, a % in the text is copied as is; text past 127 characters is cut.
    std::snprintf(typed, sizeof(typed), "%s", str);
    double v = 0.0;
    if (c->mapsText) {
        int n = 0;
        c->mapDisplayTexts(typed, &n);
        v = n;
    } else if (p->Type() != IParam::kTypeBool && p->Type() != IParam::kTypeEnum) {
        // Text not starting with a number reads as 0; with a negated display, -6 gives 6.
        v = std::strtod(typed, nullptr);
        if (p->mNegateDisplay) v = -v;
    } else {
        int n = 0;
        p->MapDisplayText(typed, &n);
        v = n;
    }
    c->SetValueFromUserInput(p->GetNormalized(v));
}

bool IGraphics::IsDirty(IRECT* r) {
    // Starting at 1 skips the background, so fewer than two controls are never dirty.
    if (!r || controls.GetSize() < 2) return false;
    bool dirty = false;
    sets.ForEachAscending(kPending | kOwn, 1, [&](int i) {
        IControl* c = controls.Get(i);
        if (!c) return;
        const bool own = c->dirtinessOfItsOwn;
        if (!own) {
            if (!c->dirty && !c->redraw) {
                // Nothing pending any more: drop the bit, keeping a flag stored meanwhile.
                sets.Unmark(IControlSets::kPending, i);
                if (c->dirty || c->redraw) sets.Mark(IControlSets::kPending, i);
                return;
            }
            if (c->hidden && !c->dirtyWhenHidden) {
                // Hidden: the tick need not ask again until it shows (Draw still cleans it).
                sets.Mark(IControlSets::kParked, i);
                sets.Unmark(IControlSets::kPending, i);
                if (!c->hidden) sets.Mark(IControlSets::kPending, i);
                return;
            }
        } else if (c->hidden && !c->dirtyWhenHidden) {
            // A hidden own-dirtiness control keeps its bit and is asked again at every tick.
            return;
        }
        if (!c->IsDirty()) return;
        dirty = true;
        // Observers hear once per change: changed is reset before they are called.
        if (c->observers && c->changed) {
            c->changed = false;
            for (int k = 0; k < c->observers->GetSize(); ++k)
                c->observers->Get(k)->controlDirty(c);
        }
        *r = r->Union(*c->GetDirtyRECT());
    });
    return dirty;
}

void IGraphics::PruneMarks(IControl* c, int idx) {
    // Clearing first and reading the flags after means a flag stored meanwhile sets the bit back.
    sets.Unmark(IControlSets::kPending, idx);
    sets.Unmark(IControlSets::kParked, idx);
    if (c->dirty || c->redraw) sets.Mark(IControlSets::kPending, idx);
    if (c->hidden) {
        sets.Unmark(IControlSets::kVisible, idx);
        // Reading hidden again keeps the bit of a control shown after the check.
        if (!c->hidden) sets.Mark(IControlSets::kVisible, idx);
    }
}

bool IGraphics::Draw(IRECT* r) {
    if (controls.GetSize() == 0) return true;
    if (!r) return false;
    // Every drawing call clips to drawRect, so it is set before any drawing.
    drawRect = *r;
    controls.Get(0)->Draw(this);
    // A control that is hidden with nothing pending is in none of the sets: drawing and
    // cleaning it would change nothing.
    sets.ForEachAscending(kVisible | kPending | kParked | kOwn, 1, [&](int i) {
        IControl* c = controls.Get(i);
        if (!c) return;
        // Cleaned even when not drawn, so a hidden control or one outside r stops counting as
        // dirty; own-dirtiness controls keep their bits.
        if (!c->hidden && r->Intersects(*c->GetRECT())) c->Draw(this);
        c->SetClean();
        if (!c->dirtinessOfItsOwn) PruneMarks(c, i);
    });
    return DrawScreen(r);
}

int IGraphics::HitControl(int x, int y) const {
    int hit = -1;
    // Hidden controls are never hit, so the walk needs only those that may be visible.
    sets.ForEachDescending(kVisible, [&](int i) {
        IControl* c = controls.Get(i);
        if (!c || c->hidden || c->grayed || !c->IsHit(x, y)) return false;
        hit = i;
        return true;
    });
    return hit;
}

int IGraphics::MouseOverControl(int x, int y) const {
    int hit = -1;
    sets.ForEachDescending(kVisible, [&](int i) {
        IControl* c = controls.Get(i);
        if (!c || c->hidden || !c->IsHit(x, y) || (c->grayed && !c->hitWhenGrayed)) return false;
        hit = i;
        return true;
    });
    return hit;
}

void IGraphics::OnMouseDown(int x, int y, IMouseMod* mod) {
    // While the host asks for the about box, the control at that position takes the click
    // directly, without capture or host gesture.
    const int modal = plug ? plug->HostRequestingAboutBox() : -1;
    if (modal >= 0) {
        // An index outside the list counts as none.
        if (IControl* c = controls.Get(modal)) {
            c->OnMouseDown(x, y, mod);
            return;
        }
    }
    ReleaseMouseCapture();
    const int hit = HitControl(x, y);
    if (hit < 0) return;
    // Capture is set before the control runs, so the check below can see whether its handling
    // released it.
    mouseCapture = hit;
    mouseX = x;
    mouseY = y;
    IControl* c = controls.Get(hit);
    c->OnMouseDown(x, y, mod);
    if (c->paramIdx >= 0 && plug) {
        plug->BeginInformHostOfParamChange(c->paramIdx);
        // A menu shown by the control took this click's mouse-up: close the gesture now.
        if (mouseCapture != hit) plug->EndInformHostOfParamChange(c->paramIdx);
    }
}

void IGraphics::OnMouseUp(int x, int y, IMouseMod* mod) {
    // The captured control gets the release even after the pointer has left it.
    const int target = mouseCapture >= 0 ? mouseCapture : HitControl(x, y);
    ReleaseMouseCapture();
    IControl* c = controls.Get(target);
    if (!c) return;
    c->OnMouseUp(x, y, mod);
    if (c->paramIdx >= 0 && plug) plug->EndInformHostOfParamChange(c->paramIdx);
}

void IGraphics::OnMouseDrag(int x, int y, IMouseMod* mod) {
    IControl* c = controls.Get(mouseCapture);
    // Only a captured control drags, and never with a zero delta: from (10, 20) to (13, 18) gives
    // dX 3, dY -2.
    if (!c || (x == mouseX && y == mouseY)) return;
    const int dX = x - mouseX;
    const int dY = y - mouseY;
    mouseX = x;
    mouseY = y;
    c->OnMouseDrag(x, y, dX, dY, mod);
}

bool IGraphics::OnMouseDblClick(int x, int y, IMouseMod* mod) {
    ReleaseMouseCapture();
    const int hit = HitControl(x, y);
    IControl* c = controls.Get(hit);
    if (!c) return false;
    // The double click becomes a press with capture, and only then is the result true.
    if (c->dblAsMouseDown) {
        mouseCapture = hit;
        mouseX = x;
        mouseY = y;
        c->OnMouseDown(x, y, mod);
        return true;
    }
    c->OnMouseDblClick(x, y, mod);
    return false;
}

void IGraphics::OnMouseWheel(int x, int y, IMouseMod* mod, int d) {
    const int target = mouseCapture >= 0 ? mouseCapture : HitControl(x, y);
    if (IControl* c = controls.Get(target)) c->OnMouseWheel(x, y, mod, d);
}

bool IGraphics::OnMouseOver(int x, int y, IMouseMod* mod) {
    if (!handleMouseOver) return false;
    const int target = mouseCapture >= 0 ? mouseCapture : MouseOverControl(x, y);
    IControl* c = controls.Get(target);
    if (!c) return handleMouseOver;
    mouseX = x;
    mouseY = y;
    c->OnMouseOver(x, y, mod);
    // The new target hears OnMouseOver before the previous one hears OnMouseOut.
    if (mouseOver >= 0 && mouseOver != target)
        if (IControl* previous = controls.Get(mouseOver)) previous->OnMouseOut();
    mouseOver = target;
    return handleMouseOver;
}

bool IGraphics::OnKeyDown(int x, int y, int key) {
    // The plug-in sees every key first, whatever it answers.
    const bool handled = plug && plug->keyDown(key);
    const int target = mouseCapture >= 0 ? mouseCapture : HitControl(x, y);
    // Above 0 excludes the background: a key over it, or over nothing, goes to the key catcher if
    // there is one.
    if (target > 0) {
        if (IControl* c = controls.Get(target)) return c->OnKeyDown(x, y, key) || handled;
    }
    if (keyCatcher) return keyCatcher->OnKeyDown(x, y, key) || handled;
    return handled;
}
