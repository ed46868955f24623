// orvane-host as a program: its options (each wrong one a message and exit 2), its
// data folder (the host user's alone), what it prints at start (each table's code
// once, the lobby line and the link; a log without any code, verbose), the video
// server on the listen address, a login over a real socket, the end on SIGTERM (the notice to the person at the table,
// exit 0) and the accounts' listing afterwards.
#include "host_processes.h"
#include "network_namespace.h"
#include "ocumo/datagram.h"
#include "protocol/command_catalogue.h"
#include "servers/game_server.h"
#include "support/peers/scripted_player.h"
#include "table_host/host_codes.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUdpSocket>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <csignal>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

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
    QString codesFile() const { return data() + QStringLiteral("/table-codes"); }
    QTemporaryDir dir;
};

// orvane-host started with `args` (before them `program`, e.g. a namespace's
// runner), read until it has printed its tables and logged its start.
struct RunningHost {
    RunningHost(const QStringList& args, const QStringList& program = {}) {
        const QStringList line = program + QStringList{QStringLiteral(ORVANE_HOST_PROGRAM)} + args;
        process.start(line.first(), line.mid(1));
        started = process.waitForStarted() &&
                  GameServer::waitFor(
                      [&] {
                          read();
                          return (out.contains(QLatin1String("onlookers:")) && err.contains(QLatin1String(" on "))) ||
                                 process.state() == QProcess::NotRunning;
                      },
                      15000) &&
                  process.state() == QProcess::Running;
    }
    ~RunningHost() {
        if (process.state() == QProcess::NotRunning) return;
        process.kill();
        process.waitForFinished(5000);
    }
    void read() {
        out += QString::fromUtf8(process.readAllStandardOutput());
        err += QString::fromUtf8(process.readAllStandardError());
    }
    quint16 port() const {
        return static_cast<quint16>(
            QRegularExpression(QStringLiteral("--port (\\d+) ")).match(out).captured(1).toUInt());
    }
    // Sends `signal`; true when the host then ends by itself with exit 0.
    bool endsOn(int signal) {
        ::kill(static_cast<pid_t>(process.processId()), signal);
        const bool ended = GameServer::waitFor([&] { return process.state() == QProcess::NotRunning; }, 10000);
        read();
        return ended && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    }
    QProcess process;
    QString out;
    QString err;
    bool started = false;
};

// A person who logs in at `port` with `code`: its socket and every frame it gets.
std::unique_ptr<ScriptedPlayer> logIn(quint16 port, const QString& account, const QString& code) {
    auto person = std::make_unique<ScriptedPlayer>(1);
    person->socket.connectToHost(kHost, port);
    if (!GameServer::waitFor([&] { return person->socket.state() == QAbstractSocket::ConnectedState; })) return person;
    CommandFrame login;
    writeLoginFrame(login, account, code);
    person->send(login);
    return person;
}

// Each line of the log opens with the local time to the second.
const QRegularExpression kTimedLine(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d \\S"));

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
    EXPECT_TRUE(help.out.contains(QLatin1String("--token WATCHCODE:USERID --watch USERID"))) << help.out.toStdString();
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

// Each signal that ends the host (SIGHUP too: the terminal it ran in was closed) ends it
// in order: the person at the table gets the notice that the host closes, the log says
// which signal and that the host closed, exit 0. A SIGPIPE before it changes nothing.
// Every line of the log opens with the local time.
TEST_F(HostProgram, EachEndSignalEndsTheHostInOrderAndSigpipeDoesNot) {
    for (const auto& [sig, name] :
         {std::pair{SIGTERM, "SIGTERM"}, std::pair{SIGINT, "SIGINT"}, std::pair{SIGHUP, "SIGHUP"}}) {
        SCOPED_TRACE(name);
        RunningHost host({QStringLiteral("--listen"), kHost, QStringLiteral("--port"), QStringLiteral("0"),
                          QStringLiteral("--no-video"), QStringLiteral("--data"), data()});
        ASSERT_TRUE(host.started) << host.err.toStdString();
        const QString code = QRegularExpression(QStringLiteral("invite code (\\S+)")).match(host.out).captured(1);
        const std::unique_ptr<ScriptedPlayer> person = logIn(host.port(), QStringLiteral("dora"), code);
        ASSERT_TRUE(GameServer::waitFor([&] {
            host.read();
            return host.err.contains(QLatin1String("seated dora at table 1"));
        })) << host.err.toStdString();

        ::kill(static_cast<pid_t>(host.process.processId()), SIGPIPE);
        EXPECT_FALSE(GameServer::waitFor([&] { return host.process.state() == QProcess::NotRunning; }, 300));
        ASSERT_TRUE(host.endsOn(sig)) << host.err.toStdString();
        EXPECT_TRUE(GameServer::waitFor([&] { return person->count(CmdServerNotice) >= 1; }))
            << "the notice that the host closes";
        EXPECT_TRUE(host.err.contains(QStringLiteral(" closing (%1)\n").arg(QLatin1String(name))))
            << host.err.toStdString();
        EXPECT_TRUE(host.err.endsWith(QLatin1String(" closed\n"))) << host.err.toStdString();
        for (const QString& line : host.err.split(u'\n', Qt::SkipEmptyParts))
            EXPECT_TRUE(kTimedLine.match(line).hasMatch()) << line.toStdString();
    }
}

// A seeded host's hands can be foreseen: it says so in its log at start, and when it
// listens beyond the loopback (here every address of a network namespace of the test's
// own, which has nothing but its loopback) it warns on its output too.
TEST_F(HostProgram, ASeededHostSaysItsHandsCanBeForeseenAndWarnsWhenOthersCanReachIt) {
    // A network namespace of the test's own: as root, or a user namespace's root.
    const QStringList inNamespace{QStringLiteral("unshare"), QStringLiteral("--net"),
                                  QStringLiteral("--map-root-user")};
    QProcess probe;
    probe.start(inNamespace.first(), inNamespace.mid(1) + QStringList{QStringLiteral("true")});
    const bool namespaces =
        probe.waitForFinished(10000) && probe.exitStatus() == QProcess::NormalExit && probe.exitCode() == 0;
    const struct {
        const char* name;
        QString listen;
        bool seeded;
        bool logSays; // that the hands can be foreseen
        bool outWarns;
    } cases[] = {
        {"not seeded", kHost, false, false, false},
        {"seeded on the loopback", kHost, true, true, false},
        {"seeded on every address", QStringLiteral("0.0.0.0"), true, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const bool everywhere = c.listen == QLatin1String("0.0.0.0");
        // (The last case.)
        if (everywhere && !namespaces)
            GTEST_SKIP() << "no network namespace of the test's own (unshare --net --map-root-user) to listen in";
        QStringList args{QStringLiteral("--listen"),
                         c.listen,
                         QStringLiteral("--port"),
                         QStringLiteral("0"),
                         QStringLiteral("--no-video"),
                         QStringLiteral("--data"),
                         data()};
        if (c.seeded) args << QStringLiteral("--seed") << QStringLiteral("42");
        RunningHost host(args, everywhere ? inNamespace : QStringList{});
        ASSERT_TRUE(host.started) << host.err.toStdString();
        const QString foreseen = QStringLiteral("--seed 42: every hand can be foreseen");
        EXPECT_EQ(host.err.contains(foreseen), c.logSays) << host.err.toStdString();
        EXPECT_EQ(host.err.contains(QLatin1String("WARNING: ")), c.outWarns) << host.err.toStdString();
        EXPECT_EQ(host.out.contains(QStringLiteral("WARNING: ") + foreseen), c.outWarns) << host.out.toStdString();
    }
}

// A login from the namespace `ns` to `address` (IPv4 or IPv6) and `port`: the value(3) of
// the enter-table result it gets; -1 when it cannot connect or gets none (bounded).
int loginFrom(const QString& ns, const QString& address, quint16 port, const QString& account, const QString& code) {
    const hosttest::InNamespace in(ns);
    if (!in.entered) return -1;
    QHostAddress to(address);
    sockaddr_storage there{};
    socklen_t size = 0;
    if (to.protocol() == QAbstractSocket::IPv6Protocol) {
        auto* six = reinterpret_cast<sockaddr_in6*>(&there);
        six->sin6_family = AF_INET6;
        six->sin6_port = htons(port);
        const Q_IPV6ADDR bytes = to.toIPv6Address();
        std::copy(std::begin(bytes.c), std::end(bytes.c), six->sin6_addr.s6_addr);
        size = sizeof *six;
    } else {
        auto* four = reinterpret_cast<sockaddr_in*>(&there);
        four->sin_family = AF_INET;
        four->sin_port = htons(port);
        four->sin_addr.s_addr = htonl(to.toIPv4Address());
        size = sizeof *four;
    }
    const int fd = ::socket(there.ss_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    const timeval bound{5, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &bound, sizeof bound);
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &bound, sizeof bound);
    int result = -1;
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&there), size) == 0) {
        CommandFrame login;
        writeLoginFrame(login, account, code);
        const QByteArray bytes = frameBytes(login);
        ::send(fd, bytes.constData(), static_cast<std::size_t>(bytes.size()), 0);
        QByteArray received;
        char buffer[4096];
        // A few frames come before the entry's result at most; each read waits 5 s at most.
        for (int reads = 0; reads < 20 && result < 0; ++reads) {
            const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
            if (got <= 0) break;
            received.append(buffer, got);
            for (qsizetype at = 0; at + kFrameSize <= received.size(); at += kFrameSize)
                if (const QByteArray f = received.mid(at, kFrameSize); commandOf(f) == CmdEnterTable) {
                    result = valueOf(f, 3);
                    break;
                }
        }
    }
    ::close(fd);
    return result;
}

// `--listen ::` takes IPv4 too: every link the host prints reaches it, and so do both
// loopbacks. The host runs in a network namespace of the test's own, with one interface
// of an IPv4 address beside its loopback, so that its links name that address; each is
// tried from inside the namespace.
TEST_F(HostProgram, ListeningOnEveryIPv6AddressEveryPrintedLinkReachesIt) {
    if (const QString why = hosttest::namespacesUnavailable(); !why.isEmpty()) GTEST_SKIP() << why.toStdString();
    const qint64 pid = QCoreApplication::applicationPid();
    const QString ns = QStringLiteral("ovgl%1").arg(pid);
    const QString address = QStringLiteral("10.203.%1.1").arg(pid % 250);
    ASSERT_EQ(hosttest::ip(QStringLiteral("netns add ") + ns), QString());
    struct Gone {
        QString ns;
        ~Gone() { hosttest::ip(QStringLiteral("netns del ") + ns); }
    } gone{ns};
    for (const QString& step :
         {QStringLiteral("-n %1 link set lo up"), QStringLiteral("-n %1 link add eth0 type veth peer name eth1"),
          QStringLiteral("-n %1 addr add %2/24 dev eth0"), QStringLiteral("-n %1 link set eth0 up"),
          QStringLiteral("-n %1 link set eth1 up")})
        ASSERT_EQ(hosttest::ip(step.contains(QLatin1String("%2")) ? step.arg(ns, address) : step.arg(ns)), QString());

    RunningHost host({QStringLiteral("--listen"), QStringLiteral("::"), QStringLiteral("--port"), QStringLiteral("0"),
                      QStringLiteral("--no-video"), QStringLiteral("--data"), data()},
                     {QStringLiteral("ip"), QStringLiteral("netns"), QStringLiteral("exec"), ns});
    ASSERT_TRUE(host.started) << host.err.toStdString();
    // Its first line names the address as given: every interface, both families.
    EXPECT_TRUE(host.err.contains(QStringLiteral(" 1 table on [::]:%1,").arg(host.port()))) << host.err.toStdString();
    const QString code = QRegularExpression(QStringLiteral("invite code (\\S+)")).match(host.out).captured(1);
    QStringList reached;
    const QRegularExpression link(QStringLiteral("orvane://\\[?([^\\]/]+?)\\]?:(\\d+)/"));
    for (auto it = link.globalMatch(host.out); it.hasNext();) {
        const auto m = it.next();
        EXPECT_EQ(m.captured(2).toUInt(), host.port());
        reached << m.captured(1);
    }
    EXPECT_TRUE(reached.contains(address)) << host.out.toStdString();
    reached << QStringLiteral("127.0.0.1") << QStringLiteral("::1");
    int n = 0;
    for (const QString& to : reached) {
        SCOPED_TRACE(to.toStdString());
        EXPECT_EQ(loginFrom(ns, to, host.port(), QStringLiteral("p%1").arg(++n), code), EnterAccepted)
            << host.err.toStdString();
    }
}

// The tables' codes outlive a restart: the data folder keeps them (a file of the host
// user's alone), the same code seats a person after it, a further table gets a code of
// its own while the others keep theirs, and only --new-codes changes them, after which
// an old code is refused.
TEST_F(HostProgram, KeepsTheTablesCodesAcrossRestartsUntilAskedForNewOnes) {
    using hosttest::HostProcess;
    const auto run = [&](const QStringList& extra) {
        auto host = std::make_unique<HostProcess>(kHost, data(), extra);
        EXPECT_TRUE(host->started()) << host->log().toStdString();
        return host;
    };
    const QStringList two{QStringLiteral("--tables"), QStringLiteral("2")};
    QStringList first = run(two)->codes();
    ASSERT_EQ(first.size(), 2);
    struct stat st {};
    ASSERT_EQ(::lstat(QFile::encodeName(codesFile()).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    QFile file(codesFile());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromLatin1(file.readAll()),
              QStringLiteral("# orvane-host table codes: <table> <invite code> [<watch code>]\n1 %1\n2 %2\n")
                  .arg(first[0], first[1]));
    file.close();

    {
        std::unique_ptr<HostProcess> again = run(two);
        EXPECT_EQ(again->codes(), first);
        const std::unique_ptr<ScriptedPlayer> person = logIn(again->port(), QStringLiteral("erin"), first[1]);
        EXPECT_TRUE(again->waitForLog(QStringLiteral("seated erin at table 2"), 10000)) << again->log().toStdString();
    }
    const QStringList three = run({QStringLiteral("--tables"), QStringLiteral("3")})->codes();
    ASSERT_EQ(three.size(), 3);
    EXPECT_EQ(three.mid(0, 2), first);
    EXPECT_FALSE(first.contains(three[2]));
    EXPECT_EQ(run({})->codes(), QStringList{first[0]});
    EXPECT_EQ(run({QStringLiteral("--tables"), QStringLiteral("3")})->codes(), three) << "a fourth run, fewer tables";

    std::unique_ptr<HostProcess> renewed = run(two + QStringList{QStringLiteral("--new-codes")});
    const QStringList fresh = renewed->codes();
    ASSERT_EQ(fresh.size(), 2);
    for (const QString& code : fresh) EXPECT_FALSE(three.contains(code));
    const std::unique_ptr<ScriptedPlayer> old = logIn(renewed->port(), QStringLiteral("erin"), first[0]);
    EXPECT_TRUE(renewed->waitForLog(QStringLiteral("a wrong code"), 10000)) << renewed->log().toStdString();
    ASSERT_EQ(::lstat(QFile::encodeName(codesFile()).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    // One run serves the data folder at a time.
    renewed.reset();
    EXPECT_EQ(run(two)->codes(), fresh);

    // A table's second code (its watch code) stays with it when another table is added.
    const QByteArray header = "# orvane-host table codes: <table> <invite code> [<watch code>]\n";
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(header + "1 K7M2X9QHTR 4HJKMR7XPD\n");
    file.close();
    const QStringList added = run(two)->codes();
    ASSERT_EQ(added.size(), 2);
    EXPECT_EQ(added[0], QStringLiteral("K7M2X9QHTR"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), header + "1 K7M2X9QHTR 4HJKMR7XPD\n2 " + added[1].toLatin1() + '\n');
    file.close();

    // With watchers the kept watch code is the table's own; a table kept without one gets one, kept too.
    const QString watched = run(two + QStringList{QStringLiteral("--watchers")})->output();
    EXPECT_TRUE(watched.contains(QLatin1String("table 1: watch code 4HJKMR7XPD"))) << watched.toStdString();
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = file.readAll().split('\n');
    ASSERT_GE(lines.size(), 3);
    const QList<QByteArray> second = lines[2].split(' ');
    ASSERT_EQ(second.size(), 3) << lines[2].toStdString();
    EXPECT_TRUE(watched.contains(QStringLiteral("table 2: watch code %1").arg(QString::fromLatin1(second[2]))))
        << watched.toStdString();
}

// A codes file the host did not write as it is, or one others could have read: a line
// saying why and exit 1, the file left as it is (the links it holds may be the ones the
// friends have); --new-codes replaces it.
TEST_F(HostProgram, ADamagedOrForeignCodesFileStopsTheStartAndIsLeftAsItIs) {
    const QByteArray header = "# orvane-host table codes: <table> <invite code> [<watch code>]\n";
    const struct {
        const char* name;
        QByteArray bytes;
        mode_t mode;
        const char* says;
    } cases[] = {
        {"another program's file", "[codes]\ntable1=K7M2X9QHTR\n", 0600, "not a codes file of this host"},
        {"a code of another alphabet", header + "1 K7M2X9QHT0\n", 0600, "line 2 is not"},
        {"a table out of order", header + "2 K7M2X9QHTR\n", 0600, "line 2 is not"},
        {"a code kept twice", header + "1 K7M2X9QHTR\n2 K7M2X9QHTR\n", 0600, "line 3 repeats a code"},
        {"a line cut short", header + "1 K7M2X9QHTR\n2 Q8W3Z", 0600, "line 3 is cut short"},
        {"open to others", header + "1 K7M2X9QHTR\n", 0644, "its mode is 0644, not 0600"},
    };
    ASSERT_TRUE(QDir().mkpath(data()));
    ASSERT_EQ(::chmod(QFile::encodeName(data()).constData(), 0700), 0);
    const QStringList args{
        QStringLiteral("--listen"), kHost, QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--no-video"),
        QStringLiteral("--data"),   data()};
    const auto put = [&](const QByteArray& bytes, mode_t mode) {
        QFile::remove(codesFile());
        QFile f(codesFile());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        f.close();
        ASSERT_EQ(::chmod(QFile::encodeName(codesFile()).constData(), mode), 0);
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        put(c.bytes, c.mode);
        const HostRun r = runHost(args);
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_TRUE(r.err.contains(QLatin1String("the tables' codes cannot be kept"))) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(QLatin1String(c.says))) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(QLatin1String("--new-codes"))) << r.err.toStdString();
        EXPECT_FALSE(r.out.contains(QLatin1String("invite code"))) << r.out.toStdString();
        QFile f(codesFile());
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), c.bytes) << "left as it was";
    }
    // A link in its place is never followed.
    const QString elsewhere = dir.filePath(QStringLiteral("elsewhere"));
    put(header + "1 K7M2X9QHTR\n", 0600);
    ASSERT_TRUE(QFile::rename(codesFile(), elsewhere));
    ASSERT_TRUE(QFile::link(elsewhere, codesFile()));
    const HostRun linked = runHost(args);
    EXPECT_EQ(linked.exitCode, 1);
    EXPECT_TRUE(linked.err.contains(QLatin1String("a symbolic link"))) << linked.err.toStdString();

    hosttest::HostProcess renewed(kHost, data(), {QStringLiteral("--new-codes")});
    ASSERT_TRUE(renewed.started()) << renewed.log().toStdString();
    ASSERT_EQ(renewed.codes().size(), 1);
    EXPECT_NE(renewed.codes()[0], QStringLiteral("K7M2X9QHTR"));
    EXPECT_FALSE(QFileInfo(codesFile()).isSymLink());
    QFile kept(elsewhere);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), header + "1 K7M2X9QHTR\n") << "the link's target untouched";
}

// The host's video server takes a login only under the name of a person at one of
// its tables, from the address of that person's game connection.
TEST_F(HostProgram, ItsVideoServerTakesOnlyItsPeopleFromTheirGameAddresses) {
    const QString host = QStringLiteral("127.0.0.65");
    const QString person = QStringLiteral("127.0.0.66");
    RunningHost running({QStringLiteral("--listen"), host, QStringLiteral("--port"), QStringLiteral("0"),
                         QStringLiteral("--data"), data()});
    ASSERT_TRUE(running.started) << running.err.toStdString();
    const QString code = QRegularExpression(QStringLiteral("invite code (\\S+)")).match(running.out).captured(1);
    ScriptedPlayer dora{1};
    dora.socket.bind(QHostAddress(person), 0);
    dora.socket.connectToHost(
        host, QRegularExpression(QStringLiteral("--port (\\d+) ")).match(running.out).captured(1).toUShort());
    ASSERT_TRUE(GameServer::waitFor([&] { return dora.socket.state() == QAbstractSocket::ConnectedState; }));
    CommandFrame login;
    writeLoginFrame(login, QStringLiteral("dora"), code);
    dora.send(login);
    ASSERT_TRUE(GameServer::waitFor([&] {
        running.read();
        return running.err.contains(QLatin1String("seated dora at table 1"));
    })) << running.err.toStdString();

    const struct {
        const char* name;
        const char* from;
        const char* id;
        bool taken;
    } cases[] = {
        {"a stranger's name", "127.0.0.66", "zed", false},
        {"dora's name from another address", "127.0.0.67", "dora", false},
        {"dora from her game connection's address", "127.0.0.66", "dora", true},
    };
    for (const auto& c : cases) {
        QUdpSocket end;
        ASSERT_TRUE(end.bind(QHostAddress(QString::fromLatin1(c.from)), 0));
        end.writeDatagram(ocumo::datagram::login(QString::fromLatin1(c.id), QString::fromLatin1(c.from), 0),
                          QHostAddress(host), 8888);
        const bool acked = GameServer::waitFor([&] { return end.hasPendingDatagrams(); }, c.taken ? 5000 : 500);
        EXPECT_EQ(acked, c.taken) << c.name;
    }
}

} // namespace
