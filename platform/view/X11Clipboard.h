// Stand-in for the pasteboard the Cocoa view's text fields copy to and paste from, on X11: the
// CLIPBOARD and PRIMARY selections, owned by the editor's window as ICCCM has it and offered as
// UTF8_STRING and STRING (and TARGETS and TIMESTAMP). What was copied stays on offer for as long
// as the editor's window lives; the view's event loop, and the loops its menus and dialogs wait
// in, hand every selection event for that window to Handle. Editor thread only, on the view's own
// connection.
#pragma once

#include "TextEditModel.h"

#include <string>

struct _XDisplay;
union _XEvent;

class X11Clipboard : public TextClipboard {
public:
    // How long a paste waits for the selection's owner to answer.
    static constexpr int kPasteTimeoutMs = 1000;
    // A pasted text is read up to this many bytes; the fields take far less.
    static constexpr long kMaxPasteBytes = 64 * 1024;

    // window: the editor's window, which owns the selections and receives pasted text; userTime:
    // the server time of the user's latest key or button event, kept by the view, at which
    // selections are taken and asked for (null: the server's time when it gets the request).
    X11Clipboard(_XDisplay* display, unsigned long window, const unsigned long* userTime = nullptr);
    X11Clipboard(const X11Clipboard&) = delete;
    X11Clipboard& operator=(const X11Clipboard&) = delete;

    void Copy(const std::string& utf8) override;
    std::string Paste() override;
    void Selected(const std::string& utf8) override;
    std::string PasteSelected() override;

    // Whether the event is a request for, or the loss of, one of the window's selections; it is
    // then handled: a request is answered (or refused, with no property), a loss noted.
    bool Handle(_XEvent* event);

    // Whether the window holds the selection now, as this clipboard knows it.
    bool OwnsClipboard() const { return clipboard.owned; }
    bool OwnsPrimary() const { return primary.owned; }

private:
    struct Offer {
        std::string text;
        bool owned = false;
        // The time the selection was taken at.
        unsigned long since = 0;
    };
    void own(unsigned long selection, Offer& offer, const std::string& utf8);
    std::string fetch(unsigned long selection, Offer& offer);
    void answer(_XEvent* request);
    // The user's time, or CurrentTime.
    unsigned long time() const;

    _XDisplay* display;
    unsigned long window;
    const unsigned long* userTime;
    Offer clipboard, primary;
};
