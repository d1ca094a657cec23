// The base of every element of the editor: a rectangle bound to a parameter (and optionally to a
// second one), holding the normalized value it shows, whether it must be redrawn, and the
// observers told of its gestures and changes.
//
// Controls live on the editor thread, except for the fields that host automation, MIDI learn,
// state restores and the control zone write from other threads: value, defaultValue, dirty,
// changed, redraw, hidden, grayed and the blend weight. Those are relaxed atomics, and the paths
// that write them (SetValueFromPlug, SetValueFromUserInput, SetDirty, Hide) take no lock and
// allocate nothing.
#pragma once

#include "IControlSets.h"
#include "IPlugStructs.h"
#include "ptrlist.h"

#include <atomic>
#include <cstdint>

class IControl;
class IGraphics;
class IParam;
class IPlugBase;
class IPopupMenu;

// The modifiers of a mouse gesture. Passed by pointer; the receiver never keeps it.
struct IMouseMod {
    bool L = false; // left button
    bool R = false; // right button, or the left one with the command key
    bool S = false; // shift
    bool C = false; // control
    bool A = false; // option

    IMouseMod() = default;
    IMouseMod(bool l, bool r, bool s = false, bool c = false, bool a = false)
        : L(l), R(r), S(s), C(c), A(a) {}
};

// The gestures reported to observers.
enum MouseEvent : int { kMouseDown = 0, kMouseUp = 1, kMouseDblClick = 2 };

class IObserverInterface {
public:
    // The control's value or visibility changed since the last report; on the redraw tick.
    virtual void controlDirty(IControl* control) = 0;
    // A gesture on the control, in editor coordinates.
    virtual void mouseEvent(IControl* control, int x, int y, MouseEvent kind, IMouseMod* mod) = 0;
    virtual ~IObserverInterface() = default;
};

// A control's observers, in registration order. The list is made on the first registration;
// the observers are never owned.
class ISubject {
public:
    ISubject() = default;
    virtual ~ISubject() { delete observers; }
    ISubject(const ISubject&) = delete;
    ISubject& operator=(const ISubject&) = delete;

    // Appends the observer unless it is already there; null is ignored.
    void RegisterObserver(IObserverInterface* observer);

    // Assigned by the owner; observers switch on them.
    int tag = -1;
    int kind = -1;
    WDL_PtrList<IObserverInterface>* observers = nullptr;

protected:
    void NotifyMouseEvent(IControl* control, int x, int y, MouseEvent kind, IMouseMod* mod);
};

// Where a control's flags mark the editor's sets: filled when the control is attached.
struct IControlMarks {
    IControlSets* sets = nullptr;
    int idx = -1;
};

// One of a control's redraw flags (dirty, redraw, hidden). It reads and writes like a bool,
// and every store also marks the editor's sets, so the redraw tick finds the control without
// looking at all of them: a pending flag set marks the control pending; hidden cleared marks it
// visible and pending (a redraw parked while it was hidden comes back).
class IControlFlag {
public:
    enum EKind : uint8_t { kPendingWhenSet, kHiddenFlag };

    IControlFlag(const IControlMarks* marks, EKind kind, bool value)
        : mValue(value), mKind(kind),
          mMarksOffset(static_cast<int16_t>(reinterpret_cast<const char*>(marks) -
                                            reinterpret_cast<const char*>(this))) {}
    IControlFlag(const IControlFlag&) = delete;

    IControlFlag& operator=(bool value) {
        store(value);
        return *this;
    }
    IControlFlag& operator=(const IControlFlag& other) { return *this = other.load(); }
    operator bool() const { return load(); }

    bool load() const { return mValue.load(std::memory_order_relaxed); }
    void store(bool value) {
        mValue.store(value, std::memory_order_relaxed);
        mark(value);
    }
    bool exchange(bool value) {
        bool old = mValue.exchange(value, std::memory_order_relaxed);
        mark(value);
        return old;
    }

private:
    void mark(bool value) const {
        const IControlMarks* marks =
            reinterpret_cast<const IControlMarks*>(reinterpret_cast<const char*>(this) + mMarksOffset);
        if (!marks->sets) return;
        if (mKind == kPendingWhenSet) {
            if (value) marks->sets->Mark(IControlSets::kPending, marks->idx);
        } else if (!value) {
            marks->sets->Mark(IControlSets::kVisible, marks->idx);
            marks->sets->Mark(IControlSets::kPending, marks->idx);
        }
    }

    std::atomic<bool> mValue;
    EKind mKind;
    // From this flag to its control's marks: a few bytes instead of a pointer per flag.
    int16_t mMarksOffset;
};

class IControl : public ISubject {
public:
    // Binds the control to the parameter at paramIdx when the plug-in has one there, and takes
    // its current normalized value as both value and double-click default, so the parameter
    // must be set up before its control is made.
    IControl(IPlugBase* plug, IRECT rect, int paramIdx = -1, IChannelBlend blend = IChannelBlend());
    // Deletes the control's own menu; the observer list goes with the ISubject part.
    ~IControl() override;
    IControl(const IControl&) = delete;
    IControl& operator=(const IControl&) = delete;

    // Typed text to a value, for controls with mapsText; the default leaves value as it was.
    virtual void mapDisplayTexts(char*, int*) {}
    // The chosen menu of a purePopup prompt.
    virtual void notifyPurePopupmenuInput(IPopupMenu*) {}
    // Observers, then the prompt on a right-button press.
    virtual void OnMouseDown(int x, int y, IMouseMod* mod);
    // Observers.
    virtual void OnMouseUp(int x, int y, IMouseMod* mod);
    virtual void OnMouseDrag(int, int, int, int, IMouseMod*) {}
    // Observers, then the double-click default goes to the plug-in.
    virtual void OnMouseDblClick(int x, int y, IMouseMod* mod);
    // Steps of 0.01, or 0.001 with shift or control, pushed to the plug-in.
    virtual void OnMouseWheel(int x, int y, IMouseMod* mod, int d);
    virtual bool OnKeyDown(int, int, int) { return false; }
    virtual void OnMouseOver(int, int, IMouseMod*) {}
    virtual void OnMouseOut() {}
    virtual bool Draw(IGraphics* g) = 0;
    // The plug-in pushing the parameter's value; any thread (host automation, state restores).
    // The first value of a control without a default only becomes the default.
    virtual void SetValueFromPlug(double normalized);
    virtual IRECT* GetRECT() { return &rect; }
    virtual IRECT* GetDirtyRECT() { return &rect; }
    virtual void TextFromTextEntry(const char*) {}
    // Any thread (view events on the audio thread).
    virtual void Hide(bool hide);
    virtual void GrayOut(bool gray);
    // Inside targetRect, which must not be empty.
    virtual bool IsHit(int x, int y);
    // Clamps value into [clampLo, clampHi] and marks the control dirty and changed; with
    // pushToPlug, hands the value to the plug-in (any thread; the plug-in mutex is not taken).
    virtual void SetDirty(bool pushToPlug = true);
    // After drawing: a requested redraw becomes the next tick's dirty mark.
    virtual void SetClean();
    // Classes that answer for themselves set dirtinessOfItsOwn.
    virtual bool IsDirty() { return dirty; }
    virtual void OnGUIIdle() {}

    // A value the user chose (prompts, observers, the controller); an unchanged value does
    // nothing. Any thread (MIDI learn, view events).
    void SetValueFromUserInput(double normalized);
    // The prompt for the bound parameter in a 36 x 16 box centred on the control, or in its
    // rectangle when the parameter's display texts make a menu.
    void PromptUserInput();
    // The prompts for the bound or the second parameter at a mouse position.
    void PromptUserInput(int x, int y);
    void PromptSecondaryUserInput(int x, int y);
    // A value chosen for the second parameter, at the prompt rectangle's left and bottom.
    void notifySecondaryUserInput(double normalized, int x, int y);

    IRECT GetTargetRECT() const { return targetRect; }
    int ParamIdx() const { return paramIdx; }
    IParam* GetParam() const { return param; }
    // Where the control's flags mark the editor's sets; IGraphics fills it when attaching.
    IControlMarks& Marks() { return marks; }

    // The fields below are set directly by the controller and by derived classes.
    RelaxedAtomic<bool> changed{false};
    // Asked for dirtiness even while hidden; set before the control's first redraw tick (a
    // hidden control's pending redraw is parked on the tick).
    bool dirtyWhenHidden = false;
    IControlFlag hidden;
    IParam* param = nullptr;
    // Prompts show this menu instead of the parameter's display texts; owned.
    IPopupMenu* menu = nullptr;
    IPlugBase* plug;
    IControlFlag dirty;
    int controlIdx = -1;
    bool mapsText = false;
    bool textPrompt = false;
    int textEntryLength = kDefaultTextEntryLength;
    IText text;
    IRECT rect;
    IRECT targetRect;
    bool promptAtMouseX = false;
    bool promptAtMouseY = false;
    int paramIdx;
    int secondParamIdx = -1;
    RelaxedAtomic<double> value{0.0};
    // Negative: none yet.
    RelaxedAtomic<double> defaultValue{-1.0};
    double clampLo = 0.0;
    double clampHi = 1.0;
    RelaxedAtomic<bool> grayed{false};
    // Drawn once more on the tick after the next.
    IControlFlag redraw;
    bool promptDisabled = false;
    bool dblAsMouseDown = false;
    bool hitWhenGrayed = false;
    bool purePopup = false;
    IChannelBlend blend;
    // Set by a class whose IsDirty answers for itself (not from dirty) or whose SetClean does
    // more than the default, before it is attached: the redraw tick then asks it every time.
    bool dirtinessOfItsOwn = false;

    static constexpr int kDefaultTextEntryLength = 7;
    // The box of a prompt without a mouse position.
    static constexpr int kPromptBoxHalfWidth = 18;
    static constexpr int kPromptBoxHalfHeight = 8;

private:
    // rect, with its left moved to x and its bottom to y as promptAtMouseX and promptAtMouseY say.
    IRECT PromptRectAt(int x, int y) const;
    // Opens the prompt for the parameter at idx at a mouse position; nothing for a negative
    // index or a disabled prompt.
    void PromptAt(int idx, int x, int y);

    IControlMarks marks;
};

// The stock controls.

enum EDirection { kVertical = 0, kHorizontal = 1 };

// The frame a value shows on an image of n frames: 1 for fewer than 2 frames or a value that is not a
// number, otherwise the nearest of the n steps from 0 to 1, limited to 1..n.
int FrameOfValue(double value, int n);

// Shows its value as a frame of a multi-frame image.
class IBitmapControl : public IControl {
public:
    IBitmapControl(IPlugBase* plug, IRECT rect, int paramIdx, const IBitmap* bitmap,
                   IChannelBlend blend = IChannelBlend());

    bool Draw(IGraphics* g) override;
    // The frame draw into another rectangle.
    bool Draw(IGraphics* g, IRECT* r);

    IBitmap bitmap;
};

// Steps through its frames on each click, wrapping from the last to the first.
class ISwitchControl : public IBitmapControl {
public:
    using IBitmapControl::IBitmapControl;

    void OnMouseDown(int x, int y, IMouseMod* mod) override;
    void OnMouseDblClick(int x, int y, IMouseMod* mod) override { OnMouseDown(x, y, mod); }
};

// A momentary button: 1 while pressed, 0 when released, each pushed before the observers hear of it.
class IContactControl : public ISwitchControl {
public:
    using ISwitchControl::ISwitchControl;

    void OnMouseDown(int x, int y, IMouseMod* mod) override;
    void OnMouseUp(int x, int y, IMouseMod* mod) override;
};

// A clickable area over the background that toggles between 0 and 1 and draws nothing.
class IInvisibleSwitchControl : public IControl {
public:
    IInvisibleSwitchControl(IPlugBase* plug, IRECT rect, int paramIdx);

    void OnMouseDown(int x, int y, IMouseMod* mod) override;
    bool Draw(IGraphics*) override { return true; }
};

// A row or column of buttons from a two-frame image (off, on); button i of n stands for i / (n - 1).
class IRadioButtonsControl : public IControl {
public:
    IRadioButtonsControl(IPlugBase* plug, IRECT rect, int paramIdx, int nButtons, const IBitmap* bitmap,
                         EDirection direction = kVertical);

    void OnMouseDown(int x, int y, IMouseMod* mod) override;
    bool Draw(IGraphics* g) override;

    int NButtons() const { return buttonRects.GetSize(); }
    const IRECT* ButtonRect(int i) const {
        return i >= 0 && i < NButtons() ? buttonRects.Get() + i : nullptr;
    }

    WDL_TypedBuf<IRECT> buttonRects;
    IBitmap bitmap;
};

// A knob turned by dragging; upwards (or rightwards) increases the value. The drawing is the
// derived class's.
class IKnobControl : public IControl {
public:
    IKnobControl(IPlugBase* plug, IRECT rect, int paramIdx, EDirection direction, double gearing,
                 IChannelBlend blend = IChannelBlend());

    void OnMouseDrag(int x, int y, int dX, int dY, IMouseMod* mod) override;

    EDirection direction;
    double gearing;
};

// A knob drawn as a frame of a multi-frame image.
class IKnobMultiControl : public IKnobControl {
public:
    IKnobMultiControl(IPlugBase* plug, IRECT rect, int paramIdx, const IBitmap* bitmap, EDirection direction,
                      double gearing, IChannelBlend blend = IChannelBlend());

    bool Draw(IGraphics* g) override;

    IBitmap bitmap;
};

// One line of system-font text. The text is set from the editor, audio and loader threads (status
// texts, preset names), so it lives in a fixed buffer behind a short spin lock: setting it never
// allocates, and a longer text is cut.
class ITextControl : public IControl {
public:
    static constexpr int kMaxText = 256; // bytes, terminator included

    ITextControl(IPlugBase* plug, IRECT rect, const char* str = "");
    ITextControl(IPlugBase* plug, IRECT rect, IText* style, const char* str);

    // Any thread: an equal text does nothing; another is copied in and the control redrawn.
    void SetTextFromPlug(const char* str);
    // Copies the text into out (size bytes, terminator included).
    void GetText(char* out, int size) const;
    bool Draw(IGraphics* g) override;

private:
    class SpinGuard {
    public:
        explicit SpinGuard(std::atomic_flag& f) : flag(f) {
            while (flag.test_and_set(std::memory_order_acquire)) {
            }
        }
        ~SpinGuard() { flag.clear(std::memory_order_release); }
        SpinGuard(const SpinGuard&) = delete;
        SpinGuard& operator=(const SpinGuard&) = delete;

    private:
        std::atomic_flag& flag;
    };

    mutable std::atomic_flag textLock = ATOMIC_FLAG_INIT;
    char textBuffer[kMaxText] = {};
};
