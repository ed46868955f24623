// orvane-host as a program: its options (each wrong one a message and exit 2), its
// data folder (the host user's alone), what it prints at start (each table's code
// once, the lobby line and the link; a log without any code, verbose), the video
// server on the listen address, a login over a real socket, the end on SIGTERM (the notice to the person at the table,
// exit 0) and the accounts' listing afterwards.
#include "protocol/command_catalogue.h"
#include "servers/game_server.h"
#include "servers/host_codes.h"
#include "support/peers/scripted_player.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUdpSocket>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/stat.h>

namespace {

using namespace protocol;
using demotable::commandOf;
using demotable::ScriptedPlayer;
using demotable::valueOf;
using loopback::GameServer;

const QString kHost = QStringLiteral("127.0.0.63");

struct HostRun {
    int exitCode = -1;
    QString out;
    QString err;
};

HostRun runHost(const QStringList& args, int timeoutMs = 20000) {
    QProcess p;
    p.start(QStringLiteral(ORVANE_HOST_PROGRAM), args);
    HostRun r;
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished(3000);
        r.err = QStringLiteral("did not end");
        return r;
    }
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err += QString::fromUtf8(p.readAllStandardError());
    return r;
}

class HostProgram : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    QString data() const { return dir.filePath(QStringLiteral("data")); }
    QTemporaryDir dir;
};

TEST_F(HostProgram, AWrongOptionSaysWhatIsWrongAndExitsWithTwo) {
    const struct {
        QStringList args;
        const char* says;
    } cases[] = {
        {{QStringLiteral("--port"), QStringLiteral("70000")}, "--port takes 0..65535"},
        {{QStringLiteral("--tables"), QStringLiteral("0")}, "--tables takes 1..100"},
        {{QStringLiteral("--listen"), QStringLiteral("somewhere")}, "--listen takes an IP address"},
        {{QStringLiteral("--seed"), QStringLiteral("0")}, "--seed takes"},
        {{QStringLiteral("--refill-hours"), QStringLiteral("-1")}, "--refill-hours takes"},
        {{QStringLiteral("--max-connections"), QStringLiteral("0")}, "--max-connections takes"},
        {{QStringLiteral("--turn-seconds"), QStringLiteral("1")}, "--turn-seconds takes 2..60"},
        {{QStringLiteral("--pause-ms"), QStringLiteral("5001")}, "--pause-ms takes 0..5000"},
        {{QStringLiteral("--database"), QStringLiteral("mysql://x/y")}, "--database takes a postgresql://"},
        {{QStringLiteral("--bogus")}, "Unknown option"},
        {{QStringLiteral("extra")}, "unexpected argument: extra"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.join(u' ').toStdString());
        const HostRun r = runHost(c.args + QStringList{QStringLiteral("--data"), data()});
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_TRUE(r.err.contains(QLatin1String(c.says))) << r.err.toStdString();
        EXPECT_TRUE(r.out.isEmpty());
    }
    const HostRun help = runHost({QStringLiteral("--help")});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_TRUE(help.out.contains(QLatin1String("--token CODE:USERID"))) << help.out.toStdString();
}

TEST_F(HostProgram, ADataFolderOpenToOthersIsRefusedAndAMissingOneIsMadePrivate) {
    ASSERT_TRUE(QDir().mkpath(data()));
    ASSERT_EQ(::chmod(QFile::encodeName(data()).constData(), 0755), 0);
    const HostRun open = runHost({QStringLiteral("--accounts"), QStringLiteral("--data"), data()});
    EXPECT_EQ(open.exitCode, 1);
    EXPECT_TRUE(open.err.contains(QLatin1String("mode is not 0700"))) << open.err.toStdString();

    const QString fresh = dir.filePath(QStringLiteral("a/b/orvane-host"));
    const HostRun made = runHost({QStringLiteral("--accounts"), QStringLiteral("--data"), fresh});
    EXPECT_EQ(made.exitCode, 0) << made.err.toStdString();
    EXPECT_TRUE(made.out.isEmpty());
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(fresh).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0700u);
}

// Two tables on a loopback address of the test's own: the codes, the lobby lines
// and the links; a wrong code refused; a person seated at the second table; the
// end on SIGTERM; the person's account in the listing.
TEST_F(HostProgram, PrintsEachTablesCodeOnceSeatsAPersonAndEndsInOrderOnSigterm) {
    QProcess host;
    host.start(QStringLiteral(ORVANE_HOST_PROGRAM),
               {QStringLiteral("--listen"), kHost, QStringLiteral("--port"), QStringLiteral("0"),
                QStringLiteral("--tables"), QStringLiteral("2"), QStringLiteral("--verbose"), QStringLiteral("--seed"),
                QStringLiteral("5"), QStringLiteral("--data"), data()});
    ASSERT_TRUE(host.waitForStarted());
    QString out;
    QString err;
    const auto readAll = [&] {
        out += QString::fromUtf8(host.readAllStandardOutput());
        err += QString::fromUtf8(host.readAllStandardError());
    };
    ASSERT_TRUE(GameServer::waitFor(
        [&] {
            readAll();
            return out.contains(QLatin1String("onlookers:"));
        },
        15000))
        << err.toStdString();

    const QRegularExpression tableLine(QStringLiteral("^table (\\d): invite code ([%1]{%2})$")
                                           .arg(QLatin1String(tablehost::kCodeAlphabet))
                                           .arg(tablehost::kCodeLength),
                                       QRegularExpression::MultilineOption);
    QStringList codes;
    for (auto it = tableLine.globalMatch(out); it.hasNext();) codes << it.next().captured(2);
    ASSERT_EQ(codes.size(), 2) << out.toStdString();
    EXPECT_NE(codes[0], codes[1]);
    const QRegularExpression portOf(QStringLiteral("--port (\\d+) "));
    const quint16 port = static_cast<quint16>(portOf.match(out).captured(1).toUInt());
    ASSERT_NE(port, 0);
    for (const QString& code : codes) {
        EXPECT_EQ(out.count(code), 3) << "the code line, the lobby line, the link";
        EXPECT_TRUE(out.contains(QStringLiteral("  orvane-lobby --host %1 --port %2 --account NAME --token %3\n")
                                     .arg(kHost)
                                     .arg(port)
                                     .arg(code)));
        EXPECT_TRUE(out.contains(QStringLiteral("  orvane://%1:%2/%3\n").arg(kHost).arg(port).arg(code)));
    }
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(data()).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0700u);
    // The video server on the same address: its port is taken there. (The log line
    // follows the printed lines on the other stream: waited for on its own.)
    EXPECT_TRUE(GameServer::waitFor(
        [&] {
            readAll();
            return err.contains(QLatin1String("video on UDP 8888"));
        },
        10000))
        << err.toStdString();
    QUdpSocket video;
    EXPECT_FALSE(video.bind(QHostAddress(kHost), 8888, QAbstractSocket::DontShareAddress));

    // A wrong code: the refusal the client reads as "验证错误，请重新登陆游戏！".
    QTcpSocket wrong;
    QByteArray wrongReceived;
    QObject::connect(&wrong, &QTcpSocket::readyRead, [&] { wrongReceived += wrong.readAll(); });
    wrong.bind(QHostAddress(QStringLiteral("127.0.0.64")), 0);
    wrong.connectToHost(kHost, port);
    QString wrongCode = codes[0];
    wrongCode.back() = wrongCode.back() == u'2' ? u'3' : u'2';
    CommandFrame login;
    writeLoginFrame(login, QStringLiteral("mallory"), wrongCode);
    ASSERT_TRUE(GameServer::waitFor([&] { return wrong.state() == QAbstractSocket::ConnectedState; }));
    wrong.write(frameBytes(login));
    EXPECT_TRUE(GameServer::waitFor([&] { return wrong.state() == QAbstractSocket::UnconnectedState; }));
    ASSERT_GE(wrongReceived.size(), kFrameSize);
    EXPECT_EQ(commandOf(wrongReceived.left(kFrameSize)), CmdEnterTable);
    EXPECT_EQ(valueOf(wrongReceived.left(kFrameSize), 3), 0);

    // A person at the second table, its code in lower case as a person may type it.
    ScriptedPlayer person{1};
    person.socket.connectToHost(kHost, port);
    ASSERT_TRUE(GameServer::waitFor([&] { return person.socket.state() == QAbstractSocket::ConnectedState; }));
    CommandFrame personLogin;
    writeLoginFrame(personLogin, QStringLiteral("carol"), codes[1].toLower());
    person.send(personLogin);
    EXPECT_TRUE(GameServer::waitFor(
        [&] {
            readAll();
            return err.contains(QLatin1String("seated carol at table 2"));
        },
        10000))
        << err.toStdString();

    ::kill(static_cast<pid_t>(host.processId()), SIGTERM);
    ASSERT_TRUE(GameServer::waitFor([&] { return host.state() == QProcess::NotRunning; }, 10000));
    readAll();
    EXPECT_EQ(host.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(host.exitCode(), 0) << err.toStdString();
    EXPECT_GE(person.count(CmdServerNotice), 1) << "the notice that the host closes";
    EXPECT_TRUE(err.contains(QLatin1String("refused 127.0.0.64: a wrong code"))) << err.toStdString();
    // The verbose log names each frame by connection and seat, never a code.
    EXPECT_TRUE(err.contains(QLatin1String("connection 1: frame +"))) << err.toStdString();
    EXPECT_TRUE(err.contains(QLatin1String("CmdEnterTable (18), seat bit 0"))) << err.toStdString();
    for (const QString& code : codes) EXPECT_FALSE(err.contains(code, Qt::CaseInsensitive)) << err.toStdString();

    const HostRun listing = runHost({QStringLiteral("--accounts"), QStringLiteral("--data"), data()});
    EXPECT_EQ(listing.exitCode, 0);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^carol \\d+ \\d+ 0\n$")).match(listing.out).hasMatch())
        << listing.out.toStdString();
}

} // namespace
