// A real client stopped mid-hand (SIGSTOP) at a host table with three raw-socket
// persons, then let go on (SIGCONT): meanwhile the host's countdown plays its turns
// and passes its claims, and the backlog waits in its socket. Whatever the moment of
// the stop, the client works through the backlog without a run-time error and plays
// on at the next deal. The stop is as long as still shows the fault it guards: until
// the backlog holds a claim the table played for the player or the hand's end (the
// next hand asked for, across the end), at most 20 s. The deal is the host's seed
// whose moments come early in the first hand.
#include "host_processes.h"

#include "protocol/command_catalogue.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <functional>

namespace {

using namespace hosttest;
using namespace protocol;

const QString kHost = QStringLiteral("127.0.0.140");
const QString kProxies = QStringLiteral("127.0.0.141");
const QString kPersons = QStringLiteral("127.0.0.142");
// The longest stop: once the player let three turns run out, the table plays for it at
// its computer players' pace; the backlog a case guards comes within it.
constexpr int kLongestStopMs = 20000;

using Link = RecordingProxy::Link;

int count(const std::vector<QByteArray>& frames, int command) {
    return static_cast<int>(
        std::count_if(frames.begin(), frames.end(), [&](const QByteArray& f) { return commandOf(f) == command; }));
}

// The frames the host sent since `from`.
std::vector<QByteArray> since(const Link& link, std::size_t from) {
    return {link.down.begin() + static_cast<std::ptrdiff_t>(std::min(from, link.down.size())), link.down.end()};
}

// The moment of the stop, read from the frames the host sent so far.
struct PauseCase {
    const char* name;
    // The host's deal, chosen so that the moment comes early in the first hand.
    const char* seed;
    std::function<bool(const Link&)> moment;
    // The backlog that shows the fault the case guards: the stop ends once it is there.
    std::function<bool(const std::vector<QByteArray>&, int seatBit)> backlogComplete;
};

bool ownTurn(const Link& link) {
    const QByteArray& last = link.down.back();
    return commandOf(last) == CmdTurnPrompt && seatBitOf(last) == link.seatBit && count(link.down, CmdDiscard) >= 4;
}

// A prompt to the own seat that offers a claim on another seat's discard.
bool claimOffered(const Link& link) {
    const std::size_t n = link.down.size();
    if (n < 2) return false;
    const QByteArray& prompt = link.down[n - 1];
    const QByteArray& before = link.down[n - 2];
    const int claims = OpChow | OpPung | OpExposedKong | OpWin;
    return commandOf(prompt) == CmdTurnPrompt && seatBitOf(prompt) == link.seatBit &&
           (valueOf(prompt, 0) & claims) != 0 && seatBitOf(before) != link.seatBit;
}

// The own turn late in the hand: the rest of it, and its end, come while stopped.
bool lateOwnTurn(const Link& link) { return ownTurn(link) && count(link.down, CmdDiscard) >= 16; }

// A claim the table played for the seat, or the hand's end.
bool ownClaimOrEnd(const std::vector<QByteArray>& frames, int seatBit) {
    return std::any_of(frames.begin(), frames.end(), [&](const QByteArray& f) {
        return (commandOf(f) == CmdOperation && seatBitOf(f) == seatBit) || commandOf(f) == CmdHandEnd;
    });
}

// The host asks for the next hand.
bool nextHandAsked(const std::vector<QByteArray>& frames, int = 0) {
    return std::any_of(frames.begin(), frames.end(),
                       [](const QByteArray& f) { return commandOf(f) == CmdContinue && valueOf(f, 3) == ContinueAsk; });
}

const PauseCase kCases[] = {
    {"OnItsOwnTurn", "4", ownTurn, ownClaimOrEnd},
    {"OnAnothersTurnWithAClaimOffered", "4", claimOffered, ownClaimOrEnd},
    {"AcrossTheHandsEnd", "4", lateOwnTurn, nextHandAsked},
};

class PausedClient : public testing::TestWithParam<PauseCase> {};

TEST_P(PausedClient, PlaysOnFromTheNextDealWithoutARunTimeError) {
    QTemporaryDir dir;
    HostProcess host(kHost, dir.filePath(QStringLiteral("data")),
                     {QStringLiteral("--turn-seconds"), QStringLiteral("2"), QStringLiteral("--seed"),
                      QString::fromLatin1(GetParam().seed)});
    ASSERT_TRUE(host.started()) << host.log().toStdString();
    // The persons sit first and ann last, so that her client saw no leave and readies at
    // its start button; the persons ready once she sits.
    std::vector<std::unique_ptr<RawPerson>> persons;
    for (const char* name : {"bob", "cid", "dan"}) {
        persons.push_back(std::make_unique<RawPerson>(kHost, host.port(), QString::fromLatin1(name), host.codes()[0],
                                                      kPersons, false));
        ASSERT_TRUE(host.waitForLog(QStringLiteral("seated %1 at table 1").arg(QLatin1String(name)), 20000))
            << host.log().toStdString();
        RawPerson& p = *persons.back();
        ASSERT_TRUE(waitFor([&] { return p.seatBit != 0; }, 10000));
    }
    RecordingProxy proxy(kProxies, kHost, host.port());
    proxy.hurryClient = true;
    RealClient ann(QStringLiteral("ann"), kProxies, proxy.port(), host.codes()[0]);
    // The host's log, the lobby's lines and the frames to ann (command/seat bit/value(0)).
    const auto dump = [&] {
        std::string frames;
        if (proxy.current())
            for (const QByteArray& f : proxy.current()->down)
                frames += std::to_string(commandOf(f)) + "/" + std::to_string(seatBitOf(f)) + "/" +
                          std::to_string(valueOf(f, 0)) + " ";
        return host.log().toStdString() + "\n--- ann\n" + ann.lines().toStdString() + "\n--- frames to ann\n" + frames;
    };
    ASSERT_TRUE(waitFor([&] { return proxy.current() && proxy.current()->seatBit != 0; }, 30000)) << dump();
    for (auto& p : persons) p->ready();
    proxy.pressStart();
    ASSERT_TRUE(waitFor([&] { return count(proxy.current()->down, CmdHandStart) >= 1; }, 30000)) << dump();

    // Stopped at the case's moment until the backlog holds what the case guards.
    Link& link = *proxy.current();
    ASSERT_TRUE(waitFor([&] { return !link.down.empty() && GetParam().moment(link); }, 60000)) << dump();
    const qint64 pid = ann.clientPid();
    ASSERT_GT(pid, 0);
    ::kill(static_cast<pid_t>(pid), SIGSTOP);
    const int handsBefore = count(link.down, CmdHandStart);
    const std::size_t upBefore = link.up.size();
    const std::size_t stopAt = link.down.size();
    const bool complete =
        waitFor([&] { return GetParam().backlogComplete(since(link, stopAt), link.seatBit); }, kLongestStopMs);
    std::fprintf(stderr, "stopped at frame %zu for the backlog of %zu frames (%s)\n", stopAt,
                 since(link, stopAt).size(), complete ? "complete" : "the longest stop");
    ::kill(static_cast<pid_t>(pid), SIGCONT);
    EXPECT_EQ(link.up.size(), upBefore) << "nothing came from the stopped client";
    EXPECT_GT(since(link, stopAt).size(), 10u) << "a backlog";

    // It plays on: the next hand is dealt to it and it discards a tile of its own there.
    ASSERT_TRUE(waitFor([&] { return count(link.down, CmdHandStart) > handsBefore || !link.open; }, 60000)) << dump();
    const std::size_t upAtDeal = link.up.size();
    const auto discarded = [&] {
        return std::any_of(link.up.begin() + static_cast<std::ptrdiff_t>(upAtDeal), link.up.end(),
                           [](const QByteArray& f) { return commandOf(f) == CmdDiscard; });
    };
    EXPECT_TRUE(waitFor([&] { return discarded() || !link.open; }, 30000)) << dump();
    EXPECT_TRUE(link.open) << dump();
    EXPECT_FALSE(ann.lines().contains(QLatin1String("run-time error"))) << dump();
    EXPECT_GT(ann.clientPid(), 0) << "the client still runs\n" << dump();
    EXPECT_TRUE(host.terminate()) << dump();
}

INSTANTIATE_TEST_SUITE_P(Host, PausedClient, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<PauseCase>& info) { return std::string(info.param.name); });

} // namespace
