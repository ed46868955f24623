// The client started from a lobby command line over a real socket: it connects
// to the loopback game server, logs in once, then sends its queued frames one per
// tick and keep-alives every 5 s. Timers run on virtual time; the socket's
// events come from Qt's event loop between the ticks.
#include "client/client.h"
#include "support/loopback_client.h"

#include <gtest/gtest.h>

namespace {

constexpr int kTickMs = 50;

class StartupLoopback : public ::testing::Test, public support::LoopbackClient {
protected:
    StartupLoopback() : LoopbackClient({.realWindows = false, .realLimitMs = 5000}) {}

    int command(std::size_t i) const { return static_cast<unsigned char>(server.frames().at(i)[3]); }
};

TEST_F(StartupLoopback, LogsInOnceThenSendsQueuedFramesAndKeepAlives) {
    ASSERT_NO_FATAL_FAILURE(start(QStringLiteral("alice"), QStringLiteral("tok123"), QStringLiteral("Room$0$")));

    ASSERT_TRUE(tickUntil([&] { return server.frames().size() == 1; }, 200));
    const QByteArray login = server.frames()[0];
    EXPECT_EQ(login.size(), 272);
    EXPECT_EQ(login[3], 18);
    EXPECT_EQ(login.mid(16, 5), "alice");
    EXPECT_EQ(login.mid(32, 6), "tok123");
    // The login goes out once, however long the client runs.
    tickUntil([] { return false; }, 20);
    EXPECT_EQ(server.frames().size(), 1u);

    // Queued frames: one per tick, in order.
    for (int cmd : {2, 7, 19}) {
        protocol::CommandRecord rec;
        rec.cmd = static_cast<rt::Integer>(cmd);
        if (cmd == 19) client->shell.g_sChatText = QStringLiteral("hi");
        client->shell.SendCommand(rec);
    }
    ASSERT_TRUE(tickUntil([&] { return server.frames().size() == 4; }, 40));
    EXPECT_EQ(command(1), 2);
    EXPECT_EQ(command(2), 7);
    EXPECT_EQ(command(3), 19);

    // The server accepts the login: keep-alives every 5 s from then on.
    QByteArray accepted(272, '\0');
    accepted[3] = 18;
    accepted[15] = 1;
    server.send(accepted);
    ASSERT_TRUE(tickUntil([&] { return client->MainForm.TimerKeepAlive.Enabled(); }, 40));
    const std::int64_t start = platform.timers.now();
    ASSERT_TRUE(tickUntil([&] { return server.frames().size() == 6; }, 250));
    EXPECT_EQ(command(4), 24);
    EXPECT_EQ(command(5), 24);
    const std::int64_t elapsed = platform.timers.now() - start;
    EXPECT_GE(elapsed, 10000);
    EXPECT_LE(elapsed, 10000 + 3 * kTickMs);
    EXPECT_EQ(client->shell.g_bCanRecon, -1);
}

} // namespace
