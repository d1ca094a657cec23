/*
 * Shows a modal alert and waits for the user's answer. It wraps the message, sizes a fixed window
 * around an optional caption, the text lines and a right-aligned row of up to three buttons, and
 * centres it over the owner's window. It then runs a nested modal loop whose handler turns clicks,
 * Return, Escape and the window manager's close request into the answer. The answer is the
 * button's position in buttons (0 default, 1 alternate, 2 other) or -1. Every X call runs inside
 * an X11ErrorTrap, so a connection that failed on the way also gives -1.
 */
#include "X11MessageBox.h"

#include "X11ErrorTrap.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <algorithm>
#include <cstring>

namespace {

constexpr int kFontHeight = 13;
constexpr int kCaptionHeight = 15;
constexpr int kMargin = 16;
constexpr int kLineHeight = 18;
constexpr int kMaxTextWidth = 420;
constexpr int kButtonHeight = 26;
constexpr int kButtonMinWidth = 76;
constexpr int kButtonGap = 10;

const LICE_pixel kBackground = LICE_RGBA(238, 238, 240, 255);
const LICE_pixel kTextColour = LICE_RGBA(24, 24, 28, 255);
const LICE_pixel kButtonFace = LICE_RGBA(252, 252, 252, 255);
const LICE_pixel kButtonEdge = LICE_RGBA(140, 140, 150, 255);
const LICE_pixel kDefaultFace = LICE_RGBA(48, 108, 204, 255);
const LICE_pixel kDefaultText = LICE_RGBA(255, 255, 255, 255);

// text in lines no wider than width: at its line breaks, then between words.
std::vector<std::string> wrap(X11Canvas& measure, const std::string& text, int width) {
    std::vector<std::string> lines;
    size_t start = 0;
    // The <= makes an empty text one empty line, and a trailing line feed one more empty line;
    // "a\nb" gives "a" and "b" because start moves past the end after the last paragraph.
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string paragraph = text.substr(start, end - start), line;
        size_t i = 0;
        while (i <= paragraph.size()) {
            size_t space = paragraph.find(' ', i);
            if (space == std::string::npos) space = paragraph.size();
            const std::string word = paragraph.substr(i, space - i);
            const std::string longer = line.empty() ? word : line + " " + word;
            // A word wider than width on its own is never split: it starts a line and stays whole,
            // so a line can exceed width.
            if (!line.empty() && measure.TextWidth(longer) > width) {
                lines.push_back(line);
                line = word;
            } else {
                line = longer;
            }
            // Runs of spaces give empty words, which keep their spaces in the line; i past the
            // paragraph's end ends the inner loop.
            i = space + 1;
        }
        lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

// position is the index into the caller's buttons array; x, y, w and h are its rectangle in the
// window's pixels.
struct Button {
    int position;
    std::string name;
    int x, y, w, h;
};

} // namespace

int X11ShowMessageBox(const X11Owner& owner, const char* text, const char* caption,
                      const char* const buttons[3]) {
    Display* d = owner.display;
    // Without a display or a first (default) button, no window opens and the answer is -1.
    if (!d || !buttons || !buttons[0]) return -1;
    X11ErrorTrap trap(d);
    X11Canvas measure(1, 1, kFontHeight);
    const std::string captionText = caption ? caption : "", body = text ? text : "";
    std::vector<std::string> lines = wrap(measure, body, kMaxTextWidth);
    int textWidth = measure.TextWidth(captionText);
    for (const std::string& l : lines)
        textWidth = std::max(textWidth, measure.TextWidth(l));

    // The buttons right-aligned, the default one rightmost: other, alternate, default.
    std::vector<Button> row;
    for (int position : {2, 1, 0})
        if (buttons[position]) {
            // 24 pixels of padding around the label; a short label still gets 76 pixels.
            const int w = std::max(kButtonMinWidth, measure.TextWidth(buttons[position]) + 24);
            row.push_back(Button{position, buttons[position], 0, 0, w, kButtonHeight});
        }
    int rowWidth = 0;
    for (const Button& b : row)
        rowWidth += b.w + (rowWidth ? kButtonGap : 0);
    const int W = std::max(textWidth, rowWidth) + 2 * kMargin;
    const int textTop = kMargin + (captionText.empty() ? 0 : kCaptionHeight + 8);
    // With a caption and two lines: textTop = 16 + 23 = 39, and H = 39 + 36 + 16 + 26 + 16 = 133.
    const int H = textTop + int(lines.size()) * kLineHeight + kMargin + kButtonHeight + kMargin;
    // The row starts where it ends kMargin short of the right edge, so the default button, placed
    // last, is rightmost.
    int bx = W - kMargin - rowWidth;
    for (Button& b : row) {
        b.x = bx;
        b.y = H - kMargin - kButtonHeight;
        bx += b.w + kButtonGap;
    }
    // Escape and the close request answer with the last position labelled exactly "Cancel"; -1
    // when there is none.
    int cancel = -1;
    for (int i = 0; i < 3; ++i)
        if (buttons[i] && !std::strcmp(buttons[i], "Cancel")) cancel = i;

    // Centred over the editor, kept on the screen.
    XWindowAttributes a{};
    int ox = 0, oy = 0;
    Window child = 0;
    XGetWindowAttributes(d, owner.window, &a);
    XTranslateCoordinates(d, owner.window, DefaultRootWindow(d), 0, 0, &ox, &oy, &child);
    const int screen = DefaultScreen(d);
    // Clamped to the screen; a box larger than the screen is placed at 0 by the outer max.
    const int x = std::max(0, std::min(ox + (a.width - W) / 2, DisplayWidth(d, screen) - W));
    const int y = std::max(0, std::min(oy + (a.height - H) / 2, DisplayHeight(d, screen) - H));

    XSetWindowAttributes wa{};
    wa.event_mask = ExposureMask | ButtonPressMask | ButtonReleaseMask | KeyPressMask | StructureNotifyMask |
                    FocusChangeMask;
    Window box = XCreateWindow(d, DefaultRootWindow(d), x, y, unsigned(W), unsigned(H), 0, CopyFromParent,
                               InputOutput, CopyFromParent, CWEventMask, &wa);
    XStoreName(d, box, captionText.empty() ? "Quilo" : captionText.c_str());
    // Over a dialog of ours that asks it, it belongs to that dialog.
    X11MarkModalDialog(d, box, X11ModalParent(owner));
    const Atom deleteWindow = XInternAtom(d, "WM_DELETE_WINDOW", False);
    XSizeHints hints{};
    // Equal minimum and maximum sizes keep the window manager from resizing a layout computed
    // once.
    hints.flags = PPosition | PMinSize | PMaxSize;
    hints.x = x;
    hints.y = y;
    hints.min_width = hints.max_width = W;
    hints.min_height = hints.max_height = H;
    XSetWMNormalHints(d, box, &hints);

    X11Canvas canvas(W, H, kFontHeight);
    int pressed = -1;
    const auto draw = [&] {
        canvas.Fill(0, 0, W, H, kBackground);
        if (!captionText.empty()) {
            // The caption a size larger, drawn twice a pixel apart to stand out as a heading.
            X11Canvas heading(W, kCaptionHeight + 6, kCaptionHeight);
            heading.Fill(0, 0, W, kCaptionHeight + 6, kBackground);
            heading.Text(captionText, kMargin, 0, W - 2 * kMargin, kCaptionHeight + 6, kTextColour);
            heading.Text(captionText, kMargin + 1, 0, W - 2 * kMargin, kCaptionHeight + 6, kTextColour);
            LICE_Blit(&canvas.Bitmap(), &heading.Bitmap(), 0, kMargin - 3, 0, 0, W, kCaptionHeight + 6, 1.f,
                      LICE_BLIT_MODE_COPY);
        }
        for (size_t i = 0; i < lines.size(); ++i)
            canvas.Text(lines[i], kMargin, textTop + int(i) * kLineHeight, W - 2 * kMargin, kLineHeight,
                        kTextColour);
        for (const Button& b : row) {
            const bool isDefault = b.position == 0;
            canvas.Fill(b.x, b.y, b.w, b.h, kButtonEdge);
            canvas.Fill(b.x + 1, b.y + 1, b.w - 2, b.h - 2, isDefault ? kDefaultFace : kButtonFace);
            canvas.Text(b.name, b.x, b.y, b.w, b.h, isDefault ? kDefaultText : kTextColour, DT_CENTER);
        }
        canvas.Put(d, box);
    };
    // Gives the button's position in buttons, not its index in row, so it compares directly with
    // answers.
    const auto buttonAt = [&](int px, int py) {
        for (const Button& b : row)
            if (px >= b.x && px < b.x + b.w && py >= b.y && py < b.y + b.h) return b.position;
        return -1;
    };

    XMapRaised(d, box);
    XSync(d, False);
    draw();
    XSync(d, False);
    // Hands the box and each button's rectangle, in window pixels, to the owner's listener.
    if (owner.shown) {
        X11Shown s;
        s.kind = X11Shown::kAlert;
        s.window = box;
        for (const Button& b : row)
            s.targets.push_back(X11Target{b.name, b.x, b.y, b.w, b.h});
        owner.shown(s);
    }
    int answer = -1;
    bool done = false;
    X11RunModalWindow(
        owner, X11ModalStack::Layer{box, draw}, [&] { return done; },
        [&](_XEvent* event) {
            XEvent& e = *reinterpret_cast<XEvent*>(event);
            // Events of any other window are not handled here and are left to the modal loop.
            if (e.xany.window != box) return false;
            switch (e.type) {
            case Expose:
                if (e.xexpose.count == 0) draw();
                break;
            case MapNotify:
                // The focus moves to the box once it is mapped, so that Return and Escape reach
                // it.
                XSetInputFocus(d, box, RevertToParent, CurrentTime);
                break;
            case ButtonPress:
                if (e.xbutton.button == Button1) pressed = buttonAt(e.xbutton.x, e.xbutton.y);
                break;
            case ButtonRelease:
                // A press and its release must fall on the same button; releasing elsewhere
                // chooses nothing and clears pressed.
                if (e.xbutton.button == Button1 && pressed >= 0 &&
                    buttonAt(e.xbutton.x, e.xbutton.y) == pressed) {
                    answer = pressed;
                    done = true;
                }
                pressed = -1;
                break;
            case KeyPress: {
                const KeySym sym = XLookupKeysym(&e.xkey, 0);
                if (sym == XK_Return || sym == XK_KP_Enter) {
                    // Return always answers the default button, which exists because buttons[0]
                    // was required above.
                    answer = 0;
                    done = true;
                } else if (sym == XK_Escape && cancel >= 0) {
                    answer = cancel;
                    done = true;
                }
                break;
            }
            case ClientMessage:
                if (Atom(e.xclient.data.l[0]) == deleteWindow) {
                    // The window manager's close request answers as Cancel, or -1 without one;
                    // either way the loop ends.
                    answer = cancel;
                    done = true;
                }
                break;
            case DestroyNotify:
                done = true;
                // The window is already gone: zeroing box stops a second destroy below, and answer
                // stays -1 unless a choice came first.
                box = 0;
                break;
            default:
                break;
            }
            return true;
        });
    if (box) XDestroyWindow(d, box);
    // An alert that failed on the way was not answered.
    return trap.Finish() ? answer : -1;
}
