// How a stay ended, as the join window says it: JoinSession reads what the lobby
// lists and the client's lines it passes on. The lobby here is a stand-in that lists
// what the real one does for each ending (its program is the seam); the host is a
// port the test listens on, so the host answers the probe after a plain end.
#include "lobby/join_session.h"
#include "lobby/lobby_window.h"

#include <QFile>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

constexpr int kWaitMs = 20000;

struct Ending {
    const char* name;
    // The client's last line on standard error, as the lobby passes it on ("" for none).
    const char* clientLine;
    // The start of what the join window says.
    const char* saidStart;
};

class JoinSessionEnding : public ::testing::TestWithParam<Ending> {};

// The client went back to the lobby and ended with 0 each time: only its line tells a
// table gone silent mid-hand from a player who left.
TEST_P(JoinSessionEnding, IsSaidInThePlayersWords) {
    const Ending& ending = GetParam();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QTcpServer host;
    ASSERT_TRUE(host.listen(QHostAddress::LocalHost));

    const QString lobby = dir.filePath(QStringLiteral("orvane-lobby"));
    QFile script(lobby);
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    QByteArray text = "#!/bin/sh\necho '08:00:00 client started (process 1)'\n";
    if (*ending.clientLine) text += QByteArray("echo '[client] orvane: ") + ending.clientLine + "' >&2\n";
    text += QByteArray("echo '08:00:01 ") + lobbyapp::LobbyWindow::kBackFromTable + "'\n";
    text += "echo '08:00:01 client ended (code 0)'\n";
    ASSERT_EQ(script.write(text), text.size());
    script.close();
    ASSERT_TRUE(script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));

    lobbyapp::JoinSession session({lobby, {}});
    QSignalSpy ended(&session, &lobbyapp::JoinSession::ended);
    ASSERT_TRUE(session.start({QStringLiteral("127.0.0.1"), host.serverPort(), QStringLiteral("K7M2X9QHTR")},
                              QStringLiteral("ann")));
    ASSERT_TRUE(ended.wait(kWaitMs));
    const QString said = ended.at(0).at(0).toString();
    EXPECT_TRUE(said.startsWith(QString::fromUtf8(ending.saidStart))) << said.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Endings, JoinSessionEnding,
    testing::Values(
        Ending{"left", "", "You left the table."},
        Ending{"host_silent_during_the_hand",
               "the game server sent nothing during the hand for five minutes; the connection counts as lost",
               "The host 127.0.0.1 sent nothing for five minutes during the hand: the game took the connection for "
               "lost."}),
    [](const testing::TestParamInfo<Ending>& info) { return std::string(info.param.name); });

} // namespace
