// Four real clients at one host table: the real orvane-host, and for each person the
// real orvane started by its real orvane-lobby --console, each behind a recording
// proxy that hurries it (its client hides after its first time-out and then plays
// every turn itself at its one-second countdown). Two whole hands: a public line
// reaches the three others, a whisper its partner only; the lobby's leave order just
// after the first deal hands that seat to a computer player, charged to the person,
// and the hand ends with its sheet of four seats at each client that stays; those
// three ready by their own countdowns and play the next hand beside the computer
// player; each one's sheets (its round history) add up to the database's gold for
// every person; no frame to any client carries another seat's concealed tiles
// before the reveal.
#include "concealed_tiles.h"
#include "host_processes.h"

#include "protocol/command_catalogue.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <array>
#include <memory>

namespace {

using namespace hosttest;
using namespace protocol;

constexpr int kStartingGold = 10000;
const QString kHost = QStringLiteral("127.0.0.71");
const QString kProxies = QStringLiteral("127.0.0.72");

// Chat frames with `text` among the frames the host sent to a client.
int linesWith(const std::vector<QByteArray>& frames, const QString& text) {
    int n = 0;
    for (const QByteArray& f : frames)
        if (commandOf(f) == CmdChat && f.contains(text.toLatin1())) ++n;
    return n;
}

int handsStarted(const std::vector<QByteArray>& frames) {
    return static_cast<int>(
        std::count_if(frames.begin(), frames.end(), [](const QByteArray& f) { return commandOf(f) == CmdHandStart; }));
}

// The hands are replayed from this seed. With dan in the last seat (seated last) and
// a computer player in it from the first deal on, that seat wins both hands after a
// few turns of the persons: each person's turn takes its client's countdown (two
// seconds or so), a hand played to the wall's end some sixty turns.
const QString kSeed = QStringLiteral("442");

TEST(FourRealClients, PlayTwoHandsChatWhisperAndOneLeavesMidHand) {
    QTemporaryDir dir;
    const QString data = dir.filePath(QStringLiteral("data"));
    HostProcess host(kHost, data,
                     {QStringLiteral("--turn-seconds"), QStringLiteral("20"), QStringLiteral("--seed"), kSeed});
    ASSERT_TRUE(host.started()) << host.log().toStdString();
    const std::array<QString, 4> names{QStringLiteral("ann"), QStringLiteral("bob"), QStringLiteral("cid"),
                                       QStringLiteral("dan")};
    std::array<std::unique_ptr<RecordingProxy>, 4> proxies;
    std::array<std::unique_ptr<RealClient>, 4> clients;
    const auto dump = [&] {
        std::string out = host.log().toStdString();
        for (auto& c : clients)
            if (c) out += "\n--- " + c->account.toStdString() + "\n" + c->lines().toStdString();
        return out;
    };
    // ann, bob and cid at once, dan once they sit.
    for (int i = 0; i < 4; ++i) {
        proxies[i] = std::make_unique<RecordingProxy>(kProxies, kHost, host.port());
        proxies[i]->hurryClient = true;
        ASSERT_NE(proxies[i]->port(), 0);
        if (i == 3)
            for (int j = 0; j < 3; ++j)
                ASSERT_TRUE(host.waitForLog(QStringLiteral("seated %1 at table 1").arg(names[j]), 60000)) << dump();
        clients[i] = std::make_unique<RealClient>(names[i], kProxies, proxies[i]->port(), host.codes()[0]);
    }
    ASSERT_TRUE(host.waitForLog(QStringLiteral("seated dan at table 1"), 60000)) << dump();
    // The last to sit presses its start button; the others saw its arrival, which ended
    // their seating, and their clients ready by the countdown it started.
    RecordingProxy& danProxy = *proxies[3];
    ASSERT_TRUE(waitFor([&] { return danProxy.current() && danProxy.current()->seatBit != 0; }, 10000)) << dump();
    danProxy.pressStart();

    // The first hand dealt to the four of them: ann sends a public line and a whisper,
    // then dan's lobby its leave order.
    ASSERT_TRUE(waitFor([&] { return handsStarted(danProxy.current()->down) >= 1; }, 60000)) << dump();
    // All four persons in the first hand's seating (none waits for its end).
    EXPECT_EQ(host.logCount(QStringLiteral("waits for the hand's end")), 0) << dump();
    const rt::Byte annBit = proxies[0]->current()->seatBit;
    const rt::Byte bobBit = proxies[1]->current()->seatBit;
    ASSERT_NE(annBit, 0);
    ASSERT_NE(bobBit, 0);
    proxies[0]->inject(frameBytes(server::chat(annBit, 0, 0, 0, QStringLiteral("ann: hello all"))));
    proxies[0]->inject(frameBytes(server::chat(annBit, 0, bobBit, 0, QStringLiteral("ann: psst bob"))));
    ASSERT_TRUE(waitFor(
        [&] {
            for (int i = 1; i < 4; ++i)
                if (linesWith(proxies[i]->current()->down, QStringLiteral("hello all")) == 0) return false;
            return linesWith(proxies[1]->current()->down, QStringLiteral("psst bob")) == 1;
        },
        20000))
        << dump();
    EXPECT_EQ(linesWith(proxies[0]->current()->down, QStringLiteral("hello all")), 1) << "the sender's own line";
    EXPECT_EQ(linesWith(proxies[0]->current()->down, QStringLiteral("psst bob")), 1) << "the sender's own whisper";
    EXPECT_EQ(linesWith(proxies[2]->current()->down, QStringLiteral("psst bob")), 0);
    EXPECT_EQ(linesWith(proxies[3]->current()->down, QStringLiteral("psst bob")), 0);
    clients[3]->order(QStringLiteral("leave"));

    // The first hand settled with dan charged: its seat is in the settlement line.
    ASSERT_TRUE(clients[3]->waitForLine(QStringLiteral("the client left the table"), 30000)) << dump();
    ASSERT_TRUE(host.waitForLog(QStringLiteral(" settled: "), 240000)) << dump();
    EXPECT_TRUE(host.waitForLog(QStringLiteral("left dan from table 1 (left)"), 10000)) << dump();
    const QString settlements = host.log();
    const QString first =
        settlements.mid(settlements.indexOf(QStringLiteral("hand 1 at table 1 settled: "))).section(u'\n', 0, 0);
    EXPECT_TRUE(first.contains(QLatin1String("dan "))) << first.toStdString();
    // The next hand: the three who stayed and a computer player in dan's seat.
    ASSERT_TRUE(host.waitForLog(QStringLiteral(" settled: "), 240000, 2)) << dump();

    // Each client that stayed: two sheets of four seats, which add up to the database's gold.
    const std::map<QString, AccountRow> stored = accounts({QStringLiteral("--data"), data});
    ASSERT_EQ(stored.size(), 4u) << dump();
    for (const auto& [name, row] : stored)
        EXPECT_EQ(row.hands, name == QLatin1String("dan") ? 1 : 2) << name.toStdString();
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(names[i].toStdString());
        ASSERT_TRUE(waitFor([&] { return readHistory(clients[i]->historyFile()).size() >= 2; }, 30000)) << dump();
        const std::vector<HistoryHand> sheets = readHistory(clients[i]->historyFile());
        std::map<QString, double> gold;
        for (const HistoryHand& sheet : sheets) {
            EXPECT_EQ(sheet.names.size(), 4);
            for (int s = 0; s < 4; ++s) {
                if (!gold.count(sheet.names[s])) gold[sheet.names[s]] = kStartingGold;
                gold[sheet.names[s]] += sheet.changes[static_cast<std::size_t>(s)];
            }
        }
        for (const auto& [name, row] : stored) {
            ASSERT_TRUE(gold.count(name)) << name.toStdString();
            EXPECT_EQ(gold[name], row.gold) << name.toStdString();
        }
    }

    // Nothing concealed of another seat reached any client before its reveal.
    for (int i = 0; i < 4; ++i) {
        for (const auto& link : proxies[i]->links()) {
            const std::string fault = concealedTileFault(link->down, link->account);
            EXPECT_TRUE(fault.empty()) << names[i].toStdString() << ": " << fault;
        }
    }
    EXPECT_EQ(host.logCount(QStringLiteral("refused")), 0) << dump();
    EXPECT_TRUE(host.terminate()) << dump();
}

} // namespace
