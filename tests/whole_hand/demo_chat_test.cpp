// Chat at the demo table over loopback: lines typed into the real chat box reach
// the server as chat frames and come back into the history and the two-line box
// as the table passes them on, also when said during the seat change; a whisper
// said during the seat change waits in the box until the new seating, also at the
// next stay after a leave and a connect order; the box
// takes no more than its line carries; a computer player's quick phrase shows its
// bubble and speaks its voice on the client, which reads the installed phrase lists.
#include "client/client.h"
#include "protocol/command_catalogue.h"
#include "runtime/gbk.h"
#include "servers/demo_table.h"
#include "support/loopback_client.h"
#include "support/peers/scripted_player.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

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
    // Plays one hand at a demo table that changes seats after a stay's first hand, and
    // stops once the ready countdown has readied the client and the seat change has
    // cleared its seat bits.
    void playIntoTheSeatChange() {
        demotable::DemoOptions options;
        options.seed = 5;
        options.turnSeconds = 1; // the client plays by itself
        options.computersWin = false;
        options.seatShuffle = true;
        startDemo(options, true);
        ASSERT_NO_FATAL_FAILURE(playTheStaysFirstHand());
    }
    void playTheStaysFirstHand() {
        readyAtDemo();
        ASSERT_TRUE(tickUntil([&] { return table->handsPlayed() == 1; }, 20000)) << "phase " << int(table->phase());
        ASSERT_TRUE(tickUntil([&] { return client->dispatch.g_bShuffleOn == -1; }, 2000)) << "no seat change";
        ASSERT_EQ(client->table.Players[0].SeatBit, 0);
    }
    // Once seated anew, the lobby's leave order, then its connect order with the restore
    // of the window.
    void leaveAndConnectAgain() {
        // The lobby the orders come from: its window is there to be answered and restored.
        platform.lobby.windows.insert(client->shell.g_sLobbyTitle);
        ASSERT_TRUE(tickUntil([&] { return client->table.Players[0].SeatBit != 0; }, 400));
        platform.lobby.deliver(shell::Shell::LobbyMsgLeft);
        ASSERT_TRUE(tickUntil([&] { return !server.hasClient(); }, 400));
        platform.lobby.deliver(shell::Shell::LobbyMsgConnect);
        platform.lobby.deliver(platform::kWmSysCommand, platform::kScRestore);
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

// The own nickname (the account the client logs in with) sets how much of the
// 100-character line is left for the typed text, public or private.
class DemoChatLimit : public DemoChat, public ::testing::WithParamInterface<const char*> {
protected:
    // The text of every chat frame the table received, in order.
    QStringList receivedLines() const {
        QStringList lines;
        for (const QByteArray& f : server.frames())
            if (demotable::commandOf(f) == protocol::CmdChat)
                lines << gbk::decode(
                    QByteArrayView(f).sliced(protocol::layout::kChatText, 2 * protocol::layout::kChatMaxChars));
        return lines;
    }
};

TEST_P(DemoChatLimit, TypingPastWhatTheLineCarriesAddsNothingAndTheTableGetsAllTheBoxTook) {
    const QString nickname = QString::fromLatin1(GetParam());
    demotable::DemoOptions options;
    options.seed = 3;
    startDemo(options, true, QStringLiteral("演示桌$0$"), nickname);
    ASSERT_TRUE(tickUntil([&] { return table->phase() == demotable::DemoTable::Phase::AwaitReady; }, 200));
    ASSERT_TRUE(tickUntil([&] { return !client->shell.Users[1].Nickname.isEmpty(); }, 200));
    ASSERT_NE(chatBox(), nullptr);
    shell::MainForm& form = client->MainForm;
    QString typed;
    for (int i = 0; i < 120; ++i) typed += QChar(u'0' + i % 10);

    // A public line, sent by Enter: the box takes what the line carries after the
    // head, and the table gets every character of it.
    const QString publicHead = nickname + QStringLiteral("说道: ");
    QTest::keyClicks(chatBox(), typed);
    const QString publicText = form.Chat.Text();
    EXPECT_EQ(publicText.toStdString(), typed.left(100 - publicHead.size()).toStdString());
    QTest::keyClick(chatBox(), Qt::Key_Return);
    ASSERT_TRUE(tickUntil([&] { return receivedLines().size() == 1; }, 100));
    EXPECT_EQ(receivedLines()[0].toStdString(), (publicHead + publicText).toStdString());

    // A private line to the left player, its prefix put in front of a full box,
    // sent by the send button.
    QTest::keyClicks(chatBox(), typed);
    form.Tou_Click(1);
    const QString prefix = QStringLiteral("你对%1说: ").arg(client->shell.Users[1].Nickname);
    const QString privateHead = nickname + prefix.mid(1);
    QTest::keyClicks(chatBox(), typed);
    ASSERT_TRUE(form.Chat.Text().startsWith(prefix));
    const QString privateText = form.Chat.Text().mid(prefix.size());
    EXPECT_EQ(privateText.toStdString(), typed.left(100 - privateHead.size()).toStdString());
    QTest::mouseClick(ui::qt::widgetOf(form.Pic1), Qt::LeftButton, {}, form.AnNiu[0].pixelRect().center());
    ASSERT_TRUE(tickUntil([&] { return receivedLines().size() == 2; }, 100));
    EXPECT_EQ(receivedLines()[1].toStdString(), (privateHead + privateText).toStdString());
    EXPECT_TRUE(errorLines.empty()) << errorLines.front().toStdString();
}

INSTANTIATE_TEST_SUITE_P(Nicknames, DemoChatLimit, ::testing::Values("a", "demo", "twelve_chars"),
                         [](const auto& info) { return std::to_string(std::strlen(info.param)) + "_characters"; });

// A line said during the seat change, typed or a quick phrase: the client has
// cleared its seat bits until the new seating and sends the line with seat bit 0.
// The table takes it as the player's, and it comes back into the history and the
// two-line box like any line.
class DemoChatSeatChange : public DemoChat, public ::testing::WithParamInterface<bool> {};

TEST_P(DemoChatSeatChange, ALineSaidWhileTheSeatBitsAreClearedComesBack) {
    const bool phrase = GetParam();
    ASSERT_NO_FATAL_FAILURE(playIntoTheSeatChange());

    QString said;
    if (phrase) {
        client->MainForm.imgword2_Click();
        ui::ListBox& phrases = client->chat.huifu().List2;
        ASSERT_GT(phrases.ListCount(), 0);
        phrases.setListIndex(0);
        said = phrases.Text();
        phrases.fireDblClick();
    } else {
        said = QStringLiteral("hello all");
        typeLine(said);
    }
    const QString line = QStringLiteral("你说道: ") + said;
    const auto heard = [&] {
        const QStringList box = client->MainForm.Sysmsg[0].items() + client->MainForm.Sysmsg[1].items();
        return history().join(QString()).remove(u' ').contains(QString(line).remove(u' ')) && box.contains(line);
    };
    ASSERT_TRUE(tickUntil(heard, 200)) << history().join(u'\n').toStdString();
    const auto chat = std::find_if(server.frames().rbegin(), server.frames().rend(),
                                   [](const QByteArray& f) { return demotable::commandOf(f) == protocol::CmdChat; });
    ASSERT_NE(chat, server.frames().rend());
    EXPECT_EQ(demotable::seatOf(*chat), 0) << "the line went out while the seat bits were cleared";
    EXPECT_TRUE(errorLines.empty()) << errorLines.front().toStdString();
}

INSTANTIATE_TEST_SUITE_P(Lines, DemoChatSeatChange, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "quick_phrase" : "typed_line"; });

// A whisper begun during the seat change: the client's seat bits are cleared, so the
// line would name no partner and the table would pass it on to everybody. It is not
// sent: it stays in the box with its prefix and the system box says why. After the new
// seating the same box goes to the partner's seat alone. Enter, the send button and a
// quick phrase alike.
enum class Sender { Enter, SendButton, Phrase };

const char* senderName(Sender sender) {
    switch (sender) {
    case Sender::Enter: return "enter";
    case Sender::SendButton: return "send_button";
    case Sender::Phrase: return "quick_phrase";
    }
    return "";
}

void PrintTo(Sender sender, std::ostream* os) { *os << senderName(sender); }

class DemoWhisperSeatChange : public DemoChat, public ::testing::WithParamInterface<Sender> {
protected:
    void send(Sender sender) {
        shell::MainForm& form = client->MainForm;
        switch (sender) {
        case Sender::Enter: QTest::keyClick(chatBox(), Qt::Key_Return); return;
        case Sender::SendButton:
            QTest::mouseClick(ui::qt::widgetOf(form.Pic1), Qt::LeftButton, {}, form.AnNiu[0].pixelRect().center());
            return;
        case Sender::Phrase: {
            form.imgword1_Click();
            ui::ListBox& phrases = client->chat.huifu().List1;
            phrases.setListIndex(0);
            phrases.fireDblClick();
            return;
        }
        }
    }
};

TEST_P(DemoWhisperSeatChange, IsKeptInTheBoxUntilTheNewSeatingThenReachesThePartner) {
    const Sender sender = GetParam();
    ASSERT_NO_FATAL_FAILURE(playIntoTheSeatChange());

    shell::MainForm& form = client->MainForm;
    const QString partner = client->shell.Users[1].Nickname;
    const QString partnerAccount = client->table.Players[1].Name;
    form.Tou_Click(1);
    const QString prefix = QStringLiteral("你对%1说: ").arg(partner);
    if (sender != Sender::Phrase) QTest::keyClicks(chatBox(), QStringLiteral("psst"));
    const QString box = form.Chat.Text();
    ASSERT_EQ(box, sender == Sender::Phrase ? prefix : prefix + QStringLiteral("psst"));
    const rt::Long queuedBefore = client->shell.g_lSendWrite;
    send(sender);
    ASSERT_EQ(client->table.Players[0].SeatBit, 0) << "the new seating came before the line was sent";
    EXPECT_EQ(client->shell.g_lSendWrite, queuedBefore) << "the line was queued";
    tickUntil([] { return false; }, 4);
    EXPECT_EQ(sent(protocol::CmdChat), 0);
    EXPECT_EQ(form.Chat.Text(), box);
    EXPECT_EQ(newestBoxLine(), QStringLiteral("座位正在调整，悄悄话没有发出，请稍后再发！"));
    save(QStringLiteral("demo_whisper_kept_in_the_seat_change.png"));

    // Seated again (the 800 ms pause of the Enter over): the box goes to the partner.
    ASSERT_TRUE(tickUntil([&] { return client->table.Players[0].SeatBit != 0; }, 200));
    tickUntil([] { return false; }, 20);
    send(sender);
    ASSERT_TRUE(tickUntil([&] { return sent(protocol::CmdChat) == 1; }, 100));
    const auto chat = std::find_if(server.frames().begin(), server.frames().end(),
                                   [](const QByteArray& f) { return demotable::commandOf(f) == protocol::CmdChat; });
    int partnerBit = 0;
    for (int s = 0; s < 4; ++s)
        if (table->profile(s).Account == partnerAccount) partnerBit = 1 << s;
    ASSERT_NE(partnerBit, 0);
    EXPECT_EQ(demotable::valueOf(*chat, 1), partnerBit);
    EXPECT_EQ(demotable::seatOf(*chat), client->table.Players[0].SeatBit);
    const QString said = sender == Sender::Phrase ? client->chat.huifu().List1.List(0) : QStringLiteral("psst");
    ASSERT_TRUE(tickUntil(
        [&] { return history().join(QString()).remove(u' ').contains(QString(prefix + said).remove(u' ')); }, 100))
        << history().join(u'\n').toStdString();
    EXPECT_TRUE(form.Chat.Text().isEmpty());
    EXPECT_TRUE(errorLines.empty()) << errorLines.front().toStdString();
}

INSTANTIATE_TEST_SUITE_P(Senders, DemoWhisperSeatChange,
                         ::testing::Values(Sender::Enter, Sender::SendButton, Sender::Phrase),
                         [](const auto& info) { return senderName(info.param); });

// Each stay at a table starts afresh: after a stay whose seat change was shown, the
// lobby's leave order and its connect order, the next stay's first hand ends in a seat
// change that is shown again, and a whisper begun during it is held in the box.
TEST_F(DemoChat, TheNextStaysSeatChangeIsShownAndHoldsAWhisper) {
    ASSERT_NO_FATAL_FAILURE(playIntoTheSeatChange());
    ASSERT_NO_FATAL_FAILURE(leaveAndConnectAgain());
    ASSERT_NO_FATAL_FAILURE(playTheStaysFirstHand());

    shell::MainForm& form = client->MainForm;
    EXPECT_TRUE(form.LblShuffle.Visible());
    EXPECT_TRUE(form.LblShuffle.Caption().startsWith(QStringLiteral("正在随机换座中")));
    EXPECT_TRUE(form.ImgShuffle.Visible());
    EXPECT_TRUE(form.WebBrowser2.Visible()) << "the advert";
    save(QStringLiteral("demo_seat_change_of_the_next_stay.png"));

    form.Tou_Click(1);
    QTest::keyClicks(chatBox(), QStringLiteral("psst"));
    const QString box = form.Chat.Text();
    const rt::Long queuedBefore = client->shell.g_lSendWrite;
    QTest::keyClick(chatBox(), Qt::Key_Return);
    ASSERT_EQ(client->table.Players[0].SeatBit, 0) << "the new seating came before the line was sent";
    EXPECT_EQ(client->shell.g_lSendWrite, queuedBefore) << "the whisper was queued";
    EXPECT_EQ(form.Chat.Text(), box);
    EXPECT_EQ(newestBoxLine(), QStringLiteral("座位正在调整，悄悄话没有发出，请稍后再发！"));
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
