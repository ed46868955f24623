// Screen test: a table seated through the dispatcher (the own profile, four seat
// names and four profiles, three of them ready), saved as a PNG.
#include "client/client.h"
#include "dispatch/command_catalogue.h"
#include "support/fakes.h"
#include "ui/qt/qt_view.h"

#include <QDir>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

namespace server = dispatch::server;

TEST(SeatingScreen, SeatedTableShowsFourPanels) {
    const QString folder = qEnvironmentVariable("ORVANE_SCREENSHOTS");
    if (folder.isEmpty()) GTEST_SKIP() << "ORVANE_SCREENSHOTS not set";
    fakes::FakePlatform platform;
    ui::qt::QtViewFactory views;
    platform::Services services = platform.services();
    services.views = &views;
    Client client(services);
    client.shell.Command = QStringLiteral("ann$token$127.0.0.1$2000$雀友大厅一号桌$3$");
    client.MainForm.Show();
    ASSERT_FALSE(platform.terminator.ended);

    shell::Shell& s = client.shell;
    const auto receive = [&](const shell::CommandFrame& frame) {
        s.AppendToReceiveRing(dispatch::frameBytes(frame));
        s.ReceiveFrame(s.ReceiveRing);
        client.dispatch.DispatchCommand(s.info);
    };
    const QString accounts[4] = {"ann", "bob", "cat", "dan"};
    const QString nicknames[4] = {"阿丽丝", "小王", "老李", "丹丹"};
    const QString titles[4] = {"雀圣", "新手", "高手", "侠客"};
    const auto profile = [&](int i) {
        server::UserInfoFields u;
        u.account = accounts[i];
        u.nickname = nicknames[i];
        u.title = titles[i];
        u.avatar = (i % 2 ? QStringLiteral("w") : QStringLiteral("m")) + QString::number(2 * i + 1);
        u.sex = i % 2 ? 0 : 1;
        u.gold = 12000 + 1500 * i;
        u.levelName = QStringLiteral("长工");
        u.ready = i != 0;
        u.wealthMultiple = 150;
        return u;
    };
    receive(server::userInfo(15, profile(0)));
    for (int i = 0; i < 4; ++i) receive(server::seatName(static_cast<rt::Byte>(1 << i), accounts[i]));
    for (int i = 0; i < 4; ++i) receive(server::userInfo(static_cast<rt::Byte>(1 << i), profile(i)));
    ASSERT_FALSE(platform.terminator.ended);

    const shell::MainForm& form = client.MainForm;
    for (int k = 0; k <= 3; ++k) {
        EXPECT_FALSE(form.Tou[k].picture().isNull()) << k;
        EXPECT_TRUE(form.Nid[k].Caption().startsWith(u'[')) << k;
        EXPECT_EQ(form.OK[k].Visible(), k != 0) << k;
    }
    QWidget* window = ui::qt::windowOf(client.MainForm);
    ASSERT_NE(window, nullptr);
    QDir().mkpath(folder);
    ASSERT_TRUE(window->grab().toImage().save(folder + "/seated_table.png"));
}

} // namespace
