// A host's own Xlib error handlers for a test: they count what reaches them, so a test sees that
// none of our errors did and that they are still the ones in place afterwards.
#pragma once

#include <X11/Xlib.h>

class HostErrorHandlers {
public:
    HostErrorHandlers() {
        errors = ioErrors = 0;
        XSetErrorHandler(OnError);
        XSetIOErrorHandler(OnIOError);
    }
    // Xlib's defaults back.
    ~HostErrorHandlers() {
        XSetErrorHandler(nullptr);
        XSetIOErrorHandler(nullptr);
    }
    HostErrorHandlers(const HostErrorHandlers&) = delete;
    HostErrorHandlers& operator=(const HostErrorHandlers&) = delete;

    // Whether the host's handlers are the ones in place (they stay so).
    static bool InPlace() {
        const bool error = XSetErrorHandler(OnError) == OnError;
        const bool io = XSetIOErrorHandler(OnIOError) == OnIOError;
        return error && io;
    }

    static inline int errors = 0;
    static inline int ioErrors = 0;

private:
    static int OnError(Display*, XErrorEvent*) {
        ++errors;
        return 0;
    }
    static int OnIOError(Display*) {
        ++ioErrors;
        return 0;
    }
};

// The id of a window that existed and no longer does.
inline Window X11MissingWindow(Display* d) {
    const Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 10, 10, 0, 0, 0);
    XDestroyWindow(d, w);
    XSync(d, False);
    return w;
}
