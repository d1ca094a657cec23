/*
 * Drives an editor the way a user would, from script lines. The constructor finds out whether the
 * graphics' window is a headless view or an X11 view: headless input goes straight into ViewInput,
 * and menus and alerts are answered through the headless view's chooser and alert queue; with an
 * X11 view the driver opens a second connection, sends synthetic X events to the editor window,
 * pumps the view so they are handled, and answers modal menus and alerts in OnShown. Queued menu
 * and alert answers are used up one per menu or alert shown. Event times come from clock, which
 * each gesture advances by 1000, while the two presses of a double click are 100 apart.
 */
#include "EditorDriver.h"

#include "HeadlessView.h"
#include "IGraphicsLinux.h"
#include "IParam.h"
#include "IPlugBase.h"
#include "ViewInput.h"
#include "X11ErrorTrap.h"
#include "X11View.h"
#include "lice/lice.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <cerrno>
#include <cstring>

#include <atomic>
#include <chrono>
#include <cmath>
#include <istream>
#include <ostream>
#include <sstream>
#include <thread>

// The driver's own connection, through which it sends what a user would do. An event for a
// window that has gone meanwhile is lost, as a user's would be.
struct EditorDriverUser {
    // Null when X11OpenConnection gave no connection; Send, X11Key and OnShown then send nothing.
    Display* display = nullptr;
    std::atomic<bool> lost{false};
    ~EditorDriverUser() {
        if (!display) return;
        X11ErrorTrap trap(display);
        trap.CloseDisplay();
    }
    void Send(::Window to, XEvent* e) {
        if (!display) return;
        X11ErrorTrap trap(display);
        // With propagate False and an empty mask, Xlib delivers the event to the client that
        // created the destination window.
        XSendEvent(display, to, False, NoEventMask, e);
    }
};

namespace {

// "a/b" gives {"a", "b"}, "a//b" keeps an empty middle part, a trailing separator adds no empty
// last part, and "" gives no parts.
std::vector<std::string> split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::string part;
    std::istringstream in(text);
    while (std::getline(in, part, separator))
        parts.push_back(part);
    return parts;
}

// The keysym name that types c, or "" for a character no key types here.
std::string keysymNameOf(char c) {
    // Letters and digits are their own keysym names: 'a' gives "a" and 'A' gives "A", for which
    // X11Key then adds Shift.
    if (std::isalnum(static_cast<unsigned char>(c))) return std::string(1, c);
    switch (c) {
    case ' ':
        return "space";
    case '-':
        return "minus";
    case '+':
        return "plus";
    case '.':
        return "period";
    case '#':
        return "numbersign";
    case ',':
        return "comma";
    case '!':
        return "exclam";
    default:
        return "";
    }
}

// The keysym name of an editor key code.
std::string keysymNameOfCode(int code) {
    switch (code) {
    case ViewKey::kSpace:
        return "space";
    case ViewKey::kUp:
        return "Up";
    case ViewKey::kDown:
        return "Down";
    case ViewKey::kLeft:
        return "Left";
    case ViewKey::kRight:
        return "Right";
    default:
        break;
    }
    // A digit code such as kDigit0 + 3 gives "3"; letter codes give lower-case names.
    if (code >= ViewKey::kDigit0 && code < ViewKey::kDigit0 + 10)
        return std::string(1, char('0' + code - ViewKey::kDigit0));
    if (code >= ViewKey::kLetterA && code < ViewKey::kLetterA + 26)
        return std::string(1, char('a' + code - ViewKey::kLetterA));
    return "";
}

// Accepts what strtol reads to the end, so " 5", "+5" and "-3" pass while "12x" fails.
bool parseInt(const std::string& s, int* v) {
    char* end = nullptr;
    long n = std::strtol(s.c_str(), &end, 10);
    // For "" strtol leaves end on the terminating '\0', so without the empty check "" would parse
    // as 0.
    if (s.empty() || *end) return false;
    *v = int(n);
    return true;
}

} // namespace

// Either view pointer is null when the window is of the other kind, and both are null for any
// other backend.
EditorDriver::EditorDriver(IGraphicsLinux* graphics) : graphics(graphics) {
    auto* view = static_cast<ViewBackend*>(graphics->GetWindow());
    headless = dynamic_cast<HeadlessView*>(view);
    x11 = dynamic_cast<X11View*>(view);
    if (headless) {
        // Each menu shown is first recorded in lastMenu, with separators as empty strings, so
        // expect-menu works even when no answer is queued.
        headless->chooser = [this](IPopupMenu* menu, MenuChoice* choice) {
            const MenuModel model = MenuModel::Build(menu);
            lastMenu.clear();
            for (const MenuModel::Item& item : model.items)
                lastMenu.push_back(item.separator ? "" : item.title);
            if (menuAnswers.empty()) return false;
            const std::string answer = menuAnswers.front();
            menuAnswers.pop_front();
            int position = -1;
            // "#2" picks the third item by position; "cancel" or a path that matches no item
            // returns false.
            if (answer.size() > 1 && answer[0] == '#' && parseInt(answer.substr(1), &position))
                return model.FindPosition(position, choice);
            return answer != "cancel" && model.FindPath(answer, choice);
        };
    }
    if (x11) {
        // A second connection of the driver's own, separate from the view's, carries the events a
        // user would send.
        user = std::make_unique<EditorDriverUser>();
        user->display = X11OpenConnection(&user->lost);
        // Called for each modal window the view shows: an alert or one level of a menu.
        x11->SetModalShown([this](const X11Shown& s) { OnShown(s); });
    }
}

// Both callbacks capture this, so they are cleared before the driver goes away.
EditorDriver::~EditorDriver() {
    if (x11) x11->SetModalShown(nullptr);
    if (headless) headless->chooser = nullptr;
}

// The headless view keeps its own queue; for X11 the answers wait here until OnShown uses them.
void EditorDriver::AnswerAlert(const std::string& button) {
    if (headless)
        headless->alertAnswers.push_back(button);
    else
        alertAnswers.push_back(button);
}

ViewInput& EditorDriver::Input() {
    return *static_cast<ViewBackend*>(graphics->GetWindow())->GetInput();
}

// Headless input reaches ViewInput inside the call that gives it, so only the X11 view has events
// to drain.
void EditorDriver::Pump() {
    if (!x11) return;
    // Each send has reached the server already: its trap waited for it.
    for (int i = 0; i < 4; ++i)
        x11->WaitAndDrain(5);
}

// Each tick pumps first, so events sent earlier are handled before the timer runs.
void EditorDriver::Tick(int n) {
    for (int i = 0; i < n; ++i) {
        Pump();
        graphics->OnTimer();
    }
}

void EditorDriver::Render() {
    IRECT all(0, 0, graphics->Width(), graphics->Height());
    graphics->Draw(&all);
}

bool EditorDriver::SavePNG(const std::string& path) const {
    return LICE_WritePNG(path.c_str(), graphics->GetDrawBitmap(), false);
}

unsigned EditorDriver::Pixel(int x, int y) const {
    // Drops the top byte so a pixel compares by colour alone, e.g. 0x00ff0000 for red.
    return LICE_GetPixel(graphics->GetDrawBitmap(), x, y) & 0xffffff;
}

std::vector<ViewArea> EditorDriver::Presented() const {
    // An X11 view records nothing here, so it gives an empty list.
    return headless ? headless->presented : std::vector<ViewArea>();
}

void EditorDriver::ViewMouseDown(double vx, double vy, int button, unsigned mods, int clickCount) {
    int x = 0, y = 0;
    // The conversion takes the editor's height as well as the point.
    ViewInput::ViewToEditor(vx, vy, graphics->Height(), &x, &y);
    Input().PressCounted(button, mods, clickCount, x, y);
}

void EditorDriver::ViewMouseUp(double vx, double vy, int button, unsigned mods) {
    int x = 0, y = 0;
    ViewInput::ViewToEditor(vx, vy, graphics->Height(), &x, &y);
    Input().Release(button, mods, x, y);
}

void EditorDriver::ViewMouseDragged(double vx, double vy, int button, unsigned mods) {
    int x = 0, y = 0;
    ViewInput::ViewToEditor(vx, vy, graphics->Height(), &x, &y);
    // The move carries the held button: button 3 adds kButton3, any other button kButton1.
    Input().Move(mods | (button == 3 ? ViewMod::kButton3 : ViewMod::kButton1), x, y);
}

void EditorDriver::ViewMouseMoved(double vx, double vy, unsigned mods) {
    int x = 0, y = 0;
    ViewInput::ViewToEditor(vx, vy, graphics->Height(), &x, &y);
    Input().Move(mods, x, y);
}

void EditorDriver::ViewScroll(double vx, double vy, double deltaY, unsigned mods) {
    int x = 0, y = 0;
    ViewInput::ViewToEditor(vx, vy, graphics->Height(), &x, &y);
    // The delta is cut toward zero, so a scroll of 0.7 does nothing.
    Input().Wheel(x, y, mods, int(deltaY));
}

bool EditorDriver::ViewKeyDown(int keyCode, const std::string& characters) {
    // An empty or multi-character text returns false without touching the input.
    if (characters.size() != 1) return false;
    // The key codes of the keys the editor knows by code.
    enum { kCodeSpace = 49, kCodeLeft = 123, kCodeRight = 124, kCodeDown = 125, kCodeUp = 126 };
    switch (keyCode) {
    case kCodeUp:
        return Input().Key(ViewKey::kUp);
    case kCodeDown:
        return Input().Key(ViewKey::kDown);
    case kCodeLeft:
        return Input().Key(ViewKey::kLeft);
    case kCodeRight:
        return Input().Key(ViewKey::kRight);
    case kCodeSpace:
        return Input().Key(ViewKey::kSpace);
    default:
        return Input().Key(ViewKey::FromChar(static_cast<unsigned char>(characters[0])));
    }
}

void EditorDriver::SendButton(int type, int button, int xx, int yy, unsigned state, unsigned long timeMs) {
    XEvent e{};
    e.xbutton.type = type;
    e.xbutton.display = user->display;
    e.xbutton.window = x11->Window();
    e.xbutton.root = DefaultRootWindow(user->display);
    e.xbutton.x = xx;
    e.xbutton.y = yy;
    e.xbutton.button = unsigned(button);
    e.xbutton.state = state;
    e.xbutton.time = timeMs;
    e.xbutton.same_screen = True;
    user->Send(x11->Window(), &e);
    // Pumping here means the press or release has been handled before the call returns.
    Pump();
}

void EditorDriver::X11Press(int button, int xx, int yy, unsigned state, unsigned long timeMs) {
    if (x11) {
        SendButton(ButtonPress, button, xx, yy, state, timeMs);
        return;
    }
    int x = 0, y = 0;
    // Without an X11 window the X11 coordinates are converted here and the press goes straight in.
    ViewInput::X11ToEditor(xx, yy, &x, &y);
    Input().Press(button, state, timeMs, x, y);
}

void EditorDriver::X11Release(int button, int xx, int yy, unsigned state) {
    if (x11) {
        SendButton(ButtonRelease, button, xx, yy, state, clock);
        return;
    }
    int x = 0, y = 0;
    ViewInput::X11ToEditor(xx, yy, &x, &y);
    Input().Release(button, state, x, y);
}

void EditorDriver::X11Motion(int xx, int yy, unsigned state) {
    if (x11) {
        XEvent e{};
        e.xmotion.type = MotionNotify;
        e.xmotion.display = user->display;
        e.xmotion.window = x11->Window();
        e.xmotion.x = xx;
        e.xmotion.y = yy;
        e.xmotion.state = state;
        e.xmotion.same_screen = True;
        user->Send(x11->Window(), &e);
        Pump();
        return;
    }
    int x = 0, y = 0;
    ViewInput::X11ToEditor(xx, yy, &x, &y);
    Input().Move(state, x, y);
}

void EditorDriver::X11Key(const std::string& keysymName, unsigned state) {
    const KeySym sym = XStringToKeysym(keysymName.c_str());
    if (sym == NoSymbol) return;
    if (!x11) {
        // Keysyms below 0x100 are the Latin-1 characters.
        Input().Key(X11KeyCode(sym, sym < 0x100));
        return;
    }
    Display* d = user->display;
    if (!d) return;
    X11ErrorTrap trap(d);
    XEvent e{};
    e.xkey.type = KeyPress;
    e.xkey.display = d;
    e.xkey.window = x11->Window();
    e.xkey.root = DefaultRootWindow(d);
    e.xkey.keycode = XKeysymToKeycode(d, sym);
    // A character on the shifted level of its key needs Shift.
    if (XkbKeycodeToKeysym(d, KeyCode(e.xkey.keycode), 0, 0) != sym) state |= ShiftMask;
    e.xkey.state = state;
    e.xkey.same_screen = True;
    XSendEvent(d, x11->Window(), False, NoEventMask, &e);
    // Finish comes before Pump, so the event has reached the server when draining starts.
    trap.Finish();
    Pump();
}

void EditorDriver::Click(int x, int y) {
    // X reports the state from before the event, so the release carries the mask of the button
    // still held.
    X11Press(1, EditorToX11X(x), EditorToX11Y(y), 0, clock);
    X11Release(1, EditorToX11X(x), EditorToX11Y(y), ViewMod::kButton1);
    clock += 1000;
}

void EditorDriver::RightClick(int x, int y) {
    X11Press(3, EditorToX11X(x), EditorToX11Y(y), 0, clock);
    X11Release(3, EditorToX11X(x), EditorToX11Y(y), ViewMod::kButton3);
    clock += 1000;
}

void EditorDriver::DoubleClick(int x, int y) {
    for (int i = 0; i < 2; ++i) {
        // The second press is 100 later than the first.
        X11Press(1, EditorToX11X(x), EditorToX11Y(y), 0, clock + 100 * i);
        X11Release(1, EditorToX11X(x), EditorToX11Y(y), ViewMod::kButton1);
    }
    clock += 1000;
}

void EditorDriver::Drag(const std::vector<std::pair<int, int>>& path) {
    if (path.empty()) return;
    X11Press(1, EditorToX11X(path.front().first), EditorToX11Y(path.front().second), 0, clock);
    for (size_t i = 1; i < path.size(); ++i)
        X11Motion(EditorToX11X(path[i].first), EditorToX11Y(path[i].second), ViewMod::kButton1);
    X11Release(1, EditorToX11X(path.back().first), EditorToX11Y(path.back().second), ViewMod::kButton1);
    clock += 1000;
}

void EditorDriver::Wheel(int x, int y, int d) {
    for (int i = 0; i < std::abs(d); ++i)
        X11Press(d > 0 ? 4 : 5, EditorToX11X(x), EditorToX11Y(y), 0, clock);
    clock += 1000;
}

void EditorDriver::Key(int code) {
    if (!x11) {
        // A code without a keysym name sends nothing on X11.
        Input().Key(code);
        return;
    }
    const std::string name = keysymNameOfCode(code);
    if (!name.empty()) X11Key(name);
}

bool EditorDriver::CommitText(const std::string& text) {
    // On X11 each character is typed as a key, characters with no keysym name are skipped, and
    // Return ends the entry.
    if (headless) return headless->CommitTextEntry(text.c_str());
    if (!x11 || !x11->TextEntryIsOpen()) return false;
    for (char c : text) {
        const std::string name = keysymNameOf(c);
        if (!name.empty()) X11Key(name);
    }
    X11Key("Return");
    return true;
}

// A level-0 menu starts a new answer and stores its path in menuPath; each sub-menu shown
// afterwards looks up its own level of that path.
void EditorDriver::OnShown(const X11Shown& s) {
    Display* d = user->display;
    if (!d) return;
    X11ErrorTrap trap(d);
    const auto key = [&](KeySym sym) {
        XEvent e{};
        e.xkey.type = KeyPress;
        e.xkey.display = d;
        e.xkey.window = s.window;
        e.xkey.root = DefaultRootWindow(d);
        e.xkey.keycode = XKeysymToKeycode(d, sym);
        e.xkey.same_screen = True;
        XSendEvent(d, s.window, False, NoEventMask, &e);
    };
    const auto pointer = [&](int type, const X11Target& t, unsigned button, unsigned state) {
        XEvent e{};
        e.xbutton.type = type;
        e.xbutton.display = d;
        e.xbutton.window = s.window;
        e.xbutton.root = DefaultRootWindow(d);
        // Aims a third of the way across and halfway down: a target at x 10, width 90 is hit at x
        // 40.
        e.xbutton.x = t.x + t.w / 3;
        e.xbutton.y = t.y + t.h / 2;
        e.xbutton.button = button;
        e.xbutton.state = state;
        e.xbutton.same_screen = True;
        XSendEvent(d, s.window, False, NoEventMask, &e);
    };
    const auto click = [&](const X11Target& t) {
        pointer(ButtonPress, t, Button1, 0);
        pointer(ButtonRelease, t, Button1, Button1Mask);
    };
    const auto find = [&](const std::string& name) -> const X11Target* {
        for (const X11Target& t : s.targets)
            if (t.name == name) return &t;
        return nullptr;
    };

    if (s.kind == X11Shown::kAlert) {
        const X11Target* button = nullptr;
        if (!alertAnswers.empty()) {
            button = find(alertAnswers.front());
            alertAnswers.pop_front();
        }
        // Without an answer the user backs out: Cancel where there is one, else the default.
        if (button)
            click(*button);
        else
            key(find("Cancel") ? XK_Escape : XK_Return);
        return;
    }

    if (s.level == 0) {
        lastMenu.clear();
        for (const X11Target& t : s.targets)
            lastMenu.push_back(t.name);
        menuPath.clear();
        if (!menuAnswers.empty()) {
            const std::string answer = menuAnswers.front();
            menuAnswers.pop_front();
            int position = -1;
            if (answer.size() > 1 && answer[0] == '#' && parseInt(answer.substr(1), &position)) {
                // An out-of-range position leaves menuPath empty, so the menu is closed with
                // Escape.
                if (position >= 0 && position < int(s.targets.size()))
                    menuPath = {s.targets[size_t(position)].name};
            } else if (answer != "cancel") {
                menuPath = split(answer, '/');
            }
        }
    }
    // With "A/B", level 0 rests on "A" and level 1 clicks "B"; a missing item or a level past the
    // path closes that menu with Escape.
    const X11Target* item = s.level < int(menuPath.size()) ? find(menuPath[size_t(s.level)]) : nullptr;
    if (!item)
        key(XK_Escape);
    else if (s.level + 1 < int(menuPath.size()))
        pointer(MotionNotify, *item, 0, 0); // rests on the item: its sub-menu opens
    else
        click(*item);
}

std::string EditorDriver::ParamText(int idx) const {
    IPlugBase* plug = graphics->GetPlug();
    IParam* p = plug ? plug->GetParam(idx) : nullptr;
    // An unknown index or a missing plug-in shows as "".
    if (!p) return "";
    char text[IParam::kDisplaySize];
    p->GetDisplayForHost(text, true);
    return text;
}

bool EditorDriver::RunLine(const std::string& line, std::string* error) {
    std::istringstream in(line);
    std::string command;
    // Blank lines and lines whose first word starts with '#' succeed without doing anything.
    if (!(in >> command) || command[0] == '#') return true;
    std::vector<std::string> args;
    for (std::string a; in >> a;)
        args.push_back(a);
    // The rest of the line after the command, for texts with spaces.
    std::string rest;
    {
        // The command is the first word, so its first occurrence ends where the rest starts: "type
        // a b " gives "a b".
        const size_t at = line.find(command) + command.size();
        rest = line.substr(at);
        rest.erase(0, rest.find_first_not_of(" \t"));
        rest.erase(rest.find_last_not_of(" \t\r") + 1);
    }
    // Only numeric arguments land in n; needNumbers also demands that every argument be numeric,
    // so "click 10 x" fails.
    std::vector<int> n;
    for (const std::string& a : args) {
        int v = 0;
        if (parseInt(a, &v)) n.push_back(v);
    }
    const auto fail = [&](const std::string& why) {
        if (error) *error = why;
        return false;
    };
    const auto needNumbers = [&](size_t count) { return n.size() == args.size() && n.size() >= count; };

    if (command == "tick") {
        // No number, or any non-numeric argument, ticks once.
        Tick(n.empty() ? 1 : n[0]);
    } else if (command == "render") {
        Render();
    } else if (command == "wait") {
        if (!needNumbers(1)) return fail("wait MS");
        // Ticks every kTickMs until the time has passed; "wait 0" ticks none.
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(n[0]);
        while (std::chrono::steady_clock::now() < end) {
            Tick();
            std::this_thread::sleep_for(std::chrono::milliseconds(X11View::kTickMs));
        }
    } else if (command == "click" || command == "rightclick" || command == "dblclick") {
        if (!needNumbers(2)) return fail(command + " X Y");
        if (command == "click") Click(n[0], n[1]);
        if (command == "rightclick") RightClick(n[0], n[1]);
        if (command == "dblclick") DoubleClick(n[0], n[1]);
    } else if (command == "drag") {
        // An even count of at least four numbers: "drag 0 0 10 10 20 5" is a path of three points.
        if (!needNumbers(4) || n.size() % 2) return fail("drag X1 Y1 X2 Y2 ...");
        std::vector<std::pair<int, int>> path;
        for (size_t i = 0; i + 1 < n.size(); i += 2)
            path.emplace_back(n[i], n[i + 1]);
        Drag(path);
    } else if (command == "wheel") {
        if (!needNumbers(3)) return fail("wheel X Y D");
        Wheel(n[0], n[1], n[2]);
    } else if (command == "key") {
        if (args.size() != 1) return fail("key NAME");
        X11Key(args[0]);
    } else if (command == "x11") {
        // x11 press|release B XX YY [STATE] / x11 move XX YY [STATE]
        if (args.empty()) return fail("x11 press|release|move ...");
        // The word press, release or move is not numeric, so v holds only the numbers: "x11 press
        // 1 10 20" gives {1, 10, 20}.
        std::vector<int> v(n);
        if (args[0] == "move" && v.size() >= 2) {
            X11Motion(v[0], v[1], v.size() > 2 ? unsigned(v[2]) : 0);
        } else if ((args[0] == "press" || args[0] == "release") && v.size() >= 3) {
            if (args[0] == "press")
                X11Press(v[0], v[1], v[2], v.size() > 3 ? unsigned(v[3]) : 0, clock += 1000);
            else
                X11Release(v[0], v[1], v[2], v.size() > 3 ? unsigned(v[3]) : 0);
        } else {
            return fail("x11 press|release B XX YY [STATE], x11 move XX YY [STATE]");
        }
    } else if (command == "view") {
        // view down VX VY B CLICKS, view up VX VY B, view drag VX VY B, view move VX VY,
        // view scroll VX VY D, view key CODE CHARACTER
        if (args.size() == 3 && args[0] == "key") {
            // atoi reads a non-numeric code as 0.
            ViewKeyDown(std::atoi(args[1].c_str()), args[2]);
            return true;
        }
        if (args.size() < 3) return fail("view down|up|drag|move|scroll VX VY ...");
        const double vx = std::atof(args[1].c_str()), vy = std::atof(args[2].c_str());
        // The button defaults to 1 and the click count to 1.
        const int a3 = args.size() > 3 ? std::atoi(args[3].c_str()) : 1;
        if (args[0] == "down")
            ViewMouseDown(vx, vy, a3, 0, args.size() > 4 ? std::atoi(args[4].c_str()) : 1);
        else if (args[0] == "up")
            ViewMouseUp(vx, vy, a3, 0);
        else if (args[0] == "drag")
            ViewMouseDragged(vx, vy, a3, 0);
        else if (args[0] == "move")
            ViewMouseMoved(vx, vy, 0);
        else if (args[0] == "scroll")
            ViewScroll(vx, vy, args.size() > 3 ? std::atof(args[3].c_str()) : 0.0, 0);
        else
            return fail("view down|up|drag|move|scroll VX VY ...");
    } else if (command == "menu") {
        if (rest.empty()) return fail("menu PATH|#POSITION|cancel");
        AnswerMenu(rest);
    } else if (command == "alert") {
        if (rest.empty()) return fail("alert BUTTON");
        AnswerAlert(rest);
    } else if (command == "type") {
        // The rest of the line is used, so spaces in the text survive.
        if (!CommitText(rest)) return fail("no text field is open");
    } else if (command == "snapshot") {
        if (args.size() != 1) return fail("snapshot FILE.png");
        Render();
        if (!SavePNG(args[0])) return fail("could not write " + args[0] + ": " + std::strerror(errno));
    } else if (command == "expect-param") {
        int idx = 0;
        if (args.size() < 2 || !parseInt(args[0], &idx)) return fail("expect-param INDEX TEXT");
        // rest begins with the index, so "expect-param 0 -6.0 dB" wants "-6.0 dB".
        std::string want = rest.substr(args[0].size());
        want.erase(0, want.find_first_not_of(" \t"));
        const std::string have = ParamText(idx);
        if (have != want)
            return fail("parameter " + args[0] + " shows \"" + have + "\", not \"" + want + "\"");
    } else if (command == "expect-menu") {
        std::string shown;
        for (const std::string& t : lastMenu)
            shown += (shown.empty() ? "" : "|") + t;
        if (shown != rest) return fail("the last menu showed \"" + shown + "\"");
    } else {
        return fail("unknown command " + command);
    }
    return true;
}

bool EditorDriver::RunScript(std::istream& in, std::ostream& err) {
    std::string line, error;
    // Lines count from 1; the first failing line stops the script, and its message goes to err.
    for (int number = 1; std::getline(in, line); ++number)
        if (!RunLine(line, &error)) {
            err << "line " << number << ": " << error << "\n";
            return false;
        }
    return true;
}
