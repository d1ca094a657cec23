// Another program on the test's X server that copies and pastes through the selections
// (CLIPBOARD, PRIMARY) as ICCCM has it: it asks a selection's owner for its text, and it offers
// text of its own, answering requests on a connection and thread of its own.
#pragma once

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <poll.h>
#include <string>
#include <thread>

class SelectionPeer {
public:
    // How long ask waits for an answer.
    static constexpr int kAnswerMs = 3000;

    SelectionPeer() = default;
    ~SelectionPeer() { stop(); }
    SelectionPeer(const SelectionPeer&) = delete;
    SelectionPeer& operator=(const SelectionPeer&) = delete;

    // The window that owns the selection ("CLIPBOARD", "PRIMARY") now; 0 for none.
    static unsigned long owner(const std::string& selection) {
        Display* d = std::getenv("DISPLAY") ? XOpenDisplay(nullptr) : nullptr;
        if (!d) return 0;
        const Window w = XGetSelectionOwner(d, XInternAtom(d, selection.c_str(), False));
        XCloseDisplay(d);
        return w;
    }

    // Asks the selection's owner for its text as target ("UTF8_STRING", "STRING"): the text and
    // the type it came as, or "" (and type "") when no answer or no text came.
    static std::string ask(const std::string& selection, const std::string& target = "UTF8_STRING",
                           std::string* type = nullptr) {
        if (type) type->clear();
        Display* d = std::getenv("DISPLAY") ? XOpenDisplay(nullptr) : nullptr;
        if (!d) return {};
        const Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
        const Atom property = XInternAtom(d, "PEER_PASTE", False);
        XConvertSelection(d, XInternAtom(d, selection.c_str(), False), XInternAtom(d, target.c_str(), False),
                          property, w, CurrentTime);
        XFlush(d);
        std::string text;
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kAnswerMs);
        for (;;) {
            XEvent e;
            if (XCheckTypedWindowEvent(d, w, SelectionNotify, &e)) {
                if (e.xselection.property == None) break;
                Atom got = None;
                int format = 0;
                unsigned long n = 0, after = 0;
                unsigned char* data = nullptr;
                if (XGetWindowProperty(d, w, property, 0, 1 << 16, True, AnyPropertyType, &got, &format, &n,
                                       &after, &data) == Success &&
                    data && format == 8) {
                    text.assign(reinterpret_cast<const char*>(data), n);
                    if (type) {
                        char* name = XGetAtomName(d, got);
                        *type = name ? name : "";
                        if (name) XFree(name);
                    }
                }
                if (data) XFree(data);
                break;
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                                  until - std::chrono::steady_clock::now())
                                  .count();
            if (left <= 0) break;
            pollfd p{ConnectionNumber(d), POLLIN, 0};
            poll(&p, 1, int(left));
        }
        XDestroyWindow(d, w);
        XCloseDisplay(d);
        return text;
    }

    // Takes the selection with text as its own and answers requests for UTF8_STRING (or, when
    // latin1, for STRING only, text being Latin-1 bytes) and TARGETS until the peer ends or
    // another client takes it: whether it holds it.
    bool offer(const std::string& selection, const std::string& text, bool latin1 = false) {
        stop();
        d = std::getenv("DISPLAY") ? XOpenDisplay(nullptr) : nullptr;
        if (!d) return false;
        window = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
        offered = XInternAtom(d, selection.c_str(), False);
        XSetSelectionOwner(d, offered, window, CurrentTime);
        const bool held = XGetSelectionOwner(d, offered) == window;
        running = true;
        answering = std::thread([this, text, latin1] { answer(text, latin1 ? XA_STRING : utf8Atom()); });
        return held;
    }

    // The requests answered so far.
    int answered() const { return requests; }

private:
    Atom utf8Atom() const { return XInternAtom(d, "UTF8_STRING", False); }

    void answer(const std::string& text, Atom kind) {
        const Atom targets = XInternAtom(d, "TARGETS", False);
        while (running) {
            while (XPending(d)) {
                XEvent e;
                XNextEvent(d, &e);
                if (e.type != SelectionRequest) continue;
                const XSelectionRequestEvent& r = e.xselectionrequest;
                XEvent reply{};
                reply.xselection.type = SelectionNotify;
                reply.xselection.requestor = r.requestor;
                reply.xselection.selection = r.selection;
                reply.xselection.target = r.target;
                reply.xselection.time = r.time;
                reply.xselection.property = None;
                if (r.target == kind) {
                    XChangeProperty(d, r.requestor, r.property, kind, 8, PropModeReplace,
                                    reinterpret_cast<const unsigned char*>(text.data()), int(text.size()));
                    reply.xselection.property = r.property;
                } else if (r.target == targets) {
                    const Atom offered[] = {targets, kind};
                    XChangeProperty(d, r.requestor, r.property, XA_ATOM, 32, PropModeReplace,
                                    reinterpret_cast<const unsigned char*>(offered), 2);
                    reply.xselection.property = r.property;
                }
                XSendEvent(d, r.requestor, False, NoEventMask, &reply);
                XFlush(d);
                ++requests;
            }
            pollfd p{ConnectionNumber(d), POLLIN, 0};
            poll(&p, 1, 20);
        }
    }

    void stop() {
        running = false;
        if (answering.joinable()) answering.join();
        if (d) XCloseDisplay(d);
        d = nullptr;
    }

    Display* d = nullptr;
    Window window = 0;
    Atom offered = None;
    std::atomic<bool> running{false};
    std::atomic<int> requests{0};
    std::thread answering;
};
