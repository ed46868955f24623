// The Qt view of a form: FormView (the form's observer) owns a top-level FormWidget;
// ContainerWidget paints a form, picture box or frame with its graphical controls and
// routes the mouse to the control under it; real list, text and button widgets are kept
// in step both ways, their input forwarded by InputFilter; ListWidget and ListRowDelegate
// are the list boxes; WatchedControl keeps input code off an element unloaded inside its
// own event; the move gesture (movePressed, moveDragged) and the window's keyboard rules
// (showWindow, hideWindow, belongToMainWindow, refuseFocusOffers) and whether the desktop
// minimises a window (desktopMinimises) live here, their X calls through xcb. The rules
// are set out in docs/ui-toolkit.md.
#include "ui/qt/qt_view.h"

#include "ui/controls.h"
#include "ui/qt/guard.h"
#include "ui/qt/input_codes.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <unordered_map>

#include <QApplication>
#include <QCheckBox>
#include <QEventLoop>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QToolTip>
#include <QWidget>
#include <QWindow>

#include <xcb/xcb.h>

namespace ui::qt {

// The main form and its window, for the views of the forms whose windows belong to it.
struct MainWindow {
    const Form* form = nullptr;
    QPointer<QWidget> window;
};

namespace {

class WatchedControl;

// What every widget of one view shares: the form, whether the view still
// stands, how deep the view is inside its own event dispatch, and the control
// pointers that input code still holds.
struct Link {
    Form* form = nullptr;
    bool alive = true;
    int depth = 0;
    std::function<void(const QString&)> onError;
    std::vector<WatchedControl*> watched;
    // The window's own widget, and the move of the window asked for by a press
    // handler: it starts once the pointer is dragged with the button held.
    QWidget* window = nullptr;
    // The widget of a windowed control or container of the form; null when it has none.
    std::function<QWidget*(const Control&)> widgetOf;
    // The window belongs to the main window: the window manager minimises and
    // restores it with its owner, which is no change of the form's own state.
    bool owned = false;
    struct Move {
        bool pressed = false; // a button went down on the window and is still held
        bool asked = false;   // a handler of that press asked to move the window
        bool byHand = false;  // the system cannot move it: the view follows the pointer
        QPoint pressAt;       // global pointer position of the press
        QPoint windowAt;      // the window's position at the press
    } move;
};
using LinkPtr = std::shared_ptr<Link>;

// The window-move gesture: a move asked for by a press handler starts only once
// the pointer is dragged past the drag distance with the button still held, so a
// plain click never leaves the window following the pointer (a window manager
// that only hears of the move after the release waits for a release that already
// came). Where the system cannot move windows, the view moves it with the pointer
// until the release.
void movePressed(const LinkPtr& link, const QMouseEvent* e) {
    link->move = {};
    link->move.pressed = true;
    link->move.pressAt = e->globalPosition().toPoint();
    if (link->window) link->move.windowAt = link->window->pos();
}

void moveDragged(const LinkPtr& link, const QMouseEvent* e) {
    Link::Move& m = link->move;
    if (!m.asked || !link->window) return;
    if (e->buttons() == Qt::NoButton) {
        m = {};
        return;
    }
    const QPoint delta = e->globalPosition().toPoint() - m.pressAt;
    if (!m.byHand) {
        if (delta.manhattanLength() < QApplication::startDragDistance()) return;
        QWindow* handle = link->window->windowHandle();
        if (handle && handle->startSystemMove()) {
            // The system has the pointer now; the release goes to it.
            m = {};
            return;
        }
        m.byHand = true;
    }
    link->window->move(m.windowAt + delta);
}

void moveReleased(const LinkPtr& link) { link->move = {}; }

// A control pointer that input code keeps across calls into the model: it reads
// null once the control was removed (an array element unloaded inside one of its
// own events), so the rest of the event never touches the freed control.
class WatchedControl {
public:
    WatchedControl(LinkPtr link, Control* control) : m_link(std::move(link)), m_control(control) {
        m_link->watched.push_back(this);
    }
    ~WatchedControl() { std::erase(m_link->watched, this); }
    WatchedControl(const WatchedControl&) = delete;
    WatchedControl& operator=(const WatchedControl&) = delete;

    Control* get() const { return m_control; }
    // True when a control was being watched and has gone.
    bool gone() const { return m_had && !m_control; }
    void forget(const Control* control) {
        if (m_control == control) m_control = nullptr;
    }

private:
    LinkPtr m_link;
    Control* m_control;
    bool m_had = m_control != nullptr;
};

// Whether the window's next map takes the keyboard: without it a window manager
// gives the window no focus either. The attribute reaches a native window only
// when it is made; the X platform reads the property at every map.
void takeKeyboardWhenShown(QWidget* window, bool take) {
    window->setAttribute(Qt::WA_ShowWithoutActivating, !take);
    if (QWindow* handle = window->windowHandle()) handle->setProperty("_q_showWithoutActivating", !take);
}

// The program's X connection; null off X. Other platforms may answer for X too (the
// offscreen one does) without a connection.
xcb_connection_t* xConnection() {
    auto* x11 = QGuiApplication::platformName() == QLatin1String("xcb")
                    ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>()
                    : nullptr;
    return x11 ? x11->connection() : nullptr;
}

// Whether the desktop minimises a window asked to: on X only a window manager does,
// and a window manager redirects the map requests made on the root window, so the
// root's event masks (of all its clients) name the redirect; a bare X server leaves the
// window on screen. Qt's own state says minimised either way. Other platforms are trusted.
bool desktopMinimises(QWidget* window) {
    xcb_connection_t* c = xConnection();
    QWindow* handle = window->windowHandle();
    if (!c || !handle || !handle->handle()) return true;
    const auto id = static_cast<xcb_window_t>(handle->winId());
    xcb_query_tree_reply_t* tree = xcb_query_tree_reply(c, xcb_query_tree(c, id), nullptr);
    if (!tree) return true;
    const xcb_window_t root = tree->root;
    free(tree);
    xcb_get_window_attributes_reply_t* attributes =
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, root), nullptr);
    if (!attributes) return true;
    const bool managed = (attributes->all_event_masks & XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT) != 0;
    free(attributes);
    return managed;
}

// A window that refuses the keyboard leaves WM_TAKE_FOCUS out of its protocols. Qt's X
// platform names it for every window, whatever its input hint, and a window manager
// that looks for a window to give the keyboard to (openbox, when the window with the
// keyboard closes) offers it to a window naming it; Qt ignores the offer and the
// keyboard is left with no window. The platform writes the protocols anew whenever it
// makes the window anew (a stays-on-top change does), so this follows each map; a
// window manager reads the changed list. Nothing to do on other platforms.
void refuseFocusOffers(QWidget* window) {
    xcb_connection_t* c = xConnection();
    QWindow* handle = window->windowHandle();
    if (!c || !handle || !handle->handle()) return;
    const auto atom = [c](const char* name) {
        xcb_intern_atom_reply_t* r =
            xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<uint16_t>(qstrlen(name)), name), nullptr);
        const xcb_atom_t a = r ? r->atom : XCB_ATOM_NONE;
        free(r);
        return a;
    };
    // Interned once: the program keeps its one X connection, and bubbles map often.
    static const xcb_atom_t protocols = atom("WM_PROTOCOLS");
    static const xcb_atom_t takeFocus = atom("WM_TAKE_FOCUS");
    const auto id = static_cast<xcb_window_t>(handle->winId());
    xcb_get_property_reply_t* r =
        xcb_get_property_reply(c, xcb_get_property(c, 0, id, protocols, XCB_ATOM_ATOM, 0, 64), nullptr);
    if (!r) return;
    const int count = r->format == 32 ? xcb_get_property_value_length(r) / 4 : 0;
    const auto* named = static_cast<const xcb_atom_t*>(xcb_get_property_value(r));
    std::vector<xcb_atom_t> kept;
    std::copy_if(named, named + count, std::back_inserter(kept), [&](xcb_atom_t a) { return a != takeFocus; });
    free(r);
    if (static_cast<int>(kept.size()) == count) return;
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, protocols, XCB_ATOM_ATOM, 32, static_cast<uint32_t>(kept.size()),
                        kept.data());
    xcb_flush(c);
}

// Runs a model call from a Qt event; false when the view went away meanwhile.
bool dispatch(const LinkPtr& link, const std::function<void()>& call) {
    if (!link->alive) return false;
    ++link->depth;
    runGuarded(call, link->onError);
    --link->depth;
    return link->alive;
}

QCursor cursorFor(int pointer, const Picture& icon, QPoint hotSpot) {
    switch (pointer) {
    case kPointerArrow: return QCursor(Qt::ArrowCursor);
    case kPointerCross: return QCursor(Qt::CrossCursor);
    case kPointerIbeam: return QCursor(Qt::IBeamCursor);
    case kPointerHourglass: return QCursor(Qt::WaitCursor);
    case kPointerSizeAll: return QCursor(Qt::SizeAllCursor);
    case kPointerCustom:
        if (!icon.isNull()) return QCursor(QPixmap::fromImage(icon.image()), hotSpot.x(), hotSpot.y());
        return QCursor(Qt::ArrowCursor);
    default: return QCursor(Qt::ArrowCursor);
    }
}

void applyPointer(QWidget* w, const Control& c) {
    if (c.MousePointer() == kPointerDefault)
        w->unsetCursor();
    else
        w->setCursor(cursorFor(c.MousePointer(), c.MouseIcon(), c.mouseIconHotSpot()));
}

void applyColours(QWidget* w, const Control& c) {
    QPalette pal = w->palette();
    const QColor back = toQColor(c.BackColor());
    const QColor fore = toQColor(c.ForeColor());
    pal.setColor(QPalette::Base, back);
    pal.setColor(QPalette::Window, back);
    pal.setColor(QPalette::Button, back);
    pal.setColor(QPalette::Text, fore);
    pal.setColor(QPalette::WindowText, fore);
    pal.setColor(QPalette::ButtonText, fore);
    w->setPalette(pal);
}

// Key events of a control (nullptr: the form itself), the form first when it previews keys.
// Returns true when a KeyPress handler swallowed the key.
bool dispatchKey(const LinkPtr& link, Control* control, QKeyEvent* e) {
    const bool press = e->type() == QEvent::KeyPress;
    const int shift = shiftCode(e->modifiers());
    int code = virtualKeyCode(e->key());
    bool swallowed = false;
    WatchedControl target(link, control);
    // Each handler may unload the control or the form; the key then goes no further.
    const auto gone = [&] { return !link->alive || target.gone(); };
    dispatch(link, [&] {
        Form& form = *link->form;
        if (code != 0) {
            if (control && form.KeyPreview())
                code = press ? form.fireKeyDown(code, shift) : form.fireKeyUp(code, shift);
            if (code != 0 && !gone()) {
                if (Control* c = target.get())
                    code = press ? c->fireKeyDown(code, shift) : c->fireKeyUp(code, shift);
                else
                    code = press ? form.fireKeyDown(code, shift) : form.fireKeyUp(code, shift);
            }
        }
        const QString text = e->text();
        if (!press || text.isEmpty() || gone()) return;
        int ascii = text.at(0).unicode();
        if (control && form.KeyPreview()) ascii = form.fireKeyPress(ascii);
        if (ascii == 0 || gone()) {
            swallowed = ascii == 0;
            return;
        }
        ascii = target.get() ? target.get()->fireKeyPress(ascii) : form.fireKeyPress(ascii);
        swallowed = ascii == 0;
    });
    return swallowed;
}

// A surface that paints the form or a picture box or frame, with its graphical
// controls, and routes mouse input to the control under the pointer.
class ContainerWidget : public QWidget {
public:
    ContainerWidget(LinkPtr link, Control* container, QWidget* parent)
        : QWidget(parent), m_link(std::move(link)), m_self(m_link, container), m_container(container) {
        setMouseTracking(true);
        setAttribute(Qt::WA_OpaquePaintEvent);
        // A click takes the keyboard only where it lands on the bare surface (see
        // mousePressEvent): a picture or label drawn on it, a button or a tile, leaves it
        // where it is, so the keyboard stays where the player types (in a window where
        // nothing has it yet, such a click gives it to the surface). A frame never takes
        // it; the form's own surface is also reached with Tab.
        m_clickFocus = !container || container->kind() != Control::Kind::Frame;
        setFocusPolicy(container ? Qt::NoFocus : Qt::TabFocus);
    }

    Control* container() const { return m_container; }
    void forget(const Control* c) {
        if (m_capture == c) m_capture = nullptr;
    }

protected:
    void paintEvent(QPaintEvent* e) override {
        if (!m_link->alive) return;
        QPainter p(this);
        Form& form = *m_link->form;
        if (!m_container) {
            form.paintSurface(p, size());
        } else if (m_container->kind() == Control::Kind::PictureBox) {
            static_cast<PictureBox*>(m_container)->paintSurface(p, size());
        } else {
            const auto* frame = static_cast<Frame*>(m_container);
            p.fillRect(rect(), toQColor(frame->BackColor()));
            p.setPen(QColor(128, 128, 128));
            if (frame->BorderStyle() != 0) p.drawRect(rect().adjusted(0, 6, -1, -1));
            if (!frame->Caption().isEmpty()) {
                p.setFont(toQFont(frame->font()));
                const QRect text =
                    p.fontMetrics().boundingRect(frame->Caption()).translated(8, p.fontMetrics().ascent());
                p.fillRect(text.adjusted(-2, 0, 2, 0), toQColor(frame->BackColor()));
                p.setPen(toQColor(frame->ForeColor()));
                p.drawText(8, p.fontMetrics().ascent(), frame->Caption());
            }
        }
        // Each graphical control draws inside its own rectangle: those outside the repainted part are skipped.
        const QRegion& dirty = e->region();
        for (Control* c : form.children(m_container)) {
            if (c->isWindowed() || !c->Visible() || !dirty.intersects(c->pixelRect())) continue;
            paintGraphical(p, *c);
        }
    }

    void mousePressEvent(QMouseEvent* e) override {
        m_captureSet = true;
        m_capture = hit(e->position().toPoint());
        if (m_clickFocus && !hasFocus() && (!m_capture || !window()->focusWidget()) && !pressLeavesKeyboard(e))
            setFocus(Qt::MouseFocusReason);
        if (m_self.gone()) return;
        m_doubleClick = false;
        movePressed(m_link, e);
        send(m_capture, Mouse::Down, buttonCode(e->button()), e);
    }
    // A press on the bare surface that its control calls an action of the surface (a
    // right press that passes a claim) leaves the keyboard where a control has it.
    bool pressLeavesKeyboard(const QMouseEvent* e) {
        if (m_capture || !m_container || m_self.gone() || !window()->focusWidget()) return false;
        const std::function<bool(int)>& leaves = m_container->PressLeavesKeyboard;
        return leaves && leaves(buttonCode(e->button()));
    }
    void mouseDoubleClickEvent(QMouseEvent* e) override {
        m_captureSet = true;
        m_capture = hit(e->position().toPoint());
        m_doubleClick = true;
        Control* target = m_capture;
        dispatch(m_link, [&] {
            if (target)
                target->fireDblClick();
            else if (m_container)
                m_container->fireDblClick();
            else if (m_link->form->DblClick)
                m_link->form->DblClick();
        });
    }
    void mouseMoveEvent(QMouseEvent* e) override {
        Control* target = m_captureSet ? m_capture : hit(e->position().toPoint());
        if (!m_link->alive) return;
        const Control* pointerOf = target ? target : m_container;
        if (pointerOf) {
            if (pointerOf->MousePointer() == kPointerDefault)
                unsetCursor();
            else
                setCursor(cursorFor(pointerOf->MousePointer(), pointerOf->MouseIcon(), pointerOf->mouseIconHotSpot()));
        }
        send(target, Mouse::Move, buttonsCode(e->buttons()), e);
        moveDragged(m_link, e);
    }
    void mouseReleaseEvent(QMouseEvent* e) override {
        moveReleased(m_link);
        WatchedControl target(m_link, m_capture);
        const bool wasDouble = m_doubleClick;
        m_captureSet = false;
        m_capture = nullptr;
        m_doubleClick = false;
        if (!send(target.get(), Mouse::Up, buttonCode(e->button()), e) || wasDouble) return;
        // A control unloaded by its own MouseUp gets no Click.
        if (target.gone() || m_self.gone()) return;
        // A click needs the release over the control that was pressed.
        const QPoint pos = e->position().toPoint();
        if (target.get() ? !target.get()->pixelRect().contains(pos) : !rect().contains(pos)) return;
        dispatch(m_link, [&] {
            if (Control* c = target.get())
                c->fireClick();
            else if (m_container)
                m_container->fireClick();
            else
                m_link->form->fireClick();
        });
    }
    void keyPressEvent(QKeyEvent* e) override {
        if (!m_self.gone()) dispatchKey(m_link, m_container, e);
    }
    void keyReleaseEvent(QKeyEvent* e) override {
        if (!m_self.gone()) dispatchKey(m_link, m_container, e);
    }
    void focusInEvent(QFocusEvent*) override {
        if (m_container && !m_self.gone()) dispatch(m_link, [&] { m_link->form->userFocused(*m_container); });
    }
    bool event(QEvent* e) override {
        if (e->type() == QEvent::ToolTip && m_link->alive) {
            auto* help = static_cast<QHelpEvent*>(e);
            const Control* target = hit(help->pos());
            if (!target) target = m_container;
            const QString tip = target ? target->ToolTipText() : QString();
            if (tip.isEmpty())
                QToolTip::hideText();
            else
                QToolTip::showText(help->globalPos(), tip, this);
            return true;
        }
        return QWidget::event(e);
    }

    LinkPtr m_link;
    // The picture box or frame itself, watched: it may be unloaded inside its own event.
    WatchedControl m_self;

private:
    enum class Mouse { Down, Move, Up };

    // The topmost visible graphical control under `pos`; nullptr (the container itself)
    // when there is none or it is disabled.
    Control* hit(QPoint pos) const {
        if (!m_link->alive) return nullptr;
        const auto kids = m_link->form->children(m_container);
        for (auto it = kids.rbegin(); it != kids.rend(); ++it) {
            Control* c = *it;
            if (c->isWindowed() || !c->Visible() || c->MouseTransparent() || !c->pixelRect().contains(pos)) continue;
            return c->Enabled() ? c : nullptr;
        }
        return nullptr;
    }

    bool send(Control* target, Mouse kind, int button, QMouseEvent* e) {
        if (m_self.gone()) return false;
        const int shift = shiftCode(e->modifiers());
        const QPointF pos = e->position();
        return dispatch(m_link, [&] {
            Form& form = *m_link->form;
            if (target) {
                const QPointF local = pos - target->pixelRect().topLeft();
                const double upp = target->innerUnitsPerPixel();
                fire(*target, kind, button, shift, local.x() * upp, local.y() * upp);
            } else if (m_container) {
                const double upp = m_container->innerUnitsPerPixel();
                fire(*m_container, kind, button, shift, pos.x() * upp, pos.y() * upp);
            } else {
                const double upp = unitsPerPixel(form.scaleMode());
                const double x = pos.x() * upp, y = pos.y() * upp;
                if (kind == Mouse::Down)
                    form.fireMouseDown(button, shift, x, y);
                else if (kind == Mouse::Move)
                    form.fireMouseMove(button, shift, x, y);
                else
                    form.fireMouseUp(button, shift, x, y);
            }
        });
    }

    static void fire(Control& c, Mouse kind, int button, int shift, double x, double y) {
        if (kind == Mouse::Down)
            c.fireMouseDown(button, shift, x, y);
        else if (kind == Mouse::Move)
            c.fireMouseMove(button, shift, x, y);
        else
            c.fireMouseUp(button, shift, x, y);
    }

    static void paintGraphical(QPainter& p, Control& c) {
        const QRect r = c.pixelRect();
        if (c.kind() == Control::Kind::Image) {
            const auto& image = static_cast<Image&>(c);
            if (image.picture().isNull()) return;
            if (image.Stretch()) {
                p.drawImage(r, image.picture().image());
            } else {
                p.save();
                p.setClipRect(r);
                p.drawImage(r.topLeft(), image.picture().image());
                p.restore();
            }
            return;
        }
        const auto& label = static_cast<Label&>(c);
        if (label.BackStyle() == 1) p.fillRect(r, toQColor(label.BackColor()));
        p.setFont(toQFont(label.font()));
        p.setPen(label.Enabled() ? toQColor(label.ForeColor()) : QColor(128, 128, 128));
        const int align = label.Alignment() == 1   ? Qt::AlignRight
                          : label.Alignment() == 2 ? Qt::AlignHCenter
                                                   : Qt::AlignLeft;
        // An autosized label is exactly as wide as its text: rounding must not wrap it.
        // Others break lines only where text may break (between words, between CJK
        // characters), so a count such as "15" stays on one line in a tight box.
        const int wrap = label.AutoSize() ? 0 : Qt::TextWordWrap;
        p.drawText(r, align | Qt::AlignTop | wrap, label.Caption());
    }

    Control* m_container;
    bool m_clickFocus = false;
    Control* m_capture = nullptr;
    bool m_captureSet = false;
    bool m_doubleClick = false;
};

// The form's own window.
class FormWidget : public ContainerWidget {
public:
    explicit FormWidget(LinkPtr link) : ContainerWidget(std::move(link), nullptr, nullptr) {
        // The table's tooltips show under the pointer whichever window has the focus
        // (the lobby's, often).
        setAttribute(Qt::WA_AlwaysShowToolTips);
    }

protected:
    void changeEvent(QEvent* e) override {
        if (e->type() == QEvent::WindowStateChange && m_link->alive && !m_link->owned) {
            const int state = isMinimized() ? 1 : isMaximized() ? 2 : 0;
            if (state != m_link->form->WindowState())
                dispatch(m_link, [&] { m_link->form->userChangedWindowState(state); });
        }
        ContainerWidget::changeEvent(e);
    }
    void moveEvent(QMoveEvent* e) override {
        if (m_link->alive && e->pos() != m_link->form->pixelGeometry().topLeft())
            m_link->form->userMoved(e->pos().x() * kTwipsPerPixel, e->pos().y() * kTwipsPerPixel);
        ContainerWidget::moveEvent(e);
    }
    void closeEvent(QCloseEvent* e) override {
        // The model decides: Unload hides the window unless the form cancels.
        e->ignore();
        dispatch(m_link, [&] { m_link->form->Unload(); });
    }
    bool event(QEvent* e) override {
        if (e->type() == QEvent::WindowActivate && m_link->alive) keyboardHomeIfNoneHasIt();
        return ContainerWidget::event(e);
    }

private:
    // Activated while no control of the window holds the keyboard (its first
    // activation, or the return from a window opened before any had it): the form's
    // keyboard home takes it, before the toolkit gives it to the first control in the
    // tab order.
    void keyboardHomeIfNoneHasIt() {
        const QWidget* holder = focusWidget();
        if (holder && holder->isVisible()) return;
        const Control* home = m_link->form->keyboardHome();
        QWidget* w = home && m_link->widgetOf ? m_link->widgetOf(*home) : nullptr;
        if (w && w->isVisible() && w->isEnabled()) w->setFocus(Qt::ActiveWindowFocusReason);
    }
};

// A list box's widget. Lists only show: the window's activation or the toolkit's
// focus chain gives them no keyboard (a click still does), and the keyboard arriving
// makes no row current, so only the model's ListIndex selects one and the list shows
// where the model scrolled it.
class ListWidget : public QListWidget {
public:
    explicit ListWidget(QWidget* parent) : QListWidget(parent) { setFocusPolicy(Qt::ClickFocus); }

protected:
    void focusInEvent(QFocusEvent* e) override {
        // The item view makes its first row current on any focus but a click's.
        QFocusEvent asByClick(e->type(), Qt::MouseFocusReason);
        QListWidget::focusInEvent(&asByClick);
    }
};

// Forwards the key, focus and mouse events of a real Qt widget to its control.
// The control is watched: once it is unloaded (inside one of its own events) the
// widget, waiting for its deferred deletion, forwards nothing more.
class InputFilter : public QObject {
public:
    InputFilter(LinkPtr link, Control* control, QObject* parent)
        : QObject(parent), m_link(link), m_watched(link, control) {}

    // The control; null once it was removed.
    Control* control() const { return m_link->alive ? m_watched.get() : nullptr; }
    // Runs a model call on the control unless it is gone; false when the view or the control went away.
    bool run(const std::function<void(Control&)>& call) {
        Control* c = control();
        if (!c) return false;
        return dispatch(m_link, [&] { call(*c); }) && control();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        Control* m_control = control();
        if (!m_control) return false;
        switch (e->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease: return dispatchKey(m_link, m_control, static_cast<QKeyEvent*>(e));
        case QEvent::FocusIn: dispatch(m_link, [&] { m_link->form->userFocused(*m_control); }); break;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseMove: {
            auto* me = static_cast<QMouseEvent*>(e);
            auto* w = static_cast<QWidget*>(watched);
            const QPointF pos = w->mapTo(w->window(), me->position().toPoint()) -
                                static_cast<QWidget*>(parent())->mapTo(w->window(), QPoint(0, 0));
            const double upp = m_control->innerUnitsPerPixel();
            const int shift = shiftCode(me->modifiers());
            if (e->type() == QEvent::MouseButtonPress)
                movePressed(m_link, me);
            else if (e->type() == QEvent::MouseButtonRelease)
                moveReleased(m_link);
            // A list's MouseDown comes after the list took the press, so the handler
            // reads the line pressed as the selected one.
            if (e->type() == QEvent::MouseButtonPress && m_control->kind() == Control::Kind::ListBox)
                return pressListFirst(watched, me, pos * upp, shift);
            dispatch(m_link, [&] {
                if (e->type() == QEvent::MouseButtonPress)
                    m_control->fireMouseDown(buttonCode(me->button()), shift, pos.x() * upp, pos.y() * upp);
                else if (e->type() == QEvent::MouseButtonRelease)
                    m_control->fireMouseUp(buttonCode(me->button()), shift, pos.x() * upp, pos.y() * upp);
                else
                    m_control->fireMouseMove(buttonsCode(me->buttons()), shift, pos.x() * upp, pos.y() * upp);
            });
            if (e->type() == QEvent::MouseMove) moveDragged(m_link, me);
            break;
        }
        default: break;
        }
        return false;
    }

private:
    // Lets the list widget take the press first, then fires MouseDown; the event is
    // then handled.
    bool pressListFirst(QObject* watched, QMouseEvent* e, QPointF at, int shift) {
        if (m_inPress) return false;
        m_inPress = true;
        QCoreApplication::sendEvent(watched, e);
        m_inPress = false;
        if (Control* c = control())
            dispatch(m_link, [&] { c->fireMouseDown(buttonCode(e->button()), shift, at.x(), at.y()); });
        return true;
    }

    LinkPtr m_link;
    WatchedControl m_watched;
    bool m_inPress = false;
};

// A list box's rows are as high as its font's size in pixels (12 for 9 points),
// whatever line spacing the font that stands in for the named one brings: a
// result-sheet column then holds the lines it was laid out for, without a scroll
// bar.
class ListRowDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        size.setHeight(QFontInfo(option.font).pixelSize());
        return size;
    }

    // The client wraps its lines to a list's width by counting characters (a wide one
    // as two narrow ones); in this font a row of narrow characters can come out a little
    // wider than the list. Such a row is drawn a little narrower, so that it shows to its
    // last character instead of ending in an ellipsis that hides what was written.
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QStyleOptionViewItem fitted(option);
        const QWidget* list = option.widget;
        const QStyle* style = list ? list->style() : QApplication::style();
        const int margins = 2 * (style->pixelMetric(QStyle::PM_FocusFrameHMargin, &option, list) + 1);
        const int room = option.rect.width() - margins;
        const int needed = QFontMetrics(option.font).horizontalAdvance(index.data(Qt::DisplayRole).toString());
        if (room > 0 && needed > room) fitted.font.setStretch(std::max(kNarrowestStretch, 100 * room / needed));
        QStyledItemDelegate::paint(painter, fitted, index);
    }

private:
    // Narrower than this would be hard to read: such a row is cut as before.
    static constexpr int kNarrowestStretch = 75;
};

class FormView : public FormObserver {
public:
    FormView(Form& form, std::function<void(const QString&)> onError, std::shared_ptr<MainWindow> main)
        : m_link(std::make_shared<Link>()), m_main(std::move(main)) {
        m_link->form = &form;
        m_link->onError = std::move(onError);
        m_window = new FormWidget(m_link);
        m_link->window = m_window;
        m_link->widgetOf = [this](const Control& c) { return widgetOf(c); };
        if (m_main->form == &form) m_main->window = m_window;
        if (owned()) becomeDialog();
        m_containers[nullptr] = m_window;
        buildChildren(nullptr, m_window);
        for (auto what : {Aspect::Style, Aspect::Geometry, Aspect::Text, Aspect::Alpha, Aspect::TopMost, Aspect::Region,
                          Aspect::Pointer, Aspect::Enabled})
            formChanged(what);
    }

    ~FormView() override {
        m_link->alive = false;
        m_link->widgetOf = nullptr;
        if (!m_window) return;
        m_window->hide();
        // Inside one of its own events the window must outlive the handler.
        if (m_link->depth > 0)
            m_window->deleteLater();
        else
            delete m_window.data();
    }

    QWidget* window() const { return m_window; }
    QWidget* widgetOf(const Control& c) const {
        auto it = m_widgets.find(const_cast<Control*>(&c));
        return it == m_widgets.end() ? nullptr : it->second;
    }

    void formChanged(Aspect what) override {
        if (!m_window) return;
        Form& form = *m_link->form;
        switch (what) {
        case Aspect::Geometry:
            // Unmapped before it moves out of sight: a window manager would pull a
            // mapped window partly back on screen.
            if (outOfSight()) m_window->hide();
            m_window->setGeometry(form.pixelGeometry());
            followSight();
            break;
        case Aspect::Visible:
            if (form.Visible())
                showWindow(PlayerInput::handling());
            else
                hideWindow();
            break;
        case Aspect::WindowState:
            if (form.Visible()) showWindow(PlayerInput::handling());
            break;
        case Aspect::Text: m_window->setWindowTitle(form.Caption()); break;
        case Aspect::Alpha:
            m_window->setWindowOpacity(form.alpha() / 255.0);
            followSight();
            break;
        case Aspect::TopMost:
        case Aspect::Style: {
            // The form's scale may have moved every graphical control on it.
            forgetDrawnIn(nullptr);
            const bool shown = m_window->isVisible();
            // A new window flag maps the window again: the keyboard stays where it was.
            const bool active = m_window->isActiveWindow();
            m_window->setWindowFlag(Qt::FramelessWindowHint, form.BorderStyle() == 0);
            m_window->setWindowFlag(Qt::WindowStaysOnTopHint, form.topMost());
            // WM_HINTS input False: no window manager gives it the focus, and a click on it activates nothing.
            m_window->setWindowFlag(Qt::WindowDoesNotAcceptFocus, form.refusesKeyboard());
            if (shown) showWindow(active);
            if (shown && active) m_window->activateWindow();
            m_window->update();
            break;
        }
        case Aspect::Region:
            if (form.region().isEmpty())
                m_window->clearMask();
            else
                m_window->setMask(form.region());
            break;
        case Aspect::ZOrder:
            if (form.zOrderRequest() == 1)
                m_window->lower();
            else
                m_window->raise();
            break;
        case Aspect::Pointer:
            if (form.MousePointer() == kPointerDefault)
                m_window->unsetCursor();
            else
                m_window->setCursor(cursorFor(form.MousePointer(), Picture(), {}));
            break;
        case Aspect::Enabled: m_window->setEnabled(form.Enabled()); break;
        case Aspect::Front:
            m_window->raise();
            if (!form.refusesKeyboard()) m_window->activateWindow();
            break;
        case Aspect::Raise: m_window->raise(); break;
        case Aspect::Focus:
            m_window->raise();
            if (!form.refusesKeyboard()) m_window->activateWindow();
            if (Control* active = form.ActiveControl())
                if (QWidget* w = widgetOf(*active)) w->setFocus();
            break;
        default: m_window->update(); break;
        }
    }

    void controlChanged(Control& c, Aspect what) override {
        if (!c.isWindowed()) {
            if (what == Aspect::Container) {
                m_drawnAt.erase(&c);
                for (auto& [control, widget] : m_containers)
                    if (widget) widget->update();
            } else {
                repaintGraphical(c);
            }
            return;
        }
        // A container's new scale moves its graphical controls without a word to them.
        if (what == Aspect::Style && c.isContainer()) forgetDrawnIn(&c);
        QWidget* w = widgetOf(c);
        if (!w) return;
        switch (what) {
        case Aspect::Geometry: w->setGeometry(c.pixelRect()); break;
        case Aspect::Visible: w->setVisible(c.Visible()); break;
        case Aspect::Enabled: w->setEnabled(c.Enabled()); break;
        case Aspect::Colours:
            applyColours(w, c);
            w->update();
            break;
        case Aspect::Font: w->setFont(toQFont(c.font())); break;
        case Aspect::ToolTip: w->setToolTip(c.ToolTipText()); break;
        case Aspect::Pointer: applyPointer(w, c); break;
        case Aspect::MouseTransparent: w->setAttribute(Qt::WA_TransparentForMouseEvents, c.MouseTransparent()); break;
        case Aspect::ZOrder: restack(c.Container()); break;
        case Aspect::Focus:
            // A control given the focus takes the keyboard to its window.
            if (m_window->isVisible() && !m_window->isActiveWindow() && !m_link->form->refusesKeyboard())
                m_window->activateWindow();
            w->setFocus(Qt::OtherFocusReason);
            break;
        case Aspect::Container: {
            QWidget* parent = containerWidget(c.Container());
            w->setParent(parent);
            w->setGeometry(c.pixelRect());
            w->setVisible(c.Visible());
            restack(c.Container());
            break;
        }
        default: syncContent(c, w); break;
        }
    }

    void controlAdded(Control& c) override {
        if (!c.isWindowed()) {
            controlChanged(c, Aspect::Visible);
            return;
        }
        QWidget* w = createWidget(c, containerWidget(c.Container()));
        if (c.isContainer()) buildChildren(&c, w);
        restack(c.Container());
    }

    void controlRemoved(Control& c) override {
        for (WatchedControl* watched : m_link->watched) watched->forget(&c);
        for (auto& [control, widget] : m_containers)
            if (widget) static_cast<ContainerWidget*>(widget.data())->forget(&c);
        if (!c.isWindowed()) {
            if (QWidget* parent = containerWidget(c.Container())) {
                auto drawn = m_drawnAt.find(&c);
                if (drawn == m_drawnAt.end())
                    parent->update();
                else if (drawn->second.shown)
                    parent->update(drawn->second.rect);
            }
            m_drawnAt.erase(&c);
            return;
        }
        auto it = m_widgets.find(&c);
        if (it == m_widgets.end()) return;
        QPointer<QWidget> w = it->second;
        m_widgets.erase(it);
        m_containers.erase(&c);
        if (!w) return;
        // The widgets of controls it held move to the window before this one goes.
        for (Control* child : m_link->form->children(&c)) {
            if (QWidget* cw = widgetOf(*child)) {
                cw->setParent(m_window);
                cw->setVisible(child->Visible());
            }
        }
        w->hide();
        w->setParent(nullptr);
        if (m_link->depth > 0)
            w->deleteLater();
        else
            delete w.data();
    }

    // Asked from a press handler: the move starts when the pointer is dragged (see
    // moveDragged). Without a button held there is nothing to drag with.
    void startSystemMove() override {
        if (m_link->move.pressed) m_link->move.asked = true;
    }

    // What the window's next map carries to the window manager: whom the window
    // belongs to, and whether it takes the keyboard.
    void beforeMap(bool takeKeyboard) {
        belongToMainWindow();
        takeKeyboardWhenShown(m_window, takeKeyboard && !m_link->form->refusesKeyboard());
    }

private:
    // Maps the window in its state; without `takeKeyboard` a window manager gives it
    // no focus either. A window out of sight stays unmapped.
    void showWindow(bool takeKeyboard) {
        if (outOfSight()) {
            m_window->hide();
            return;
        }
        beforeMap(takeKeyboard);
        switch (m_link->form->WindowState()) {
        case 1:
            m_window->showMinimized();
            if (!desktopMinimises(m_window)) tellMinimiseRefused();
            break;
        case 2: m_window->showMaximized(); break;
        default: m_window->showNormal(); break;
        }
        if (m_link->form->refusesKeyboard()) refuseFocusOffers(m_window);
    }

    // The window stayed on screen: the model hears it once the handler that asked to
    // minimise is over (it may still change what a restore undoes), and only while its
    // state still says minimised.
    void tellMinimiseRefused() {
        QTimer::singleShot(0, m_window, [link = m_link] {
            if (!link->alive || link->form->WindowState() != 1) return;
            dispatch(link, [&] { link->form->minimiseRefused(); });
        });
    }

    // Unmaps the window. A window of the main window's that had the keyboard gives it
    // back to the main window, as an owned window closing does on the system the client
    // was written for: not to whatever window a window manager's focus order names next,
    // nor to the root without a window manager. The main window is asked for before the
    // unmap, so a window manager does not first fall back to the next window of its focus
    // order (a sheet that came meanwhile). Inside the main window the keyboard goes back
    // to the control that had it.
    void hideWindow() {
        const bool hadKeyboard = owned() && m_window->isActiveWindow();
        QWidget* main = m_main->window;
        if (hadKeyboard && main && main->isVisible() && !main->isMinimized()) main->activateWindow();
        m_window->hide();
    }

    // The window of every form but the main one is a dialog transient for the main
    // window: a window manager keeps it above its owner (also when the owner covers the
    // screen and has the keyboard, which makes it a full-screen window to the window
    // manager) and places it above its owner when it maps without the keyboard. The
    // X platform writes the owner at each map; without a window manager nothing changes.
    void belongToMainWindow() {
        if (!owned()) return;
        // The main form named after this window was made: its type changes while unmapped.
        if (m_window->windowType() != Qt::Dialog && m_window->isHidden()) becomeDialog();
        QWindow* owner = m_main->window ? m_main->window->windowHandle() : nullptr;
        if (!owner) return;
        m_window->createWinId();
        m_window->windowHandle()->setTransientParent(owner);
    }

    bool owned() const { return m_main->form && m_main->form != m_link->form; }
    void becomeDialog() {
        m_link->owned = true;
        m_window->setWindowFlags((m_window->windowFlags() & ~Qt::WindowType_Mask) | Qt::Dialog);
    }

    // A shown form that is wholly transparent, or parked wholly outside every screen,
    // is out of sight on any desktop: one without a compositor draws no transparency,
    // and a window manager keeps part of every window on screen. Its window is not
    // mapped then, so no strip of it shows and it holds no focus.
    bool outOfSight() const {
        const Form& form = *m_link->form;
        if (form.alpha() == 0) return true;
        const QRect at = form.pixelGeometry();
        const QList<QScreen*> screens = QGuiApplication::screens();
        return !screens.isEmpty() && std::none_of(screens.begin(), screens.end(), [&](const QScreen* screen) {
            return screen->geometry().intersects(at);
        });
    }

    // Maps or unmaps a shown form's window as it comes into or goes out of sight.
    void followSight() {
        if (!m_link->form->Visible()) return;
        if (outOfSight())
            m_window->hide();
        else if (m_window->isHidden())
            showWindow(false);
    }

    // A graphical control is drawn by its container's widget: a change repaints the
    // place where it was drawn and the place where it is now, not the whole container
    // (a blinking tile or button would otherwise repaint the table). A control the
    // view has not seen drawn yet repaints its container once.
    void repaintGraphical(const Control& c) {
        QWidget* parent = containerWidget(c.Container());
        if (!parent) return;
        const Drawn now{c.pixelRect(), c.Visible()};
        auto [it, first] = m_drawnAt.try_emplace(&c, now);
        if (first) {
            parent->update();
            return;
        }
        QRegion dirty;
        if (it->second.shown) dirty += it->second.rect;
        if (now.shown) dirty += now.rect;
        it->second = now;
        if (!dirty.isEmpty()) parent->update(dirty);
    }

    // Forgets where the graphical controls of `container` were drawn; their next change repaints it whole.
    void forgetDrawnIn(const Control* container) {
        std::erase_if(m_drawnAt, [container](const auto& entry) { return entry.first->Container() == container; });
        if (QWidget* w = containerWidget(container)) w->update();
    }

    QWidget* containerWidget(const Control* container) const {
        auto it = m_containers.find(const_cast<Control*>(container));
        return it == m_containers.end() ? m_window.data() : it->second.data();
    }

    void buildChildren(Control* container, QWidget* parent) {
        for (Control* c : m_link->form->children(container)) {
            if (!c->isWindowed()) continue;
            QWidget* w = createWidget(*c, parent);
            if (c->isContainer()) buildChildren(c, w);
        }
        restack(container);
    }

    void restack(const Control* container) {
        for (Control* c : m_link->form->children(container))
            if (QWidget* w = widgetOf(*c)) w->raise();
    }

    QWidget* createWidget(Control& c, QWidget* parent) {
        QWidget* w = nullptr;
        switch (c.kind()) {
        case Control::Kind::PictureBox:
        case Control::Kind::Frame: {
            auto* cw = new ContainerWidget(m_link, &c, parent);
            m_containers[&c] = cw;
            w = cw;
            break;
        }
        case Control::Kind::ListBox: w = makeListBox(c, parent); break;
        case Control::Kind::TextBox: w = makeTextBox(c, parent); break;
        case Control::Kind::CommandButton: {
            auto* b = new QPushButton(parent);
            InputFilter* f = attachFilter(c, b);
            QObject::connect(b, &QPushButton::clicked, f, [f] { f->run([](Control& c) { c.fireClick(); }); });
            w = b;
            break;
        }
        case Control::Kind::CheckBox: {
            auto* b = new QCheckBox(parent);
            InputFilter* f = attachFilter(c, b);
            QObject::connect(b, &QCheckBox::clicked, f, [this, f](bool checked) {
                if (f->run([&](Control& c) { static_cast<CheckBox&>(c).setValue(checked ? 1 : 0); }))
                    syncContent(*f->control(), widgetOf(*f->control()));
            });
            w = b;
            break;
        }
        case Control::Kind::OptionButton: {
            auto* b = new QRadioButton(parent);
            b->setAutoExclusive(false);
            InputFilter* f = attachFilter(c, b);
            QObject::connect(b, &QRadioButton::clicked, f, [this, f] {
                if (f->run([](Control& c) { static_cast<OptionButton&>(c).setValue(true); }))
                    syncContent(*f->control(), widgetOf(*f->control()));
            });
            w = b;
            break;
        }
        default: { // a web page area: a blank page until a page loader draws into it
            w = new QWidget(parent);
            w->setAutoFillBackground(true);
            QPalette pal = w->palette();
            pal.setColor(QPalette::Window, Qt::white);
            w->setPalette(pal);
            break;
        }
        }
        m_widgets[&c] = w;
        w->setGeometry(c.pixelRect());
        w->setFont(toQFont(c.font()));
        w->setToolTip(c.ToolTipText());
        w->setEnabled(c.Enabled());
        if (c.kind() != Control::Kind::PictureBox && c.kind() != Control::Kind::Frame &&
            c.kind() != Control::Kind::WebBrowser)
            applyColours(w, c);
        applyPointer(w, c);
        w->setAttribute(Qt::WA_TransparentForMouseEvents, c.MouseTransparent());
        syncContent(c, w);
        w->setVisible(c.Visible());
        return w;
    }

    // Forwards the input of a windowed control's widget (and of its viewport) to the control.
    InputFilter* attachFilter(Control& c, QWidget* w) {
        auto* filter = new InputFilter(m_link, &c, w);
        w->installEventFilter(filter);
        if (auto* area = qobject_cast<QAbstractScrollArea*>(w)) area->viewport()->installEventFilter(filter);
        return filter;
    }

    // The widgets' signals reach the model through the filter, which knows when the control is gone.
    QWidget* makeListBox(Control& c, QWidget* parent) {
        auto* w = new ListWidget(parent);
        w->setItemDelegate(new ListRowDelegate(w));
        w->setFrameShape(QFrame::NoFrame);
        w->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        InputFilter* f = attachFilter(c, w);
        QObject::connect(w, &QListWidget::currentRowChanged, f, [this, f](int row) {
            if (m_syncing) return;
            f->run([row](Control& c) {
                auto& list = static_cast<ListBox&>(c);
                if (row != list.ListIndex()) list.setListIndex(row);
            });
        });
        QObject::connect(w, &QListWidget::itemDoubleClicked, f, [f] { f->run([](Control& c) { c.fireDblClick(); }); });
        return w;
    }

    QWidget* makeTextBox(Control& c, QWidget* parent) {
        if (static_cast<TextBox&>(c).MultiLine()) {
            auto* w = new QPlainTextEdit(parent);
            InputFilter* f = attachFilter(c, w);
            QObject::connect(w, &QPlainTextEdit::textChanged, f, [this, f, w] {
                if (m_syncing) return;
                f->run([w](Control& c) {
                    static_cast<TextBox&>(c).userEdited(w->toPlainText(), w->textCursor().position());
                });
            });
            return w;
        }
        auto* w = new QLineEdit(parent);
        w->setFrame(false);
        InputFilter* f = attachFilter(c, w);
        QObject::connect(w, &QLineEdit::textEdited, f, [this, f, w](const QString& text) {
            if (m_syncing) return;
            f->run([&](Control& c) { static_cast<TextBox&>(c).userEdited(text, w->cursorPosition()); });
        });
        QObject::connect(w, &QLineEdit::selectionChanged, f, [this, f, w] {
            if (m_syncing || !f->control()) return;
            static_cast<TextBox*>(f->control())
                ->userSelected(w->hasSelectedText() ? w->selectionStart() : w->cursorPosition(),
                               static_cast<int>(w->selectedText().size()));
        });
        QObject::connect(w, &QLineEdit::cursorPositionChanged, f, [this, f, w](int, int pos) {
            if (m_syncing || !f->control() || w->hasSelectedText()) return;
            static_cast<TextBox*>(f->control())->userSelected(pos, 0);
        });
        return w;
    }

    // Text, items, selection and style of a windowed control, from the model.
    void syncContent(Control& c, QWidget* w) {
        if (!w) return;
        m_syncing = true;
        switch (c.kind()) {
        case Control::Kind::ListBox: {
            auto& list = static_cast<ListBox&>(c);
            auto* lw = static_cast<QListWidget*>(w);
            QStringList shown;
            for (int i = 0; i < lw->count(); ++i) shown << lw->item(i)->text();
            if (shown != list.items()) {
                lw->clear();
                lw->addItems(list.items());
            }
            if (lw->currentRow() != list.ListIndex()) lw->setCurrentRow(list.ListIndex());
            if (list.TopIndex() < lw->count())
                lw->scrollToItem(lw->item(list.TopIndex()), QAbstractItemView::PositionAtTop);
            break;
        }
        case Control::Kind::TextBox: {
            auto& box = static_cast<TextBox&>(c);
            if (auto* le = qobject_cast<QLineEdit*>(w)) {
                // The limit holds for typing only: text the code wrote past it is shown whole.
                const int limit =
                    box.MaxLength() > 0 ? std::max(box.MaxLength(), static_cast<int>(box.Text().size())) : 32767;
                le->setMaxLength(limit);
                if (le->text() != box.Text()) le->setText(box.Text());
                le->setReadOnly(box.Locked());
                le->setAlignment(box.Alignment() == 1   ? Qt::AlignRight
                                 : box.Alignment() == 2 ? Qt::AlignHCenter
                                                        : Qt::AlignLeft);
                if (box.SelLength() > 0)
                    le->setSelection(box.SelStart(), box.SelLength());
                else
                    le->setCursorPosition(box.SelStart());
            } else if (auto* pe = qobject_cast<QPlainTextEdit*>(w)) {
                if (pe->toPlainText() != box.Text()) pe->setPlainText(box.Text());
                pe->setReadOnly(box.Locked());
            }
            break;
        }
        case Control::Kind::CommandButton:
            static_cast<QPushButton*>(w)->setText(static_cast<CommandButton&>(c).Caption());
            break;
        case Control::Kind::CheckBox: {
            auto& box = static_cast<CheckBox&>(c);
            auto* cb = static_cast<QCheckBox*>(w);
            cb->setText(box.Caption());
            cb->setCheckState(box.Value() == 0 ? Qt::Unchecked : box.Value() == 1 ? Qt::Checked : Qt::PartiallyChecked);
            break;
        }
        case Control::Kind::OptionButton: {
            auto& option = static_cast<OptionButton&>(c);
            auto* rb = static_cast<QRadioButton*>(w);
            rb->setText(option.Caption());
            rb->setChecked(option.Value());
            break;
        }
        default: w->update(); break;
        }
        m_syncing = false;
    }

    LinkPtr m_link;
    std::shared_ptr<MainWindow> m_main;
    QPointer<QWidget> m_window;
    std::map<Control*, QWidget*> m_widgets;
    std::map<Control*, QPointer<QWidget>> m_containers;
    // Where each graphical control was last drawn, and whether it was shown there.
    struct Drawn {
        QRect rect;
        bool shown = false;
    };
    std::unordered_map<const Control*, Drawn> m_drawnAt;
    bool m_syncing = false;
};

FormView* viewOf(const Form& form) { return dynamic_cast<FormView*>(form.view()); }

} // namespace

QtViewFactory::QtViewFactory() : m_main(std::make_shared<MainWindow>()) {}

QtViewFactory::~QtViewFactory() = default;

std::unique_ptr<FormObserver> QtViewFactory::realise(Form& form) {
    return std::make_unique<FormView>(form, onUnhandledError, m_main);
}

void QtViewFactory::setMainForm(const Form& form) {
    m_main->form = &form;
    m_main->window = windowOf(form);
}

void QtModalLoop::runModal(Form& form) {
    QPointer<QWidget> window = windowOf(form);
    if (window) {
        window->hide();
        window->setWindowModality(Qt::ApplicationModal);
        // A modal dialog takes the keyboard, however it came.
        viewOf(form)->beforeMap(true);
        window->show();
        window->activateWindow();
    }
    QEventLoop loop;
    m_loops[&form] = &loop;
    if (form.Visible() && form.isLoaded()) loop.exec();
    m_loops.erase(&form);
    if (window) window->setWindowModality(Qt::NonModal);
}

void QtModalLoop::endModal(Form& form) {
    auto it = m_loops.find(&form);
    if (it != m_loops.end()) it->second->quit();
}

QWidget* windowOf(const Form& form) {
    FormView* view = viewOf(form);
    return view ? view->window() : nullptr;
}

QWidget* widgetOf(const Control& control) {
    FormView* view = viewOf(control.form());
    return view ? view->widgetOf(control) : nullptr;
}

} // namespace ui::qt
