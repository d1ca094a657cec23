// Drives an open editor the way a user and a host would, headless or in an X11 window: redraw
// ticks, renders and pictures of the surface, mouse, wheel and key events in the view's terms, in
// X11's terms and at editor points, answers to menus, alerts and text fields, and a script of
// such commands, one a line. Runs on the editor thread.
#pragma once

#include "IPlugStructs.h"
#include "MenuModel.h"
#include "ViewBackend.h"

#include <deque>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

class HeadlessView;
class IGraphicsLinux;
class IPlugBase;
class ViewInput;
class X11View;
struct X11Shown;
struct EditorDriverUser;

class EditorDriver {
public:
    // Over an editor whose view is open: a HeadlessView, or an X11View, whose events then go
    // through the X server from a connection of the driver's own.
    explicit EditorDriver(IGraphicsLinux* graphics);
    ~EditorDriver();
    EditorDriver(const EditorDriver&) = delete;
    EditorDriver& operator=(const EditorDriver&) = delete;

    bool InWindow() const { return x11 != nullptr; }

    // The redraw tick, n times (in a window, with the events that came meanwhile).
    void Tick(int n = 1);
    // Draws everything.
    void Render();
    // The surface as an opaque PNG.
    bool SavePNG(const std::string& path) const;
    // The surface's pixel (0xRRGGBB), or 0 outside.
    unsigned Pixel(int x, int y) const;
    // The rectangles presented so far (headless only; a window keeps none).
    std::vector<ViewArea> Presented() const;

    // Events in the view's terms: a view point (origin bottom-left), the button (1 left, 3 right),
    // the modifier bits of ViewMod and the click count the window system counted.
    void ViewMouseDown(double vx, double vy, int button, unsigned mods, int clickCount);
    void ViewMouseUp(double vx, double vy, int button, unsigned mods);
    void ViewMouseDragged(double vx, double vy, int button, unsigned mods);
    void ViewMouseMoved(double vx, double vy, unsigned mods);
    void ViewScroll(double vx, double vy, double deltaY, unsigned mods);
    // A key with its key code (126 up, 125 down, 123 left, 124 right, 49 space) and the
    // characters the window system gives without modifiers: exactly one character maps, anything
    // else is dropped. Whether the editor took it.
    bool ViewKeyDown(int keyCode, const std::string& characters);

    // Events in X11's terms: pixels of the window, X11 buttons (4 and 5 the wheel), state bits
    // and event times in ms.
    void X11Press(int button, int xx, int yy, unsigned state, unsigned long timeMs);
    void X11Release(int button, int xx, int yy, unsigned state);
    void X11Motion(int xx, int yy, unsigned state);
    // A key by its X keysym name ("a", "Up", "space", "Return", "numbersign").
    void X11Key(const std::string& keysymName, unsigned state = 0);

    // Events at editor points, as a user makes them: press and release of one button.
    void Click(int x, int y);
    void RightClick(int x, int y);
    void DoubleClick(int x, int y);
    // Press at the first point, drag through the others, release at the last.
    void Drag(const std::vector<std::pair<int, int>>& path);
    void Wheel(int x, int y, int d);
    // An editor key code at the last mouse point.
    void Key(int code);

    // Answers for what opens next, in order: a menu is answered by a path of titles ("C#",
    // "Factory/1 bass/Foo"), a position ("#3") or "cancel"; an alert by a button's name; a
    // text field by its text (typed, then Return).
    void AnswerMenu(const std::string& answer) { menuAnswers.push_back(answer); }
    void AnswerAlert(const std::string& button);
    // Types text into the open text field and presses Return; false without one.
    bool CommitText(const std::string& text);
    // The titles of the last menu shown, top level, as the user saw them.
    const std::vector<std::string>& LastMenu() const { return lastMenu; }

    // Runs one script line; false with a message in error when it fails. Blank lines and lines
    // starting with '#' do nothing.
    bool RunLine(const std::string& line, std::string* error);
    // Runs every line; stops at the first failure, telling it with its line number on err.
    bool RunScript(std::istream& in, std::ostream& err);

    // The plug-in's parameter idx as its display shows it; "" for none.
    std::string ParamText(int idx) const;

private:
    void Pump();
    void SendButton(int type, int button, int xx, int yy, unsigned state, unsigned long timeMs);
    void OnShown(const X11Shown& shown);
    static int EditorToX11X(int x) { return x + 2; }
    static int EditorToX11Y(int y) { return y + 3; }
    ViewInput& Input();

    IGraphicsLinux* graphics;
    HeadlessView* headless = nullptr;
    X11View* x11 = nullptr;
    std::unique_ptr<EditorDriverUser> user;
    std::deque<std::string> menuAnswers;
    std::deque<std::string> alertAnswers;
    // The path of the menu answer being followed through sub-menus.
    std::vector<std::string> menuPath;
    std::vector<std::string> lastMenu;
    unsigned long clock = 1000;
};
