// Screen test: the exit dialog over a table in the middle of a hand (with its
// penalty warning), composed as the player sees it, saved as a PNG to judge.
#include "support/screen.h"
#include "table/table.h"

#include <QSet>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

constexpr rt::Byte kSeatBits[4] = {1, 8, 4, 2};

using ExitDialogScreen = support::ScreenTest;

TEST_F(ExitDialogScreen, TheLeaveQuestionOverARunningHand) {
    start(support::sampleCommandLine(QStringLiteral("alice")));

    // Four seated players and a dealt hand.
    shell::MainForm& f = client->MainForm;
    table::Table& t = client->table;
    const QString names[4] = {"阿丽丝", "小王", "老李", "Bob"};
    for (int k = 0; k <= 3; ++k) {
        t.Players[k].SeatBit = kSeatBits[k];
        support::showPanel(*client, k, k * 5, names[k], 9000 + 700 * k);
    }
    startSampleHand();
    const rt::Integer own[12] = {0x23, 0x81, 0x45, 0x16, 0x29, 0x84, 0x41, 0x22, 0x88, 0x47, 0x21, 0x16};
    for (int round = 0; round < 3; ++round)
        for (int pos : {0, 3, 2, 1}) {
            table::Values v;
            for (int j = 0; j < 4; ++j) v[j] = own[4 * round + j];
            t.JiePai(kSeatBits[pos], 4, v);
        }
    client->dispatch.g_bHandRunning = -1;

    client->shell.ShowExitDialog();
    shell::ExitForm& dialog = client->frmExit.get();
    ASSERT_TRUE(dialog.Label2.Visible());

    QWidget* box = ui::qt::windowOf(dialog);
    ASSERT_NE(box, nullptr);
    ASSERT_TRUE(box->isVisible());
    // The dialog sits centred over the table, translucent.
    const QImage shot = tableWith({&dialog});
    const QImage dialogShot = grab(dialog);
    EXPECT_EQ(dialogShot.size(), QSize(300, 150));
    const QPoint at = dialog.pixelGeometry().topLeft() - f.pixelGeometry().topLeft();
    EXPECT_EQ(at, QPoint((shot.width() - 300) / 2, (shot.height() - 150) / 2));
    // The dialog shows its own picture, text and buttons: many colours inside it.
    QSet<QRgb> colours;
    for (int y = 0; y < 150; y += 3)
        for (int x = 0; x < 300; x += 3) colours.insert(dialogShot.pixel(x, y));
    EXPECT_GT(colours.size(), 30);
    save(shot, QStringLiteral("exit_dialog.png"));
}

} // namespace
