// The plug-in's editor: a fixed-size surface that owns its controls in drawing order (index 0
// is the background), decides which of them to redraw, draws them into an off-screen bitmap,
// routes mouse and key events to them and opens the prompts with which the user chooses values.
// Everything that touches the window system is supplied by a derived class.
//
// Events, prompts and drawing run on the editor thread. SetParameterFromPlug (audio thread) and
// updateAfterSerialize (any thread that restores state) only store values and flags in the
// controls; the redraw tick draws later. The control list is built before the plug-in attaches
// the surface and never changes afterwards, so other threads read it without a lock.
#pragma once

#include "IControl.h"
#include "IControlSets.h"
#include "IPlugStructs.h"
#include "ptrlist.h"
#include "wdlstring.h"

#include <vector>

class IDrawRecorder;
struct IDrawCall;
class IParam;
class IPlugBase;
class IPopupMenu;
class LICE_IBitmap;
class LICE_IFont;
class LICE_MemBitmap;
class LICE_SubBitmap;
class LICE_SysBitmap;

enum EFileAction { kFileOpen = 0, kFileSave };

class IGraphics {
public:
    // Redraw ticks per second when the plug-in asks for none.
    static constexpr int kDefaultFPS = 10;
    // The longest typed text a prompt applies.
    static constexpr int kMaxTypedText = 128;

    IGraphics(IPlugBase* plug, int w, int h, int fps);
    IGraphics(const IGraphics&) = delete;
    IGraphics& operator=(const IGraphics&) = delete;

    // Window-system operations and their defaults, in slot order.
    // Copies the off-screen surface to the window.
    virtual bool DrawScreen(IRECT* r) = 0;
    // Sets r's right and bottom to the extent of str in txt's font; draws nothing.
    virtual bool MeasureIText(IText* txt, char* str, IRECT* r);
    // Closes an open text field.
    virtual void ForceEndUserEdit() = 0;
    virtual void Resize(int w, int h);
    virtual bool WindowIsOpen() { return GetWindow() != nullptr; }
    virtual const char* GetGUIAPI() { return ""; }
    // 1 for the default button, 7 for the alternate, 2 for the other, 0 for anything else.
    virtual int ShowMessageBox(const char* text, const char* caption, int type) = 0;
    // Shows the menu; the (sub-)menu holding the chosen item, or null.
    virtual IPopupMenu* CreateIPopupMenu(IPopupMenu* menu, IRECT* r) = 0;
    virtual void CreateTextEntry(IControl* c, IText* txt, IRECT* r, const char* str, IParam* p) = 0;
    virtual void HostPath(WDL_String* path) = 0;
    virtual void PluginPath(WDL_String* path) = 0;
    virtual void DesktopPath(WDL_String* path) = 0;
    virtual void PromptForFile(WDL_String* file, EFileAction action, WDL_String* dir, char* extensions) = 0;
    virtual bool PromptForColor(IColor* color, char* prompt) = 0;
    virtual bool OpenURL(const char* url, const char* windowTitle = nullptr, const char* confirmMsg = nullptr,
                         const char* errMsgOnFailure = nullptr) = 0;
    // Makes the editor view.
    virtual void* OpenWindow(void* parentView) = 0;
    // This form opens nothing.
    virtual void* OpenWindow(void*, void*, short, short) { return nullptr; }
    virtual void AttachSubWindow(void*) {}
    virtual void RemoveSubWindow() {}
    virtual void CloseWindow() = 0;
    virtual void* GetWindow() = 0;
    // Deletes the key catcher, every control from the last to the first, then both bitmaps.
    virtual ~IGraphics();
    virtual void HideMouseCursor() {}
    virtual void ShowMouseCursor() {}
    // A zero-filled array the caller deletes with delete[], or null.
    virtual char* OSLoadFile(int id, const char* name) = 0;
    virtual LICE_IBitmap* OSLoadBitmap(int id, const char* name) = 0;

    // Makes the off-screen surface (width x height) and the scratch bitmap; called by
    // IPlugBase::AttachGraphics under the plug-in mutex.
    void PrepDraw();
    // Appends c; the surface owns it from now on. Only before the plug-in attaches the surface.
    void AttachControl(IControl* c);
    void ReleaseMouseCapture();
    char* LoadFile(int id, const char* name) { return OSLoadFile(id, name); }
    // Loads the image (one frame) and puts a plain-copy IBitmapControl of its size at position 0.
    void AttachBackground(int id, const char* name);

    // Resources, shared by every editor of this bundle. An image is cached under its id alone; the
    // result carries this call's nStates (framesAreHoriz has no effect). A missing or unreadable
    // image becomes a transparent placeholder 1 wide and max(1, nStates) high, never null.
    IBitmap LoadIBitmap(int id, const char* name, int nStates = 1, bool framesAreHoriz = false);
    // The font for the style's size, orientation, style and face (not its colour or quality),
    // made on first use with its line height brought near the size; null when no face opens.
    LICE_IFont* CacheFont(IText* txt);

    // Drawing into the off-screen surface, clipped to drawRect and the surface: only what is
    // redrawn changes, so the surface always holds what the window was last shown. (A control
    // partly inside drawRect would otherwise draw its translucent fills and text outside it again
    // over themselves, which the window shows at its next expose.) A null blend is a normal blend
    // at weight 1.
    // Frame 1 and below draw the first frame; frame f of N starts at (int)(0.5 + H (f - 1) / N).
    bool DrawBitmap(IBitmap* b, IRECT* dest, int frame, const IChannelBlend* blend = nullptr);
    bool DrawBitmap(IBitmap* b, IRECT* dest, int srcX, int srcY, const IChannelBlend* blend = nullptr);
    bool FillIRect(const IColor* c, IRECT* r, const IChannelBlend* blend = nullptr);
    // One-pixel opaque lines along all four edges, R and B included.
    bool DrawRect(const IColor* c, IRECT* r);
    bool DrawVerticalLine(const IColor* c, int x, int yLo, int yHi);
    // One line of text laid out from r's top, aligned by the style, not clipped to r. An empty
    // text draws nothing and is true; false when the style's font cannot be made. With measure,
    // only sets r's right and bottom to the text's extent.
    bool DrawIText(IText* txt, const char* str, IRECT* r, bool measure = false);

    // Tests: a listener that sees every drawing call; null (none) by default.
    void SetDrawRecorder(IDrawRecorder* recorder) { drawRecorder = recorder; }

    // The control at position idx, or null: an index from outside (MIDI learn) is checked here.
    IControl* GetControl(int idx) const { return controls.Get(idx); }
    int GetNControls() const { return controls.GetSize(); }

    // Audio thread: hands a parameter's value to every control bound to it, in list order. An
    // index outside the parameter list is ignored; the value is limited to 0..1 (or converted
    // from a plain value first) and a value that is not a number counts as 0. Visits only the
    // controls bound to the parameter; allocates nothing and takes no lock.
    void SetParameterFromPlug(int paramIdx, double value, bool normalized);
    // Any thread (after a restore): every control bound to a parameter takes its value.
    void updateAfterSerialize();

    // The prompt for p on c at r: a text field, the control's own menu or a menu of p's
    // display texts. p may be null only for a control with its own menu and purePopup.
    void PromptUserInput(IControl* c, IParam* p, IRECT* r);
    // Applies typed text.
    void SetFromStringAfterPrompt(IControl* c, IParam* p, const char* str);

    // The redraw tick's question, with an all-zero r: whether a control other than the
    // background must be drawn, with the union of their rectangles in r. Observers of changed
    // controls are told here.
    bool IsDirty(IRECT* r);
    // Draws the background, then every visible control that meets r, cleans every control but
    // the background and copies the surface to the window.
    bool Draw(IRECT* r);

    void OnMouseDown(int x, int y, IMouseMod* mod);
    void OnMouseUp(int x, int y, IMouseMod* mod);
    void OnMouseDrag(int x, int y, IMouseMod* mod);
    bool OnMouseDblClick(int x, int y, IMouseMod* mod);
    void OnMouseWheel(int x, int y, IMouseMod* mod, int d);
    bool OnMouseOver(int x, int y, IMouseMod* mod);
    bool OnKeyDown(int x, int y, int key);

    IPlugBase* GetPlug() const { return plug; }
    int Width() const { return width; }
    int Height() const { return height; }
    int FPS() const { return fps; }
    IRECT GetDrawRect() const { return drawRect; }
    LICE_SysBitmap* GetDrawBitmap() const { return drawBitmap; }
    LICE_MemBitmap* GetTmpBitmap() const { return tmpBitmap; }
    int GetMouseCapture() const { return mouseCapture; }
    int GetMouseOver() const { return mouseOver; }
    int GetMouseX() const { return mouseX; }
    int GetMouseY() const { return mouseY; }
    void HandleMouseOver(bool handle) { handleMouseOver = handle; }
    const IControlSets& GetControlSets() const { return sets; }

protected:
    // Puts c at position idx (0 for the background) and renumbers the controls after it.
    // Only before the plug-in attaches the surface.
    void InsertControl(int idx, IControl* c);

    WDL_PtrList<IControl> controls;
    IPlugBase* plug;
    // The rectangle being redrawn: all drawing is clipped to it.
    IRECT drawRect;
    LICE_SysBitmap* drawBitmap = nullptr;
    LICE_MemBitmap* tmpBitmap = nullptr;
    int width;
    int height;
    int fps;
    int mouseCapture = -1;
    int mouseOver = -1;
    int mouseX = 0;
    int mouseY = 0;
    bool handleMouseOver = false;
    bool strict = true;
    // Gets the keys no other control takes; owned. No control of the program sets one.
    IControl* keyCatcher = nullptr;

private:
    // The last control, from the top down, that is neither hidden nor grayed and is hit;
    // -1 for none. The background counts.
    int HitControl(int x, int y) const;
    // The target of mouse-over: as HitControl, but grayed controls with hitWhenGrayed count.
    int MouseOverControl(int x, int y) const;
    // Adds c, at position idx, to the parameter index and the sets.
    void IndexControl(IControl* c, int idx);
    // Makes the parameter index and the sets again from the list.
    void ReindexControls();
    // Editor thread: drops a control's pending and parked bits, and its visible bit when it
    // is hidden, keeping whatever its flags still need.
    void PruneMarks(IControl* c, int idx);
    bool PlugHasAttachedThis() const;
    void Record(IDrawCall& call, const IChannelBlend* blend);
    bool BlitClipped(IBitmap* b, const IRECT& dest, long long srcX, long long srcY,
                     const IChannelBlend* blend);
    // The surface's pixels inside drawRect, whose (0, 0) is their top-left corner.
    LICE_SubBitmap Redrawn();

    IDrawRecorder* drawRecorder = nullptr;

    // The parameter index: for each parameter its first control in list order, and for each
    // control the next one on the same parameter; -1 ends a chain.
    std::vector<int> firstControlOfParam;
    std::vector<int> lastControlOfParam;
    std::vector<int> nextControlOnParam;
    // Each control's parameter when it was attached: the index relies on it never changing.
    std::vector<int> paramIdxWhenAttached;
    IControlSets sets;
};
