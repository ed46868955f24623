// A person whose network goes away mid-hand, without a word: the host keeps sending it
// the hand's frames, which nobody acknowledges. Two network namespaces of the test's
// own stand for the host's machine and the person's, joined by a veth pair; the host's
// listener (in this process, its listening socket made in the host's namespace) has a
// short time for unacknowledged frames. The person's link goes down: the host finds it
// lost within that time, a computer player plays its seat, and the other person at the
// table is told at the hand's end as for anybody lost mid-hand. The host's own time on
// every accepted socket, 90 s, is checked on the loopback.
#include "network_namespace.h"

#include "protocol/command_catalogue.h"
#include "servers/game_server.h"
#include "support/peers/scripted_player.h"
#include "table_host/host_codes.h"
#include "table_host/host_listener.h"
#include "table_host/host_tables.h"
#include "table_host/store_keeper.h"

#include <QDeadlineTimer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>

namespace {

using namespace protocol;
using demotable::commandOf;
using demotable::ScriptedPlayer;
using hosttest::connectFrom;
using hosttest::InNamespace;
using hosttest::namespacesUnavailable;
using hosttest::TwoMachines;
using loopback::GameServer;

// The test's time for unacknowledged frames, and the bound on finding the loss.
constexpr int kUnacknowledgedMs = 3000;
constexpr int kFoundWithinMs = 30000;

QByteArray loginBytes(const QString& account, const QString& code) {
    CommandFrame frame;
    writeLoginFrame(frame, account, code);
    return frameBytes(frame);
}

class VanishedPeer : public testing::Test {
public:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        tablehost::StoreOptions storeOptions;
        storeOptions.database = dir.filePath(QStringLiteral("accounts.sqlite"));
        storeOptions.hostId = QStringLiteral("vanished-peer-test");
        QString error;
        store = tablehost::StoreKeeper::open(storeOptions, &error);
        ASSERT_TRUE(store) << error.toStdString();
    }
    void open(const tablehost::ListenerOptions& options) {
        listener = std::make_unique<tablehost::HostListener>(*store, options);
        listener->log = [this](const QString& line) {
            log << line;
            if (qEnvironmentVariableIsSet("HOST_TRACE")) fprintf(stderr, "%s\n", qPrintable(line));
        };
        tablehost::TableOptions table;
        table.seed = 23;
        table.computerDelayMs = 0;
        table.dealDelayMs = 0;
        table.turnSeconds = 2;
        table.graceSeconds = 0;
        code = tablehost::makeInviteCode();
        listener->addTable(tablehost::makeHostTable(1, table), code);
    }
    bool logged(const QString& line) const { return log.contains(line); }

    QTemporaryDir dir;
    std::unique_ptr<tablehost::StoreKeeper> store;
    std::unique_ptr<tablehost::HostListener> listener;
    QString code;
    QStringList log;
};

TEST_F(VanishedPeer, APersonWhoseLinkIsCutMidHandIsFoundLostAndTheOthersAreTold) {
    if (const QString why = namespacesUnavailable(); !why.isEmpty()) GTEST_SKIP() << why.toStdString();
    TwoMachines machines;
    ASSERT_EQ(machines.make(), QString());
    tablehost::ListenerOptions options;
    options.limits.unacknowledgedMs = kUnacknowledgedMs;
    open(options);
    {
        const InNamespace in(machines.host);
        ASSERT_TRUE(in.entered);
        ASSERT_TRUE(listener->listen(QHostAddress(machines.hostAddress), 0)) << listener->errorString().toStdString();
    }
    ScriptedPlayer alice{1}, bob{2};
    const int aliceFd = connectFrom(machines.person, machines.hostAddress, listener->port());
    const int bobFd = connectFrom(machines.host, machines.hostAddress, listener->port());
    ASSERT_GE(aliceFd, 0);
    ASSERT_GE(bobFd, 0);
    ASSERT_TRUE(alice.socket.setSocketDescriptor(aliceFd));
    ASSERT_TRUE(bob.socket.setSocketDescriptor(bobFd));
    alice.socket.write(loginBytes(QStringLiteral("alice"), code));
    ASSERT_TRUE(GameServer::waitFor([&] { return logged(QStringLiteral("seated alice at table 1, seat 0")); }))
        << log.join(u'\n').toStdString();
    bob.socket.write(loginBytes(QStringLiteral("bob"), code));

    // Mid-hand: alice has been dealt and the table is sending her the hand's frames.
    ASSERT_TRUE(GameServer::waitFor([&] { return alice.count(CmdDrawTile) >= 20; }, 30000))
        << log.join(u'\n').toStdString();
    ASSERT_EQ(machines.personLink(false), QString());
    const QDeadlineTimer cut(kFoundWithinMs);

    const auto toldBob = [&] {
        return std::any_of(bob.received.begin(), bob.received.end(), [](const QByteArray& f) {
            return commandOf(f) == CmdUserLeft && f.mid(layout::kAccount, 6) == QByteArrayLiteral("alice\0");
        });
    };
    EXPECT_TRUE(
        GameServer::waitFor([&] { return logged(QStringLiteral("left alice from table 1 (lost)")); }, kFoundWithinMs))
        << log.join(u'\n').toStdString();
    EXPECT_FALSE(cut.hasExpired());
    const QString why = QStringLiteral("lost %1 (alice): ").arg(machines.personAddress);
    EXPECT_TRUE(std::any_of(log.begin(), log.end(), [&](const QString& l) { return l.startsWith(why); }))
        << log.join(u'\n').toStdString();
    EXPECT_TRUE(GameServer::waitFor(toldBob)) << "bob hears that alice's seat is a computer player's";
    EXPECT_EQ(bob.socket.state(), QAbstractSocket::ConnectedState);
}

// Every accepted socket gives up on frames unacknowledged for 90 s.
TEST_F(VanishedPeer, TheHostGivesUpOnFramesUnacknowledgedForNinetySeconds) {
    open({});
    const QHostAddress host(QStringLiteral("127.0.0.63"));
    ASSERT_TRUE(listener->listen(host, 0));
    QTcpSocket client;
    client.connectToHost(host, listener->port());
    ASSERT_TRUE(GameServer::waitFor([&] { return client.state() == QAbstractSocket::ConnectedState; }));
    ASSERT_TRUE(GameServer::waitFor([&] { return listener->connections() == 1; }));
    // The host's end: the socket of this process whose peer is the client.
    int found = -1;
    for (int fd = 0; fd < 4096 && found < 0; ++fd) {
        sockaddr_in peer{}, self{};
        socklen_t peerSize = sizeof peer, selfSize = sizeof self;
        if (::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &peerSize) != 0 ||
            ::getsockname(fd, reinterpret_cast<sockaddr*>(&self), &selfSize) != 0 || peer.sin_family != AF_INET)
            continue;
        if (ntohs(peer.sin_port) == client.localPort() && ntohs(self.sin_port) == listener->port()) found = fd;
    }
    ASSERT_GE(found, 0);
    unsigned timeout = 0;
    socklen_t size = sizeof timeout;
    ASSERT_EQ(::getsockopt(found, IPPROTO_TCP, TCP_USER_TIMEOUT, &timeout, &size), 0);
    EXPECT_EQ(timeout, 90000u);
}

} // namespace
