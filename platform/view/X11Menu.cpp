#include "X11Menu.h"

#include "X11ErrorTrap.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <algorithm>
#include <chrono>
#include <thread>

namespace {

constexpr int kFontHeight = 13;
constexpr int kItemHeight = 22;
constexpr int kSeparatorHeight = 9;
constexpr int kPad = 4;          // above the first and below the last item
constexpr int kCheckColumn = 22; // room for the check mark left of the texts
constexpr int kIndent = 12;      // title items
constexpr int kArrowColumn = 24; // room for a sub-menu's arrow
constexpr int kMinWidth = 120;
// How long a grab another client holds is tried again, and how often.
constexpr std::chrono::milliseconds kGrabPatience(500);
constexpr std::chrono::milliseconds kGrabRetry(10);

const LICE_pixel kBackground = LICE_RGBA(246, 246, 246, 255);
const LICE_pixel kBorder = LICE_RGBA(120, 120, 128, 255);
const LICE_pixel kTextColour = LICE_RGBA(24, 24, 28, 255);
const LICE_pixel kDisabledColour = LICE_RGBA(160, 160, 166, 255);
const LICE_pixel kHighlight = LICE_RGBA(48, 108, 204, 255);
const LICE_pixel kHighlightText = LICE_RGBA(255, 255, 255, 255);
const LICE_pixel kSeparatorColour = LICE_RGBA(210, 210, 214, 255);

struct Level {
    const MenuModel* model = nullptr;
    Window window = 0;
    int rootX = 0, rootY = 0, w = 0, h = 0;
    std::vector<X11Target> items; // one per position, in window pixels
    int highlighted = -1;
    std::unique_ptr<X11Canvas> canvas;

    bool Contains(int x, int y) const { return x >= rootX && x < rootX + w && y >= rootY && y < rootY + h; }
    // The item under a root point, or -1.
    int ItemAt(int x, int y) const {
        if (!Contains(x, y)) return -1;
        for (size_t i = 0; i < items.size(); ++i) {
            const X11Target& t = items[i];
            if (y - rootY >= t.y && y - rootY < t.y + t.h) return int(i);
        }
        return -1;
    }
};

class MenuSession {
public:
    MenuSession(const X11Owner& owner) : owner(owner), d(owner.display) {}
    ~MenuSession() {
        while (!levels.empty())
            Close(levels.size() - 1);
        XUngrabPointer(d, CurrentTime);
        XUngrabKeyboard(d, CurrentTime);
        XFlush(d);
    }

    bool Run(const MenuModel& model, int x, int y, MenuChoice* choice, bool* releaseSeen) {
        int rootX = 0, rootY = 0;
        Window child = 0;
        XTranslateCoordinates(d, owner.window, DefaultRootWindow(d), x, y, &rootX, &rootY, &child);
        Open(model, rootX, rootY, -1);
        Grab(levels[0].window);
        Shown(0);
        X11RunModal(
            owner, [this] { return finished; }, [this](_XEvent* e) { return Handle(e); });
        if (releaseSeen) *releaseSeen = sawRelease;
        if (!chosen.menu) return false;
        if (choice) *choice = chosen;
        return true;
    }

private:
    // Takes the pointer and the keyboard for the menu's whole life. Every key comes to the menu
    // (no owner events): with them, a key typed while the pointer lies over the editor goes to
    // the editor's window whenever the host's window holds the focus, as it does under a window
    // manager, and Escape never reaches the menu. A grab refused because another client holds
    // the device (a window manager finishing the click it saw first) or the window is not yet
    // viewable is tried again for a short while, as toolkits do; a menu whose grab never
    // succeeds still opens and answers whatever reaches its windows.
    void Grab(Window top) {
        using Clock = std::chrono::steady_clock;
        const auto until = Clock::now() + kGrabPatience;
        bool pointer = false, keyboard = false;
        for (;;) {
            if (!pointer)
                pointer = XGrabPointer(d, top, True, ButtonPressMask | ButtonReleaseMask | PointerMotionMask,
                                       GrabModeAsync, GrabModeAsync, None, None, CurrentTime) == GrabSuccess;
            if (!keyboard)
                keyboard =
                    XGrabKeyboard(d, top, False, GrabModeAsync, GrabModeAsync, CurrentTime) == GrabSuccess;
            if ((pointer && keyboard) || Clock::now() >= until || (owner.gone && owner.gone())) return;
            std::this_thread::sleep_for(kGrabRetry);
        }
    }

    void Open(const MenuModel& model, int rootX, int rootY, int parentTop) {
        Level level;
        level.model = &model;
        level.canvas = std::make_unique<X11Canvas>(1, 1, kFontHeight);
        int width = kMinWidth, y = kPad;
        for (const MenuModel::Item& item : model.items) {
            X11Target t;
            t.name = item.title;
            t.y = y;
            t.h = item.separator ? kSeparatorHeight : kItemHeight;
            t.w = 0;
            y += t.h;
            if (!item.separator)
                width = std::max(width, kCheckColumn + (item.indented ? kIndent : 0) +
                                            level.canvas->TextWidth(item.title) + kArrowColumn);
            level.items.push_back(t);
        }
        for (X11Target& t : level.items)
            t.w = width;
        level.w = width;
        level.h = std::max(y + kPad, 2 * kPad + kItemHeight / 2);
        const int screen = DefaultScreen(d);
        const int screenW = DisplayWidth(d, screen), screenH = DisplayHeight(d, screen);
        if (parentTop >= 0) {
            // A sub-menu opens beside its parent level, left of it when there is no room to the right.
            const Level& parent = levels.back();
            rootX = parent.rootX + parent.w - 2;
            if (rootX + level.w > screenW) rootX = parent.rootX - level.w + 2;
            rootY = parentTop - kPad;
        }
        level.rootX = std::max(0, std::min(rootX, screenW - level.w));
        level.rootY = std::max(0, std::min(rootY, screenH - level.h));
        level.canvas = std::make_unique<X11Canvas>(level.w, level.h, kFontHeight);

        XSetWindowAttributes a{};
        a.override_redirect = True;
        a.save_under = True;
        a.event_mask = ExposureMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask | KeyPressMask;
        level.window = XCreateWindow(d, DefaultRootWindow(d), level.rootX, level.rootY, unsigned(level.w),
                                     unsigned(level.h), 0, CopyFromParent, InputOutput, CopyFromParent,
                                     CWOverrideRedirect | CWSaveUnder | CWEventMask, &a);
        XMapRaised(d, level.window);
        levels.push_back(std::move(level));
        Draw(levels.size() - 1);
    }

    void Shown(size_t index) {
        if (!owner.shown) return;
        X11Shown s;
        s.window = levels[index].window;
        s.level = int(index);
        s.targets = levels[index].items;
        owner.shown(s);
    }

    void Close(size_t index) {
        XDestroyWindow(d, levels[index].window);
        levels.erase(levels.begin() + long(index));
    }

    // Closes every level below index.
    void CloseBelow(size_t index) {
        while (levels.size() > index + 1)
            Close(levels.size() - 1);
    }

    void Draw(size_t index) {
        Level& l = levels[index];
        X11Canvas& c = *l.canvas;
        c.Fill(0, 0, l.w, l.h, kBackground);
        for (size_t i = 0; i < l.items.size(); ++i) {
            const MenuModel::Item& item = l.model->items[i];
            const X11Target& t = l.items[i];
            if (item.separator) {
                c.Fill(6, t.y + t.h / 2, l.w - 12, 1, kSeparatorColour);
                continue;
            }
            const bool lit = int(i) == l.highlighted && !item.disabled;
            if (lit) c.Fill(2, t.y, l.w - 4, t.h, kHighlight);
            const LICE_pixel ink = item.disabled ? kDisabledColour : lit ? kHighlightText : kTextColour;
            const int textX = kCheckColumn + (item.indented ? kIndent : 0);
            c.Text(item.title, textX, t.y, l.w - textX - kArrowColumn + 8, t.h, ink);
            if (item.checked) {
                // A tick: a short stroke down, then a long one up.
                const int cx = 7, cy = t.y + t.h / 2;
                for (int k = 0; k < 2; ++k) {
                    LICE_Line(&c.Bitmap(), cx, cy + k - 1, cx + 3, cy + 3 + k - 1, ink, 1.f,
                              LICE_BLIT_MODE_COPY, false);
                    LICE_Line(&c.Bitmap(), cx + 3, cy + 3 + k - 1, cx + 10, cy - 5 + k - 1, ink, 1.f,
                              LICE_BLIT_MODE_COPY, false);
                }
            }
            if (item.submenu) {
                // A small triangle pointing right.
                const int ax = l.w - 14, ay = t.y + t.h / 2;
                for (int k = 0; k < 5; ++k)
                    c.Fill(ax + k, ay - 4 + k, 1, 9 - 2 * k, ink);
            }
        }
        // The frame.
        c.Fill(0, 0, l.w, 1, kBorder);
        c.Fill(0, l.h - 1, l.w, 1, kBorder);
        c.Fill(0, 0, 1, l.h, kBorder);
        c.Fill(l.w - 1, 0, 1, l.h, kBorder);
        c.Put(d, l.window);
    }

    int LevelOf(Window w) const {
        for (size_t i = 0; i < levels.size(); ++i)
            if (levels[i].window == w) return int(i);
        return -1;
    }

    // The deepest level under a root point, or -1.
    int LevelAt(int x, int y) const {
        for (size_t i = levels.size(); i-- > 0;)
            if (levels[i].Contains(x, y)) return int(i);
        return -1;
    }

    void Highlight(size_t index, int item) {
        if (levels[index].highlighted == item) return;
        levels[index].highlighted = item;
        Draw(index);
    }

    // Highlights item of level index, opening its sub-menu or closing deeper levels.
    void Hover(size_t index, int item) {
        Level& l = levels[index];
        const MenuModel::Item* hovered = item >= 0 ? &l.model->items[size_t(item)] : nullptr;
        if (hovered && hovered->separator) item = -1, hovered = nullptr;
        Highlight(index, item);
        const bool subOpen = levels.size() > index + 1 && hovered && hovered->submenu &&
                             levels[index + 1].model == hovered->submenu.get();
        if (subOpen) return;
        CloseBelow(index);
        if (hovered && hovered->submenu && !hovered->disabled) OpenSub(index, item);
    }

    void OpenSub(size_t index, int item) {
        const Level& l = levels[index];
        Open(*l.model->items[size_t(item)].submenu, 0, 0, l.rootY + l.items[size_t(item)].y);
        Shown(levels.size() - 1);
    }

    void Choose(size_t index, int item) {
        const MenuModel& m = *levels[index].model;
        if (m.FindPosition(item, &chosen)) finished = true;
    }

    // Moves the highlight of level index by step to the next item that can be highlighted.
    void Step(size_t index, int step) {
        Level& l = levels[index];
        const int n = int(l.items.size());
        if (n == 0) return;
        int i = l.highlighted;
        for (int tries = 0; tries < n; ++tries) {
            i = i < 0 ? (step > 0 ? 0 : n - 1) : (i + step + n) % n;
            const MenuModel::Item& item = l.model->items[size_t(i)];
            if (!item.separator && !item.disabled) {
                CloseBelow(index);
                Highlight(index, i);
                return;
            }
        }
    }

    void Key(XKeyEvent& k) {
        KeySym sym = XLookupKeysym(&k, 0);
        const size_t deepest = levels.size() - 1;
        Level& l = levels[deepest];
        const MenuModel::Item* lit = l.highlighted >= 0 ? &l.model->items[size_t(l.highlighted)] : nullptr;
        switch (sym) {
        case XK_Escape:
            finished = true;
            break;
        case XK_Up:
            Step(deepest, -1);
            break;
        case XK_Down:
            Step(deepest, +1);
            break;
        case XK_Left:
            if (deepest > 0) Close(deepest);
            break;
        case XK_Right:
        case XK_Return:
        case XK_KP_Enter:
            if (lit && lit->submenu && !lit->disabled) {
                OpenSub(deepest, l.highlighted);
                Step(levels.size() - 1, +1);
            } else if (lit && sym != XK_Right) {
                Choose(deepest, l.highlighted);
            }
            break;
        default:
            break;
        }
    }

    bool Handle(_XEvent* event) {
        XEvent& e = *reinterpret_cast<XEvent*>(event);
        const int from = LevelOf(e.xany.window);
        if (from < 0) {
            if (e.type == ButtonPress) {
                // A press on a window of ours that the grab did not catch: outside the menu.
                finished = true;
                return true;
            }
            return e.type == ButtonRelease || e.type == MotionNotify || e.type == KeyPress;
        }
        const Level& at = levels[size_t(from)];
        switch (e.type) {
        case Expose:
            if (e.xexpose.count == 0) levels[size_t(from)].canvas->Put(d, at.window);
            break;
        case MotionNotify: {
            const int x = at.rootX + e.xmotion.x, y = at.rootY + e.xmotion.y;
            const int level = LevelAt(x, y);
            if (level >= 0) Hover(size_t(level), levels[size_t(level)].ItemAt(x, y));
            break;
        }
        case ButtonPress: {
            if (e.xbutton.button != Button1 && e.xbutton.button != Button3) break;
            const int x = at.rootX + e.xbutton.x, y = at.rootY + e.xbutton.y;
            const int level = LevelAt(x, y);
            if (level < 0) {
                finished = true;
                break;
            }
            const int item = levels[size_t(level)].ItemAt(x, y);
            Hover(size_t(level), item);
            break;
        }
        case ButtonRelease: {
            if (e.xbutton.button != Button1 && e.xbutton.button != Button3) break;
            sawRelease = true;
            const int x = at.rootX + e.xbutton.x, y = at.rootY + e.xbutton.y;
            const int level = LevelAt(x, y);
            if (level >= 0) {
                const int item = levels[size_t(level)].ItemAt(x, y);
                if (item >= 0) Choose(size_t(level), item);
            }
            break;
        }
        case KeyPress:
            Key(e.xkey);
            break;
        default:
            break;
        }
        return true;
    }

    const X11Owner& owner;
    Display* d;
    std::vector<Level> levels;
    MenuChoice chosen;
    bool finished = false;
    bool sawRelease = false;
};

} // namespace

bool X11ChooseFromMenu(const X11Owner& owner, const MenuModel& model, int x, int y, MenuChoice* choice,
                       bool* releaseSeen) {
    if (releaseSeen) *releaseSeen = false;
    if (!owner.display || !owner.window || model.items.empty()) return false;
    X11ErrorTrap trap(owner.display);
    MenuChoice chosen;
    bool picked = false;
    {
        MenuSession session(owner);
        picked = session.Run(model, x, y, &chosen, releaseSeen);
    }
    // A menu that failed on the way (its windows or the editor's gone) chose nothing.
    if (!trap.Finish() || !picked) return false;
    if (choice) *choice = chosen;
    return true;
}
