#include "X11View.h"

#include "IControl.h"
#include "IGraphicsLinux.h"
#include "X11Clipboard.h"
#include "X11ErrorTrap.h"
#include "X11Menu.h"
#include "X11MessageBox.h"
#include "X11TextField.h"
#include "lice/lice.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>

extern char** environ;

struct X11ViewConnection {
    Display* display = nullptr;
    ::Window window = 0;
    // The host's window the editor was opened in; 0 for a top-level window of its own.
    ::Window hostWindow = 0;
    Atom deleteWindow = 0;
    Atom xembed = 0;
    Visual* visual = nullptr;
    // Set when the connection is lost (the server gone); every call on it is then a no-op.
    std::atomic<bool> lost{false};

    ~X11ViewConnection() {
        if (!display) return;
        X11ErrorTrap trap(display);
        if (window) XDestroyWindow(display, window);
        trap.CloseDisplay();
    }
};

namespace {

// The _XEMBED_INFO of a client that is mapped: protocol version 0, the XEMBED_MAPPED flag.
constexpr long kXEmbedMapped = 1;
// The XEmbed messages the editor takes part in (opcodes of the _XEMBED client message); the
// others an embedder sends (activation, focus in and out, modality) need no answer.
constexpr long kXEmbedEmbeddedNotify = 0;
constexpr long kXEmbedRequestFocus = 3;

} // namespace

std::unique_ptr<X11View> X11View::Open(IGraphicsLinux* graphics, void* parent) {
    auto x = std::make_unique<X11ViewConnection>();
    x->display = X11OpenConnection(&x->lost);
    if (!x->display) {
        std::fprintf(stderr, "Quilo: no X display could be opened\n");
        return nullptr;
    }
    Display* d = x->display;
    X11ErrorTrap trap(d);
    const int screen = DefaultScreen(d);
    x->visual = DefaultVisual(d, screen);
    if (!X11IsPlainTrueColor(d)) {
        std::fprintf(stderr, "Quilo: the X display offers no 24-bit TrueColor visual at 32 bits per pixel\n");
        return nullptr;
    }
    const ::Window owner = parent ? ::Window(reinterpret_cast<uintptr_t>(parent)) : RootWindow(d, screen);
    x->window = XCreateSimpleWindow(d, owner, 0, 0, unsigned(graphics->Width()), unsigned(graphics->Height()),
                                    0, BlackPixel(d, screen), BlackPixel(d, screen));
    XSelectInput(d, x->window,
                 ExposureMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask | KeyPressMask |
                     KeyReleaseMask | StructureNotifyMask | FocusChangeMask);
    if (parent) {
        x->hostWindow = owner;
        x->xembed = XInternAtom(d, "_XEMBED", False);
        const Atom info = XInternAtom(d, "_XEMBED_INFO", False);
        const long value[2] = {0, kXEmbedMapped};
        XChangeProperty(d, x->window, info, info, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(value), 2);
    } else {
        XStoreName(d, x->window, "Quilo");
        x->deleteWindow = XInternAtom(d, "WM_DELETE_WINDOW", False);
        XSetWMProtocols(d, x->window, &x->deleteWindow, 1);
    }
    XMapWindow(d, x->window);
    // A parent that does not exist (stale, or destroyed meanwhile) fails here, and the
    // connection's closing takes whatever was made with it.
    if (!trap.Finish()) {
        char why[80] = "the connection was lost";
        if (trap.ErrorCode()) {
            X11ErrorTrap text(d);
            XGetErrorText(d, trap.ErrorCode(), why, sizeof why);
        }
        std::fprintf(stderr, "Quilo: the editor's window could not be made in window 0x%lx: %s\n",
                     static_cast<unsigned long>(owner), why);
        return nullptr;
    }
    std::unique_ptr<X11View> view(new X11View(graphics, std::move(x)));
    view->PresentAll();
    return view;
}

X11View::X11View(IGraphicsLinux* graphics, std::unique_ptr<X11ViewConnection> connection)
    : graphics(graphics), x(std::move(connection)), input(graphics), thread(std::this_thread::get_id()) {
    clipboard = std::make_unique<X11Clipboard>(x->display, x->window, &userTime);
    input.textEntryOpen = [this] { return TextEntryIsOpen(); };
    input.endTextEntry = [this] { EndTextEntry(); };
}

X11View::~X11View() {
    textField.reset();
}

_XDisplay* X11View::GetDisplay() const {
    return x->display;
}

X11Owner X11View::Owner() {
    X11Owner owner;
    owner.display = x->display;
    owner.window = x->window;
    owner.tick = [this] { Tick(); };
    owner.forward = [this](_XEvent* e) { HandleWhileModal(e); };
    owner.shown = modalShown;
    owner.gone = [this] { return closed || x->lost; };
    owner.modals = &modals;
    owner.clipboard = clipboard.get();
    owner.userTime = &userTime;
    return owner;
}

bool X11View::ChooseFromMenu(IPopupMenu* menu, const ViewArea& r, MenuChoice* choice) {
    if (closed || !menu) return false;
    const MenuModel model = MenuModel::Build(menu);
    // The view point (x, y - 4), just below the prompt rectangle's bottom-left corner.
    const int H = graphics->Height();
    bool releaseSeen = false;
    const bool chosen = X11ChooseFromMenu(Owner(), model, r.x, H - (r.y - 4), choice, &releaseSeen);
    input.MenuClosed(releaseSeen);
    return chosen;
}

void X11View::OpenTextEntry(IControl* c, IText* txt, const ViewArea& r, const char* /*str*/, IParam* p) {
    if (closed || !c || textField) return;
    X11ErrorTrap trap(x->display);
    const IRECT e = IGraphicsLinux::FromView(r, graphics->Height());
    const X11TextFieldStyle style = X11TextFieldStyleFor(txt);
    const TextEntryFilter filter = TextEntryFilter::For(p, p ? c->textEntryLength : 0);
    textField = std::make_unique<X11TextField>(x->display, x->window, e.L, e.T, e.W(), e.H(), style, filter,
                                               clipboard.get());
    editControl = c;
    editParam = p;
    // Every key typed goes into the field, also those an embedder keeps for the host: the field
    // takes the focus from the embedder, and gives it back when it ends.
    if (embedder) {
        ::Window focus = 0;
        int revert = 0;
        XGetInputFocus(x->display, &focus, &revert);
        focusBeforeTextEntry = focus == x->window ? 0 : focus;
    }
    XSetInputFocus(x->display, x->window, RevertToParent, CurrentTime);
    // A field that could not be made is no field.
    if (Failed(trap)) EndTextEntry();
}

void X11View::EndTextEntry() {
    textField.reset();
    editControl = nullptr;
    editParam = nullptr;
    const ::Window giveBack = focusBeforeTextEntry;
    focusBeforeTextEntry = 0;
    if (!giveBack || closed || x->lost) return;
    X11ErrorTrap trap(x->display);
    ::Window focus = 0;
    int revert = 0;
    XGetInputFocus(x->display, &focus, &revert);
    // Unless the user has put it elsewhere meanwhile.
    if (focus == x->window) XSetInputFocus(x->display, giveBack, RevertToParent, CurrentTime);
    Failed(trap);
}

void X11View::TakeFocus(unsigned long time) {
    if (!embedder) {
        XSetInputFocus(x->display, x->window, RevertToParent, time);
        return;
    }
    // The embedder keeps the focus and hands us the keys it does not keep for the host.
    XEvent m{};
    m.xclient.type = ClientMessage;
    m.xclient.window = embedder;
    m.xclient.message_type = x->xembed;
    m.xclient.format = 32;
    m.xclient.data.l[0] = long(time);
    m.xclient.data.l[1] = kXEmbedRequestFocus;
    XSendEvent(x->display, embedder, False, NoEventMask, &m);
}

void X11View::PassKeyOn(void* event) {
    XKeyEvent key = static_cast<XEvent*>(event)->xkey;
    // A key the host sent us is the host's own already: passed back, it could go round for ever.
    if (key.send_event || !x->hostWindow || key.keycode >= keysPassedOn.size()) return;
    const bool press = key.type == KeyPress;
    // A release follows its press only.
    if (!press && !keysPassedOn[key.keycode]) return;
    keysPassedOn[key.keycode] = press;
    ::Window child = 0;
    XTranslateCoordinates(x->display, x->window, x->hostWindow, key.x, key.y, &key.x, &key.y, &child);
    key.window = x->hostWindow;
    key.subwindow = x->window;
    XEvent out{};
    out.xkey = key;
    // Propagated: a host may listen for keys on one of its windows further up only.
    XSendEvent(x->display, x->hostWindow, True, press ? KeyPressMask : KeyReleaseMask, &out);
}

void X11View::CommitTextEntry() {
    if (!textField) return;
    const std::string text = textField->Text();
    IControl* c = editControl;
    IParam* p = editParam;
    EndTextEntry();
    if (p)
        graphics->SetFromStringAfterPrompt(c, p, text.c_str());
    else
        c->TextFromTextEntry(text.c_str());
    PresentAll();
}

int X11View::ShowAlert(const char* text, const char* caption, const char* const buttons[3]) {
    if (closed) return -1;
    return X11ShowMessageBox(Owner(), text, caption, buttons);
}

unsigned long X11View::Window() const {
    return x->window;
}

int X11View::Descriptor() const {
    return ::XConnectionNumber(x->display);
}

void X11View::Present(const ViewArea& r) {
    LICE_SysBitmap* surface = graphics->GetDrawBitmap();
    if (closed || !surface || !surface->getBits()) return;
    const IRECT e = IGraphicsLinux::FromView(r, graphics->Height());
    const int L = e.L < 0 ? 0 : e.L, T = e.T < 0 ? 0 : e.T;
    const int R = e.R > surface->getWidth() ? surface->getWidth() : e.R;
    const int B = e.B > surface->getHeight() ? surface->getHeight() : e.B;
    if (R <= L || B <= T) return;
    // The surface's pixels are 0xAARRGGBB words, which is this visual's layout: one XImage over
    // them, no copy.
    XImage* image = XCreateImage(x->display, x->visual, 24, ZPixmap, 0,
                                 reinterpret_cast<char*>(surface->getBits()), unsigned(surface->getWidth()),
                                 unsigned(surface->getHeight()), 32, surface->getRowSpan() * 4);
    if (!image) return;
    image->byte_order = LSBFirst;
    X11ErrorTrap trap(x->display);
    GC gc = DefaultGC(x->display, DefaultScreen(x->display));
    XPutImage(x->display, x->window, gc, image, L, T, L, T, unsigned(R - L), unsigned(B - T));
    image->data = nullptr;
    XDestroyImage(image);
    XFlush(x->display);
    Failed(trap);
}

void X11View::PresentAll() {
    IRECT all(0, 0, graphics->Width(), graphics->Height());
    graphics->Draw(&all);
}

bool X11View::OpenURL(const char* url) {
    return OpenWithDesktop(url);
}

void X11View::Resize(int w, int h) {
    EndTextEntry();
    if (closed) return;
    X11ErrorTrap trap(x->display);
    XResizeWindow(x->display, x->window, unsigned(w), unsigned(h));
    PresentAll();
    Failed(trap);
}

bool X11View::Failed(X11ErrorTrap& trap) {
    const bool ok = trap.Finish();
    if (x->lost) {
        closed = true;
    } else if (!ok && !closed && !WindowExists()) {
        // Our window went with its parent before its DestroyNotify came.
        x->window = 0;
        closed = true;
    }
    return !ok;
}

bool X11View::WindowExists() {
    if (!x->window) return false;
    X11ErrorTrap trap(x->display);
    XWindowAttributes a;
    // The reply carries the answer, so it holds inside a trap that makes no round trip too.
    return XGetWindowAttributes(x->display, x->window, &a) != 0;
}

void X11View::Tick() {
    X11ErrorTrap trap(x->display);
    graphics->OnTimer();
    Failed(trap);
}

void X11View::DrainEvents() {
    X11ErrorTrap trap(x->display);
    while (!closed && !x->lost && XPending(x->display)) {
        XEvent e;
        XNextEvent(x->display, &e);
        Handle(&e);
    }
    Failed(trap);
}

void X11View::WaitAndDrain(int timeoutMs) {
    X11ErrorTrap trap(x->display);
    if (!closed && !x->lost && !XPending(x->display)) {
        pollfd p{Descriptor(), POLLIN, 0};
        poll(&p, 1, timeoutMs);
    }
    DrainEvents();
    Failed(trap);
}

void X11View::Update() {
    X11ErrorTrap trap(x->display);
    DrainEvents();
    Tick();
    Failed(trap);
}

void X11View::Run() {
    using Clock = std::chrono::steady_clock;
    auto next = Clock::now() + std::chrono::milliseconds(kTickMs);
    while (!closed) {
        // Rounded up: a wait cut short of the tick would spin until it comes.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(next - Clock::now()).count();
        WaitAndDrain(left > 0 ? int(left) : 0);
        if (Clock::now() >= next) {
            Tick();
            next += std::chrono::milliseconds(kTickMs);
            if (next < Clock::now()) next = Clock::now() + std::chrono::milliseconds(kTickMs);
        }
    }
}

void X11View::Handle(void* event) {
    XEvent& e = *static_cast<XEvent*>(event);
    if (const unsigned long time = X11UserTimeOf(static_cast<_XEvent*>(event))) userTime = time;
    int ex = 0, ey = 0;
    switch (e.type) {
    case Expose: {
        if (textField && e.xexpose.window == textField->Window()) {
            if (e.xexpose.count == 0) textField->Draw();
            break;
        }
        const IRECT r(e.xexpose.x, e.xexpose.y, e.xexpose.x + e.xexpose.width,
                      e.xexpose.y + e.xexpose.height);
        Present(IGraphicsLinux::PixelsToView(r, graphics->Height()));
        break;
    }
    case ButtonPress: {
        const bool wheel = e.xbutton.button == Button4 || e.xbutton.button == Button5;
        if (textField && !wheel) {
            // A press in the field stays there; one outside takes the focus from it, which applies it.
            if (textField->Contains(e.xbutton.x, e.xbutton.y)) {
                textField->Press(int(e.xbutton.button), e.xbutton.x, e.xbutton.y, e.xbutton.state,
                                 e.xbutton.time);
                break;
            }
            CommitTextEntry();
        }
        if (e.xbutton.button == Button1 || e.xbutton.button == Button3) TakeFocus(e.xbutton.time);
        ViewInput::X11ToEditor(e.xbutton.x, e.xbutton.y, &ex, &ey);
        input.Press(int(e.xbutton.button), e.xbutton.state, e.xbutton.time, ex, ey);
        break;
    }
    case ButtonRelease:
        if (textField && textField->Dragging()) {
            textField->Release();
            break;
        }
        ViewInput::X11ToEditor(e.xbutton.x, e.xbutton.y, &ex, &ey);
        input.Release(int(e.xbutton.button), e.xbutton.state, ex, ey);
        break;
    case MotionNotify:
        if (textField && textField->Dragging()) {
            textField->Drag(e.xmotion.x, e.xmotion.y);
            break;
        }
        ViewInput::X11ToEditor(e.xmotion.x, e.xmotion.y, &ex, &ey);
        input.Move(e.xmotion.state, ex, ey);
        break;
    case KeyPress: {
        if (textField) {
            switch (textField->HandleKey(&e)) {
            case X11TextField::KeyResult::kCommit:
                CommitTextEntry();
                break;
            case X11TextField::KeyResult::kCancel:
                EndTextEntry();
                PresentAll();
                break;
            default:
                break;
            }
            break;
        }
        char chars[8];
        KeySym sym = NoSymbol;
        // Control must not change the character, Shift must.
        XKeyEvent plain = e.xkey;
        plain.state &= ~unsigned(ControlMask);
        const int n = XLookupString(&plain, chars, sizeof chars, &sym, nullptr);
        if (!input.Key(X11KeyCode(sym, n == 1))) PassKeyOn(&e);
        break;
    }
    case KeyRelease:
        PassKeyOn(&e);
        break;
    case FocusOut:
        // The focus going elsewhere applies the field; a grab (our own menus) does not count.
        if (textField && e.xfocus.mode == NotifyNormal && e.xfocus.detail != NotifyInferior &&
            e.xfocus.detail != NotifyPointer)
            CommitTextEntry();
        break;
    case ClientMessage:
        if (x->deleteWindow && Atom(e.xclient.data.l[0]) == x->deleteWindow) closed = true;
        // Only the window we were opened in can be our embedder.
        if (x->xembed && e.xclient.message_type == x->xembed && e.xclient.format == 32 &&
            e.xclient.data.l[1] == kXEmbedEmbeddedNotify && ::Window(e.xclient.data.l[3]) == x->hostWindow)
            embedder = x->hostWindow;
        break;
    case SelectionRequest:
    case SelectionClear:
        clipboard->Handle(&e);
        break;
    case DestroyNotify:
        if (e.xdestroywindow.window == x->window) {
            x->window = 0;
            closed = true;
        }
        break;
    default:
        break;
    }
}

void X11View::HandleWhileModal(void* event) {
    XEvent& e = *static_cast<XEvent*>(event);
    switch (e.type) {
    case Expose:
    case ClientMessage:
    case DestroyNotify:
    case SelectionRequest:
    case SelectionClear:
        Handle(event);
        break;
    default:
        break;
    }
}

int X11KeyCode(unsigned long keysym, bool character) {
    switch (keysym) {
    case XK_Up:
        return ViewKey::kUp;
    case XK_Down:
        return ViewKey::kDown;
    case XK_Left:
        return ViewKey::kLeft;
    case XK_Right:
        return ViewKey::kRight;
    case XK_space:
        return ViewKey::kSpace;
    default:
        return character ? ViewKey::FromChar(unsigned(keysym)) : ViewKey::kNone;
    }
}

bool OpenWithDesktop(const char* url) {
    if (!url) return false;
    char program[] = "xdg-open";
    std::string arg = url;
    char* argv[] = {program, arg.data(), nullptr};
    pid_t pid = 0;
    if (posix_spawnp(&pid, program, nullptr, nullptr, argv, environ) != 0) return false;
    // Reaped aside, so that a slow opener never holds the editor thread.
    std::thread([pid] {
        int status = 0;
        waitpid(pid, &status, 0);
    }).detach();
    return true;
}
