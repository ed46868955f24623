// The host's table with several people at it. Each person is a connection of the
// test's own (a SeatLink that keeps every frame it is sent) played by the client's
// time-out rule: it readies when seated and when asked to continue, calls 5 头 5 摸
// when it deals, passes every claim and discards its drawn tile; its frames reach
// the table on the next pass of the event loop, as a connection's would. The table's
// pauses run on a clock a hundred times faster than the wall's.
#include "client/client.h"
#include "protocol/command_catalogue.h"
#include "protocol/user_info.h"
#include "runtime/gbk.h"
#include "servers/game_server.h"
#include "support/dispatch_frames.h"
#include "support/fakes.h"
#include "support/laid_out_table.h"
#include "support/peers/time_out_rule.h"
#include "table_engine/table_engine.h"
#include "table_host/host_tables.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <memory>
#include <optional>

namespace {

using namespace protocol;
using loopback::GameServer;
using tablehost::Account;
using tablehost::Entry;
using tablehost::FrameVerdict;
using tablehost::HostTable;
using tablehost::LeaveReason;
using tablehost::Settlement;
namespace off = protocol::frame_offset;

constexpr int kClockScale = 100;

int valueOf(const CommandFrame& f, int i) { return f[off::kValues + 2 * i] << 8 | f[off::kValues + 2 * i + 1]; }
int commandOf(const CommandFrame& f) { return f[off::kCmdLow]; }
int seatBitOf(const CommandFrame& f) { return f[off::kSeatBit]; }

QString chatTextOf(const CommandFrame& f) {
    int end = layout::kChatText;
    while (end < 216 && f[end] != 0) ++end;
    return gbk::decode(
        std::span<const rt::Byte>(f.begin() + layout::kChatText, static_cast<std::size_t>(end - layout::kChatText)));
}

QString noticeTextOf(const CommandFrame& f) {
    int end = layout::kNotice;
    while (end <= layout::kNoticeLast && f[end] != 0) ++end;
    return gbk::decode(
        std::span<const rt::Byte>(f.begin() + layout::kNotice, static_cast<std::size_t>(end - layout::kNotice)));
}

class Person : public tablehost::SeatLink {
public:
    Person(HostTable& table, QString account, double userId)
        : account(std::move(account)), userId(userId), m_table(table) {}

    void sendFrame(const CommandFrame& frame) override {
        received.push_back(frame);
        react(frame);
    }
    QString peerAddress() const override { return QStringLiteral("127.0.0.2"); }

    // The frame reaches the table on the next pass of the event loop.
    void send(const CommandFrame& frame) {
        ++sent;
        QTimer::singleShot(0, &m_context, [this, frame] {
            if (!gone) answers.push_back(m_table.frameFrom(*this, frame));
        });
    }
    void send(const CommandRecord& rec) { send(frameFromRecord(rec)); }
    int count(int command) const {
        return static_cast<int>(std::count_if(received.begin(), received.end(),
                                              [&](const CommandFrame& f) { return commandOf(f) == command; }));
    }
    Account store(double gold = 10000) const { return {account, userId, gold, 0}; }

    const QString account;
    const double userId;

private:
    peers::TimeOutRule m_rule{account};

public:
    std::vector<CommandFrame> received;
    std::vector<FrameVerdict> answers; // what frameFrom said to each frame sent
    std::size_t sent = 0;
    // Sees each frame the table sends, after the time-out rule's answer is queued.
    std::function<void(const CommandFrame&)> onFrame;
    rt::Byte& seatBit = m_rule.seatBit;
    std::vector<int>& hand = m_rule.hand;
    std::uint32_t reconnectId = 0;
    bool autoPlay = true;
    bool autoReady = true;
    bool gone = false;

private:
    void react(const CommandFrame& f) {
        m_rule.play = autoPlay;
        m_rule.readyWhenSeated = m_rule.readyAfterHand = autoReady;
        for (const CommandRecord& answer : m_rule.answer(frameBytes(f))) send(answer);
        if (commandOf(f) == CmdContinue && valueOf(f, 3) == ContinueNextTable) {
            reconnectId = 0;
            for (int i = 3; i >= 0; --i) reconnectId = reconnectId << 8 | f[layout::kReconnectId + i];
        }
        if (onFrame) onFrame(f);
    }

    HostTable& m_table;
    QObject m_context;
};

CommandFrame loginFrame(const QString& account) {
    CommandFrame frame{};
    writeLoginFrame(frame, account, QStringLiteral("CODE"));
    return frame;
}

CommandFrame chatLine(rt::Byte from, rt::Byte to, const QString& text) {
    CommandFrame frame = frameFromRecord(chatRecord(from, 0, to));
    putGbkText(frame, layout::kChatText, text, 2 * layout::kChatMaxChars);
    return frame;
}

class HostTableTest : public testing::Test {
protected:
    HostTableTest() {
        options.seed = 3;
        options.computerDelayMs = 0;
        options.dealDelayMs = 0;
        options.graceSeconds = 0;
        // Far beyond the waits of the tests that hold a ready back (the deadline's own tests set the host's 60 s).
        options.readyDeadlineMs = 600000;
        options.after = [this](int ms, std::function<void()> work) {
            QTimer::singleShot(ms / kClockScale, &m_clock, std::move(work));
        };
    }
    ~HostTableTest() override {
        if (HasFailure())
            for (const QString& line : lines) fprintf(stderr, "  log: %s\n", qPrintable(line));
    }

    void open() {
        table = tablehost::makeHostTable(1, options);
        table->log = [this](const QString& line) { lines.push_back(line); };
        table->onSettled = [this](const Settlement& s) { settled.push_back(s); };
        table->onLeft = [this](const QString& account, LeaveReason why) {
            left.push_back(account);
            reasons.push_back(why);
        };
    }
    Person& person(const QString& account) {
        people.push_back(std::make_unique<Person>(*table, account, 5000 + static_cast<double>(people.size())));
        return *people.back();
    }
    Entry enter(Person& p, std::optional<double> watch = {}, double gold = 10000) {
        return table->enter(p, loginFrame(p.account), p.store(gold), watch);
    }
    bool logged(const QString& line) const { return std::find(lines.begin(), lines.end(), line) != lines.end(); }
    int loggedStarting(const QString& head) const {
        return static_cast<int>(
            std::count_if(lines.begin(), lines.end(), [&](const QString& l) { return l.startsWith(head); }));
    }
    bool handsEnded(const Person& p, int hands, int timeoutMs = 20000) {
        return GameServer::waitFor([&] { return p.count(CmdHandEnd) >= 4 * hands; }, timeoutMs);
    }

    tablehost::TableOptions options;
    std::vector<std::unique_ptr<Person>> people;
    std::unique_ptr<HostTable> table;
    std::vector<QString> lines;
    std::vector<Settlement> settled;
    std::vector<QString> left;
    std::vector<LeaveReason> reasons;

private:
    QObject m_clock;
};

// --- Seats ------------------------------------------------------------------------------

// People sit at the free seats in turn: each newcomer's seat was a computer player's,
// whose leave and the newcomer's profile the others get. The table deals only once
// every person is ready, and each profile carries the account's user id.
TEST_F(HostTableTest, PeopleSitAtFreeSeatsAndTheTableDealsOnlyWithEveryPersonReady) {
    open();
    Person& alice = person(QStringLiteral("alice"));
    Person& bob = person(QStringLiteral("bob"));
    bob.autoReady = false;
    ASSERT_EQ(enter(alice), Entry::Seated);
    ASSERT_EQ(enter(bob), Entry::Seated);
    EXPECT_TRUE(logged(QStringLiteral("seated alice at table 1, seat 0")));
    EXPECT_TRUE(logged(QStringLiteral("seated bob at table 1, seat 1")));

    // Alice's own seating: the result, four names, her profile, four profiles; then bob's arrival.
    ASSERT_GE(alice.received.size(), 12u);
    EXPECT_EQ(commandOf(alice.received[0]), CmdEnterTable);
    EXPECT_EQ(valueOf(alice.received[0], 3), EnterAccepted);
    EXPECT_EQ(commandOf(alice.received[10]), CmdUserLeft);
    EXPECT_EQ(bytesAsChars(alice.received[10], layout::kAccount, layout::kAccountBytes), QStringLiteral("qingzhu"));
    EXPECT_EQ(commandOf(alice.received[11]), CmdUserInfo);
    EXPECT_EQ(seatBitOf(alice.received[11]), 2);
    UserInfo own;
    const auto ownProfile = std::find_if(bob.received.begin(), bob.received.end(), [](const CommandFrame& f) {
        return commandOf(f) == CmdUserInfo && seatBitOf(f) == 15;
    });
    ASSERT_NE(ownProfile, bob.received.end());
    DecodeUserInfo(own, *ownProfile);
    EXPECT_EQ(own.Account, QStringLiteral("bob"));
    EXPECT_EQ(own.UserId, bob.userId);
    EXPECT_EQ(own.Gold, 10000);

    // Alice, her seating taken again after the leave, and the two computer players are
    // ready; bob is not: no deal.
    ASSERT_TRUE(GameServer::waitFor([&] { return alice.count(CmdSeatName) == 8 && alice.seatBit != 0; }));
    ASSERT_TRUE(GameServer::waitFor([&] { return alice.count(CmdPlayerReady) >= 3; }));
    GameServer::waitFor([] { return false; }, 300);
    EXPECT_EQ(alice.count(CmdRoundSetup), 0);
    bob.send(readyRecord(bob.seatBit));
    ASSERT_TRUE(GameServer::waitFor([&] { return alice.count(CmdRoundSetup) == 1 && bob.count(CmdRoundSetup) == 1; }));
}

// A client takes another's leave between hands as the end of its seating, its own ready
// included: the table sends a client that was ready its seating again at once (the
// ready mark goes), and deals only after that client readied again with the seat bits
// the seating gave it, since a hand start to a client without seat bits ends it.
TEST_F(HostTableTest, ALeaveBetweenHandsHoldsTheDealUntilTheClientHasItsSeatingAgain) {
    open();
    Person& alice = person(QStringLiteral("alice"));
    ASSERT_EQ(enter(alice), Entry::Seated);
    ASSERT_TRUE(GameServer::waitFor([&] { return alice.count(CmdPlayerReady) >= 1; }));
    alice.autoReady = false;
    Person& bob = person(QStringLiteral("bob"));
    ASSERT_EQ(enter(bob), Entry::Seated);
    ASSERT_TRUE(GameServer::waitFor([&] { return bob.count(CmdPlayerReady) >= 3; }));
    GameServer::waitFor([] { return false; }, 300);
    EXPECT_EQ(alice.count(CmdRoundSetup) + bob.count(CmdRoundSetup), 0) << "dealt to a client without its seat";

    ASSERT_NE(alice.seatBit, 0) << "the seating came with the leave";
    alice.send(readyRecord(alice.seatBit));
    ASSERT_TRUE(GameServer::waitFor([&] { return alice.count(CmdRoundSetup) == 1 && bob.count(CmdRoundSetup) == 1; }));
    const auto firstOf = [&](int command) {
        return std::find_if(alice.received.begin(), alice.received.end(),
                            [&](const CommandFrame& f) { return commandOf(f) == command; });
    };
    const auto lastSeatName = std::find_if(alice.received.rbegin(), alice.received.rend(),
                                           [](const CommandFrame& f) { return commandOf(f) == CmdSeatName; });
    EXPECT_EQ(alice.count(CmdSeatName), 8);
    EXPECT_LT(lastSeatName.base(), firstOf(CmdRoundSetup));
}

// The real client on fakes, started by a lobby, its table laid out for `account`.
void layOutForPerson(fakes::FakePlatform& platform, Client& client, const QString& account) {
    const QString lobby = QStringLiteral("Lobby of the host table tests");
    platform.lobby.windows.insert(lobby);
    client.shell.g_sLobbyTitle = lobby;
    client.shell.g_bLinkReady = -1;
    support::layOutTable(client);
    support::loadOtherSeatPanels(client);
    client.table.Players[0].Name = account;
}

// What the real client of `p` shows on its four panels (own first) once it has taken
// every frame the table sent it, on fakes; empty where a panel shows nobody.
std::array<QString, 4> panelsShownTo(const Person& p) {
    fakes::FakePlatform platform;
    Client client{platform.services()};
    layOutForPerson(platform, client, p.account);
    for (const CommandFrame& f : p.received) EXPECT_TRUE(support::receiveFrameUnlessEnded(client, f)) << commandOf(f);
    std::array<QString, 4> shown;
    for (int k = 0; k < 4; ++k) shown[static_cast<std::size_t>(k)] = client.MainForm.Nid[k].Caption();
    return shown;
}

// A person who takes a computer player's seat between hands shows on that seat's panel
// at every other person's client, whatever its own seat: the leave before the
// newcomer's profile clears the client's seat bits, and the profile still finds its
// place (the others not ready, so no seating follows that would put it right).
TEST_F(HostTableTest, ANewcomerShowsOnItsSeatsPanelAtEveryOtherClient) {
    open();
    std::vector<Person*> seated;
    for (const char* name : {"alice", "carol", "dave", "bob"}) {
        Person& p = person(QString::fromLatin1(name));
        p.autoReady = false;
        ASSERT_EQ(enter(p), Entry::Seated) << name;
        seated.push_back(&p);
    }
    // Each of the first three saw a leave for every person who came after it.
    ASSERT_TRUE(GameServer::waitFor([&] {
        return seated[0]->count(CmdUserLeft) == 3 && seated[1]->count(CmdUserLeft) == 2 &&
               seated[2]->count(CmdUserLeft) == 1;
    }));
    GameServer::waitFor([] { return false; }, 200);
    for (int viewer = 0; viewer < 3; ++viewer) {
        const std::array<QString, 4> shown = panelsShownTo(*seated[static_cast<std::size_t>(viewer)]);
        for (int seat = 0; seat < 4; ++seat)
            EXPECT_EQ(shown[static_cast<std::size_t>((viewer + 4 - seat) % 4)].toStdString(),
                      "[新手] " + seated[static_cast<std::size_t>(seat)]->account.toStdString())
                << seated[static_cast<std::size_t>(viewer)]->account.toStdString() << "'s client, seat " << seat;
    }
}

// A person played by the real client on fakes: each frame the table sends goes through
// its receive ring into its dispatcher, what it queues for sending reaches the table on
// the next pass of the event loop, and the test presses its ready button (继续).
class ClientPerson : public tablehost::SeatLink {
public:
    ClientPerson(HostTable& table, QString account) : account(std::move(account)), m_table(table) {
        layOutForPerson(platform, client, this->account);
    }
    void sendFrame(const CommandFrame& frame) override {
        received.push_back(frame);
        EXPECT_TRUE(support::receiveFrameUnlessEnded(client, frame)) << commandOf(frame);
        passSentFrames();
    }
    QString peerAddress() const override { return QStringLiteral("127.0.0.2"); }
    void pressReady() {
        client.MainForm.AnNiu_Click(2);
        passSentFrames();
    }
    // The account each panel shows, own first; empty where it shows nobody.
    std::array<QString, 4> panels() const {
        std::array<QString, 4> shown;
        for (int k = 0; k < 4; ++k)
            if (!client.MainForm.Nid[k].Caption().isEmpty())
                shown[static_cast<std::size_t>(k)] = client.table.Players[k].Name;
        return shown;
    }

    const QString account;
    std::vector<CommandFrame> received;
    fakes::FakePlatform platform;
    Client client{platform.services()};

private:
    void passSentFrames() {
        shell::Shell& s = client.shell;
        while (s.g_lSendRead != s.g_lSendWrite) {
            CommandFrame frame;
            for (int i = 0; i < protocol::kFrameSize; ++i)
                frame[static_cast<std::size_t>(i)] = s.SendRing[s.g_lSendRead + i];
            s.g_lSendRead = (s.g_lSendRead + protocol::kFrameSize) % protocol::kRingSize;
            QTimer::singleShot(0, &m_context, [this, frame] { m_table.frameFrom(*this, frame); });
        }
    }

    HostTable& m_table;
    QObject m_context;
};

// The accounts at the four seats, by the last seat names among `frames`.
std::array<QString, 4> seatAccounts(const std::vector<CommandFrame>& frames) {
    std::array<QString, 4> at;
    for (const CommandFrame& f : frames)
        if (commandOf(f) == CmdSeatName && seatBitOf(f) != 0)
            at[static_cast<std::size_t>(std::countr_zero(static_cast<unsigned>(seatBitOf(f))))] =
                bytesAsChars(f, layout::kAccount, layout::kAccountBytes);
    return at;
}

// A seat changes hands while a person is ready, after its ready came without seat bits
// (a leave before it had cleared them) and got the seating: the table asks it to ready
// again, and its real client still shows each seat's player on that seat's panel.
TEST_F(HostTableTest, ASeatChangeWhileAPersonIsReadyKeepsItsPanelsRight) {
    open();
    Person& alice = person(QStringLiteral("alice"));
    alice.autoReady = false;
    ASSERT_EQ(enter(alice), Entry::Seated);
    ClientPerson carol(*table, QStringLiteral("carol"));
    ASSERT_EQ(table->enter(carol, loginFrame(carol.account), {carol.account, 6001, 10000, 0}, {}), Entry::Seated);
    Person& dave = person(QStringLiteral("dave"));
    dave.autoReady = false;
    ASSERT_EQ(enter(dave), Entry::Seated);
    ASSERT_TRUE(GameServer::waitFor([&] { return alice.count(CmdUserLeft) == 2; }));
    GameServer::waitFor([] { return false; }, 200);
    carol.pressReady();
    // The computer player of seat 3 and carol are ready.
    ASSERT_TRUE(GameServer::waitFor([&] { return alice.count(CmdPlayerReady) == 2; }));
    GameServer::waitFor([] { return false; }, 200);
    const auto shownRight = [&](const char* when) {
        const std::array<QString, 4> seats = seatAccounts(carol.received);
        const std::array<QString, 4> shown = carol.panels();
        for (int seat = 0; seat < 4; ++seat)
            EXPECT_EQ(shown[static_cast<std::size_t>((1 + 4 - seat) % 4)].toStdString(),
                      seats[static_cast<std::size_t>(seat)].toStdString())
                << when << ", seat " << seat;
    };
    shownRight("carol ready");

    // dave leaves between hands: a computer player takes his seat while carol is ready.
    dave.gone = true;
    EXPECT_EQ(table->frameFrom(dave, leaveFrame(dave.seatBit)), FrameVerdict::Taken);
    ASSERT_TRUE(GameServer::waitFor([&] { return alice.count(CmdUserLeft) == 3; }));
    GameServer::waitFor([] { return false; }, 200);
    shownRight("dave's seat changed hands");

    // Both ready again: the hand is dealt, and carol's client has its seat for it.
    carol.pressReady();
    alice.send(readyRecord(alice.seatBit));
    ASSERT_TRUE(GameServer::waitFor([&] { return alice.count(CmdRoundSetup) == 1; }));
    GameServer::waitFor([] { return false; }, 200);
    EXPECT_EQ(carol.client.table.Players[0].SeatBit, 2);
    shownRight("the deal");
}

// A login that would make a fifth person, a second login of an account at the table,
// a watching line naming nobody seated: the enter-table result's refusal, value(3) 2.
TEST_F(HostTableTest, AFullTableASecondLoginAndAWatcherOfNobodyAreRefused) {
    open();
    for (const char* name : {"alice", "bob", "carol", "dave"}) {
        Person& p = person(QString::fromLatin1(name));
        p.autoReady = false;
        ASSERT_EQ(enter(p), Entry::Seated) << name;
    }
    const struct {
        const char* account;
        std::optional<double> watch;
        Entry entry;
    } cases[] = {
        {"erin", std::nullopt, Entry::Full},
        {"alice", std::nullopt, Entry::Full},
        {"frank", 4242.0, Entry::UnknownWatched},
    };
    for (const auto& c : cases) {
        Person& p = person(QString::fromLatin1(c.account));
        EXPECT_EQ(enter(p, c.watch), c.entry) << c.account;
        ASSERT_EQ(p.received.size(), 1u) << c.account;
        EXPECT_EQ(commandOf(p.received[0]), CmdEnterTable);
        EXPECT_EQ(valueOf(p.received[0], 3), EnterStartRefused) << c.account;
    }
    EXPECT_TRUE(left.empty());
}

// A person who comes during a hand waits for its end, then takes a computer player's
// seat (the others get that seat's leave and the newcomer's profile), and the next
// hand is dealt to both.
TEST_F(HostTableTest, APersonWhoComesDuringAHandSitsDownAtItsEnd) {
    open();
    Person& alice = person(QStringLiteral("alice"));
    ASSERT_EQ(enter(alice), Entry::Seated);
    ASSERT_TRUE(GameServer::waitFor([&] { return alice.count(CmdRoundSetup) == 1; }));
    Person& carol = person(QStringLiteral("carol"));
    ASSERT_EQ(enter(carol), Entry::WaitsForHandEnd);
    // Told at once, in the system box, that she waits for the hand's end.
    ASSERT_EQ(carol.received.size(), 2u);
    EXPECT_EQ(valueOf(carol.received[0], 3), EnterAccepted);
    EXPECT_EQ(commandOf(carol.received[1]), CmdChat);
    EXPECT_EQ(chatTextOf(carol.received[1]), QStringLiteral("系统提示: 本局正在进行，本局结束后您将入座。"));
    ASSERT_TRUE(handsEnded(alice, 1));
    ASSERT_TRUE(GameServer::waitFor([&] { return carol.count(CmdUserInfo) >= 5; }));
    EXPECT_EQ(carol.count(CmdEnterTable), 1) << "answered once";
    // And again once seated: after her own seating.
    const auto seatedLine = std::find_if(carol.received.begin() + 2, carol.received.end(), [](const CommandFrame& f) {
        return commandOf(f) == CmdChat && chatTextOf(f) == QStringLiteral("系统提示: 本局已结束，您已入座。");
    });
    ASSERT_NE(seatedLine, carol.received.end());
    EXPECT_EQ(std::count_if(carol.received.begin(), seatedLine,
                            [](const CommandFrame& f) { return commandOf(f) == CmdUserInfo; }),
              5);
    EXPECT_TRUE(logged(QStringLiteral("seated carol at table 1, seat 1")));
    const auto firstEnd = std::find_if(alice.received.begin(), alice.received.end(),
                                       [](const CommandFrame& f) { return commandOf(f) == CmdHandEnd; });
    const auto leave = std::find_if(alice.received.begin(), alice.received.end(),
                                    [](const CommandFrame& f) { return commandOf(f) == CmdUserLeft; });
    ASSERT_NE(leave, alice.received.end());
    EXPECT_LT(firstEnd, leave) << "the seat changes hands after the hand";
    EXPECT_EQ(commandOf(leave[1]), CmdUserInfo);
    EXPECT_EQ(seatBitOf(leave[1]), 2);
    ASSERT_TRUE(
        GameServer::waitFor([&] { return carol.count(CmdRoundSetup) == 1 && alice.count(CmdRoundSetup) == 2; }));
}

// --- Leaving ----------------------------------------------------------------------------

struct LeaveCase {
    const char* name;
    bool duringHand;
    bool lost; // the connection is lost, else the leave frame
};

class HostTableLeaving : public HostTableTest, public testing::WithParamInterface<LeaveCase> {};

// Between hands a leave frees the seat at once; during a hand a computer player plays
// the seat to the hand's end, which charges the person, and then the seat is free. The
// one who went is sent nothing more. When the last person goes, the table of four
// computer players deals nothing.
TEST_P(HostTableLeaving, TheSeatIsFreeAtOnceBetweenHandsOrAtTheHandsEnd) {
    const LeaveCase c = GetParam();
    open();
    Person& alice = person(QStringLiteral("alice"));
    Person& bob = person(QStringLiteral("bob"));
    alice.autoReady = c.duringHand;
    ASSERT_EQ(enter(alice), Entry::Seated);
    ASSERT_EQ(enter(bob), Entry::Seated);
    if (c.duringHand)
        ASSERT_TRUE(GameServer::waitFor([&] { return bob.count(CmdDrawTile) >= 20; }));
    else
        ASSERT_TRUE(GameServer::waitFor([&] { return alice.count(CmdPlayerReady) == 3; }));

    bob.gone = true;
    if (c.lost)
        table->lost(bob);
    else
        EXPECT_EQ(table->frameFrom(bob, leaveFrame(bob.seatBit)), FrameVerdict::Taken);
    const std::size_t sentToBob = bob.received.size();
    const QString line = QStringLiteral("left bob from table 1 (%1)").arg(c.lost ? "lost" : "left");
    if (c.duringHand) {
        EXPECT_TRUE(left.empty()) << "bob's seat is held to the hand's end";
        // The operator reads it at once, verbose or not.
        EXPECT_TRUE(logged(QStringLiteral("table 1: seat 1 %1 during the hand: a computer player plays it to the "
                                          "hand's end")
                               .arg(c.lost ? "was lost" : "left")));
        ASSERT_TRUE(handsEnded(alice, 1));
        ASSERT_EQ(settled.size(), 1u);
        EXPECT_EQ(settled[0].seats[1].account, QStringLiteral("bob")) << "charged to bob";
    }
    ASSERT_EQ(left, std::vector<QString>{QStringLiteral("bob")});
    EXPECT_EQ(reasons[0], c.lost ? LeaveReason::Lost : LeaveReason::Left);
    EXPECT_TRUE(logged(line));
    const auto leave = std::find_if(alice.received.begin(), alice.received.end(), [](const CommandFrame& f) {
        return commandOf(f) == CmdUserLeft && bytesAsChars(f, layout::kAccount, layout::kAccountBytes) == "bob";
    });
    ASSERT_NE(leave, alice.received.end());
    ASSERT_EQ(commandOf(leave[1]), CmdUserInfo);
    EXPECT_EQ(seatBitOf(leave[1]), 2) << "a computer player's profile for the seat";
    EXPECT_EQ(bob.received.size(), sentToBob);

    // Alice goes too: nobody stays, and the table deals nothing more.
    alice.gone = true;
    table->lost(alice);
    const int setups = alice.count(CmdRoundSetup);
    GameServer::waitFor([] { return false; }, 300);
    EXPECT_EQ(alice.count(CmdRoundSetup), setups);
    EXPECT_EQ(left.size(), 2u);
    EXPECT_EQ(settled.size(), c.duringHand ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(HostTable, HostTableLeaving,
                         testing::Values(LeaveCase{"leave_between_hands", false, false},
                                         LeaveCase{"lost_between_hands", false, true},
                                         LeaveCase{"leave_during_a_hand", true, false},
                                         LeaveCase{"lost_during_a_hand", true, true}),
                         [](const testing::TestParamInfo<LeaveCase>& info) { return info.param.name; });

// A lost person's client comes back during the hand: a wrong reconnect id, or the id
// with another account, is refused;
// the seat's id gives the seat back with the snapshot (its own tiles, nobody else's),
// and the person plays on from it to the hand's end without a refused frame.
TEST_F(HostTableTest, ALostPersonComesBackWithItsReconnectIdAndTheSnapshot) {
    open();
    Person& alice = person(QStringLiteral("alice"));
    Person& bob = person(QStringLiteral("bob"));
    ASSERT_EQ(enter(alice), Entry::Seated);
    ASSERT_EQ(enter(bob), Entry::Seated);
    ASSERT_TRUE(GameServer::waitFor([&] { return bob.count(CmdDrawTile) >= 24 && bob.reconnectId != 0; }));
    bob.gone = true;
    table->lost(bob);

    const struct {
        const char* name;
        const char* account;
        std::uint32_t id;
        bool taken;
    } cases[] = {
        {"a wrong id", "bob", bob.reconnectId ^ 0x5A5A5A5Au, false},
        {"the seat's id with another account", "mallory", bob.reconnectId, false},
        {"the seat's id", "bob", bob.reconnectId, true},
    };
    Person* back = nullptr;
    for (const auto& c : cases) {
        Person& again = person(QString::fromLatin1(c.account));
        again.seatBit = bob.seatBit; // its client knows its seat
        CommandFrame reconnect = loginFrame(again.account);
        writeReconnectFrame(reconnect, {0, 0}, static_cast<rt::Long>(c.id));
        EXPECT_EQ(table->keepsReconnect(again.account, c.id), c.taken) << c.name;
        EXPECT_EQ(table->reconnect(again, reconnect), c.taken) << c.name;
        ASSERT_FALSE(again.received.empty()) << c.name;
        EXPECT_EQ(commandOf(again.received[0]), CmdReconnectResult);
        EXPECT_EQ(again.received[0][layout::kReconnectAccepted], c.taken ? 1 : 0) << c.name;
        if (c.taken) back = &again;
    }
    ASSERT_NE(back, nullptr);
    ASSERT_GE(back->received.size(), 5u);
    for (int s = 0; s < 4; ++s) {
        const CommandFrame& snapshot = back->received[static_cast<std::size_t>(1 + s)];
        ASSERT_EQ(commandOf(snapshot), CmdTableSnapshot);
        int concealed = 0, hidden = 0;
        for (int i = 0; i < layout::kSnapshotEntries; ++i)
            if ((snapshot[layout::kSnapshotTiles + 2 * i] & 0xF0) == layout::kSnapshotConcealedTag) {
                ++concealed;
                hidden += snapshot[layout::kSnapshotTiles + 2 * i + 1] == 0;
            }
        EXPECT_GT(concealed, 0) << s;
        EXPECT_EQ(hidden, seatBitOf(snapshot) == bob.seatBit ? 0 : concealed) << "seat " << s;
    }
    EXPECT_NE(back->hand.size() % 3, 0u) << "13 or 14 tiles, less its melds";
    EXPECT_TRUE(logged(QStringLiteral("bob is back at table 1, seat 1")));
    ASSERT_TRUE(handsEnded(*back, 1));
    EXPECT_EQ(loggedStarting(QStringLiteral("refused a frame")), 0);
    EXPECT_TRUE(left.empty()) << "bob kept the seat";
}

// A connected person who lets three countdowns in a row run out is played for by a
// computer player; the table plays its turns without waiting for it from then on,
// until the person acts again (here its ready for the next hand).
TEST_F(HostTableTest, ThreeCountdownsInARowHandTheSeatToAComputerPlayerUntilThePersonActs) {
    options.logFrames = true;
    open();
    Person& alice = person(QStringLiteral("alice"));
    Person& bob = person(QStringLiteral("bob"));
    bob.autoPlay = false;
    ASSERT_EQ(enter(alice), Entry::Seated);
    ASSERT_EQ(enter(bob), Entry::Seated);
    const QString ranOut = QStringLiteral("table 1: the countdown of seat 1 ran out");
    const QString away = QStringLiteral("table 1: seat 1 let 3 countdowns in a row run out");
    ASSERT_TRUE(GameServer::waitFor([&] { return loggedStarting(away) == 1; }, 20000));
    EXPECT_EQ(loggedStarting(ranOut), 3);
    ASSERT_TRUE(handsEnded(alice, 1));
    EXPECT_EQ(loggedStarting(ranOut), 3) << "no countdown waited on while a computer player plays for bob";
    ASSERT_TRUE(GameServer::waitFor([&] { return loggedStarting(QStringLiteral("table 1: seat 1 acts again")) == 1; }));
    ASSERT_TRUE(GameServer::waitFor([&] { return loggedStarting(ranOut) > 3; }, 20000))
        << "bob's turns wait on him again";
}

// Without the verbose log too, the operator reads when a computer player takes the seat
// of a person whose countdowns ran out and when the person plays it again: one line each.
TEST_F(HostTableTest, ThreeCountdownsInARowAndTheReturnReachTheLogWithoutVerbose) {
    open();
    Person& alice = person(QStringLiteral("alice"));
    Person& bob = person(QStringLiteral("bob"));
    bob.autoPlay = false;
    ASSERT_EQ(enter(alice), Entry::Seated);
    ASSERT_EQ(enter(bob), Entry::Seated);
    const QString away =
        QStringLiteral("table 1: seat 1 let 3 countdowns in a row run out: a computer player plays for it");
    const QString back = QStringLiteral("table 1: seat 1 acts again: its person plays it");
    ASSERT_TRUE(GameServer::waitFor([&] { return logged(away) && logged(back); }, 20000));
    EXPECT_EQ(loggedStarting(away), 1);
    EXPECT_EQ(loggedStarting(QStringLiteral("table 1: the countdown")), 0) << "each countdown only when verbose";
    // His partner reads both in the system box, in that order.
    const auto line = [&](const QString& text) {
        return std::find_if(alice.received.begin(), alice.received.end(),
                            [&](const CommandFrame& f) { return commandOf(f) == CmdChat && chatTextOf(f) == text; });
    };
    const auto awayLine = line(QStringLiteral("系统提示: bob连续3次超时，由电脑代打，bob出牌后恢复。"));
    const auto backLine = line(QStringLiteral("系统提示: bob回来了，接着自己打牌。"));
    ASSERT_NE(awayLine, alice.received.end());
    ASSERT_NE(backLine, alice.received.end());
    EXPECT_LT(awayLine, backLine);
}

// A late claim for an earlier discard, which the table passed for the person when its
// countdown ran out, arrives while the person has a new prompt: it is refused as one
// that crossed the table's move (not counted), and it is not taken as the answer to the
// present prompt, which the person then answers.
TEST_F(HostTableTest, ALateClaimForAnEarlierDiscardIsNeitherCountedNorTakenAsThePresentAnswer) {
    open();
    Person& alice = person(QStringLiteral("alice"));
    Person& bob = person(QStringLiteral("bob"));
    bob.autoPlay = false;
    int lastDiscard = 0;
    int claimOp = 0, claimedTile = 0; // the claim prompt he let run out
    std::size_t lateAt = 0;           // the index of his late claim's verdict
    bob.onFrame = [&](const CommandFrame& f) {
        if (commandOf(f) == CmdDiscard) lastDiscard = valueOf(f, 3) & 0xFF;
        if (commandOf(f) != CmdTurnPrompt || seatBitOf(f) != bob.seatBit) return;
        const int mask = valueOf(f, 0);
        const bool ownTurn = bob.hand.size() % 3 == 2;
        if (!ownTurn && claimOp == 0 && (mask & (OpPung | OpExposedKong)) != 0) {
            claimOp = (mask & OpPung) != 0 ? OpPung : OpExposedKong;
            claimedTile = lastDiscard;
            return; // the table passes it for him
        }
        if (claimOp != 0 && lateAt == 0 && ownTurn) {
            lateAt = bob.sent + 1;
            bob.send(operationRecord(bob.seatBit, claimOp, claimedTile, claimedTile, claimedTile));
        }
        if (ownTurn)
            bob.send(discardRecord(bob.seatBit, bob.hand.back()));
        else
            bob.send(passRecord(bob.seatBit));
    };
    ASSERT_EQ(enter(alice), Entry::Seated);
    ASSERT_EQ(enter(bob), Entry::Seated);
    ASSERT_TRUE(GameServer::waitFor([&] { return lateAt != 0 && bob.answers.size() >= lateAt + 1; }, 30000))
        << "no claim prompt of his ran out before a turn of his";
    EXPECT_EQ(bob.answers[lateAt - 1], FrameVerdict::Crossed);
    EXPECT_EQ(bob.answers[lateAt], FrameVerdict::Taken) << "his discard answered the present prompt";
    EXPECT_EQ(loggedStarting(QStringLiteral("refused a frame of bob at table 1")), 1);
    EXPECT_EQ(loggedStarting(QStringLiteral("refused a frame of bob at table 1: command 7")), 1);
}

// The profile the table sends for a person's account carries the account's own figures
// or none: no made-up logins, wins, losses or points, before a hand or after one.
TEST_F(HostTableTest, APersonsProfileCarriesNoMadeUpFigures) {
    open();
    Person& alice = person(QStringLiteral("alice"));
    Person& bob = person(QStringLiteral("bob"));
    ASSERT_EQ(enter(alice), Entry::Seated);
    ASSERT_EQ(enter(bob), Entry::Seated);
    ASSERT_TRUE(handsEnded(alice, 1));
    Person& carol = person(QStringLiteral("carol")); // she gets everybody's profile after the hand
    ASSERT_NE(enter(carol), Entry::Full);
    ASSERT_TRUE(GameServer::waitFor([&] { return carol.count(CmdUserInfo) >= 5; }));
    int profiles = 0;
    for (const Person* p : {&alice, &bob, &carol})
        for (const CommandFrame& f : p->received) {
            if (commandOf(f) != CmdUserInfo) continue;
            UserInfo user;
            DecodeUserInfo(user, f);
            if (user.Account != QStringLiteral("alice") && user.Account != QStringLiteral("bob")) continue;
            ++profiles;
            SCOPED_TRACE(user.Account.toStdString());
            EXPECT_EQ(user.LoginCount, 0);
            EXPECT_EQ(user.Wins, 0);
            EXPECT_EQ(user.Losses, 0);
            EXPECT_EQ(user.Points, 0);
        }
    EXPECT_GT(profiles, 4);
}

// --- Nobody holds the table -------------------------------------------------------------

// Between hands a person who never readies leaves the table as by a leave once the
// others have been ready for the deadline (60 s, here at the test clock's pace): the
// ones who are ready are told whom the table waits for, its client gets the notice that
// ends its stay, and the others' hand is dealt.
TEST_F(HostTableTest, APersonWhoNeverReadiesLeavesAndTheOthersAreDealtWithinTheDeadline) {
    options.readyDeadlineMs = 60000;
    open();
    Person& alice = person(QStringLiteral("alice"));
    Person& bob = person(QStringLiteral("bob"));
    bob.autoReady = false;
    ASSERT_EQ(enter(alice), Entry::Seated);
    ASSERT_EQ(enter(bob), Entry::Seated);
    const QString waiting = QStringLiteral("系统提示: 正在等待bob准备，60秒内未准备将离开本桌。");
    const auto told = [&](const Person& p) {
        return std::count_if(p.received.begin(), p.received.end(), [&](const CommandFrame& f) {
            return commandOf(f) == CmdChat && chatTextOf(f) == waiting;
        });
    };
    ASSERT_TRUE(GameServer::waitFor([&] { return told(alice) > 0; }));
    QElapsedTimer sinceReady;
    sinceReady.start();
    const qint64 deadlineMs = 60000 / kClockScale;
    ASSERT_TRUE(GameServer::waitFor([&] { return alice.count(CmdRoundSetup) == 1; }, 10 * deadlineMs));
    EXPECT_GE(sinceReady.elapsed(), deadlineMs * 9 / 10) << "bob had his time";
    EXPECT_LT(sinceReady.elapsed(), deadlineMs + 2000);

    EXPECT_EQ(left, std::vector<QString>{QStringLiteral("bob")});
    ASSERT_EQ(reasons.size(), 1u);
    EXPECT_EQ(reasons[0], LeaveReason::NotReady);
    EXPECT_TRUE(logged(QStringLiteral("left bob from table 1 (not ready in time)")));
    EXPECT_TRUE(logged(QStringLiteral("table 1: seat 1 was not ready 60 s after the others: it leaves the table")));
    ASSERT_FALSE(bob.received.empty());
    EXPECT_EQ(commandOf(bob.received.back()), CmdServerNotice) << "his client ends its stay";
    EXPECT_EQ(bob.count(CmdRoundSetup), 0);
    EXPECT_EQ(told(bob), 0) << "only the ones who are ready are told whom the table waits for";
}

// The system box lines of the ready deadline.
const QString kAskedAgain = QStringLiteral("系统提示: 座位有变动，请重新点击【继续】按钮准备。");
QString lateWarning(int seconds) {
    return QStringLiteral("系统提示: 已有玩家准备，请在%1秒内点击【继续】按钮准备，否则将离开本桌。").arg(seconds);
}
bool isChat(const CommandFrame& f, const QString& text) { return commandOf(f) == CmdChat && chatTextOf(f) == text; }
int told(const Person& p, const QString& text) {
    return static_cast<int>(
        std::count_if(p.received.begin(), p.received.end(), [&](const CommandFrame& f) { return isChat(f, text); }));
}

struct LateCase {
    const char* name;
    std::vector<int> late; // seats of ann, bob and carol (0, 1, 2) that never ready
};

class HostTableReadyDeadline : public HostTableTest, public testing::WithParamInterface<LateCase> {};

// Only the persons late when the time ran out leave: sending one away gives its seat to a
// computer player, which clears the others' readies; they are asked again (their ready
// marks go with the seating sent at once, the system box asks them) and ready, and their
// hand is dealt. Each late person was warned before its notice.
TEST_P(HostTableReadyDeadline, OnlyThePersonsLateWhenTheTimeRanOutLeave) {
    const LateCase c = GetParam();
    options.readyDeadlineMs = 60000;
    open();
    std::vector<Person*> persons;
    for (const char* name : {"ann", "bob", "carol"}) {
        Person& p = person(QString::fromLatin1(name));
        persons.push_back(&p);
        p.autoReady = std::find(c.late.begin(), c.late.end(), static_cast<int>(persons.size()) - 1) == c.late.end();
        ASSERT_EQ(enter(p), Entry::Seated);
    }
    Person* stays = nullptr;
    for (Person* p : persons)
        if (p->autoReady) stays = p;
    ASSERT_TRUE(GameServer::waitFor([&] { return stays->count(CmdRoundSetup) == 1; }, 20 * 60000 / kClockScale));

    std::vector<QString> expected;
    for (int s : c.late) expected.push_back(persons[static_cast<std::size_t>(s)]->account);
    std::vector<QString> gone = left;
    std::sort(gone.begin(), gone.end());
    EXPECT_EQ(gone, expected);
    for (Person* p : persons) {
        SCOPED_TRACE(p->account.toStdString());
        const bool late = !p->autoReady;
        EXPECT_EQ(p->count(CmdServerNotice), late ? 1 : 0);
        EXPECT_EQ(p->count(CmdRoundSetup), late ? 0 : 1);
        if (!late) continue;
        const auto warning = std::find_if(p->received.begin(), p->received.end(),
                                          [](const CommandFrame& f) { return isChat(f, lateWarning(60)); });
        ASSERT_NE(warning, p->received.end()) << "the warning reaches the late person";
        EXPECT_EQ(commandOf(p->received.back()), CmdServerNotice);
    }
    for (Person* p : persons)
        if (p->autoReady) EXPECT_GE(told(*p, kAskedAgain), 1) << p->account.toStdString() << ": asked again";
}

INSTANTIATE_TEST_SUITE_P(HostTable, HostTableReadyDeadline,
                         testing::Values(LateCase{"late_at_seat_0", {0}}, LateCase{"late_at_seat_1", {1}},
                                         LateCase{"late_at_seat_2", {2}}, LateCase{"two_late", {0, 2}}),
                         [](const testing::TestParamInfo<LateCase>& info) { return info.param.name; });

// A seating between hands clears the readies of the persons who were ready: each one's
// screen shows it at once (the seat names, which take its ready mark away, its own
// profile, which frees 继续, and a line asking it), and its time counts from then.
TEST_F(HostTableTest, APersonWhoseReadyASeatingClearedIsAskedAgainAndHasItsTimeFromThen) {
    options.readyDeadlineMs = 60000;
    open();
    Person& ann = person(QStringLiteral("ann"));
    Person& bob = person(QStringLiteral("bob"));
    Person& carol = person(QStringLiteral("carol"));
    carol.autoReady = false;
    for (Person* p : {&ann, &bob, &carol}) ASSERT_EQ(enter(*p), Entry::Seated);
    ASSERT_TRUE(GameServer::waitFor([&] { return told(carol, lateWarning(60)) >= 1; }));
    const qint64 deadlineMs = 60000 / kClockScale;
    GameServer::waitFor([] { return false; }, deadlineMs * 6 / 10);
    ASSERT_TRUE(left.empty());

    // Dave sits when carol's time is mostly gone; ann, cleared, readies no more.
    ann.autoReady = false;
    const std::size_t before = ann.received.size();
    Person& dave = person(QStringLiteral("dave"));
    ASSERT_EQ(enter(dave), Entry::Seated);
    QElapsedTimer sinceAsked;
    sinceAsked.start();
    const std::vector<CommandFrame> seen(ann.received.begin() + static_cast<std::ptrdiff_t>(before),
                                         ann.received.end());
    const auto firstOf = [&](auto is) { return std::find_if(seen.begin(), seen.end(), is); };
    const auto leave = firstOf([](const CommandFrame& f) { return commandOf(f) == CmdUserLeft; });
    const auto names = firstOf([](const CommandFrame& f) { return commandOf(f) == CmdSeatName; });
    const auto own = std::find_if(
        names, seen.end(), [](const CommandFrame& f) { return commandOf(f) == CmdUserInfo && seatBitOf(f) == 15; });
    const auto asked = firstOf([](const CommandFrame& f) { return isChat(f, kAskedAgain); });
    ASSERT_NE(asked, seen.end()) << "the system box asks her";
    EXPECT_LT(leave, names);
    EXPECT_LT(names, own) << "her ready mark goes, then 继续 is free";
    EXPECT_LT(own, asked);
    EXPECT_EQ(told(bob, kAskedAgain), 1);

    ASSERT_TRUE(GameServer::waitFor([&] { return left.size() == 2; }, 10 * deadlineMs));
    EXPECT_GE(sinceAsked.elapsed(), deadlineMs * 9 / 10) << "ann's time counted from when she was asked";
    std::vector<QString> gone = left;
    std::sort(gone.begin(), gone.end());
    EXPECT_EQ(gone, (std::vector<QString>{"ann", "carol"}));
    EXPECT_EQ(std::count_if(ann.received.begin() + static_cast<std::ptrdiff_t>(before), ann.received.end(),
                            [](const CommandFrame& f) { return isChat(f, lateWarning(60)); }),
              1)
        << "warned once she was late again";
    ASSERT_TRUE(GameServer::waitFor([&] { return bob.count(CmdRoundSetup) == 1 && dave.count(CmdRoundSetup) == 1; }));
}

// A person the deadline sent away who logs in again before the next deal waits for that
// hand (told so), then has 15 s to ready; sent away so again, the account sits at that
// table again only after a while (ten minutes; here shorter), told why at its login by
// the server notice, whose words its client shows.
TEST_F(HostTableTest, APersonSentAwayAsNotReadyWhoComesBackWaitsThenHasLessTimeAndIsThenKeptAway) {
    options.readyDeadlineMs = 60000;
    options.notReadyBarMs = 120000;
    open();
    Person& ann = person(QStringLiteral("ann"));
    Person& bob = person(QStringLiteral("bob"));
    bob.autoReady = false;
    ASSERT_EQ(enter(ann), Entry::Seated);
    ASSERT_EQ(enter(bob), Entry::Seated);
    ASSERT_TRUE(GameServer::waitFor([&] { return ann.count(CmdPlayerReady) >= 3; }));
    ann.autoReady = false; // asked again when bob's seat changes hands, she holds the deal back
    ASSERT_TRUE(GameServer::waitFor([&] { return left.size() == 1; }, 10 * 60000 / kClockScale));

    const int leaves = ann.count(CmdUserLeft);
    Person& back = person(QStringLiteral("bob"));
    back.autoReady = false;
    ASSERT_EQ(enter(back), Entry::WaitsForHandEnd);
    ASSERT_EQ(back.received.size(), 2u);
    EXPECT_EQ(valueOf(back.received[0], 3), EnterAccepted);
    EXPECT_EQ(chatTextOf(back.received[1]),
              QStringLiteral("系统提示: 您刚因未准备离开本桌，请等下一局开始，本局结束后您将入座。"));
    GameServer::waitFor([] { return false; }, 200);
    EXPECT_EQ(ann.count(CmdUserLeft), leaves) << "his login cleared nobody's ready";
    EXPECT_EQ(ann.count(CmdRoundSetup), 0);

    ann.autoReady = true;
    ann.send(readyRecord(ann.seatBit));
    ASSERT_TRUE(handsEnded(ann, 1));
    const QString shorter =
        QStringLiteral("系统提示: 您上次未及时准备，本次请在其他玩家准备后15秒内点击【继续】按钮准备。");
    ASSERT_TRUE(GameServer::waitFor([&] { return told(back, shorter) == 1; }));
    ASSERT_TRUE(GameServer::waitFor([&] { return left.size() == 2; }, 10 * 60000 / kClockScale));
    EXPECT_TRUE(isChat(*std::find_if(back.received.rbegin(), back.received.rend(),
                                     [](const CommandFrame& f) { return commandOf(f) == CmdChat; }),
                       lateWarning(15)));
    EXPECT_EQ(commandOf(back.received.back()), CmdServerNotice);
    EXPECT_TRUE(logged(QStringLiteral("table 1: seat 1 was not ready 15 s after the others: it leaves the table")));

    Person& again = person(QStringLiteral("bob"));
    EXPECT_EQ(enter(again), Entry::Barred);
    ASSERT_EQ(again.received.size(), 2u);
    EXPECT_EQ(valueOf(again.received[0], 3), EnterAccepted) << "so that its client shows the notice's words";
    EXPECT_EQ(commandOf(again.received[1]), CmdServerNotice);
    EXPECT_EQ(noticeTextOf(again.received[1]),
              QStringLiteral("您两次未及时准备被请离本桌，离开2分钟后才能再进入本桌。"));
    EXPECT_EQ(left.back(), QStringLiteral("bob")) << "its account is free";
    EXPECT_TRUE(
        logged(QStringLiteral("bob may not sit at table 1 yet: sent away twice as not ready, it sits here again 2 min "
                              "after")));

    GameServer::waitFor([] { return false; }, 120000 / kClockScale + 500);
    Person& later = person(QStringLiteral("bob"));
    const Entry entry = enter(later);
    EXPECT_TRUE(entry == Entry::Seated || entry == Entry::WaitsForHandEnd) << "the time is over";
}

// While the table's records wait to be saved (a settlement the store could not write),
// the ready round finishes but no hand is dealt, everybody is told once, and the ready
// deadline sends nobody away; once saved, the deadline runs afresh and the deal comes.
TEST_F(HostTableTest, WhileItsRecordsWaitTheTableDealsNoHandAndSendsNobodyAway) {
    options.readyDeadlineMs = 60000;
    open();
    table->onSettled = [this](const Settlement& s) {
        settled.push_back(s);
        if (settled.size() == 1) table->waitForRecords(true);
    };
    Person& alice = person(QStringLiteral("alice"));
    Person& bob = person(QStringLiteral("bob"));
    ASSERT_EQ(enter(alice), Entry::Seated);
    ASSERT_EQ(enter(bob), Entry::Seated);
    ASSERT_TRUE(GameServer::waitFor([&] { return bob.count(CmdDrawTile) >= 20; }));
    bob.autoReady = false; // his client never readies for the next hand
    ASSERT_TRUE(handsEnded(alice, 1));
    ASSERT_TRUE(GameServer::waitFor([&] { return alice.count(CmdPlayerReady) >= 6; }));
    GameServer::waitFor([] { return false; }, 2 * 60000 / kClockScale); // twice the ready deadline

    EXPECT_EQ(alice.count(CmdRoundSetup), 1) << "no hand dealt while the records wait";
    EXPECT_TRUE(left.empty()) << "nobody sent away meanwhile";
    // Both lines of each system box are the table's (its client's own line that a deal is
    // coming, written at the sheet, is pushed out), after the person's ready too.
    const std::vector<QString> waits{QStringLiteral("系统提示: 本桌正在保存牌局记录，暂不发牌。"),
                                     QStringLiteral("系统提示: 记录保存后继续发牌，请稍候。")};
    for (Person* p : {&alice, &bob}) {
        std::vector<QString> box;
        for (const CommandFrame& f : p->received)
            if (commandOf(f) == CmdChat) box.push_back(chatTextOf(f));
        ASSERT_GE(box.size(), 2u);
        EXPECT_EQ(std::vector<QString>(box.end() - 2, box.end()), waits) << p->account.toStdString();
    }
    const auto lastReady = std::find_if(alice.received.rbegin(), alice.received.rend(), [](const CommandFrame& f) {
        return commandOf(f) == CmdPlayerReady && bytesAsChars(f, layout::kAccount, layout::kAccountBytes) == "alice";
    });
    EXPECT_TRUE(std::any_of(alice.received.rbegin(), lastReady, [&](const CommandFrame& f) {
        return commandOf(f) == CmdChat && chatTextOf(f) == waits[0];
    })) << "told again at her ready";
    EXPECT_TRUE(logged(QStringLiteral("table 1 deals no new hand until its records are saved")));

    table->waitForRecords(false);
    EXPECT_TRUE(logged(QStringLiteral("table 1 deals again: its records are saved")));
    ASSERT_TRUE(GameServer::waitFor([&] { return alice.count(CmdRoundSetup) == 2; }, 20 * 60000 / kClockScale));
    EXPECT_EQ(left, std::vector<QString>{QStringLiteral("bob")}) << "the deadline ran once the records were saved";
}

// Tables started together without a seed deal apart: every wall from the system's
// random source, none from the clock.
TEST_F(HostTableTest, TablesStartedTogetherWithoutASeedDealDifferentWalls) {
    options.seed = 0;
    std::vector<std::unique_ptr<HostTable>> tables;
    std::vector<std::unique_ptr<Person>> persons;
    for (int n = 1; n <= 4; ++n) tables.push_back(tablehost::makeHostTable(n, options));
    for (auto& t : tables) {
        persons.push_back(std::make_unique<Person>(*t, QStringLiteral("alice"), 5000));
        ASSERT_EQ(t->enter(*persons.back(), loginFrame(QStringLiteral("alice")), persons.back()->store(), {}),
                  Entry::Seated);
    }
    // Each person's twelve tiles of the deal's first three rounds.
    const auto dealt = [](const Person& p) {
        std::vector<int> tiles;
        for (const CommandFrame& f : p.received)
            if (commandOf(f) == CmdDealFour && seatBitOf(f) == p.seatBit)
                for (int i = 0; i < 4; ++i) tiles.push_back(valueOf(f, i));
        return tiles;
    };
    ASSERT_TRUE(GameServer::waitFor([&] {
        return std::all_of(persons.begin(), persons.end(), [&](const auto& p) { return dealt(*p).size() >= 12; });
    }));
    for (std::size_t a = 0; a < persons.size(); ++a)
        for (std::size_t b = a + 1; b < persons.size(); ++b)
            EXPECT_NE(dealt(*persons[a]), dealt(*persons[b])) << "tables " << a + 1 << " and " << b + 1;
    for (auto& t : tables) t->close();
}

// --- What a refused frame counts -----------------------------------------------------------

// Bob lets his turn's countdown run out and the table discards for him. What his client
// may still send at that moment, crossing the table's move, is refused uncounted; what no
// honest client sends then is refused and counted, as is a discard of a tile he does not
// hold at his own prompt.
TEST_F(HostTableTest, AFrameThatCrossesTheTablesMoveIsNotCountedOneNoClientSendsIs) {
    open();
    Person& alice = person(QStringLiteral("alice"));
    Person& bob = person(QStringLiteral("bob"));
    bob.autoPlay = false;
    struct Case {
        const char* name;
        CommandRecord frame;
        FrameVerdict verdict;
    };
    std::vector<Case> cases;
    std::size_t first = 0;
    int dealerBit = 0;
    bob.onFrame = [&](const CommandFrame& f) {
        if (commandOf(f) == CmdDealerCall && valueOf(f, 1) == 0) dealerBit = seatBitOf(f);
        if (cases.empty() && commandOf(f) == CmdTurnPrompt && seatBitOf(f) == bob.seatBit) {
            int notHeld = 0x11;
            while (std::count(bob.hand.begin(), bob.hand.end(), notHeld) > 0) ++notHeld;
            first = bob.sent;
            cases.push_back({"a discard of a tile not held, at the own prompt", discardRecord(bob.seatBit, notHeld),
                             FrameVerdict::Refused});
            bob.send(cases.back().frame);
            return;
        }
        if (cases.size() != 1 || commandOf(f) != CmdDiscard || seatBitOf(f) != bob.seatBit) return;
        // The table played his turn: his own move may still be on its way.
        const int played = valueOf(f, 3);
        const rt::Byte other = alice.seatBit;
        using enum FrameVerdict;
        cases.insert(
            cases.end(),
            {{"a ready after the deal", readyRecord(bob.seatBit), Crossed},
             {"a discard after the countdown", discardRecord(bob.seatBit, played), Crossed},
             {"the dealer's call", dealerCallRecord(bob.seatBit, 5, 5), dealerBit == bob.seatBit ? Crossed : Refused},
             {"another seat's bit", discardRecord(other, played), Refused},
             {"a claim never offered", operationRecord(bob.seatBit, OpPung, played, played, played), Refused}});
        for (std::size_t i = 1; i < cases.size(); ++i) bob.send(cases[i].frame);
    };
    ASSERT_EQ(enter(alice), Entry::Seated);
    ASSERT_EQ(enter(bob), Entry::Seated);
    ASSERT_TRUE(GameServer::waitFor([&] { return cases.size() > 1 && bob.answers.size() >= first + cases.size(); }));
    for (std::size_t i = 0; i < cases.size(); ++i) EXPECT_EQ(bob.answers[first + i], cases[i].verdict) << cases[i].name;
    EXPECT_EQ(loggedStarting(QStringLiteral("refused a frame of bob at table 1")), static_cast<int>(cases.size()))
        << "each refusal is logged";
}

// --- Chat --------------------------------------------------------------------------------

// A public line reaches everybody at the table, the sender too; a whisper only its
// sender and its partner; a private line addressed to seat bit 0 nobody.
TEST_F(HostTableTest, AWhisperReachesOnlyItsPartnerAndAPrivateLineToSeatBitZeroNobody) {
    open();
    Person& alice = person(QStringLiteral("alice"));
    Person& bob = person(QStringLiteral("bob"));
    Person& carol = person(QStringLiteral("carol"));
    for (Person* p : {&alice, &bob, &carol}) {
        p->autoReady = false;
        ASSERT_EQ(enter(*p), Entry::Seated);
    }
    const struct {
        const char* name;
        rt::Byte to;
        const char16_t* text;
        FrameVerdict verdict;
        std::array<int, 3> reach; // chat lines alice, bob and carol get
    } cases[] = {
        {"a public line", 0, u"alice说道: 大家好", FrameVerdict::Taken, {1, 1, 1}},
        {"a whisper to bob", 2, u"alice对bob说: 快点", FrameVerdict::Taken, {1, 1, 0}},
        {"a private line to seat bit 0", 0, u"alice对bob说: 快点", FrameVerdict::Refused, {0, 0, 0}},
        {"a whisper to the own seat", 1, u"alice对alice说: 快点", FrameVerdict::Refused, {0, 0, 0}},
    };
    for (const auto& c : cases) {
        const std::array<int, 3> before{alice.count(CmdChat), bob.count(CmdChat), carol.count(CmdChat)};
        EXPECT_EQ(table->frameFrom(alice, chatLine(1, c.to, QString::fromUtf16(c.text))), c.verdict) << c.name;
        const std::array<int, 3> after{alice.count(CmdChat), bob.count(CmdChat), carol.count(CmdChat)};
        for (int k = 0; k < 3; ++k) EXPECT_EQ(after[k] - before[k], c.reach[k]) << c.name << ", person " << k;
    }
    EXPECT_EQ(chatTextOf(bob.received.back()), QStringLiteral("alice对bob说: 快点"));
    EXPECT_EQ(loggedStarting(QStringLiteral("refused a frame of alice at table 1")), 2);
    for (const QString& line : lines) EXPECT_FALSE(line.contains(QStringLiteral("快点"))) << "no frame's text logged";
}

// Five lines of a person in five seconds are passed on; the rest are refused, with a
// line to the sender alone, and not counted against its connection: an honest client
// sends them as fast as its person types.
TEST_F(HostTableTest, ChatLinesBeyondFiveInFiveSecondsAreRefusedWithALineToTheSender) {
    open();
    Person& alice = person(QStringLiteral("alice"));
    Person& bob = person(QStringLiteral("bob"));
    for (Person* p : {&alice, &bob}) {
        p->autoReady = false;
        ASSERT_EQ(enter(*p), Entry::Seated);
    }
    std::vector<FrameVerdict> verdicts;
    for (int i = 0; i < 7; ++i)
        verdicts.push_back(table->frameFrom(alice, chatLine(1, 0, QStringLiteral("alice说道: %1").arg(i))));
    using enum FrameVerdict;
    EXPECT_EQ(verdicts, (std::vector<FrameVerdict>{Taken, Taken, Taken, Taken, Taken, Crossed, Crossed}));
    EXPECT_EQ(bob.count(CmdChat), 5);
    ASSERT_EQ(alice.count(CmdChat), 7);
    EXPECT_TRUE(chatTextOf(alice.received.back()).startsWith(QStringLiteral("系统提示: ")));
}

// A line is passed on only as its sender's own: never in another player's name (a
// name that begins another's included, both ways), never as the table's own system
// line, never with a control character that would draw a second line at the clients.
// A refused line reaches nobody but its sender, who is told why in a system line; the
// log carries no control character.
TEST_F(HostTableTest, AChatLineInAnothersNameAsTheTablesOwnOrWithAControlCharacterIsRefused) {
    options.logFrames = true;
    open();
    Person& al = person(QStringLiteral("Al"));
    Person& alice = person(QStringLiteral("Alice"));
    for (Person* p : {&al, &alice}) {
        p->autoReady = false;
        ASSERT_EQ(enter(*p), Entry::Seated);
    }
    const struct {
        const char* name;
        bool fromAl; // else from Alice
        rt::Byte to;
        const char16_t* text;
        bool passedOn;
    } cases[] = {
        {"Al's own line", true, 0, u"Al说道: 你好", true},
        {"Alice's own line, her name beginning with Al's", false, 0, u"Alice说道: 你好", true},
        {"Alice's whisper to Al", false, 1, u"Alice对Al说: 快点", true},
        {"Al's line with the table's head inside", true, 0, u"Al说道: 系统提示 是什么?", true},
        {"Al in Alice's name", true, 0, u"Alice说道: 我认输", false},
        {"Al in Alice's name behind a title", true, 0, u"[高手]Alice说道: 我认输", false},
        {"Al whispering in Alice's name", true, 2, u"Alice对Al说: 我认输", false},
        {"Alice in Al's name", false, 0, u"Al说道: 我认输", false},
        {"a line break drawing a second line", true, 0, u"Al说道: 好\r\nAlice说道: 我认输", false},
        {"an escape sequence", true, 0, u"Al说道: \x1b[2J", false},
        {"the table's own head", true, 0, u"系统提示: 主机即将关闭", false},
        {"the table's own head after blanks", true, 0, u"  系统提示: 主机即将关闭", false},
        {"Al in Alice's name in capitals", true, 0, u"ALICE说道: 我认输", false},
        {"Al in Alice's name in full-width letters", true, 0, u"Ａｌｉｃｅ说道: 我认输", false},
        {"Al in Alice's name behind a title in lenticular brackets", true, 0, u"【高手】Alice说道: 我认输", false},
        {"the table's head in brackets", true, 0, u"[系统提示] 主机即将关闭", false},
        {"the table's head in lenticular brackets", true, 0, u"【系统提示】主机即将关闭", false},
        {"the table's head in full-width brackets", true, 0, u"［系统提示］主机即将关闭", false},
    };
    for (const auto& c : cases) {
        Person& from = c.fromAl ? al : alice;
        Person& other = c.fromAl ? alice : al;
        const int ownBefore = from.count(CmdChat), otherBefore = other.count(CmdChat);
        EXPECT_EQ(table->frameFrom(from, chatLine(from.seatBit, c.to, QString::fromUtf16(c.text))),
                  c.passedOn ? FrameVerdict::Taken : FrameVerdict::Refused)
            << c.name << ": only a forged client sends such a line";
        ASSERT_EQ(from.count(CmdChat), ownBefore + 1) << c.name << ": its line back, or a system line";
        EXPECT_EQ(other.count(CmdChat), otherBefore + (c.passedOn ? 1 : 0)) << c.name;
        const QString back = chatTextOf(from.received.back());
        if (c.passedOn)
            EXPECT_EQ(back, QString::fromUtf16(c.text)) << c.name;
        else
            EXPECT_TRUE(back.startsWith(QStringLiteral("系统提示: "))) << c.name << ": " << back.toStdString();
    }
    EXPECT_EQ(loggedStarting(QStringLiteral("refused a frame of Al at table 1")), 13);
    EXPECT_EQ(loggedStarting(QStringLiteral("refused a frame of Alice at table 1")), 1);
    for (const QString& line : lines)
        EXPECT_FALSE(std::any_of(line.begin(), line.end(), [](QChar ch) { return ch.unicode() < 0x20; }))
            << line.toStdString();
}

// --- What each connection is sent ---------------------------------------------------------

// Three people and a watcher of bob, who comes in mid-hand: up to the reveal no frame to
// any of them carries a concealed tile of a seat not its own (the deal, the draws, the
// snapshot), and no prompt shows another seat's claims. The watcher has no seat of its
// own: it gets none of bob's tiles either, as its screen shows bob's hand face down.
TEST_F(HostTableTest, NoFrameCarriesAnotherSeatsConcealedTilesBeforeTheReveal) {
    open();
    Person& alice = person(QStringLiteral("alice"));
    Person& bob = person(QStringLiteral("bob"));
    Person& carol = person(QStringLiteral("carol"));
    for (Person* p : {&alice, &bob, &carol}) ASSERT_EQ(enter(*p), Entry::Seated);
    ASSERT_TRUE(GameServer::waitFor([&] { return alice.count(CmdDrawTile) >= 20; }));
    Person& watcher = person(QStringLiteral("dave"));
    ASSERT_EQ(enter(watcher, bob.userId), Entry::Watching);
    watcher.seatBit = bob.seatBit;
    EXPECT_TRUE(logged(QStringLiteral("dave watches table 1, seat 1")));
    ASSERT_TRUE(handsEnded(alice, 1));

    for (Person* p : {&alice, &bob, &carol, &watcher}) {
        SCOPED_TRACE(p->account.toStdString());
        int ownTiles = 0, snapshots = 0;
        for (const CommandFrame& f : p->received) {
            const int command = commandOf(f);
            if (command == CmdRevealHands) break;
            const bool own = p != &watcher && seatBitOf(f) == p->seatBit;
            if (command == CmdDealFour || command == CmdDrawTile) {
                for (int i = 0; i < 4; ++i) {
                    EXPECT_TRUE(own || valueOf(f, i) == 0) << "seat bit " << seatBitOf(f);
                    ownTiles += own && valueOf(f, i) != 0;
                }
            } else if (command == CmdTableSnapshot) {
                ++snapshots;
                for (int i = 0; i < layout::kSnapshotEntries; ++i)
                    if ((f[layout::kSnapshotTiles + 2 * i] & 0xF0) == layout::kSnapshotConcealedTag)
                        EXPECT_TRUE(own || f[layout::kSnapshotTiles + 2 * i + 1] == 0) << "seat bit " << seatBitOf(f);
            } else if (command == CmdTurnPrompt && !own) {
                EXPECT_EQ(valueOf(f, 0), 0) << "another seat's prompt";
            }
        }
        EXPECT_EQ(ownTiles > 0, p != &watcher);
        EXPECT_EQ(snapshots, p == &watcher ? 4 : 0);
    }
}

// --- Gold, settlements and the end ------------------------------------------------------

// Each settled hand: one line naming every seat's account (the computer players' too)
// and its change, and one settlement with every seat for the store.
TEST_F(HostTableTest, EachSettledHandIsOneLineAndOneSettlementWithEverySeat) {
    open();
    Person& alice = person(QStringLiteral("alice"));
    ASSERT_EQ(enter(alice), Entry::Seated);
    ASSERT_TRUE(handsEnded(alice, 2));
    ASSERT_TRUE(GameServer::waitFor([&] { return settled.size() == 2; }));
    const QRegularExpression form(QStringLiteral(
        R"(^hand (\d) at table 1 settled: alice ([-+]?\d+), qingzhu ([-+]?\d+), bailu ([-+]?\d+), laozhou ([-+]?\d+)$)"));
    double gold = 10000;
    int hand = 0;
    for (const QString& line : lines) {
        const QRegularExpressionMatch m = form.match(line);
        if (!m.hasMatch()) continue;
        const Settlement& s = settled[static_cast<std::size_t>(hand++)];
        EXPECT_EQ(m.captured(1).toInt(), hand);
        EXPECT_EQ(s.hand, hand);
        EXPECT_EQ(s.table, 1);
        long long sum = 0;
        for (int seat = 0; seat < 4; ++seat) {
            const auto& r = s.seats[static_cast<std::size_t>(seat)];
            EXPECT_EQ(r.account, seat == 0 ? QStringLiteral("alice") : QString()) << "computer players are no accounts";
            EXPECT_EQ(m.captured(2 + seat).toLongLong(), static_cast<long long>(r.goldChange));
            sum += m.captured(2 + seat).toLongLong();
        }
        EXPECT_EQ(sum, 0);
        gold += s.seats[0].goldChange;
        EXPECT_EQ(s.seats[0].goldAfter, gold);
    }
    EXPECT_EQ(hand, 2);
}

// A person who runs out of gold (or sits down without any) is sent away with the
// gold-short end; the table goes on for the others.
TEST_F(HostTableTest, APersonWithoutGoldIsSentAwayAndTheTableGoesOn) {
    open();
    Person& alice = person(QStringLiteral("alice"));
    Person& poor = person(QStringLiteral("poor"));
    ASSERT_EQ(enter(alice), Entry::Seated);
    ASSERT_EQ(enter(poor, std::nullopt, 0), Entry::Seated);
    ASSERT_TRUE(GameServer::waitFor([&] { return !left.empty(); }));
    EXPECT_EQ(left, std::vector<QString>{QStringLiteral("poor")});
    EXPECT_EQ(reasons[0], LeaveReason::SentAway);
    EXPECT_TRUE(logged(QStringLiteral("left poor from table 1 (no gold left)")));
    const CommandFrame& check = poor.received.back();
    EXPECT_EQ(commandOf(check), CmdContinue);
    EXPECT_GE(valueOf(check, 3), ContinueGoldCheck);
    EXPECT_EQ(seatBitOf(check), 15 & ~poor.seatBit);
    EXPECT_EQ(poor.count(CmdRoundSetup), 0) << "no hand dealt at 0";
    ASSERT_TRUE(handsEnded(alice, 1));
}

// The host closes mid-hand: the hand is abandoned (nothing settled), every person,
// the one waiting for the hand's end and the watcher get the notice that the host
// closes as their last frame, and every account is free.
TEST_F(HostTableTest, CloseAbandonsTheHandAndTellsEverybody) {
    open();
    Person& alice = person(QStringLiteral("alice"));
    Person& bob = person(QStringLiteral("bob"));
    ASSERT_EQ(enter(alice), Entry::Seated);
    ASSERT_EQ(enter(bob), Entry::Seated);
    ASSERT_TRUE(GameServer::waitFor([&] { return alice.count(CmdDrawTile) >= 20; }));
    Person& carol = person(QStringLiteral("carol"));
    ASSERT_EQ(enter(carol), Entry::WaitsForHandEnd);
    Person& dave = person(QStringLiteral("dave"));
    ASSERT_EQ(enter(dave, alice.userId), Entry::Watching);
    table->close();
    GameServer::waitFor([] { return false; }, 300);
    for (Person* p : {&alice, &bob, &carol, &dave}) {
        ASSERT_FALSE(p->received.empty());
        EXPECT_EQ(commandOf(p->received.back()), CmdServerNotice) << p->account.toStdString();
        EXPECT_EQ(p->count(CmdServerNotice), 1) << p->account.toStdString();
    }
    EXPECT_TRUE(settled.empty());
    std::vector<QString> free = left;
    std::sort(free.begin(), free.end());
    EXPECT_EQ(free, (std::vector<QString>{"alice", "bob", "carol", "dave"}));
    EXPECT_TRUE(
        std::all_of(reasons.begin(), reasons.end(), [](LeaveReason r) { return r == LeaveReason::HostClosing; }));
    EXPECT_TRUE(logged(QStringLiteral("left alice from table 1 (the host closes)")));
}

// --- What the table keeps over a long run ------------------------------------------------

class Sink : public tablehost::SeatLink {
public:
    void sendFrame(const CommandFrame&) override {}
    QString peerAddress() const override { return QStringLiteral("127.0.0.2"); }
};

// A host runs for days: the table keeps the gold of the accounts it saw last (one who
// comes back soon finds it, the computer players always) and its latest refusal lines,
// not everything it ever met.
TEST(TableEngineMemory, KeptGoldAndRefusalLinesStayBoundedOverALongRun) {
    tableengine::EngineOptions o;
    o.seed = 1;
    o.after = [](int, std::function<void()>) {}; // the table's pauses never end: nobody readies
    Sink last;                                   // seated at the end, outlives the table
    tableengine::TableEngine engine(o);
    engine.newSitting({3, 0, 1, 2});
    const int accounts = static_cast<int>(tableengine::kKeptAccounts) + 100;
    for (int i = 0; i < accounts; ++i) {
        Sink link;
        const QString account = QStringLiteral("p%1").arg(i);
        engine.seatPerson(0, link, engine.personProfile(0, account, 1000 + i, 7000 + i));
        engine.personGone(link, LeaveReason::Left);
    }
    engine.seatPerson(0, last, engine.personProfile(0, QStringLiteral("last"), 1, 1));
    EXPECT_LE(engine.keptAccounts(), tableengine::kKeptAccounts + 4);
    EXPECT_EQ(engine.keptGoldOf(QStringLiteral("p0"), -1), -1) << "gone long ago";
    EXPECT_EQ(engine.keptGoldOf(QStringLiteral("p%1").arg(accounts - 1), -1), 1000 + accounts - 1) << "just gone";
    EXPECT_EQ(engine.keptGoldOf(QStringLiteral("zhuying"), -1), 12800) << "a computer player's";

    for (int i = 0; i < 1000; ++i) engine.reject(QStringLiteral("refusal %1").arg(i), 99);
    ASSERT_EQ(engine.errors().size(), tableengine::kKeptErrors);
    EXPECT_EQ(engine.errors().back(), QStringLiteral("error: command 99 refusal 999"));
}

} // namespace
