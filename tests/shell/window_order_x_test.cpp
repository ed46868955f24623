// The windows' order on a real X server (Xvfb), without and with a window manager
// (also where the borderless table covers the screen): the table window restored
// and re-seated again and again stays one ordinary window (the same native window,
// never "above"), and the result sheet, the round history and the leave dialog,
// shown after that, lie above it. A window left open comes back with the table
// under a window manager. The windows that the end of the game at the table brings
// (the history with the end notice, the server's notice box) come above the table
// where the player sees them while the player's keyboard stays in the chat line.
#include "results/result_forms.h"
#include "results/results.h"
#include "shell/exit_form.h"
#include "shell/other_exit_form.h"
#include "support/screen.h"
#include "x_desktop.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

namespace server = protocol::server;
using xdesktop::nativeWindow;
using xdesktop::XServer;

// How long the X server may take to carry out a restack or a map.
constexpr int kSettleMs = 5000;

class WindowOrderOnX : public support::ScreenTest, public testing::WithParamInterface<xdesktop::Desktop> {
protected:
    // The child's part: the client on real X windows.
    void checkOrder();

    bool settled(const std::function<bool()>& done) { return QTest::qWaitFor(done, kSettleMs); }
};

void WindowOrderOnX::checkOrder() {
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    XServer x(qgetenv("DISPLAY"));
    ASSERT_TRUE(x.connected());
    const xdesktop::Desktop& desktop = GetParam();
    const bool windowManager = x.windowManagerRuns();
    ASSERT_EQ(windowManager, desktop.windowManager);
    ASSERT_EQ(QGuiApplication::primaryScreen()->size(), QSize(desktop.width, desktop.height));
    platform.screen.width = desktop.width;
    platform.screen.height = desktop.height;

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

    // The lobby's release request and connect order: the table minimised, then
    // restored (to the front, not kept there) and seated again.
    const auto reseat = [&] {
        s.ResetTableToIdle();
        QTest::qWait(50);
        // The lobby's restore after its connect order.
        form.DefWindowProc({platform::kWmSysCommand, platform::kScRestore, 0});
        seatThroughFrames(support::sampleProfiles());
        ASSERT_EQ(form.WindowState(), 0);
        ASSERT_TRUE(settled([&] { return x.viewable(table); }));
        EXPECT_EQ(nativeWindow(form), table) << "the table's window was made anew";
        EXPECT_FALSE(x.keptAbove(table)) << "the table is kept above the others";
    };

    for (const Shown& w : shown) {
        // Shown once already (left open from an earlier hand), and shown afresh.
        for (const bool openBefore : {true, false}) {
            SCOPED_TRACE(std::string(w.what) + (openBefore ? ", left open" : ", shown afresh"));
            ui::Form* early = nullptr;
            if (openBefore) {
                early = &w.show();
                ASSERT_TRUE(settled([&] { return x.viewable(nativeWindow(*early)); }));
            }
            for (int round = 0; round < 3; ++round) {
                SCOPED_TRACE("round " + std::to_string(round));
                reseat();
            }
            // A window still open came back with the table, above it, its own state untouched.
            if (early && early->Visible() && windowManager) {
                EXPECT_TRUE(settled([&] {
                    return x.viewable(nativeWindow(*early)) && x.above(nativeWindow(*early), table);
                })) << w.what
                    << " left open is not back above the restored table";
                EXPECT_EQ(early->WindowState(), 0);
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
                     QStringLiteral("window_order_sheet_%1.png").arg(QLatin1String(desktop.shot)));
            }
            over.Hide();
        }
    }

    // The end of the game at the table, each while the player's keyboard is in the chat
    // line: another player left (the history and the end notice), the server's notice.
    struct Ending {
        const char* what;
        protocol::CommandFrame frame;
        std::function<std::vector<ui::Form*>()> shown;
    };
    server::ContinueFields oneLeft;
    oneLeft.seatBits = 15 - 2;
    const Ending endings[] = {
        {"players_left", server::continueRequest(protocol::ContinuePlayersLeft, oneLeft),
         [&]() -> std::vector<ui::Form*> {
             return {&client->results.Hero.get(), client->frmOtherExit.peek()};
         }},
        {"server_notice", server::notice(QStringLiteral("服务器维护")),
         [&]() -> std::vector<ui::Form*> { return {client->frmOtherExit.peek()}; }},
    };
    for (const Ending& ending : endings) {
        SCOPED_TRACE(ending.what);
        reseat();
        x.movePointer(xdesktop::middleOnScreen(form.Chat));
        x.click();
        ASSERT_TRUE(settled([&] { return form.Chat.hasFocus() && x.focus() == table; }))
            << "the click did not take the keyboard to the chat line";
        receive(ending.frame);
        for (ui::Form* over : ending.shown()) {
            ASSERT_NE(over, nullptr);
            ASSERT_TRUE(over->Visible());
            const uint32_t id = nativeWindow(*over);
            double share = 0;
            EXPECT_TRUE(settled([&] {
                share = x.shareOnScreen(*over, form);
                return x.viewable(id) && x.above(id, table) && share > 0.9;
            })) << over->Name().toStdString()
                << " is not seen above the table: " << share << " of it on screen";
        }
        EXPECT_TRUE(form.Chat.hasFocus());
        EXPECT_EQ(x.focus(), table) << "a window that came by itself took the keyboard";
        save(QGuiApplication::primaryScreen()->grabWindow(0).toImage(),
             QStringLiteral("window_order_%1_%2.png").arg(QLatin1String(ending.what), QLatin1String(desktop.shot)));
        for (ui::Form* over : ending.shown()) over->Hide();
    }
}

TEST_P(WindowOrderOnX, ShownWindowsComeAboveTheRestoredTable) {
    if (xdesktop::isChild())
        checkOrder();
    else
        xdesktop::runCaseOnVirtualDesktop(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Desktops, WindowOrderOnX, testing::ValuesIn(xdesktop::kDesktops),
                         [](const testing::TestParamInfo<xdesktop::Desktop>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
