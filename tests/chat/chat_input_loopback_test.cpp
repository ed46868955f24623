// Private lines over loopback at a scripted table whose seat change really moves the
// players. The partner is the player whose avatar was clicked: a line sent after the
// new seating goes to the seat that player has then; one sent while the seat bits are
// cleared, or after the partner has left the table, is not sent at all: it stays in the
// chat box with its prefix and the system box says why. Enter, the send button and a
// quick phrase alike. With video on, a click on a remote pane begins the whisper as the
// avatar's click does.
#include "client/client.h"
#include "protocol/command_catalogue.h"
#include "runtime/gbk.h"
#include "support/case_name.h"
#include "support/loopback_client.h"
#include "support/peers/scripted_player.h"
#include "support/scripted_table.h"

#include <gtest/gtest.h>

#include <array>
#include <optional>

namespace {

namespace server = protocol::server;

enum class Sender { Enter, SendButton, Phrase };
enum class When { DuringTheSeatChange, AfterTheNewSeating };

const QString kSeatsUnknown = QStringLiteral("座位正在调整，悄悄话没有发出，请稍后再发！");
const QString kPartnerGone = QStringLiteral("对方已不在本桌，悄悄话没有发出！");

// The first seating: bob on seat bit 1, alice (the client) on 2. bob sits at display
// position 1.
const std::array<QString, 4> kFirstSeating = {QStringLiteral("bob"), QStringLiteral("alice"), QStringLiteral("carol"),
                                              QStringLiteral("dave")};
// The seat change moves bob to seat bit 2 and puts dave on bob's old seat bit 1.
const std::array<QString, 4> kBobMoved = {QStringLiteral("dave"), QStringLiteral("bob"), QStringLiteral("alice"),
                                          QStringLiteral("carol")};
// bob has left: erin sits where he sat.
const std::array<QString, 4> kBobGone = {QStringLiteral("dave"), QStringLiteral("erin"), QStringLiteral("alice"),
                                         QStringLiteral("carol")};

struct WhisperCase {
    const char* name;
    Sender sender;
    When when;
    std::array<QString, 4> newSeating;
    // The seat bit the line goes to; none: it is kept in the box with `reason`.
    std::optional<int> addressee;
    QString reason;
};

void PrintTo(const WhisperCase& c, std::ostream* os) { *os << c.name; }

class PrivateLineAtReseating : public ::testing::TestWithParam<WhisperCase>, public support::LoopbackClient {
protected:
    PrivateLineAtReseating() : LoopbackClient({.realWindows = false}) {}

    // The chat frames the table received.
    std::vector<QByteArray> chatFrames() const {
        std::vector<QByteArray> out;
        for (const QByteArray& f : server.frames())
            if (demotable::commandOf(f) == protocol::CmdChat) out.push_back(f);
        return out;
    }
    QString newestBoxLine() const {
        const auto& sysmsg = client->MainForm.Sysmsg;
        return sysmsg[1].ListCount() > 0 ? sysmsg[1].List(0) : sysmsg[0].List(0);
    }
    // Seated as `own` with the four seat names and profiles, after the enter-table
    // result when `entering`.
    bool seat(const std::array<QString, 4>& accounts, int own, bool entering = false) {
        std::vector<protocol::CommandFrame> frames = support::seatingFrames(accounts, own);
        if (!entering) frames.erase(frames.begin());
        return deliver(frames, [&] { return client->table.Players[0].SeatBit == 1 << own; });
    }
    void send(Sender sender) {
        shell::MainForm& form = client->MainForm;
        switch (sender) {
        case Sender::Enter: form.Chat.fireKeyPress(13); return;
        case Sender::SendButton: form.AnNiu_Click(0); return;
        case Sender::Phrase: {
            ui::ListBox& phrases = client->chat.huifu().List1;
            phrases.setListIndex(0);
            phrases.fireDblClick();
            return;
        }
        }
    }
};

TEST_P(PrivateLineAtReseating, GoesToThePartnersSeatNowOrStaysInTheBox) {
    const WhisperCase& c = GetParam();
    shell::MainForm& form = client->MainForm;
    ASSERT_NO_FATAL_FAILURE(start(QStringLiteral("alice"), QStringLiteral("token"), QStringLiteral("演示桌$0$")));
    ASSERT_TRUE(tickUntil([&] { return server.frames().size() == 1; }, 200));
    ASSERT_TRUE(seat(kFirstSeating, 1, true));
    ASSERT_EQ(client->shell.Users[1].Nickname, QStringLiteral("BOB"));
    client->chat.huifu().List1.AddItem(QStringLiteral("快点吧"));

    // The whisper to bob is begun before the seat change.
    form.Tou_Click(1);
    const QString prefix = QStringLiteral("你对BOB说: ");
    const QString box = c.sender == Sender::Phrase ? prefix : prefix + QStringLiteral("psst");
    form.Chat.setText(box);

    // The table announces the seat change; the player's ready starts it.
    server::ContinueFields fields;
    fields.byte11 = 1;
    ASSERT_TRUE(deliver({server::continueRequest(protocol::ContinueAsk, fields)}, [] { return true; }));
    form.AnNiu_Click(2);
    ASSERT_EQ(client->table.Players[0].SeatBit, 0);
    if (c.when == When::AfterTheNewSeating) ASSERT_TRUE(seat(c.newSeating, 2));

    // A line that goes is queued at once and reaches the table.
    const rt::Long queuedBefore = client->shell.g_lSendWrite;
    send(c.sender);
    const bool queued = client->shell.g_lSendWrite != queuedBefore;
    tickUntil([&] { return !chatFrames().empty(); }, c.addressee ? 200 : 20);
    const std::vector<QByteArray> lines = chatFrames();
    if (!c.addressee) {
        EXPECT_FALSE(queued);
        ASSERT_TRUE(lines.empty()) << "a line went out to seat bit " << demotable::valueOf(lines.front(), 1);
        EXPECT_EQ(form.Chat.Text(), box);
        EXPECT_EQ(client->chat.g_sPrivatePrefix, prefix);
        EXPECT_EQ(newestBoxLine(), c.reason);
        EXPECT_TRUE(client->chat.Talk().Text1.items().join(QString()).contains(c.reason));
        return;
    }
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(demotable::seatOf(lines[0]), 4);
    EXPECT_EQ(demotable::valueOf(lines[0], 1), *c.addressee);
    const QString said = c.sender == Sender::Phrase ? QStringLiteral("快点吧") : QStringLiteral("psst");
    EXPECT_EQ(
        gbk::decode(QByteArrayView(lines[0]).sliced(protocol::layout::kChatText, 2 * protocol::layout::kChatMaxChars)),
        QStringLiteral("ALICE对BOB说: ") + said);
    EXPECT_TRUE(form.Chat.Text().isEmpty());
    EXPECT_TRUE(client->chat.g_sPrivatePrefix.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PrivateLineAtReseating,
    ::testing::Values(
        WhisperCase{"enter during the seat change", Sender::Enter, When::DuringTheSeatChange, {}, {}, kSeatsUnknown},
        WhisperCase{
            "send button during the seat change", Sender::SendButton, When::DuringTheSeatChange, {}, {}, kSeatsUnknown},
        WhisperCase{"phrase during the seat change", Sender::Phrase, When::DuringTheSeatChange, {}, {}, kSeatsUnknown},
        WhisperCase{"enter after the partner moved", Sender::Enter, When::AfterTheNewSeating, kBobMoved, 2, {}},
        WhisperCase{
            "send button after the partner moved", Sender::SendButton, When::AfterTheNewSeating, kBobMoved, 2, {}},
        WhisperCase{"phrase after the partner moved", Sender::Phrase, When::AfterTheNewSeating, kBobMoved, 2, {}},
        WhisperCase{
            "enter after the partner left", Sender::Enter, When::AfterTheNewSeating, kBobGone, {}, kPartnerGone},
        WhisperCase{
            "phrase after the partner left", Sender::Phrase, When::AfterTheNewSeating, kBobGone, {}, kPartnerGone}),
    [](const testing::TestParamInfo<WhisperCase>& info) { return support::caseName(info.param.name); });

} // namespace

// With video on, a remote pane covers the avatar under it: a left click on the pane's
// picture starts the private chat with that player as the avatar's click does, and a
// line sent by Enter goes to that player's seat alone. Another button does nothing.
class PrivateLineFromAPane : public ::testing::Test, public support::LoopbackClient {
protected:
    PrivateLineFromAPane() : LoopbackClient({.realWindows = false}) {}
};

TEST_F(PrivateLineFromAPane, AClickOnTheRemotePaneStartsTheWhisperToItsPlayer) {
    shell::MainForm& form = client->MainForm;
    ASSERT_NO_FATAL_FAILURE(start(QStringLiteral("alice"), QStringLiteral("token"), QStringLiteral("演示桌$0$")));
    ASSERT_TRUE(tickUntil([&] { return server.frames().size() == 1; }, 200));
    ASSERT_TRUE(
        deliver(support::seatingFrames(kFirstSeating, 1), [&] { return client->table.Players[0].SeatBit == 2; }));
    ASSERT_TRUE(form.vshow1[1].hasObject());

    form.vshow1[1].fireMouseUp(ui::kRightButton, 0, 10, 10);
    EXPECT_TRUE(form.Chat.Text().isEmpty()) << "only the left button's click whispers";
    form.vshow1[1].fireMouseDown(ui::kLeftButton, 0, 10, 10);
    form.vshow1[1].fireMouseUp(ui::kLeftButton, 0, 10, 10);
    const QString prefix = QStringLiteral("你对BOB说: ");
    ASSERT_EQ(form.Chat.Text(), prefix);
    form.Chat.setText(prefix + QStringLiteral("psst"));
    form.Chat.fireKeyPress(13);

    std::vector<QByteArray> lines;
    tickUntil(
        [&] {
            lines.clear();
            for (const QByteArray& f : server.frames())
                if (demotable::commandOf(f) == protocol::CmdChat) lines.push_back(f);
            return !lines.empty();
        },
        200);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(demotable::valueOf(lines[0], 1), 1) << "bob's seat bit alone";
    EXPECT_EQ(
        gbk::decode(QByteArrayView(lines[0]).sliced(protocol::layout::kChatText, 2 * protocol::layout::kChatMaxChars)),
        QStringLiteral("ALICE对BOB说: psst"));
}
