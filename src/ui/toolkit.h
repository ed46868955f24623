// The seams of the control toolkit: what a form needs from the outside (a timer
// host, a view that realises it on screen, a nested loop for modal windows),
// the change notices a view listens to, and the toolkit's error numbers, units
// and colours.
#pragma once

#include "runtime/runtime.h"

#include <QColor>

#include <memory>

namespace platform {
struct Services;
}

namespace ui {

class Control;
class Form;
class TimerHost;

// Run-time errors raised by the toolkit (the runtime's own numbers).
enum ToolkitError : int {
    kControlArrayElementMissing = 340,
    kObjectAlreadyLoaded = 360,
    kCannotUnloadDesignControl = 362,
    kInvalidPropertyValue = 380,
    kInvalidPropertyArrayIndex = 381,
    kInvalidPicture = 481,
};

// Coordinate units of a container.
enum class ScaleMode : int { Twips = 1, Pixels = 3 };
inline constexpr double kTwipsPerPixel = 15.0;
inline constexpr double unitsPerPixel(ScaleMode mode) { return mode == ScaleMode::Twips ? kTwipsPerPixel : 1.0; }

// Mouse buttons and shift states as the event handlers receive them.
enum MouseButton : int { kLeftButton = 1, kRightButton = 2, kMiddleButton = 4 };
enum ShiftState : int { kShiftMask = 1, kCtrlMask = 2, kAltMask = 4 };

// Mouse pointers.
enum MousePointerKind : int {
    kPointerDefault = 0,
    kPointerArrow = 1,
    kPointerCross = 2,
    kPointerIbeam = 3,
    kPointerSizeAll = 15,
    kPointerHourglass = 11,
    kPointerCustom = 99
};

// Colours are Longs as the system keeps them: 0x00BBGGRR, or a system colour
// 0x800000nn. toQColor resolves both.
QColor toQColor(rt::Long colour);
rt::Long fromQColor(const QColor& colour);
inline constexpr rt::Long rgb(int r, int g, int b) { return static_cast<rt::Long>(r | (g << 8) | (b << 16)); }
inline constexpr rt::Long kButtonFace = static_cast<rt::Long>(0x8000000F);
inline constexpr rt::Long kButtonText = static_cast<rt::Long>(0x80000012);
inline constexpr rt::Long kWindowBackground = static_cast<rt::Long>(0x80000005);
inline constexpr rt::Long kWindowText = static_cast<rt::Long>(0x80000008);

// What changed, for the view.
enum class Aspect {
    Geometry, // Left, Top, Width, Height (of a control or a form)
    Visible,
    Enabled,
    Picture,
    Text,    // Caption or Text
    Colours, // ForeColor, BackColor, BackStyle
    Font,
    ZOrder,
    Items,     // list contents
    Selection, // ListIndex, TopIndex, SelStart/SelLength, Value
    Pointer,   // MousePointer, MouseIcon
    MouseTransparent,
    ToolTip,
    Style, // Stretch, Alignment, Locked, MaxLength, ScaleMode, a form's border and whether it refuses the keyboard, ...
    Surface, // drawing on a picture box or a form
    Container,
    WindowState,
    Alpha,
    TopMost,
    Region,
    Focus, // a control took the keyboard focus, or the form was activated
    Front, // the player's own click or key showed the form: its window comes to the front with the keyboard
    Raise, // the program showed the form by itself: its window comes to the front, the keyboard stays
};

// Marks the handling of the player's own input: a mouse press, release, click or
// double click, or a key. A window shown meanwhile was opened by the player and
// takes the keyboard; one shown by a frame, a timer or the pointer passing over a
// control comes to the front and leaves the keyboard where the player types.
class PlayerInput {
public:
    PlayerInput() { ++s_depth; }
    ~PlayerInput() { --s_depth; }
    PlayerInput(const PlayerInput&) = delete;
    PlayerInput& operator=(const PlayerInput&) = delete;

    static bool handling() { return s_depth > 0; }

private:
    // One user-interface thread: the toolkit's events never run elsewhere.
    static inline int s_depth = 0;
};

// Receives every change of one form and its controls; the Qt view implements it.
class FormObserver {
public:
    virtual ~FormObserver() = default;
    virtual void formChanged(Aspect what) = 0;
    virtual void controlChanged(Control& control, Aspect what) = 0;
    virtual void controlAdded(Control& control) = 0;
    // Called before the control goes away.
    virtual void controlRemoved(Control& control) = 0;
    // Let the user move the window with the mouse (the drag-strip gesture).
    virtual void startSystemMove() = 0;
};

// Creates the view of a form when the form loads.
class ViewFactory {
public:
    virtual ~ViewFactory() = default;
    virtual std::unique_ptr<FormObserver> realise(Form& form) = 0;
    // The program's main window (the table). The window of every other form belongs
    // to it: a window manager keeps those above it, and hides them with it while it
    // is minimised, as the system the client was written for does with owned windows.
    virtual void setMainForm(const Form& /*form*/) {}
};

// Runs a nested event loop while a form is shown modally (Show 1).
class ModalLoop {
public:
    virtual ~ModalLoop() = default;
    // Returns once endModal(form) was called (the form hid or unloaded).
    virtual void runModal(Form& form) = 0;
    virtual void endModal(Form& form) = 0;
};

// The seams a form is built on. Any may be null: no timer host means timers
// never fire by themselves, no view factory means the form stays headless, no
// modal loop means Show 1 returns at once.
struct Toolkit {
    TimerHost* timers = nullptr;
    ViewFactory* views = nullptr;
    ModalLoop* modal = nullptr;

    static Toolkit from(const platform::Services& services);
};

} // namespace ui
