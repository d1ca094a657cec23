#include "X11ErrorTrap.h"

#include <X11/Xlib.h>

#include <algorithm>
#include <mutex>
#include <vector>

namespace {

// The traps set, on every thread, and the host's handlers while ours are in place.
struct Registry {
    std::mutex mutex;
    // In the order they were set: the innermost trap of a connection is its last.
    std::vector<X11ErrorTrap*> active;
    XErrorHandler previous = nullptr;
    XIOErrorHandler previousIO = nullptr;
};

Registry& registry() {
    // Destroyed when the library unloads (a host closing our bundle), when no trap is set and
    // the host's handlers are back in place, so nothing can report to it any more.
    static Registry r;
    return r;
}

// In place of Xlib's default, which ends the process.
void markLost(_XDisplay*, void* lost) {
    if (lost) static_cast<std::atomic<bool>*>(lost)->store(true);
}

} // namespace

struct X11ErrorTrapHandlers {
    // The trap an error of display belongs to: the innermost one set before the failed request,
    // else the outermost one on that connection (the request came before it); null when none
    // is set on it.
    static X11ErrorTrap* Owner(const Registry& r, Display* display, unsigned long serial) {
        X11ErrorTrap* outermost = nullptr;
        for (auto t = r.active.rbegin(); t != r.active.rend(); ++t) {
            if ((*t)->display != display) continue;
            if ((*t)->start <= serial) return *t;
            outermost = *t;
        }
        return outermost;
    }

    static int OnError(Display* display, XErrorEvent* e) {
        XErrorHandler forward = nullptr;
        {
            Registry& r = registry();
            std::lock_guard<std::mutex> lock(r.mutex);
            if (X11ErrorTrap* trap = Owner(r, display, e->serial)) {
                if (!trap->error) trap->error = e->error_code;
                return 0;
            }
            forward = r.previous;
        }
        return forward ? forward(display, e) : 0;
    }

    // Returning hands over to the connection's own exit handler (X11OpenConnection's).
    static int OnIOError(Display* display) {
        XIOErrorHandler forward = nullptr;
        {
            Registry& r = registry();
            std::lock_guard<std::mutex> lock(r.mutex);
            bool ours = false;
            for (X11ErrorTrap* t : r.active)
                if (t->display == display) t->lost = ours = true;
            if (ours) return 0;
            forward = r.previousIO;
        }
        return forward ? forward(display) : 0;
    }

    // With the registry locked.
    static void Install(Registry& r) {
        const XErrorHandler before = XSetErrorHandler(OnError);
        if (before != OnError) r.previous = before;
        const XIOErrorHandler beforeIO = XSetIOErrorHandler(OnIOError);
        if (beforeIO != OnIOError) r.previousIO = beforeIO;
    }

    // With the registry locked. A handler someone set over ours meanwhile stays.
    static void Restore(Registry& r) {
        if (const XErrorHandler current = XSetErrorHandler(r.previous); current != OnError)
            XSetErrorHandler(current);
        if (const XIOErrorHandler current = XSetIOErrorHandler(r.previousIO); current != OnIOError)
            XSetIOErrorHandler(current);
    }
};

X11ErrorTrap::X11ErrorTrap(_XDisplay* display) : display(display), start(display ? NextRequest(display) : 0) {
    if (!display) {
        finished = true;
        return;
    }
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    for (const X11ErrorTrap* t : r.active)
        if (t->display == display) outermost = false;
    if (r.active.empty()) X11ErrorTrapHandlers::Install(r);
    r.active.push_back(this);
}

X11ErrorTrap::~X11ErrorTrap() {
    Finish();
}

bool X11ErrorTrap::Finish() {
    if (!finished) {
        finished = true;
        // Without a request of its own there is nothing to wait for: the traps before it waited.
        if (outermost && !closed && NextRequest(display) != start) XSync(display, False);
        Registry& r = registry();
        std::lock_guard<std::mutex> lock(r.mutex);
        r.active.erase(std::remove(r.active.begin(), r.active.end(), this), r.active.end());
        if (r.active.empty()) X11ErrorTrapHandlers::Restore(r);
    }
    return error == 0 && !lost;
}

void X11ErrorTrap::CloseDisplay() {
    if (finished || closed) return;
    XCloseDisplay(display);
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    for (X11ErrorTrap* t : r.active)
        if (t->display == display) t->closed = true;
}

int X11ErrorTrap::ErrorCode() const {
    return error;
}

bool X11ErrorTrap::Lost() const {
    return lost;
}

_XDisplay* X11OpenConnection(std::atomic<bool>* lost) {
    Display* display = XOpenDisplay(nullptr);
    if (display) XSetIOErrorExitHandler(display, markLost, lost);
    return display;
}
