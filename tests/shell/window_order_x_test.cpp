// The windows' order on a real X server (Xvfb), without and with a window manager:
// the table window restored and re-seated again and again stays one ordinary
// window (the same native window, never "above"), and the result sheet, the round
// history and the leave dialog, shown after that, lie above it.
//
// The test runs twice in one case: the case starts the X server (and the window
// manager), then runs itself again as a child on that display with Qt's X platform;
// the child drives the client and asks the X server for the order.
#include "shell/exit_form.h"
#include "support/screen.h"
#include "support/virtual_display.h"

#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include <xcb/xcb.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

namespace {

// Set in the child's environment: the case drives the client instead of starting one.
constexpr char kChildVariable[] = "ORVANE_WINDOW_ORDER_CHILD";
constexpr char kWindowManager[] = "openbox";
constexpr int kWindowManagerWaitMs = 15000;
constexpr int kChildWaitMs = 180000;
// How long the X server may take to carry out a restack or a map.
constexpr int kSettleMs = 5000;

// A connection of the test's own to the X server, for what Qt does not tell.
class XServer {
public:
    explicit XServer(const QByteArray& display) {
        int screen = 0;
        m_c = xcb_connect(display.isEmpty() ? nullptr : display.constData(), &screen);
        if (xcb_connection_has_error(m_c)) return;
        xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(m_c));
        for (int i = 0; i < screen && it.rem; ++i) xcb_screen_next(&it);
        if (it.rem) m_root = it.data->root;
    }
    ~XServer() { xcb_disconnect(m_c); }
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

    bool connected() const { return m_root != 0; }

    xcb_atom_t atom(const char* name) const {
        xcb_intern_atom_reply_t* r =
            xcb_intern_atom_reply(m_c, xcb_intern_atom(m_c, 0, static_cast<uint16_t>(qstrlen(name)), name), nullptr);
        const xcb_atom_t a = r ? r->atom : XCB_ATOM_NONE;
        free(r);
        return a;
    }

    // A property of 32-bit items (windows or atoms); empty when the window or property is missing.
    std::vector<uint32_t> items(xcb_window_t w, const char* property) const {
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

    // A window manager runs: the root names its check window, and that window exists.
    bool windowManagerRuns() const {
        const std::vector<uint32_t> check = items(m_root, "_NET_SUPPORTING_WM_CHECK");
        return !check.empty() && exists(check[0]);
    }

    bool exists(xcb_window_t w) const { return mapState(w).has_value(); }
    bool viewable(xcb_window_t w) const { return mapState(w) == XCB_MAP_STATE_VIEWABLE; }

    // The top-level windows bottom to top: the window manager's list of its clients
    // when one runs, else the root's children as the server stacks them.
    std::vector<uint32_t> stacking() const {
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

    // Whether `upper` stands above `lower` in the stacking order (both listed).
    bool above(uint32_t upper, uint32_t lower) const {
        const std::vector<uint32_t> order = stacking();
        const auto u = std::find(order.begin(), order.end(), upper);
        const auto l = std::find(order.begin(), order.end(), lower);
        return u != order.end() && l != order.end() && u > l;
    }

    bool keptAbove(xcb_window_t w) const {
        const std::vector<uint32_t> state = items(w, "_NET_WM_STATE");
        return std::find(state.begin(), state.end(), atom("_NET_WM_STATE_ABOVE")) != state.end();
    }

private:
    // The window's map state; nothing when there is no such window.
    std::optional<uint8_t> mapState(xcb_window_t w) const {
        xcb_get_window_attributes_reply_t* r =
            xcb_get_window_attributes_reply(m_c, xcb_get_window_attributes(m_c, w), nullptr);
        std::optional<uint8_t> state;
        if (r) state = r->map_state;
        free(r);
        return state;
    }

    xcb_connection_t* m_c = nullptr;
    xcb_window_t m_root = 0;
};

uint32_t nativeWindow(const ui::Form& form) {
    QWidget* w = ui::qt::windowOf(form);
    return w ? static_cast<uint32_t>(w->winId()) : 0;
}

class WindowOrderOnX : public support::ScreenTest, public testing::WithParamInterface<bool> {
protected:
    bool isChild() const { return qEnvironmentVariableIsSet(kChildVariable); }
    // Starts the X server (and the window manager), runs this case again on it, and
    // reports what the child found.
    void runChildOnVirtualDisplay();
    // The child's part: the client on real X windows.
    void checkOrder();

    bool settled(const std::function<bool()>& done) { return QTest::qWaitFor(done, kSettleMs); }
};

void WindowOrderOnX::runChildOnVirtualDisplay() {
    const bool withWindowManager = GetParam();
    if (!support::VirtualDisplay::available()) GTEST_SKIP() << "Xvfb is not installed (scripts/setup.sh installs it)";
    support::VirtualDisplay display{platform.screen.width, platform.screen.height};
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

void WindowOrderOnX::checkOrder() {
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    XServer x(qgetenv("DISPLAY"));
    ASSERT_TRUE(x.connected());
    const bool windowManager = x.windowManagerRuns();
    ASSERT_EQ(windowManager, GetParam());

    start(support::sampleCommandLine(QStringLiteral("ann")));
    seatThroughFrames(support::sampleProfiles());
    shell::MainForm& form = client->MainForm;
    shell::Shell& s = client->shell;
    // The lobby window is there to be minimised at each restore.
    platform.lobby.windows.insert(s.g_sLobbyTitle);
    ASSERT_TRUE(settled([&] { return x.viewable(nativeWindow(form)) && !x.stacking().empty(); }))
        << "the table is not shown";
    const uint32_t table = nativeWindow(form);

    struct Shown {
        const char* what;
        std::function<ui::Form&()> show; // as the game shows it
    };
    const Shown shown[] = {
        {"result sheet",
         [&]() -> ui::Form& {
             results::ScoreForm& score = client->results.Score();
             score.Show(); // as a hand's end shows it
             return score;
         }},
        {"round history",
         [&]() -> ui::Form& {
             results::HeroForm& hero = client->results.Hero();
             hero.Show();
             return hero;
         }},
        {"leave dialog",
         [&]() -> ui::Form& {
             shell::ExitForm& dialog = client->frmExit.get();
             dialog.showOverMainWindow(); // as the leave button and the close key show it
             return dialog;
         }},
    };

    for (const Shown& w : shown) {
        // Shown once already (left open from an earlier hand), and shown afresh.
        for (const bool openBefore : {true, false}) {
            SCOPED_TRACE(std::string(w.what) + (openBefore ? ", left open" : ", shown afresh"));
            if (openBefore) {
                ui::Form& early = w.show();
                ASSERT_TRUE(settled([&] { return x.viewable(nativeWindow(early)); }));
            }
            // The lobby's release request and connect order, three times: the table
            // minimised, then restored (to the front, not kept there) and seated again.
            for (int round = 0; round < 3; ++round) {
                s.ResetTableToIdle();
                QTest::qWait(50);
                // The lobby's restore after its connect order.
                form.DefWindowProc({platform::kWmSysCommand, platform::kScRestore, 0});
                seatThroughFrames(support::sampleProfiles());
                ASSERT_EQ(form.WindowState(), 0);
                ASSERT_TRUE(settled([&] { return x.viewable(table); })) << "round " << round;
                EXPECT_EQ(nativeWindow(form), table) << "the table's window was made anew";
                EXPECT_FALSE(x.keptAbove(table)) << "the table is kept above the others";
            }
            ui::Form& over = w.show();
            const uint32_t id = nativeWindow(over);
            ASSERT_NE(id, 0u);
            EXPECT_TRUE(settled([&] { return x.viewable(id) && x.above(id, table); }))
                << w.what << " not above the table";
            EXPECT_TRUE(x.exists(table));
            EXPECT_EQ(nativeWindow(form), table);
            EXPECT_FALSE(x.keptAbove(table));
            if (openBefore && QString::fromLatin1(w.what) == QLatin1String("result sheet")) {
                // The whole X screen once the sheet has painted.
                EXPECT_TRUE(QTest::qWaitForWindowExposed(ui::qt::windowOf(over)->windowHandle(), kSettleMs));
                QTest::qWait(300);
                save(QGuiApplication::primaryScreen()->grabWindow(0).toImage(),
                     QStringLiteral("window_order_sheet_%1.png")
                         .arg(windowManager ? QStringLiteral("window_manager") : QStringLiteral("bare_x")));
            }
            over.Hide();
        }
    }
}

// With false: the bare X server; with true: a window manager stacks the windows.
TEST_P(WindowOrderOnX, ShownWindowsComeAboveTheRestoredTable) {
    if (isChild())
        checkOrder();
    else
        runChildOnVirtualDisplay();
}

INSTANTIATE_TEST_SUITE_P(Desktops, WindowOrderOnX, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "WindowManager" : "BareServer");
                         });

} // namespace
