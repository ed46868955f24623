// Hiding the table on a real X server (Xvfb), as a player does: F1 in the chat line
// and the 隐藏 button, through the server's own key and pointer input. Without a
// window manager nothing can minimise a window: the table stays on screen, and the
// client goes on as on a shown table (boss mode ends, the next hand's sheet shows).
// Under a window manager the table is hidden until the player brings it back, and
// then the sheet shows.
#include "results/result_forms.h"
#include "results/results.h"
#include "support/screen.h"
#include "x_desktop.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>

namespace {

namespace server = protocol::server;
using xdesktop::nativeWindow;
using xdesktop::XServer;

// How long the X server and the window manager may take to carry out a request.
constexpr int kSettleMs = 5000;

class MinimiseOnX : public support::ScreenTest, public testing::WithParamInterface<xdesktop::Desktop> {
protected:
    void checkHiding();

    bool settled(const std::function<bool()>& done) { return QTest::qWaitFor(done, kSettleMs); }
    // A won hand's four result frames.
    void handEnds() {
        const std::array<rt::Byte, 46> rows{};
        for (int t = 0; t < 4; ++t) receive(server::handResult(static_cast<rt::Byte>(1 << t), 100, 1, 0, rows));
    }
};

void MinimiseOnX::checkHiding() {
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    XServer x(qgetenv("DISPLAY"));
    ASSERT_TRUE(x.connected());
    const xdesktop::Desktop& desktop = GetParam();
    ASSERT_EQ(x.windowManagerRuns(), desktop.windowManager);
    platform.screen.width = desktop.width;
    platform.screen.height = desktop.height;

    start(support::sampleCommandLine(QStringLiteral("ann")));
    seatThroughFrames(support::sampleProfiles());
    shell::MainForm& form = client->MainForm;
    shell::Shell& s = client->shell;
    // The lobby window is there to be minimised with the table and at each restore.
    platform.lobby.windows.insert(s.g_sLobbyTitle);
    ASSERT_TRUE(settled([&] { return x.viewable(nativeWindow(form)); })) << "the table is not shown";
    const uint32_t table = nativeWindow(form);

    struct Way {
        const char* name;
        std::function<void()> hide;
    };
    const Way ways[] = {
        {"f1_in_the_chat_line",
         [&] {
             x.movePointer(xdesktop::middleOnScreen(form.Chat));
             x.click();
             ASSERT_TRUE(settled([&] { return form.Chat.hasFocus(); })) << "the chat line has not the keyboard";
             ASSERT_TRUE(x.press(xdesktop::kF1Keysym));
         }},
        {"hide_button",
         [&] {
             x.movePointer(xdesktop::middleOnScreen(form.AnNiu[4]));
             x.click();
         }},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        way.hide();
        ASSERT_FALSE(HasFatalFailure());
        const QString shot = QStringLiteral("minimise_%1_%2").arg(QLatin1String(way.name), QLatin1String(desktop.shot));
        if (desktop.windowManager) {
            EXPECT_TRUE(settled([&] { return !x.viewable(table); })) << "the window manager left the table on screen";
            // A player restores a while later: the client has taken the window manager's
            // answer first (a restore before it would reach Qt as no change at all).
            QWindow* window = ui::qt::windowOf(form)->windowHandle();
            EXPECT_TRUE(settled([&] { return !window->isExposed(); })) << "the client did not see the table go";
            EXPECT_EQ(form.WindowState(), 1);
            save(QGuiApplication::primaryScreen()->grabWindow(0).toImage(), shot + QStringLiteral("_hidden.png"));
            // The player brings the table back from the task bar.
            ASSERT_TRUE(x.activateByWindowManager(table));
            EXPECT_TRUE(settled([&] { return x.viewable(table) && form.WindowState() == 0; }))
                << "the table did not come back: " << (x.viewable(table) ? "on screen" : "not on screen") << ", state "
                << form.WindowState();
        } else {
            // The table stayed on screen: it counts as shown, and boss mode is over.
            EXPECT_TRUE(settled([&] { return form.WindowState() == 0; })) << "the table on screen counts as hidden";
            EXPECT_TRUE(x.viewable(table));
            EXPECT_EQ(s.g_bBossMode, 0);
            EXPECT_EQ(s.g_iTurnSeconds, 8);
        }

        handEnds();
        results::ScoreForm& score = client->results.Score.get();
        EXPECT_TRUE(score.Visible()) << "the hand's sheet is not shown";
        EXPECT_TRUE(settled([&] { return x.viewable(nativeWindow(score)) && x.above(nativeWindow(score), table); }))
            << "the sheet is not seen above the table";
        QTest::qWait(300);
        save(QGuiApplication::primaryScreen()->grabWindow(0).toImage(), shot + QStringLiteral("_sheet.png"));
        score.Hide();
    }
}

TEST_P(MinimiseOnX, TheTableCountsAsHiddenOnlyWhenTheDesktopHidIt) {
    if (xdesktop::isChild())
        checkHiding();
    else
        xdesktop::runCaseOnVirtualDesktop(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Desktops, MinimiseOnX, testing::Values(xdesktop::kDesktops[0], xdesktop::kDesktops[1]),
                         [](const testing::TestParamInfo<xdesktop::Desktop>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
