#include "x_desktop.h"

#include "support/virtual_display.h"
#include "ui/control.h"
#include "ui/form.h"
#include "ui/qt/qt_view.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>
#include <QWindow>

#include <xcb/xtest.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

namespace xdesktop {

namespace {

// Set in the child's environment: the case drives the client instead of starting one.
constexpr char kChildVariable[] = "ORVANE_X_DESKTOP_CHILD";
constexpr char kWindowManager[] = "openbox";
constexpr int kWindowManagerWaitMs = 15000;
constexpr int kChildWaitMs = 180000;

// X keysyms of the keys that type() knows.
constexpr uint32_t kReturnKeysym = 0xff0d;
constexpr uint32_t kEscapeKeysym = 0xff1b;
constexpr uint32_t kBackSpaceKeysym = 0xff08;
uint32_t keysymOf(QChar c) {
    if (c == u'\n') return kReturnKeysym;
    if (c == u'\b') return kBackSpaceKeysym;
    if (c == u'\x1b') return kEscapeKeysym;
    const char16_t u = c.unicode();
    // Latin-1 characters are their own keysyms.
    if ((u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'z') || u == u'.' || u == u' ') return u;
    return 0;
}

} // namespace

bool isChild() { return qEnvironmentVariableIsSet(kChildVariable); }

void runCaseOnVirtualDesktop(bool withWindowManager, int width, int height) {
    if (!support::VirtualDisplay::available()) GTEST_SKIP() << "Xvfb is not installed (scripts/setup.sh installs it)";
    support::VirtualDisplay display{width, height};
    if (display.name().isEmpty())
        GTEST_SKIP() << "the virtual X server did not start: " << display.messages().toStdString();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display.name());

    QProcess manager;
    if (withWindowManager) {
        const QString program = QStandardPaths::findExecutable(QString::fromLatin1(kWindowManager));
        ASSERT_FALSE(program.isEmpty()) << kWindowManager << " is not installed (scripts/setup.sh installs it)";
        manager.setProcessEnvironment(env);
        manager.setProcessChannelMode(QProcess::MergedChannels);
        manager.start(program, {QStringLiteral("--sm-disable")});
        XServer x(display.name().toLocal8Bit());
        ASSERT_TRUE(x.connected());
        ASSERT_TRUE(QTest::qWaitFor([&] { return x.windowManagerRuns(); }, kWindowManagerWaitMs))
            << "the window manager did not come up: " << manager.readAll().toStdString();
    }

    const testing::TestInfo* self = testing::UnitTest::GetInstance()->current_test_info();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QString::fromLatin1(kChildVariable), QStringLiteral("1"));
    QTemporaryDir runtime; // the child's own runtime folder (Qt wants one, private)
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    // The desktop bus library that Qt's X platform loads keeps a buffer to the end.
    QFile suppressions(runtime.filePath(QStringLiteral("leaks.supp")));
    ASSERT_TRUE(suppressions.open(QIODevice::WriteOnly) && suppressions.write("leak:libdbus-1.so\n") > 0);
    suppressions.close();
    env.insert(QStringLiteral("LSAN_OPTIONS"), QStringLiteral("suppressions=") + suppressions.fileName());
    QProcess child;
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=%1.%2").arg(self->test_suite_name(), self->name())});
    const bool finished = child.waitForFinished(kChildWaitMs);
    if (!finished) child.kill();
    const std::string out = child.readAll().toStdString();
    if (withWindowManager) {
        manager.terminate();
        if (!manager.waitForFinished(5000)) manager.kill();
    }
    ASSERT_TRUE(finished) << "the child ran out of time:\n" << out;
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << out;
    EXPECT_EQ(child.exitCode(), 0) << out;
    // The child skips only when it was not on the display it was given.
    EXPECT_EQ(out.find("[  SKIPPED ]"), std::string::npos) << out;
    EXPECT_NE(out.find("[  PASSED  ] 1 test"), std::string::npos) << out;
}

// --- XServer ---------------------------------------------------------------------------

XServer::XServer(const QByteArray& display) {
    int screen = 0;
    m_c = xcb_connect(display.isEmpty() ? nullptr : display.constData(), &screen);
    if (xcb_connection_has_error(m_c)) return;
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(m_c));
    for (int i = 0; i < screen && it.rem; ++i) xcb_screen_next(&it);
    if (it.rem) m_root = it.data->root;
}

XServer::~XServer() { xcb_disconnect(m_c); }

xcb_atom_t XServer::atom(const char* name) const {
    xcb_intern_atom_reply_t* r =
        xcb_intern_atom_reply(m_c, xcb_intern_atom(m_c, 0, static_cast<uint16_t>(qstrlen(name)), name), nullptr);
    const xcb_atom_t a = r ? r->atom : XCB_ATOM_NONE;
    free(r);
    return a;
}

std::vector<uint32_t> XServer::items(xcb_window_t w, const char* property) const {
    const xcb_get_property_cookie_t cookie =
        xcb_get_property(m_c, 0, w, atom(property), XCB_GET_PROPERTY_TYPE_ANY, 0, 4096);
    xcb_get_property_reply_t* r = xcb_get_property_reply(m_c, cookie, nullptr);
    std::vector<uint32_t> out;
    if (r && r->format == 32) {
        const auto* data = static_cast<const uint32_t*>(xcb_get_property_value(r));
        out.assign(data, data + xcb_get_property_value_length(r) / 4);
    }
    free(r);
    return out;
}

QByteArray XServer::text(xcb_window_t w, const char* property) const {
    const xcb_get_property_cookie_t cookie =
        xcb_get_property(m_c, 0, w, atom(property), XCB_GET_PROPERTY_TYPE_ANY, 0, 1024);
    xcb_get_property_reply_t* r = xcb_get_property_reply(m_c, cookie, nullptr);
    QByteArray out;
    if (r && r->format == 8)
        out = QByteArray(static_cast<const char*>(xcb_get_property_value(r)), xcb_get_property_value_length(r));
    free(r);
    return out;
}

bool XServer::windowManagerRuns() const {
    const std::vector<uint32_t> check = items(m_root, "_NET_SUPPORTING_WM_CHECK");
    return !check.empty() && exists(check[0]);
}

std::vector<uint32_t> XServer::stacking() const {
    if (windowManagerRuns()) return items(m_root, "_NET_CLIENT_LIST_STACKING");
    xcb_query_tree_reply_t* r = xcb_query_tree_reply(m_c, xcb_query_tree(m_c, m_root), nullptr);
    std::vector<uint32_t> out;
    if (r) {
        const xcb_window_t* kids = xcb_query_tree_children(r);
        out.assign(kids, kids + xcb_query_tree_children_length(r));
    }
    free(r);
    return out;
}

bool XServer::above(uint32_t upper, uint32_t lower) const {
    const std::vector<uint32_t> order = stacking();
    const auto u = std::find(order.begin(), order.end(), upper);
    const auto l = std::find(order.begin(), order.end(), lower);
    return u != order.end() && l != order.end() && u > l;
}

bool XServer::keptAbove(xcb_window_t w) const {
    const std::vector<uint32_t> state = items(w, "_NET_WM_STATE");
    return std::find(state.begin(), state.end(), atom("_NET_WM_STATE_ABOVE")) != state.end();
}

xcb_window_t XServer::focus() const {
    xcb_get_input_focus_reply_t* r = xcb_get_input_focus_reply(m_c, xcb_get_input_focus(m_c), nullptr);
    const xcb_window_t w = r && r->focus != m_root && r->focus > XCB_INPUT_FOCUS_FOLLOW_KEYBOARD ? r->focus : 0;
    free(r);
    return w;
}

xcb_window_t XServer::topLevelTitled(const QString& title) const {
    // A program's hidden leader window may carry its name too: a mapped window of the title comes first.
    xcb_window_t found = 0;
    for (const uint32_t w : stacking()) {
        if (QString::fromUtf8(text(w, "_NET_WM_NAME")) != title) continue;
        if (viewable(w)) return w;
        if (found == 0) found = w;
    }
    return found;
}

bool XServer::inFront(xcb_window_t w) const {
    // A minimised window is unmapped (the window manager marks it iconic as well).
    constexpr uint32_t kIconicState = 3;
    const std::vector<uint32_t> state = items(w, "WM_STATE");
    if (!viewable(w) || (!state.empty() && state[0] == kIconicState)) return false;
    const std::vector<uint32_t> order = stacking();
    const auto at = std::find(order.begin(), order.end(), w);
    return at != order.end() && std::none_of(at + 1, order.end(), [&](uint32_t upper) { return viewable(upper); });
}

bool XServer::focusWithin(xcb_window_t w) const {
    xcb_window_t at = focus();
    // Up the tree from the focus window; a window's parent chain ends at the root.
    for (int depth = 0; at != 0 && at != m_root && depth < 64; ++depth) {
        if (at == w) return true;
        xcb_query_tree_reply_t* r = xcb_query_tree_reply(m_c, xcb_query_tree(m_c, at), nullptr);
        at = r ? r->parent : 0;
        free(r);
    }
    return false;
}

void XServer::watchFocus(xcb_window_t w) {
    const uint32_t mask = XCB_EVENT_MASK_FOCUS_CHANGE;
    xcb_change_window_attributes(m_c, w, XCB_CW_EVENT_MASK, &mask);
    std::erase(m_focused, w);
    xcb_flush(m_c);
}

bool XServer::tookFocus(xcb_window_t w) {
    // A round trip: every event the server sent before it is read now.
    free(xcb_get_input_focus_reply(m_c, xcb_get_input_focus(m_c), nullptr));
    while (xcb_generic_event_t* e = xcb_poll_for_event(m_c)) {
        if ((e->response_type & 0x7f) == XCB_FOCUS_IN) {
            const auto* in = reinterpret_cast<const xcb_focus_in_event_t*>(e);
            const bool own = in->detail != XCB_NOTIFY_DETAIL_POINTER && in->detail != XCB_NOTIFY_DETAIL_POINTER_ROOT &&
                             in->detail != XCB_NOTIFY_DETAIL_NONE;
            const bool grab = in->mode == XCB_NOTIFY_MODE_GRAB || in->mode == XCB_NOTIFY_MODE_UNGRAB;
            if (own && !grab) m_focused.push_back(in->event);
        }
        free(e);
    }
    return std::find(m_focused.begin(), m_focused.end(), w) != m_focused.end();
}

std::optional<uint8_t> XServer::mapState(xcb_window_t w) const {
    xcb_get_window_attributes_reply_t* r =
        xcb_get_window_attributes_reply(m_c, xcb_get_window_attributes(m_c, w), nullptr);
    std::optional<uint8_t> state;
    if (r) state = r->map_state;
    free(r);
    return state;
}

void XServer::fake(uint8_t type, uint8_t detail, int x, int y) {
    xcb_test_fake_input(m_c, type, detail, XCB_CURRENT_TIME, type == XCB_MOTION_NOTIFY ? m_root : XCB_NONE,
                        static_cast<int16_t>(x), static_cast<int16_t>(y), 0);
}

// A player's pointer comes to rest before a click, and a click takes a moment: the
// client (in this process) takes each event before the next one comes. Events that come
// at once can reach a window in another order under a window manager's click grab, and a
// text box then reads the move as a drag that selects its text.
void XServer::movePointer(QPoint global) {
    fake(XCB_MOTION_NOTIFY, 0, global.x(), global.y());
    settle();
}

void XServer::click() {
    fake(XCB_BUTTON_PRESS, 1);
    settle();
    fake(XCB_BUTTON_RELEASE, 1);
    settle();
}

void XServer::settle() {
    constexpr int kEventMs = 30;
    // A round trip: the server has taken the input before the client is given time for it.
    free(xcb_get_input_focus_reply(m_c, xcb_get_input_focus(m_c), nullptr));
    QTest::qWait(kEventMs);
}

int XServer::keycodeOf(uint32_t keysym) const {
    if (keysym == 0) return 0;
    const xcb_setup_t* setup = xcb_get_setup(m_c);
    const int first = setup->min_keycode;
    const int count = setup->max_keycode - setup->min_keycode + 1;
    xcb_get_keyboard_mapping_reply_t* map = xcb_get_keyboard_mapping_reply(
        m_c, xcb_get_keyboard_mapping(m_c, static_cast<xcb_keycode_t>(first), static_cast<uint8_t>(count)), nullptr);
    if (!map) return 0;
    const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(map);
    const int perCode = map->keysyms_per_keycode;
    // The key whose unshifted symbol is the one asked for.
    int key = 0;
    for (int i = 0; i < count && key == 0; ++i)
        if (syms[i * perCode] == keysym) key = first + i;
    free(map);
    return key;
}

bool XServer::type(const QString& text) {
    bool known = true;
    for (const QChar c : text) {
        const int key = keycodeOf(keysymOf(c));
        if (key == 0) {
            known = false;
            continue;
        }
        fake(XCB_KEY_PRESS, static_cast<uint8_t>(key));
        fake(XCB_KEY_RELEASE, static_cast<uint8_t>(key));
    }
    xcb_flush(m_c);
    return known;
}

bool XServer::press(uint32_t keysym) {
    const int key = keycodeOf(keysym);
    if (key == 0) return false;
    fake(XCB_KEY_PRESS, static_cast<uint8_t>(key));
    fake(XCB_KEY_RELEASE, static_cast<uint8_t>(key));
    settle();
    return true;
}

// The requests come as from a pager (source indication 2), which window managers honour
// without the focus-stealing checks they make for applications.
constexpr uint32_t kSourceIsPager = 2;

bool XServer::activateByWindowManager(xcb_window_t w) {
    return askWindowManager(w, "_NET_ACTIVE_WINDOW", {kSourceIsPager, XCB_CURRENT_TIME});
}

bool XServer::closeByWindowManager(xcb_window_t w) {
    return askWindowManager(w, "_NET_CLOSE_WINDOW", {XCB_CURRENT_TIME, kSourceIsPager});
}

bool XServer::askWindowManager(xcb_window_t w, const char* request, std::array<uint32_t, 2> data) {
    if (!windowManagerRuns()) return false;
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = w;
    message.type = atom(request);
    message.data.data32[0] = data[0];
    message.data.data32[1] = data[1];
    xcb_send_event(m_c, 0, m_root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&message));
    xcb_flush(m_c);
    return true;
}

// --- The client's windows ------------------------------------------------------------------

namespace {

// The X window a top-level widget shows in now. The X platform makes a new one under the
// same widget when the window's stays-on-top flag changes; the widget's own id is then
// that of the window gone.
uint32_t currentWindow(QWidget* w) {
    if (QWindow* handle = w->windowHandle(); handle && handle->handle()) return static_cast<uint32_t>(handle->winId());
    return static_cast<uint32_t>(w->winId());
}

} // namespace

uint32_t nativeWindow(const ui::Form& form) {
    QWidget* w = ui::qt::windowOf(form);
    return w ? currentWindow(w) : 0;
}

double XServer::shareOnScreen(const ui::Form& form, const ui::Form& under) const {
    QWidget* w = ui::qt::windowOf(form);
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!w || !w->isVisible() || !screen) return 0;
    const QImage own = w->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QRect at(w->mapToGlobal(QPoint(0, 0)), w->size());
    const QRect seen = at & screen->geometry();
    if (seen.isEmpty()) return 0;
    const QImage shown = screen->grabWindow(0, seen.x(), seen.y(), seen.width(), seen.height())
                             .toImage()
                             .convertToFormat(QImage::Format_RGB32);
    QRegion shape = form.region().isEmpty() ? QRegion(w->rect()) : form.region();
    // The client's other windows that lie above it hide that part of it, as they should.
    const std::vector<uint32_t> order = stacking();
    const auto level = [&](const QWidget* window) {
        return std::find(order.begin(), order.end(), currentWindow(const_cast<QWidget*>(window))) - order.begin();
    };
    for (QWidget* other : QApplication::topLevelWidgets())
        if (other != w && other != ui::qt::windowOf(under) && other->isVisible() && level(other) > level(w) &&
            level(other) < static_cast<long>(order.size()))
            shape -= QRect(w->mapFromGlobal(other->mapToGlobal(QPoint(0, 0))), other->size());
    const auto near = [](QRgb a, QRgb b) {
        return std::abs(qRed(a) - qRed(b)) <= 8 && std::abs(qGreen(a) - qGreen(b)) <= 8 &&
               std::abs(qBlue(a) - qBlue(b)) <= 8;
    };
    // Every other pixel each way is enough to tell.
    long inside = 0, same = 0;
    for (int y = 0; y < shown.height(); y += 2) {
        for (int x = 0; x < shown.width(); x += 2) {
            const QPoint local = QPoint(x, y) + seen.topLeft() - at.topLeft();
            if (!shape.contains(local) || !own.rect().contains(local)) continue;
            ++inside;
            if (near(own.pixel(local), shown.pixel(x, y))) ++same;
        }
    }
    return inside == 0 ? 0 : static_cast<double>(same) / static_cast<double>(inside);
}

std::optional<QPoint> XServer::originOnScreen(xcb_window_t w) const {
    xcb_translate_coordinates_reply_t* r =
        xcb_translate_coordinates_reply(m_c, xcb_translate_coordinates(m_c, w, m_root, 0, 0), nullptr);
    if (!r) return std::nullopt;
    const QPoint out(r->dst_x, r->dst_y);
    free(r);
    return out;
}

QPoint middleOnScreen(const ui::Control& control) {
    if (QWidget* own = ui::qt::widgetOf(control)) return own->mapToGlobal(own->rect().center());
    const ui::Control* container = control.Container();
    QWidget* parent = container ? ui::qt::widgetOf(*container) : ui::qt::windowOf(control.form());
    return parent ? parent->mapToGlobal(control.pixelRect().center()) : QPoint();
}

} // namespace xdesktop
