// Screen test: another player leaves during play. The table seated through the
// dispatcher has played one drawn hand; the leave empties the other seats and opens
// the history and the other-player-left dialog over the table, saved as one PNG as
// the player sees the three windows.
#include "support/screen.h"

#include <gtest/gtest.h>

namespace {

namespace server = protocol::server;

using EndOfTableScreen = support::ScreenTest;

TEST_F(EndOfTableScreen, OtherPlayerLeftDialogOverTheTable) {
    const QString lobby = QStringLiteral("雀友大厅一号桌");
    platform.lobby.windows.insert(lobby);
    platform.clock.setLocalDateTime(QDateTime(QDate(2026, 5, 1), QTime(21, 4, 3)));
    start(support::sampleCommandLine(QStringLiteral("ann")));
    platform.gameSocket.state = platform::TcpSocket::Connected;

    auto profiles = support::sampleProfiles();
    for (server::UserInfoFields& u : profiles) {
        u.title = QStringLiteral("雀圣");
        u.ready = true;
    }
    seatThroughFrames(profiles);
    ASSERT_FALSE(platform.terminator.ended);

    // One drawn hand for the history; its sheet was closed with the continue button.
    client->dispatch.juNum = 1;
    for (int i = 0; i < 4; ++i) {
        protocol::CommandFrame end = server::handEnd(static_cast<rt::Byte>(1 << i), 0);
        protocol::putValue(end, 1, 2);
        receive(end);
    }
    ASSERT_FALSE(platform.terminator.ended);
    client->results.Score->setVisible(false);

    // Seat bit 2 (小王) leaves.
    server::ContinueFields fields;
    fields.seatBits = 15 - 2;
    receive(server::continueRequest(protocol::ContinuePlayersLeft, fields));
    ASSERT_FALSE(platform.terminator.ended);
    shell::OtherExitForm* notice = client->frmOtherExit.peek();
    ASSERT_NE(notice, nullptr);
    ASSERT_TRUE(notice->Visible());
    EXPECT_EQ(notice->Label1.Caption(), QStringLiteral("玩家小王,退出了游戏！游戏结束！"));
    // The fake clock moved on a little while the table was seated.
    EXPECT_TRUE(client->MainForm.Sysmsg[0].List(0).startsWith(QStringLiteral("小王,退出了游戏！ 21:4:")));
    results::HeroForm& hero = client->results.Hero.get();
    ASSERT_TRUE(hero.Visible());

    // The table, then the history over it, then the topmost dialog with its translucency.
    save(tableWith({&hero, notice}), QStringLiteral("other_player_left.png"));
}

} // namespace
