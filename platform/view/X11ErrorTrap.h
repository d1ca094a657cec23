// Xlib's error handlers are process-wide and belong to the host: its default ones end the
// process on any error. Every call of ours on an X connection runs inside an X11ErrorTrap, which
// keeps the errors of that connection to itself and hands every other connection's errors to the
// handler that was in place before; the host's handlers are back once the last trap ends.
#pragma once

#include <atomic>

// Xlib's own type, declared as Xlib declares it, so that this header does not bring in Xlib's
// macros.
struct _XDisplay;

class X11ErrorTrap {
public:
    // Traps the errors and the loss of display from here on. The connection must be opened with
    // X11OpenConnection, and used on one thread.
    explicit X11ErrorTrap(_XDisplay* display);
    // Finish(), unless it ran.
    ~X11ErrorTrap();
    X11ErrorTrap(const X11ErrorTrap&) = delete;
    X11ErrorTrap& operator=(const X11ErrorTrap&) = delete;

    // Ends the trap: true when no request made since it was set failed and the connection was not
    // lost meanwhile. The outermost trap of a connection first waits until the server has
    // answered every request (one round trip, none when it made no request); a trap inside it
    // makes none, so it tells only the errors already reported, and those still to come go to
    // the trap around it.
    bool Finish();
    // Closes the connection inside the trap (its errors stay trapped); the traps on it then end
    // without a round trip.
    void CloseDisplay();

    // The code of the first error trapped (0 for none) and whether the connection was lost.
    int ErrorCode() const;
    bool Lost() const;

private:
    friend struct X11ErrorTrapHandlers;

    _XDisplay* display;
    // The serial of the first request made inside the trap.
    unsigned long start;
    bool outermost = true;
    bool finished = false;
    bool closed = false;
    int error = 0;
    bool lost = false;
};

// Opens a connection to the default display ($DISPLAY) whose loss never ends the process: Xlib's
// own default would; *lost (when given) is set instead, and every call on it returns at once from
// then on. Null when no display opens.
_XDisplay* X11OpenConnection(std::atomic<bool>* lost);
