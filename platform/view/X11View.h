// Stand-in for the Cocoa view on Linux: the editor in an X11 window (Xlib), as a child of a
// host's window or a top-level window of its own. Used on the editor thread only.
#pragma once

#include "ViewBackend.h"
#include "ViewInput.h"

#include <memory>

class IGraphicsLinux;
struct X11ViewConnection;

class X11View : public ViewBackend {
public:
    static constexpr int kTickMs = 100;

    // Opens a display connection and the window: a child of the window whose XID is parent, or
    // a top-level "Quilo" window when parent is null. Null, with a message on stderr, when no
    // display opens or its visual is not 24-bit TrueColor at 32 bits per pixel.
    static std::unique_ptr<X11View> Open(IGraphicsLinux* graphics, void* parent);
    ~X11View() override;

    void Present(const ViewArea& r) override;
    // Menus and text fields in a window are not drawn yet: a menu is cancelled, a text field
    // never opens and an alert has no answer.
    bool ChooseFromMenu(IPopupMenu*, const ViewArea&, MenuChoice*) override { return false; }
    void OpenTextEntry(IControl*, IText*, const ViewArea&, const char*, IParam*) override {}
    void EndTextEntry() override {}
    int ShowAlert(const char*, const char*, const char* const[3]) override { return -1; }
    bool OpenURL(const char* url) override;
    // Resizes the window and draws everything.
    void Resize(int w, int h) override;

    // Handles every queued event.
    void DrainEvents();
    // Waits for events up to timeoutMs and handles them.
    void WaitAndDrain(int timeoutMs);
    // Draws what is dirty, as the redraw tick does.
    void Tick();
    // Runs the tool's loop: events, and a tick every kTickMs, until the window is closed.
    void Run();

    unsigned long Window() const;
    int Descriptor() const;
    bool Closed() const { return closed; }
    ViewInput& Input() { return input; }

private:
    X11View(IGraphicsLinux* graphics, std::unique_ptr<X11ViewConnection> x);
    void PresentAll();
    void Handle(void* event);

    IGraphicsLinux* graphics;
    std::unique_ptr<X11ViewConnection> x;
    ViewInput input;
    bool closed = false;
};

// Runs url (a URL when it contains "http", else a file path) with xdg-open, without a shell:
// whether the program could be started.
bool OpenWithDesktop(const char* url);
