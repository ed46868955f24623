// Screen test: another player leaves during play. The table seated through the
// dispatcher has played one drawn hand; the leave empties the other seats and opens
// the history and the other-player-left dialog over the table, saved as one PNG as
// the player sees the three windows.
#include "client/client.h"
#include "dispatch/command_catalogue.h"
#include "support/fakes.h"
#include "ui/qt/qt_view.h"

#include <QDir>
#include <QPainter>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

namespace server = dispatch::server;

TEST(EndOfTableScreen, OtherPlayerLeftDialogOverTheTable) {
    const QString folder = qEnvironmentVariable("ORVANE_SCREENSHOTS");
    if (folder.isEmpty()) GTEST_SKIP() << "ORVANE_SCREENSHOTS not set";
    fakes::FakePlatform platform;
    const QString lobby = QStringLiteral("雀友大厅一号桌");
    platform.lobby.windows.insert(lobby);
    platform.clock.setLocalDateTime(QDateTime(QDate(2026, 5, 1), QTime(21, 4, 3)));
    ui::qt::QtViewFactory views;
    platform::Services services = platform.services();
    services.views = &views;
    Client client(services);
    client.shell.Command = QStringLiteral("ann$token$127.0.0.1$2000$") + lobby + QStringLiteral("$3$");
    client.MainForm.Show();
    ASSERT_FALSE(platform.terminator.ended);
    platform.gameSocket.state = platform::TcpSocket::Connected;

    shell::Shell& s = client.shell;
    const auto receive = [&](const shell::CommandFrame& frame) {
        s.AppendToReceiveRing(dispatch::frameBytes(frame));
        s.ReceiveFrame(s.ReceiveRing);
        client.dispatch.DispatchCommand(s.info);
    };
    const QString accounts[4] = {"ann", "bob", "cat", "dan"};
    const QString nicknames[4] = {"阿丽丝", "小王", "老李", "丹丹"};
    const auto profile = [&](int i) {
        server::UserInfoFields u;
        u.account = accounts[i];
        u.nickname = nicknames[i];
        u.title = QStringLiteral("雀圣");
        u.avatar = (i % 2 ? QStringLiteral("w") : QStringLiteral("m")) + QString::number(2 * i + 1);
        u.sex = i % 2 ? 0 : 1;
        u.gold = 12000 + 1500 * i;
        u.levelName = QStringLiteral("长工");
        u.ready = true;
        return u;
    };
    receive(server::userInfo(15, profile(0)));
    for (int i = 0; i < 4; ++i) receive(server::seatName(static_cast<rt::Byte>(1 << i), accounts[i]));
    for (int i = 0; i < 4; ++i) receive(server::userInfo(static_cast<rt::Byte>(1 << i), profile(i)));
    ASSERT_FALSE(platform.terminator.ended);

    // One drawn hand for the history; its sheet was closed with the continue button.
    client.dispatch.juNum = 1;
    for (int i = 0; i < 4; ++i) {
        shell::CommandFrame end = server::handEnd(static_cast<rt::Byte>(1 << i), 0);
        dispatch::putValue(end, 1, 2);
        receive(end);
    }
    ASSERT_FALSE(platform.terminator.ended);
    client.results.Score->setVisible(false);

    // Seat bit 2 (小王) leaves.
    server::ContinueFields fields;
    fields.seatBits = 15 - 2;
    receive(server::continueRequest(dispatch::ContinuePlayersLeft, fields));
    ASSERT_FALSE(platform.terminator.ended);
    shell::OtherExitForm* notice = client.frmOtherExit.peek();
    ASSERT_NE(notice, nullptr);
    ASSERT_TRUE(notice->Visible());
    EXPECT_EQ(notice->Label1.Caption(), QStringLiteral("玩家小王,退出了游戏！游戏结束！"));
    // The fake clock moved on a little while the table was seated.
    EXPECT_TRUE(client.MainForm.Sysmsg[0].List(0).startsWith(QStringLiteral("小王,退出了游戏！ 21:4:")));
    results::HeroForm& hero = client.results.Hero.get();
    ASSERT_TRUE(hero.Visible());

    // The table, then the history over it, then the topmost dialog with its translucency.
    QWidget* table = ui::qt::windowOf(client.MainForm);
    ASSERT_NE(table, nullptr);
    QImage sheet = table->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    const QPoint origin = client.MainForm.pixelGeometry().topLeft();
    QPainter painter(&sheet);
    for (const ui::Form* window : {static_cast<const ui::Form*>(&hero), static_cast<const ui::Form*>(notice)}) {
        QWidget* widget = ui::qt::windowOf(*window);
        ASSERT_NE(widget, nullptr);
        painter.setOpacity(window->alpha() / 255.0);
        painter.drawImage(window->pixelGeometry().topLeft() - origin, widget->grab().toImage());
    }
    painter.end();
    QDir().mkpath(folder);
    ASSERT_TRUE(sheet.save(folder + "/other_player_left.png"));
}

} // namespace
