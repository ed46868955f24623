// Cases on a real X server (Xvfb), without and with a window manager, for what
// exists only there: the windows' order, what is mapped, and where the keyboard
// goes. A case starts the X server (and the window manager), then runs itself
// again as a child on that display with Qt's X platform; the child drives the
// client, gives it real pointer and key input through the X server (so the
// server decides which window gets the keys, as for a player), and asks the
// server what Qt does not tell.
#pragma once

#include <QByteArray>
#include <QPoint>
#include <QString>

#include <xcb/xcb.h>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace ui {
class Control;
class Form;
} // namespace ui

namespace xdesktop {

// The X keysym of the F1 key.
inline constexpr uint32_t kF1Keysym = 0xffbe;

// True in the child, which drives the client on the display it was given.
bool isChild();

// A desktop the cases run on: the X server's screen, with or without the window manager.
struct Desktop {
    const char* name; // the case's name
    const char* shot; // its part of the screenshots' names
    bool windowManager;
    int width;
    int height;
};
// The bare server and the window manager at the large layout's screen, and the window
// manager at a screen that the borderless table covers (a full-screen window to it).
inline constexpr Desktop kDesktops[] = {
    {"BareServer", "bare_x", false, 1280, 1024},
    {"WindowManager", "window_manager", true, 1280, 1024},
    {"WindowManagerCoveredScreen", "window_manager_1024x768", true, 1024, 768},
};

// The parent's part: starts an X server of width x height (and, with
// `withWindowManager`, the window manager), runs the current case again as a
// child there and fails with the child's output unless it passed. Skips when the
// X server is not installed or does not start.
void runCaseOnVirtualDesktop(bool withWindowManager, int width, int height);
inline void runCaseOnVirtualDesktop(const Desktop& desktop) {
    runCaseOnVirtualDesktop(desktop.windowManager, desktop.width, desktop.height);
}

// A connection of the test's own to the X server.
class XServer {
public:
    explicit XServer(const QByteArray& display);
    ~XServer();
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

    bool connected() const { return m_root != 0; }

    // A window manager runs: the root names its check window, and that window exists.
    bool windowManagerRuns() const;
    bool exists(xcb_window_t w) const { return mapState(w).has_value(); }
    bool viewable(xcb_window_t w) const { return mapState(w) == XCB_MAP_STATE_VIEWABLE; }
    // The top-level windows bottom to top: the window manager's list of its clients
    // when one runs, else the root's children as the server stacks them.
    std::vector<uint32_t> stacking() const;
    // Whether `upper` stands above `lower` in the stacking order (both listed).
    bool above(uint32_t upper, uint32_t lower) const;
    bool keptAbove(xcb_window_t w) const;
    // The window that has the keyboard focus (0 for none or the root).
    xcb_window_t focus() const;
    // The top-level window (of any program) whose title is `title`, a mapped one
    // first; 0 when none is.
    xcb_window_t topLevelTitled(const QString& title) const;
    // Where the window's top left corner is on the screen; nothing when there is no such window.
    std::optional<QPoint> originOnScreen(xcb_window_t w) const;
    // A player sees the window: it is mapped, not minimised, and no mapped top-level
    // window stands above it.
    bool inFront(xcb_window_t w) const;
    // Whether the keyboard focus is on `w` or on a window inside it.
    bool focusWithin(xcb_window_t w) const;
    // From now on the server tells this connection each time `w` gets the keyboard focus.
    void watchFocus(xcb_window_t w);
    // Whether a watched window got the keyboard focus since it was watched (the pointer
    // resting on it while the focus is the root's does not count).
    bool tookFocus(xcb_window_t w);
    // How much of a form's window the player sees over `under` (the table): the share
    // of its pixels (inside its shape and the screen, outside the client's other windows
    // stacked above it) that the screen shows as the window paints them. Near 1 when
    // `under` covers none of it, near 0 when it lies under `under` or is not mapped.
    double shareOnScreen(const ui::Form& form, const ui::Form& under) const;

    // --- A player's input, through the server -----------------------------------------
    // The pointer to a point of the screen.
    void movePointer(QPoint global);
    // The left button pressed and released where the pointer is.
    void click();
    // Each character typed as its key (digits, lower-case letters, '.', ' ', '\n' for
    // Enter, '\x1b' for Esc, '\b' for Backspace); false when the keyboard has no key
    // for one of them.
    bool type(const QString& text);
    // One key pressed and released, named by its X keysym (kF1Keysym); false when the
    // keyboard has no such key.
    bool press(uint32_t keysym);
    // Asks the window manager to bring `w` back and to the front, as a click on its
    // task bar entry does (a minimised window is restored); false when no window manager runs.
    bool activateByWindowManager(xcb_window_t w);
    // Asks the window manager to close `w`, as its close button or key does (it then
    // sends the window the delete request); false when no window manager runs.
    bool closeByWindowManager(xcb_window_t w);

private:
    // A client message to the window manager about `w` (`request` with its two data items).
    bool askWindowManager(xcb_window_t w, const char* request, std::array<uint32_t, 2> data);
    xcb_atom_t atom(const char* name) const;
    // The key whose unshifted symbol is `keysym`; 0 when the keyboard has none.
    int keycodeOf(uint32_t keysym) const;
    // A property of 32-bit items (windows or atoms); empty when the window or property is missing.
    std::vector<uint32_t> items(xcb_window_t w, const char* property) const;
    // A text property (UTF-8 or Latin-1 bytes as stored); empty when it is missing.
    QByteArray text(xcb_window_t w, const char* property) const;
    // The window's map state; nothing when there is no such window.
    std::optional<uint8_t> mapState(xcb_window_t w) const;
    void fake(uint8_t type, uint8_t detail, int x = 0, int y = 0);
    // Sends what was faked and gives the client time to take it.
    void settle();

    xcb_connection_t* m_c = nullptr;
    xcb_window_t m_root = 0;
    // The watched windows that got the focus, as the server's events have told so far.
    std::vector<xcb_window_t> m_focused;
};

// The X window of a form's view; 0 when it has none.
uint32_t nativeWindow(const ui::Form& form);

// The middle of a windowed control, or of a drawn one inside its form, on the screen.
QPoint middleOnScreen(const ui::Control& control);

} // namespace xdesktop
