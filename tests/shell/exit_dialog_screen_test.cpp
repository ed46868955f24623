// Screen test: the exit dialog over a table in the middle of a hand (with its
// penalty warning), composed as the player sees it, saved as a PNG to judge.
#include "client/client.h"
#include "table/table.h"
#include "support/fakes.h"
#include "ui/qt/qt_view.h"

#include <QDir>
#include <QPainter>
#include <QSet>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

constexpr rt::Byte kSeatBits[4] = {1, 8, 4, 2};

TEST(ExitDialogScreen, TheLeaveQuestionOverARunningHand) {
    const QString folder = qEnvironmentVariable("ORVANE_SCREENSHOTS");
    if (folder.isEmpty()) GTEST_SKIP() << "ORVANE_SCREENSHOTS not set";
    fakes::FakePlatform platform;
    ui::qt::QtViewFactory views;
    platform::Services services = platform.services();
    services.views = &views;
    Client client(services);
    client.shell.Command = QStringLiteral("alice$token$127.0.0.1$2000$雀友大厅一号桌$3$");
    client.MainForm.Show();
    ASSERT_FALSE(platform.terminator.ended);

    // Four seated players and a dealt hand.
    shell::MainForm& f = client.MainForm;
    table::Table& t = client.table;
    const char* names[4] = {"阿丽丝", "小王", "老李", "Bob"};
    for (int k = 0; k <= 3; ++k) {
        t.Players[k].SeatBit = kSeatBits[k];
        client.shell.LoadGifResource(rt::CIntText(client.shell.g_sPicAvatar[k * 5]), QStringLiteral("GIF"), f.Tou[k]);
        f.Nid[k].setCaption(QString::fromUtf8(names[k]));
        f.Cash[k].setCaption(QStringLiteral("金币:%1").arg(9000 + 700 * k));
    }
    t.ClearTable();
    t.ResetTableDisplay();
    t.ResetHandData();
    t.StartHandDisplay();
    t.g_iWallHead = 30;
    t.g_iWallTail = 28;
    t.ShowCompass();
    const rt::Integer own[12] = {0x23, 0x81, 0x45, 0x16, 0x29, 0x84, 0x41, 0x22, 0x88, 0x47, 0x21, 0x16};
    for (int round = 0; round < 3; ++round)
        for (int pos : {0, 3, 2, 1}) {
            table::Values v;
            for (int j = 0; j < 4; ++j) v[j] = own[4 * round + j];
            t.JiePai(kSeatBits[pos], 4, v);
        }
    client.dispatch.g_bHandRunning = -1;

    client.shell.ShowExitDialog();
    shell::ExitForm& dialog = client.frmExit.get();
    ASSERT_TRUE(dialog.Label2.Visible());

    QWidget* table = ui::qt::windowOf(f);
    QWidget* box = ui::qt::windowOf(dialog);
    ASSERT_NE(table, nullptr);
    ASSERT_NE(box, nullptr);
    ASSERT_TRUE(box->isVisible());
    QImage shot = table->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    const QImage dialogShot = box->grab().toImage();
    EXPECT_EQ(dialogShot.size(), QSize(300, 150));
    // The dialog sits centred over the table, translucent.
    const QPoint at = dialog.pixelGeometry().topLeft() - f.pixelGeometry().topLeft();
    EXPECT_EQ(at, QPoint((shot.width() - 300) / 2, (shot.height() - 150) / 2));
    QPainter painter(&shot);
    painter.setOpacity(dialog.alpha() / 255.0);
    painter.drawImage(at, dialogShot);
    painter.end();
    // The dialog shows its own picture, text and buttons: many colours inside it.
    QSet<QRgb> colours;
    for (int y = 0; y < 150; y += 3)
        for (int x = 0; x < 300; x += 3) colours.insert(dialogShot.pixel(x, y));
    EXPECT_GT(colours.size(), 30);
    QDir().mkpath(folder);
    ASSERT_TRUE(shot.save(folder + "/exit_dialog.png"));
}

} // namespace
