// The windows' order on a real X server (Xvfb), without and with a window manager:
// the table window restored and re-seated again and again stays one ordinary
// window (the same native window, never "above"), and the result sheet, the round
// history and the leave dialog, shown after that, lie above it.
#include "shell/exit_form.h"
#include "support/screen.h"
#include "x_desktop.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

using xdesktop::nativeWindow;
using xdesktop::XServer;

// How long the X server may take to carry out a restack or a map.
constexpr int kSettleMs = 5000;

class WindowOrderOnX : public support::ScreenTest, public testing::WithParamInterface<bool> {
protected:
    // The child's part: the client on real X windows.
    void checkOrder();

    bool settled(const std::function<bool()>& done) { return QTest::qWaitFor(done, kSettleMs); }
};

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
    if (xdesktop::isChild())
        checkOrder();
    else
        xdesktop::runCaseOnVirtualDesktop(GetParam(), platform.screen.width, platform.screen.height);
}

INSTANTIATE_TEST_SUITE_P(Desktops, WindowOrderOnX, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "WindowManager" : "BareServer");
                         });

} // namespace
