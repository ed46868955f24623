// How the real client ends. An end the user did not ask for (a bad command line,
// an error trap at start-up, the lobby window not found) says why in one line on
// standard error and gives status 1; an end the lobby asks for (its close command)
// says nothing and gives 0. A game server above port 32767 is reached.
#include "client_program.h"
#include "platform/lobby_link.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

constexpr int kWaitMs = 20000;

// Listens on 127.0.0.1 on a free port above 32767 (a port the 16-bit fields of the
// past could not carry); 0 when none was free.
quint16 listenAbove32767(QTcpServer& server) {
    for (quint16 port = 40000; port < 40500; ++port)
        if (server.listen(QHostAddress::LocalHost, port)) return port;
    return 0;
}

struct EndCase {
    const char* name;
    QString line;          // the lobby line; %1 is the game server's port
    QByteArray videoIni;   // vidiosetting.ini in the program's folder
    const char* says;      // the line on standard error; null: none
    bool loggedIn = false; // the login frame reaches the server, then the lobby closes the client
};

const QByteArray kVideoOff = "[vidiosetting]\r\nvidiovalue=0\r\n";

TEST(ProgramEnds, EveryEndNotAskedForSaysWhyAndGivesStatusOne) {
    const QString proxyUser(300, u'u');
    const EndCase cases[] = {
        {"a game server port above 32767", QStringLiteral("alice$t0k$127.0.0.1$%1$Room one$0$"), kVideoOff, nullptr,
         true},
        {"a port that is no number", QStringLiteral("alice$t0k$127.0.0.1$4x0$Room one$0$"), kVideoOff,
         "bad command line: the game server port \"4x0\" is not a number from 1 to 65535"},
        {"port 0", QStringLiteral("alice$t0k$127.0.0.1$0$Room one$0$"), kVideoOff,
         "bad command line: the game server port \"0\" is not a number from 1 to 65535"},
        {"port 65536", QStringLiteral("alice$t0k$127.0.0.1$65536$Room one$0$"), kVideoOff,
         "bad command line: the game server port \"65536\" is not a number from 1 to 65535"},
        {"a proxy port beyond 16 bits", QStringLiteral("alice$t0k$127.0.0.1$%1$Room one$5$127.0.0.1$70000$u$p$"),
         kVideoOff, "bad command line: the proxy port \"70000\" is not a number from 1 to 65535"},
        {"a seventh watch field", QStringLiteral("alice$t0k$127.0.0.1$%1$Room one$1001$7"), kVideoOff,
         "run-time error 13 (type mismatch) in Form_Load"},
        {"a CJK account", QStringLiteral("小明$t0k$127.0.0.1$%1$Room one$0$"), kVideoOff,
         "run-time error 6 (overflow) in Form_Load"},
        {"a 300-character proxy user",
         QStringLiteral("alice$t0k$127.0.0.1$%1$Room one$5$127.0.0.1$1080$") + proxyUser + QStringLiteral("$p$"),
         kVideoOff, "run-time error 6 (overflow) in Form_Load"},
        {"a bad vidiovalue", QStringLiteral("alice$t0k$127.0.0.1$%1$Room one$0$"),
         "[vidiosetting]\r\nvidiovalue=on\r\n", "run-time error 13 (type mismatch) in Form_Load"},
        {"no vidiovalue", QStringLiteral("alice$t0k$127.0.0.1$%1$Room one$0$"), "[vidiosetting]\r\n",
         "run-time error 13 (type mismatch) in Form_Load"},
        {"a lobby title of no window", QStringLiteral("alice$t0k$127.0.0.1$%1$Room one$0$$0$$$1$无此大厅$标题$"),
         kVideoOff, "the lobby window \"无此大厅\" cannot be found"},
    };
    QTcpServer server;
    const quint16 port = listenAbove32767(server);
    ASSERT_NE(port, 0);

    for (const EndCase& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString run = dir.filePath(QStringLiteral("run"));
        const QString home = dir.filePath(QStringLiteral("home"));
        for (const QString& folder : {run, home}) ASSERT_TRUE(QDir().mkpath(folder));
        ::chmod(QFile::encodeName(run).constData(), 0700);
        QFile ini(home + QStringLiteral("/vidiosetting.ini"));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write(c.videoIni);
        ini.close();

        QProcess client;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), run);
        env.insert(QStringLiteral("ORVANE_HOME"), home);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
        client.setProcessEnvironment(env);
        const QString line = c.line.contains(QStringLiteral("%1")) ? c.line.arg(port) : c.line;
        client.start(QStringLiteral(ORVANE_CLIENT_PROGRAM), {line});
        ASSERT_TRUE(client.waitForStarted(kWaitMs));

        if (c.loggedIn) {
            QTcpSocket* connection = app_test::awaitLogin(server, client, kWaitMs);
            ASSERT_TRUE(connection);
            EXPECT_EQ(connection->read(4).at(3), 18);
            // The lobby closes the client: an end asked for.
            namespace lobby = platform::lobby;
            EXPECT_NE(lobby::deliver(run + QStringLiteral("/orvane-lobby"),
                                     lobby::clientEndpointName(client.processId()), lobby::Kind::Post,
                                     {platform::kWmSysCommand, platform::kScClose, 0}),
                      lobby::Delivery::NoEndpoint);
        }
        if (!client.waitForFinished(kWaitMs)) client.kill();
        while (QTcpSocket* left = server.nextPendingConnection()) delete left;

        // The program's own lines (the sound system may add lines of its own).
        const QString err = QString::fromUtf8(client.readAllStandardError());
        QStringList own;
        for (const QString& l : err.split(u'\n'))
            if (l.startsWith(QStringLiteral("orvane: "))) own << l;
        EXPECT_EQ(client.exitStatus(), QProcess::NormalExit);
        if (!c.says) {
            EXPECT_EQ(client.exitCode(), 0);
            EXPECT_TRUE(own.isEmpty()) << err.toStdString();
            continue;
        }
        EXPECT_EQ(client.exitCode(), 1);
        EXPECT_EQ(own, QStringList{QStringLiteral("orvane: ") + QString::fromUtf8(c.says)}) << err.toStdString();
    }
}

} // namespace
