// How the real client ends. An end the user did not ask for (a bad command line,
// an error trap at start-up, the lobby window not found) says why in one line on
// standard error and gives status 1; an end the lobby asks for (its close command)
// says nothing and gives 0; an end the server orders (the own or the watched seat
// taken off the table) says so in one line and gives 0. A game server above port
// 32767 is reached.
#include "client_program.h"
#include "platform/lobby_link.h"
#include "protocol/command_catalogue.h"
#include "support/scripted_table.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringDecoder>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <array>
#include <functional>

namespace {

constexpr int kWaitMs = 20000;

// Listens on 127.0.0.1 on a free port above 32767 (a port the 16-bit fields of the
// past could not carry); 0 when none was free.
quint16 listenAbove32767(QTcpServer& server) {
    for (quint16 port = 40000; port < 40500; ++port)
        if (server.listen(QHostAddress::LocalHost, port)) return port;
    return 0;
}

const QByteArray kVideoOff = "[vidiosetting]\r\nvidiovalue=0\r\n";

// How a run of the client ended: its exit status and its own lines on standard
// error (the sound system may add lines of its own).
struct Ended {
    bool normalExit = false;
    int exitCode = -1;
    QStringList lines;
    QString err;
};

// What the server or the lobby does once the client has logged in.
using AfterLogin = std::function<void(QTcpSocket& connection, const QString& runFolder, const QProcess& client)>;

// Starts the client with the lobby line (%1 is the game server's port) in a folder
// of its own with vidiosetting.ini, runs `loggedIn` on the connection that sent the
// login frame (none: the client is left to end by itself) and waits for the end.

Ended runClient(QTcpServer& server, const QString& lobbyLine, const QByteArray& videoIni,
                const AfterLogin& loggedIn = {}) {
    Ended ended;
    QTemporaryDir dir;
    EXPECT_TRUE(dir.isValid());
    const QString run = dir.filePath(QStringLiteral("run"));
    const QString home = dir.filePath(QStringLiteral("home"));
    for (const QString& folder : {run, home}) EXPECT_TRUE(QDir().mkpath(folder));
    ::chmod(QFile::encodeName(run).constData(), 0700);
    QFile ini(home + QStringLiteral("/vidiosetting.ini"));
    EXPECT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write(videoIni);
    ini.close();

    QProcess client;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), run);
    env.insert(QStringLiteral("ORVANE_HOME"), home);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    client.setProcessEnvironment(env);
    const QString line = lobbyLine.contains(QStringLiteral("%1")) ? lobbyLine.arg(server.serverPort()) : lobbyLine;
    client.start(QStringLiteral(ORVANE_CLIENT_PROGRAM), {line});
    EXPECT_TRUE(client.waitForStarted(kWaitMs));

    if (loggedIn) {
        QTcpSocket* connection = app_test::awaitLogin(server, client, kWaitMs);
        EXPECT_TRUE(connection);
        if (connection) {
            EXPECT_EQ(connection->read(4).at(3), 18);
            loggedIn(*connection, run, client);
        }
    }
    if (!client.waitForFinished(kWaitMs)) client.kill();
    while (QTcpSocket* left = server.nextPendingConnection()) delete left;

    ended.normalExit = client.exitStatus() == QProcess::NormalExit;
    ended.exitCode = client.exitCode();
    const QByteArray err = client.readAllStandardError();
    ended.err = QString::fromUtf8(err);
    for (const QString& l : ended.err.split(u'\n'))
        if (l.startsWith(QStringLiteral("orvane: "))) ended.lines << l;
    // Every line is whole UTF-8: a cut never ends inside a character.
    QStringDecoder utf8(QStringDecoder::Utf8);
    (void)QString(utf8(err));
    EXPECT_FALSE(utf8.hasError());
    return ended;
}

struct EndCase {
    const char* name;
    QString line;          // the lobby line; %1 is the game server's port
    QByteArray videoIni;   // vidiosetting.ini in the program's folder
    QString says;          // the line on standard error; null: none
    bool loggedIn = false; // the login frame reaches the server, then the lobby closes the client
};

TEST(ProgramEnds, EveryEndNotAskedForSaysWhyAndGivesStatusOne) {
    const QString proxyUser(300, u'u');
    const QString longPort(10000, u'7');
    // A title of 10 000 characters outside the 16-bit plane (each two UTF-16 units,
    // four bytes of UTF-8) after one ASCII letter: a cut by units would split one.
    QString longTitle = QStringLiteral("a");
    for (int i = 1; i < 10000; ++i) longTitle += QStringLiteral("🀄");
    QString cutTitle = QStringLiteral("a");
    for (int i = 1; i < 40; ++i) cutTitle += QStringLiteral("🀄");
    const auto says = [](const char* text) { return QString::fromUtf8(text); };
    const EndCase cases[] = {
        {"a game server port above 32767", QStringLiteral("alice$t0k$127.0.0.1$%1$Room one$0$"), kVideoOff, {}, true},
        {"a port that is no number", QStringLiteral("alice$t0k$127.0.0.1$4x0$Room one$0$"), kVideoOff,
         says("bad command line: the game server port \"4x0\" is not a number from 1 to 65535")},
        {"port 0", QStringLiteral("alice$t0k$127.0.0.1$0$Room one$0$"), kVideoOff,
         says("bad command line: the game server port \"0\" is not a number from 1 to 65535")},
        {"port 65536", QStringLiteral("alice$t0k$127.0.0.1$65536$Room one$0$"), kVideoOff,
         says("bad command line: the game server port \"65536\" is not a number from 1 to 65535")},
        {"a port of 10 000 digits", QStringLiteral("alice$t0k$127.0.0.1$") + longPort + QStringLiteral("$Room one$0$"),
         kVideoOff,
         QStringLiteral("bad command line: the game server port \"%1…\" is not a number from 1 to 65535")
             .arg(QString(40, u'7'))},
        {"a line that ends before the game server port", QStringLiteral("alice$t0k$127.0.0.1$"), kVideoOff,
         says("bad command line: it ends before the game server port")},
        {"a watching line that ends before the game server port", QStringLiteral("alice$t0k$127.0.0.1$1001"), kVideoOff,
         says("bad command line: it ends before the game server port")},
        {"a proxy port beyond 16 bits", QStringLiteral("alice$t0k$127.0.0.1$%1$Room one$5$127.0.0.1$70000$u$p$"),
         kVideoOff, says("bad command line: the proxy port \"70000\" is not a number from 1 to 65535")},
        {"a proxy line that ends before the proxy port", QStringLiteral("alice$t0k$127.0.0.1$%1$Room one$5$127.0.0.1$"),
         kVideoOff, says("bad command line: it ends before the proxy port")},
        {"a seventh watch field", QStringLiteral("alice$t0k$127.0.0.1$%1$Room one$1001$7"), kVideoOff,
         says("run-time error 13 (type mismatch) in Form_Load")},
        {"a CJK account", QStringLiteral("小明$t0k$127.0.0.1$%1$Room one$0$"), kVideoOff,
         says("run-time error 6 (overflow) in Form_Load")},
        {"a 300-character proxy user",
         QStringLiteral("alice$t0k$127.0.0.1$%1$Room one$5$127.0.0.1$1080$") + proxyUser + QStringLiteral("$p$"),
         kVideoOff, says("run-time error 6 (overflow) in Form_Load")},
        {"a lobby title of no window", QStringLiteral("alice$t0k$127.0.0.1$%1$Room one$0$$0$$$1$无此大厅$标题$"),
         kVideoOff, says("the lobby window \"无此大厅\" cannot be found")},
        {"a lobby title of 10 000 characters",
         QStringLiteral("alice$t0k$127.0.0.1$%1$Room one$0$$0$$$1$") + longTitle + QStringLiteral("$标题$"), kVideoOff,
         QStringLiteral("the lobby window \"%1…\" cannot be found").arg(cutTitle)},
    };
    // The lobby closes the client: an end asked for.
    const AfterLogin closeByLobby = [](QTcpSocket&, const QString& run, const QProcess& client) {
        namespace lobby = platform::lobby;
        EXPECT_NE(lobby::deliver(run + QStringLiteral("/orvane-lobby"), lobby::clientEndpointName(client.processId()),
                                 lobby::Kind::Post, {platform::kWmSysCommand, platform::kScClose, 0}),
                  lobby::Delivery::NoEndpoint);
    };
    QTcpServer server;
    ASSERT_NE(listenAbove32767(server), 0);

    for (const EndCase& c : cases) {
        SCOPED_TRACE(c.name);
        const Ended ended = runClient(server, c.line, c.videoIni, c.loggedIn ? closeByLobby : AfterLogin());
        EXPECT_TRUE(ended.normalExit);
        if (c.says.isNull()) {
            EXPECT_EQ(ended.exitCode, 0);
            EXPECT_TRUE(ended.lines.isEmpty()) << ended.err.toStdString();
            continue;
        }
        EXPECT_EQ(ended.exitCode, 1);
        EXPECT_EQ(ended.lines, QStringList{QStringLiteral("orvane: ") + c.says}) << ended.err.toStdString();
        // However long the field, the line stays readable.
        for (const QString& l : ended.lines) EXPECT_LE(l.size(), 200);
    }
}

// The server takes the own seat off the table (a leave frame naming the own account,
// or the end of the table without the own seat), or, for a watcher, the watched
// one's: the client ends with status 0 and one line saying so.
TEST(ProgramEnds, AnEndTheServerOrdersSaysSoAndGivesStatusZero) {
    namespace to_client = protocol::server;
    const std::array<QString, 4> accounts = {QStringLiteral("alice"), QStringLiteral("bob"), QStringLiteral("carol"),
                                             QStringLiteral("dave")};
    // The four profiles a watcher is seated by (user ids 500..503).
    std::vector<protocol::CommandFrame> watchedTable;
    for (int seat = 0; seat < 4; ++seat)
        watchedTable.push_back(to_client::userInfo(
            static_cast<rt::Byte>(1 << seat), support::seatProfile(accounts[static_cast<std::size_t>(seat)], seat)));
    const auto then = [](std::vector<protocol::CommandFrame> frames, const protocol::CommandFrame& last) {
        frames.push_back(last);
        return frames;
    };
    const auto tableEndsWithout = [](int seat) {
        protocol::server::ContinueFields stay;
        stay.seatBits = static_cast<rt::Byte>(15 - (1 << seat));
        return to_client::continueRequest(protocol::ContinuePlayersLeft, stay);
    };
    struct Case {
        const char* name;
        QString line;
        std::vector<protocol::CommandFrame> frames;
        QString says;
    };
    const QString playing = QStringLiteral("alice$t0k$127.0.0.1$%1$Room one$0$");
    const QString watchingBob = QStringLiteral("erin$t0k$127.0.0.1$%1$Room one$501");
    const Case cases[] = {
        {"the own account leaves", playing,
         then(support::seatingFrames(accounts, 0), to_client::userLeft(QStringLiteral("alice"))),
         QStringLiteral("the server took the player \"alice\" off the table")},
        {"the table ends without the own seat", playing, then(support::seatingFrames(accounts, 0), tableEndsWithout(0)),
         QStringLiteral("the server took the player \"alice\" off the table")},
        {"the watched account leaves", watchingBob, then(watchedTable, to_client::userLeft(QStringLiteral("bob"))),
         QStringLiteral("the server took the watched player \"bob\" off the table; watching ends")},
        {"the table ends without the watched seat", watchingBob, then(watchedTable, tableEndsWithout(1)),
         QStringLiteral("the server took the watched player \"bob\" off the table; watching ends")},
    };
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Ended ended =
            runClient(server, c.line, kVideoOff, [&](QTcpSocket& connection, const QString&, const QProcess&) {
                for (const protocol::CommandFrame& frame : c.frames) connection.write(protocol::frameBytes(frame));
                connection.flush();
            });
        EXPECT_TRUE(ended.normalExit);
        EXPECT_EQ(ended.exitCode, 0);
        EXPECT_EQ(ended.lines, QStringList{QStringLiteral("orvane: ") + c.says}) << ended.err.toStdString();
    }
}

} // namespace
