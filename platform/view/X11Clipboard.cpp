#include "X11Clipboard.h"

#include "X11ErrorTrap.h"
#include "X11Modal.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <chrono>
#include <poll.h>

namespace {

Atom atom(Display* d, const char* name) {
    return XInternAtom(d, name, False);
}

// The events a paste waits for: the answer to its request, and the requests and losses of our own
// selections, which must not wait behind it.
struct Waiting {
    Window window;
    Atom selection;
};

Bool selectionEventFor(Display*, XEvent* e, XPointer arg) {
    const Waiting* w = reinterpret_cast<const Waiting*>(arg);
    switch (e->type) {
    case SelectionNotify:
        return e->xselection.requestor == w->window && e->xselection.selection == w->selection;
    case SelectionRequest:
        return e->xselectionrequest.owner == w->window;
    case SelectionClear:
        return e->xselectionclear.window == w->window;
    default:
        return False;
    }
}

} // namespace

X11Clipboard::X11Clipboard(_XDisplay* display, unsigned long window, const unsigned long* userTime)
    : display(display), window(window), userTime(userTime) {}

unsigned long X11Clipboard::time() const {
    return userTime && *userTime ? *userTime : CurrentTime;
}

void X11Clipboard::Copy(const std::string& utf8) {
    own(atom(display, "CLIPBOARD"), clipboard, utf8);
}

void X11Clipboard::Selected(const std::string& utf8) {
    if (!utf8.empty()) own(XA_PRIMARY, primary, utf8);
}

std::string X11Clipboard::Paste() {
    return fetch(atom(display, "CLIPBOARD"), clipboard);
}

std::string X11Clipboard::PasteSelected() {
    return fetch(XA_PRIMARY, primary);
}

void X11Clipboard::own(unsigned long selection, Offer& offer, const std::string& utf8) {
    if (!display || !window) return;
    offer.text = utf8;
    // A selection we hold already just offers the new text.
    if (offer.owned) return;
    X11ErrorTrap trap(display);
    XSetSelectionOwner(display, selection, window, time());
    // The server refuses a time older than the current owner's, which only asking tells.
    offer.owned = XGetSelectionOwner(display, selection) == window;
    offer.since = time();
    if (!trap.Finish()) offer.owned = false;
}

std::string X11Clipboard::fetch(unsigned long selection, Offer& offer) {
    if (!display || !window) return {};
    X11ErrorTrap trap(display);
    // Our own text needs no round trip through the server, and could get no answer from it while
    // we wait.
    if (XGetSelectionOwner(display, selection) == window) return offer.owned ? offer.text : std::string();
    offer.owned = false;
    const Atom property = atom(display, "QUILO_PASTE");
    const Atom utf8 = atom(display, "UTF8_STRING");
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(kPasteTimeoutMs);
    // UTF-8 first; an owner that has none may still have Latin-1 text.
    for (const Atom target : {utf8, Atom(XA_STRING)}) {
        XDeleteProperty(display, window, property);
        XConvertSelection(display, selection, target, property, window, time());
        XFlush(display);
        Waiting waiting{window, selection};
        XEvent e;
        bool answered = false;
        while (!answered) {
            if (XCheckIfEvent(display, &e, selectionEventFor, reinterpret_cast<XPointer>(&waiting))) {
                if (e.type == SelectionNotify)
                    answered = true;
                else
                    Handle(&e);
                continue;
            }
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
            if (left <= 0) return {};
            pollfd p{ConnectionNumber(display), POLLIN, 0};
            poll(&p, 1, int(left));
        }
        // Refused: no text of that kind.
        if (e.xselection.property == None) continue;
        Atom type = None;
        int format = 0;
        unsigned long n = 0, after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(display, window, property, 0, kMaxPasteBytes / 4, True, AnyPropertyType, &type,
                               &format, &n, &after, &data) != Success)
            return {};
        std::string text;
        // Anything but 8-bit text is not for us (INCR would mean more than the fields can hold).
        if (data && format == 8 && type == utf8)
            text.assign(reinterpret_cast<const char*>(data), n);
        else if (data && format == 8 && type == XA_STRING)
            text = X11Canvas::FromLatin1(reinterpret_cast<const char*>(data), int(n));
        if (data) XFree(data);
        if (after) XDeleteProperty(display, window, property);
        return trap.Finish() ? text : std::string();
    }
    return {};
}

bool X11Clipboard::Handle(_XEvent* event) {
    XEvent& e = *reinterpret_cast<XEvent*>(event);
    if (e.type == SelectionRequest && e.xselectionrequest.owner == window) {
        answer(event);
        return true;
    }
    if (e.type == SelectionClear && e.xselectionclear.window == window) {
        if (e.xselectionclear.selection == XA_PRIMARY)
            primary.owned = false;
        else if (e.xselectionclear.selection == atom(display, "CLIPBOARD"))
            clipboard.owned = false;
        return true;
    }
    return false;
}

void X11Clipboard::answer(_XEvent* event) {
    const XSelectionRequestEvent& r = reinterpret_cast<XEvent*>(event)->xselectionrequest;
    X11ErrorTrap trap(display);
    const Offer* offer = r.selection == XA_PRIMARY                   ? &primary
                         : r.selection == atom(display, "CLIPBOARD") ? &clipboard
                                                                     : nullptr;
    XEvent reply{};
    reply.xselection.type = SelectionNotify;
    reply.xselection.display = display;
    reply.xselection.requestor = r.requestor;
    reply.xselection.selection = r.selection;
    reply.xselection.target = r.target;
    reply.xselection.property = None;
    reply.xselection.time = r.time;
    // A request from before we took the selection is for an earlier owner.
    const bool ours = offer && offer->owned && (r.time == CurrentTime || r.time >= offer->since);
    // Obsolete clients name no property: the target's name stands for it.
    const Atom property = r.property != None ? r.property : r.target;
    const Atom utf8 = atom(display, "UTF8_STRING"), targets = atom(display, "TARGETS");
    const Atom timestamp = atom(display, "TIMESTAMP");
    // What fits in one request; the fields' texts are far shorter.
    const long room =
        XExtendedMaxRequestSize(display) ? XExtendedMaxRequestSize(display) : XMaxRequestSize(display);
    if (ours && r.target == targets) {
        const Atom offered[] = {targets, timestamp, utf8, XA_STRING};
        XChangeProperty(display, r.requestor, property, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(offered), 4);
        reply.xselection.property = property;
    } else if (ours && r.target == timestamp) {
        const long since = long(offer->since);
        XChangeProperty(display, r.requestor, property, XA_INTEGER, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(&since), 1);
        reply.xselection.property = property;
    } else if (ours && (r.target == utf8 || r.target == XA_STRING) &&
               long(offer->text.size()) < room * 4 - 1024) {
        const std::string text = r.target == utf8 ? offer->text : X11Canvas::Latin1(offer->text);
        XChangeProperty(display, r.requestor, property, r.target, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(text.data()), int(text.size()));
        reply.xselection.property = property;
    }
    XSendEvent(display, r.requestor, False, NoEventMask, &reply);
    // A requestor gone meanwhile gets nothing; its error is reported in this trap, not in the one
    // of a modal window around it.
    XSync(display, False);
    trap.Finish();
}
