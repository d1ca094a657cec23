// Stand-in for the Cocoa view on Linux: the editor in an X11 window (Xlib), as a child of a
// host's window or a top-level window of its own. Used on the editor thread only. Each operation
// runs in one X11ErrorTrap; an error that finds the window gone, the window's destruction, or the
// connection's loss closes the view (Closed), and the operations then do nothing.
//
// Keys: in a host's window that is an XEmbed embedder (it says so with XEMBED_EMBEDDED_NOTIFY) a
// click asks the embedder for the focus, which keeps the X focus and sends on the keys it does not
// keep for the host; in any other host's window a click takes the X focus. Either way a key the
// editor does not use goes on to the host's window, press and release, unless the host sent it.
#pragma once

#include "ViewBackend.h"
#include "ViewInput.h"
#include "X11Modal.h"

#include <bitset>
#include <memory>
#include <thread>

class IGraphicsLinux;
class X11ErrorTrap;
struct X11ViewConnection;
class X11TextField;
class X11Clipboard;

class X11View : public ViewBackend {
public:
    static constexpr int kTickMs = 100;

    // Opens a display connection and the window: a child of the window whose XID is parent, or
    // a top-level "Quilo" window when parent is null. Null, with a message on stderr, when no
    // display opens, its visual is not 24-bit TrueColor at 32 bits per pixel, or the window
    // cannot be made (a parent that does not exist); nothing is left behind then.
    static std::unique_ptr<X11View> Open(IGraphicsLinux* graphics, void* parent);
    ~X11View() override;

    void Present(const ViewArea& r) override;
    // The menu in windows of our own below the prompt rectangle, in a nested loop.
    bool ChooseFromMenu(IPopupMenu* menu, const ViewArea& r, MenuChoice* choice) override;
    // A child window at r, empty; Return or a loss of focus (a click outside included) applies
    // it, Escape and the wheel end it unapplied.
    void OpenTextEntry(IControl* c, IText* txt, const ViewArea& r, const char* str, IParam* p) override;
    void EndTextEntry() override;
    // A modal window of ours, in a nested loop.
    int ShowAlert(const char* text, const char* caption, const char* const buttons[3]) override;
    bool OpenURL(const char* url) override;
    // Resizes the window and draws everything.
    void Resize(int w, int h) override;

    // Handles every queued event.
    void DrainEvents();
    // Waits for events up to timeoutMs and handles them.
    void WaitAndDrain(int timeoutMs);
    // Draws what is dirty, as the redraw tick does.
    void Tick();
    // Handles every queued event, then ticks: a host's redraw timer, in one round trip.
    void Update();
    // Runs the tool's loop: events, and a tick every kTickMs, until the window is closed.
    void Run();

    unsigned long Window() const;
    int Descriptor() const;
    _XDisplay* GetDisplay() const;
    bool Closed() const { return closed; }
    ViewInput& Input() { return input; }
    ViewInput* GetInput() override { return &input; }
    // The thread that opened the view, the only one that may use it.
    std::thread::id Thread() const { return thread; }

    // What windows of our own over this one need (menus, alerts, dialogs): the display, this
    // window, the redraw tick and the editor's exposes while they wait.
    X11Owner Owner();
    // Told each time a menu level or an alert has been mapped (tests and scripts point at it).
    void SetModalShown(std::function<void(const X11Shown&)> shown) { modalShown = std::move(shown); }

    // Whether a text field is open.
    bool TextEntryIsOpen() const { return textField != nullptr; }

private:
    X11View(IGraphicsLinux* graphics, std::unique_ptr<X11ViewConnection> x);
    void PresentAll();
    // Ends the trap of an operation: whether it failed. The view closes when the connection is
    // lost, or when an error finds the window gone.
    bool Failed(X11ErrorTrap& trap);
    bool WindowExists();
    void Handle(void* event);
    // While a modal window waits: only the editor's exposes and its closing are handled.
    void HandleWhileModal(void* event);
    // Applies the open text field's text, then closes it and redraws.
    void CommitTextEntry();
    // A click's keyboard focus, at the click's time: asked of an embedder, else taken.
    void TakeFocus(unsigned long time);
    // A key press the editor did not use goes on to the host's window, as it came, and so does
    // the release of a press that went on.
    void PassKeyOn(void* event);

    IGraphicsLinux* graphics;
    std::unique_ptr<X11ViewConnection> x;
    ViewInput input;
    bool closed = false;
    std::thread::id thread;
    std::function<void(const X11Shown&)> modalShown;
    // The modal windows open over the editor, and the clipboard its text fields copy to.
    X11ModalStack modals;
    // The server time of the user's latest key or button event.
    unsigned long userTime = 0;
    std::unique_ptr<X11Clipboard> clipboard;
    std::unique_ptr<X11TextField> textField;
    IControl* editControl = nullptr;
    IParam* editParam = nullptr;
    // The host's window, once it has told us that it is an XEmbed embedder.
    unsigned long embedder = 0;
    // The X key codes whose press went on to the host's window: their release follows it.
    std::bitset<256> keysPassedOn;
    // The window that held the focus when a text field took it from an embedder.
    unsigned long focusBeforeTextEntry = 0;
};

// The editor's key code of an X11 key symbol: the arrows and space by name, else the character
// when the key gave one.
int X11KeyCode(unsigned long keysym, bool character);

// Runs url (a URL when it contains "http", else a file path) with xdg-open, without a shell:
// whether the program could be started.
bool OpenWithDesktop(const char* url);
