// Chat at the demo table over loopback: lines typed into the real chat box reach
// the server as chat frames and come back into the history and the two-line box
// as the table passes them on; a computer player's quick phrase shows its bubble
// and speaks its voice on the client, which reads the installed phrase lists.
#include "client/client.h"
#include "protocol/command_catalogue.h"
#include "servers/demo_table.h"
#include "support/loopback_client.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

class DemoChat : public ::testing::Test, public support::LoopbackClient {
protected:
    DemoChat() : LoopbackClient({.realLimitMs = 60000}) {
        // The phrase lists as the program is installed with them.
        const QString installed = QDir(QStringLiteral(ORVANE_PROGRAM_DIR)).filePath(QStringLiteral("chat.ini"));
        EXPECT_TRUE(QFile::copy(installed, platform.programFolder.dir.filePath(QStringLiteral("chat.ini"))));
    }

    QLineEdit* chatBox() const { return qobject_cast<QLineEdit*>(ui::qt::widgetOf(client->MainForm.Chat)); }
    QStringList history() const { return client->chat.Talk().Text1.items(); }
    QString newestBoxLine() const {
        const auto& sysmsg = client->MainForm.Sysmsg;
        return sysmsg[1].ListCount() > 0 ? sysmsg[1].List(0) : sysmsg[0].List(0);
    }
    // Types the line (ASCII: the test keyboard has no other keys) into the chat
    // box and presses Enter, as a person does.
    void typeLine(const QString& line) {
        QTest::keyClicks(chatBox(), line);
        QTest::keyClick(chatBox(), Qt::Key_Return);
    }
};

TEST_F(DemoChat, TypedLinesReachTheTableAndComeBackIntoTheHistory) {
    demotable::DemoOptions options;
    options.seed = 3;
    startDemo(options, true);
    ASSERT_TRUE(tickUntil([&] { return table->phase() == demotable::DemoTable::Phase::AwaitReady; }, 200));
    ASSERT_TRUE(tickUntil([&] { return !client->shell.Users[1].Nickname.isEmpty(); }, 200));
    ASSERT_NE(chatBox(), nullptr);

    typeLine(QStringLiteral("hello all"));
    ASSERT_TRUE(tickUntil([&] { return !history().isEmpty(); }, 100));
    EXPECT_EQ(sent(protocol::CmdChat), 1);
    // The own name reads as "你" in what comes back.
    EXPECT_EQ(history(), QStringList{QStringLiteral("你说道: hello all ")});
    EXPECT_EQ(newestBoxLine(), QStringLiteral("你说道: hello all"));
    EXPECT_TRUE(chatBox()->text().isEmpty());

    // A whisper: the left player's avatar clicked, a line typed after the prefix.
    tickUntil([] { return false; }, 20); // the 800 ms pause after a line
    const QString partner = client->shell.Users[1].Nickname;
    client->MainForm.Tou_Click(1);
    ASSERT_EQ(client->MainForm.Chat.Text(), QStringLiteral("你对%1说: ").arg(partner));
    typeLine(QStringLiteral("your turn"));
    ASSERT_TRUE(tickUntil([&] { return history().size() == 2; }, 100));
    EXPECT_EQ(sent(protocol::CmdChat), 2);
    EXPECT_EQ(history().last(), QStringLiteral("你对%1说: your turn ").arg(partner));
    EXPECT_EQ(newestBoxLine(), QStringLiteral("你对%1说: your turn").arg(partner));
    save(QStringLiteral("demo_chat_lines.png"));
    EXPECT_TRUE(errorLines.empty()) << errorLines.front().toStdString();
}

TEST_F(DemoChat, AComputerPlayersPhraseShowsItsBubbleAndSpeaks) {
    demotable::DemoOptions options;
    options.seed = 3;
    options.turnSeconds = 1; // the client plays by itself
    startDemo(options, true);
    readyAtDemo();
    ASSERT_TRUE(tickUntil([&] { return !client->chat.openSpeakBoxes().empty() || table->handsPlayed() == 3; }, 30000));
    ASSERT_FALSE(client->chat.openSpeakBoxes().empty()) << "no phrase in three hands";
    tickUntil([] { return false; }, 4); // the bubble fades in
    chat::SpeakBoxForm* bubble = client->chat.openSpeakBoxes().back();
    saveWith(QStringLiteral("demo_chat_bubble.png"), {bubble});

    // The bubble shows the client's own phrase, the line the table's text of it.
    const QString phrase = bubble->labPhrase.Caption();
    ASSERT_FALSE(phrase.isEmpty());
    const QStringList list1 = client->chat.huifu().List1.items(), list2 = client->chat.huifu().List2.items();
    EXPECT_TRUE(list1.contains(phrase) || list2.contains(phrase)) << phrase.toStdString();
    EXPECT_TRUE(history().join(QString()).remove(u' ').contains(QString(phrase).remove(u' '))) << phrase.toStdString();
    // The sender's voice of that phrase, on the sender's channel.
    const int list = list1.contains(phrase) ? 1 : 2;
    const int number = static_cast<int>((list == 1 ? list1 : list2).indexOf(phrase)) + 1;
    const QString voiceEnd = QStringLiteral("00%1%2.wav").arg(list * 10).arg(number);
    EXPECT_TRUE(std::any_of(platform.audio.played.begin(), platform.audio.played.end(), [&](const QString& file) {
        return file.endsWith(voiceEnd);
    })) << voiceEnd.toStdString();
    EXPECT_TRUE(errorLines.empty()) << errorLines.front().toStdString();
}

} // namespace
