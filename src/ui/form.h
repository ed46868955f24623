// A window with its controls. Client windows derive from ui::Form and hold their
// controls as members under the system's names; the constructor sets the
// design properties. Geometry of a form is in twips on the screen, and its
// Width/Height are the inside size (windows here have no counted frame).
#pragma once

#include "ui/control.h"
#include "ui/drawing_surface.h"
#include "ui/toolkit.h"

#include <QRegion>

#include <functional>
#include <memory>
#include <vector>

namespace ui {

class Timer;

class Form : public ControlEvents, public Geometry, public DrawingSurface {
public:
    explicit Form(const Toolkit& toolkit, QString name = QString());
    ~Form() override;
    Form(const Form&) = delete;
    Form& operator=(const Form&) = delete;

    const QString& Name() const { return m_name; }
    const Toolkit& toolkit() const { return m_toolkit; }

    // --- Life cycle --------------------------------------------------------------
    // Load raises the Load event once; Show loads, shows and brings the window to the
    // front (raised above the others, also when it was shown already; it takes the
    // keyboard only when the player's own input shows it, or modally), and with modal 1
    // returns only after the form was hidden or unloaded. Unload raises the Unload event
    // (which may cancel), hides the window, stops the form's timers and drops the view.
    void Load();
    void Show(int modal = 0);
    void Hide();
    void Unload();
    bool isLoaded() const { return m_loaded; }
    // True once the form was unloaded: its owner replaces it by a fresh one on next use.
    bool wasUnloaded() const { return m_unloaded; }
    bool isModal() const { return m_modal; }

    // The form's own life-cycle events, overridden by the client's windows.
    virtual void Form_Load() {}
    virtual void Form_Unload(int& cancel) {}
    virtual void Form_Resize() {}
    // The desktop left the window on screen when it was to be minimised (see
    // minimiseRefused). By default the window counts as shown: its state goes back to
    // normal, and Resize follows.
    virtual void Form_MinimiseRefused() { setWindowState(0); }

    // --- Properties ---------------------------------------------------------------
    void setLeft(double v);
    void setTop(double v);
    void setWidth(double v);
    void setHeight(double v);
    void Move(double left, double top);
    void Move(double left, double top, double width, double height);
    // Inside size in the form's own unit.
    ScaleMode scaleMode() const { return m_scaleMode; }
    void setScaleMode(ScaleMode mode);
    double ScaleWidth() const { return m_width / kTwipsPerPixel * unitsPerPixel(m_scaleMode); }
    double ScaleHeight() const { return m_height / kTwipsPerPixel * unitsPerPixel(m_scaleMode); }
    // Screen rectangle in pixels, rounded.
    QRect pixelGeometry() const;

    bool Visible() const { return m_visible; }
    void setVisible(bool v);
    bool Enabled() const { return m_enabled; }
    void setEnabled(bool v);
    const QString& Caption() const { return m_caption; }
    void setCaption(const QString& v);
    // 0 normal, 1 minimised, 2 maximised. Changing it raises Resize.
    int WindowState() const { return m_windowState; }
    void setWindowState(int v);
    // 0 no frame (the default: the client's windows paint their own), other values a framed window.
    int BorderStyle() const { return m_borderStyle; }
    void setBorderStyle(int v);
    bool KeyPreview() const { return m_keyPreview; }
    void setKeyPreview(bool v) { m_keyPreview = v; }
    const QString& Tag() const { return m_tag; }
    void setTag(const QString& v) { m_tag = v; }

    const Picture& picture() const { return m_picture; }
    void setPicture(const Picture& picture);
    const Picture& Icon() const { return m_icon; }
    void setIcon(const Picture& icon);
    rt::Long ForeColor() const { return m_foreColor; }
    void setForeColor(rt::Long c);
    rt::Long BackColor() const { return m_backColor; }
    void setBackColor(rt::Long c);
    const Font& font() const { return m_font; }
    void setFont(const Font& f);
    void setFontSize(double v);
    int MousePointer() const { return m_mousePointer; }
    void setMousePointer(int v);

    // --- Window effects -------------------------------------------------------------
    // Opacity 0..255 (255 opaque); values outside are ignored.
    int alpha() const { return m_alpha; }
    void setAlpha(int alpha);
    bool topMost() const { return m_topMost; }
    void setTopMost(bool onTop);
    // The window's shape in pixels of its inside; an empty region means unshaped.
    const QRegion& region() const { return m_region; }
    void setRegion(const QRegion& region);
    // Lets the user drag the window with the mouse until the button is released.
    void startSystemMove();
    // Brings the window to the front (0) or sends it back (1).
    void ZOrder(int position = 0);
    int systemMoves() const { return m_systemMoves; }
    // The last ZOrder request (0 front, 1 back); -1 before any.
    int zOrderRequest() const { return m_zOrderRequest; }

    // --- Keyboard focus ------------------------------------------------------------------
    // A window that takes no keys (a bubble, a pop-up, a waiting notice) refuses the
    // keyboard focus: it never takes it, shown or clicked, nor when another window closes
    // and a window manager looks for one to give the keyboard to. The keyboard stays with
    // the table. Set by the form's owner, before the window shows.
    bool refusesKeyboard() const { return m_refusesKeyboard; }
    void setRefusesKeyboard(bool refuses);
    // Activates the window (brings it to the front with the keyboard focus); the
    // active control keeps its focus. Error 5 when the form is hidden or disabled.
    void SetFocus();
    // How often SetFocus activated the window.
    int focusRequests() const { return m_focusRequests; }
    // The control that has (or last had) the keyboard focus in this window; null when none.
    Control* ActiveControl() const { return m_activeControl; }
    // The view reports that the user put the focus on `control` (a click or Tab):
    // the same LostFocus/GotFocus events as SetFocus.
    void userFocused(Control& control) { moveFocusTo(&control); }
    // The control that takes the keyboard when the window is activated while none of
    // its controls holds it (its first activation, or the return from a window of its
    // own that was opened before any control had it): the table's surface, so that its
    // keys work before any click. Without one the view's toolkit chooses, but never a
    // list box, which only shows. Null when none; forgotten when the control goes.
    Control* keyboardHome() const { return m_keyboardHome; }
    void setKeyboardHome(Control* control) { m_keyboardHome = control; }

    // --- Controls --------------------------------------------------------------------
    // Every control of the form, back to front (graphical and windowed mixed).
    const std::vector<Control*>& controls() const;
    // The children of a container (nullptr: the form itself), back to front as painted:
    // graphical controls first, then windowed ones.
    std::vector<Control*> children(const Control* container) const;
    const std::vector<Timer*>& timers() const { return m_timers; }
    // Tells the view about a control created after the form loaded (a loaded array element).
    void announceControl(Control& c);
    // The view, when one realised the form.
    FormObserver* view() const { return m_view.get(); }

    // Fired by the view (and tests) for the form's own events.
    void fireClick() {
        const PlayerInput input;
        if (Click) Click();
    }
    void fireMouseDown(int b, int s, double x, double y) {
        const PlayerInput input;
        if (MouseDown) MouseDown(b, s, x, y);
    }
    void fireMouseMove(int b, int s, double x, double y) {
        if (MouseMove) MouseMove(b, s, x, y);
    }
    void fireMouseUp(int b, int s, double x, double y) {
        const PlayerInput input;
        if (MouseUp) MouseUp(b, s, x, y);
    }
    int fireKeyDown(int keyCode, int shift);
    int fireKeyPress(int keyAscii);
    int fireKeyUp(int keyCode, int shift);
    // The view reports a state the user changed (minimise, restore) or a move.
    void userChangedWindowState(int state);
    // The view reports that the desktop did not minimise the window it was asked to
    // (an X display without a window manager): while the state still says minimised,
    // Form_MinimiseRefused decides what the form does.
    void minimiseRefused();
    void userMoved(double left, double top);

protected:
    double surfaceUnitsPerPixel() const override { return unitsPerPixel(m_scaleMode); }
    QSize surfacePixelSize() const override { return pixelGeometry().size(); }
    rt::Long surfaceBackColor() const override { return m_backColor; }
    rt::Long surfaceForeColor() const override { return m_foreColor; }
    const Font& surfaceFont() const override { return m_font; }
    const Picture& surfacePicture() const override { return m_picture; }
    void surfaceChanged() override { formChanged(Aspect::Surface); }

private:
    friend class Control;
    friend class Timer;
    void registerControl(Control* c);
    void moveFocusTo(Control* c);
    void unregisterControl(Control* c);
    void moveInZOrder(Control* c, bool front);
    void sortByZOrder() const;
    void notifyControl(Control& c, Aspect what);
    void formChanged(Aspect what);
    void sizeChanged();
    void endModal();

    Toolkit m_toolkit;
    QString m_name;
    // Back to front once sorted: a z-order move only renumbers the control (tables of
    // a hundred tiles move one by one), and the list is put in order when it is read.
    // A control that leaves gives its slot to the last one, so a form's teardown of
    // hundreds of controls neither searches nor sorts.
    mutable std::vector<Control*> m_controls;
    mutable bool m_zSorted = true;
    long long m_frontKey = 0;
    long long m_backKey = 0;
    std::vector<Timer*> m_timers;
    std::unique_ptr<FormObserver> m_view;

    bool m_loaded = false;
    bool m_unloaded = false;
    bool m_modal = false;
    ScaleMode m_scaleMode = ScaleMode::Twips;
    bool m_visible = false;
    bool m_enabled = true;
    QString m_caption;
    int m_windowState = 0;
    int m_borderStyle = 0;
    bool m_keyPreview = false;
    QString m_tag;
    Picture m_picture;
    Picture m_icon;
    rt::Long m_foreColor = kButtonText;
    rt::Long m_backColor = kButtonFace;
    Font m_font;
    int m_mousePointer = kPointerDefault;
    int m_alpha = 255;
    bool m_topMost = false;
    bool m_refusesKeyboard = false;
    QRegion m_region;
    int m_systemMoves = 0;
    int m_focusRequests = 0;
    Control* m_activeControl = nullptr;
    Control* m_keyboardHome = nullptr;
    Control* m_focusArriving = nullptr;
    int m_zOrderRequest = -1;
};

// A window created on first use and replaced by a fresh one after it unloaded,
// as the client's dialogs are: get() loads it (hidden) when needed.
template <typename T> class FormSlot {
public:
    explicit FormSlot(std::function<std::unique_ptr<T>()> make) : m_make(std::move(make)) {}
    T& get() {
        if (!m_form || m_form->wasUnloaded()) {
            m_retired = std::move(m_form);
            m_form = m_make();
            m_form->Load();
        }
        return *m_form;
    }
    T* operator->() { return &get(); }
    // The same as get(), so that a dialog reads as the call the system makes (Talk()).
    T& operator()() { return get(); }
    // Whether a live instance exists, without creating one.
    bool isLoaded() const { return m_form && m_form->isLoaded(); }
    T* peek() const { return isLoaded() ? m_form.get() : nullptr; }

private:
    std::function<std::unique_ptr<T>()> m_make;
    std::unique_ptr<T> m_form;
    // The instance replaced last, kept one round longer: its own handler may still be
    // on the stack when the code asks for the fresh one.
    std::unique_ptr<T> m_retired;
};

// The window shape that keeps every pixel of `image` not of colour `key` (a Long colour).
QRegion colourKeyRegion(const QImage& image, rt::Long key);

} // namespace ui
