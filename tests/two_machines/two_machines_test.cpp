// Two machines and a host. Network namespaces of the test's own stand for three
// machines on one LAN (a bridge in a fourth joins their veth pairs): orvane-host
// listens on its machine's address (or on 0.0.0.0) with its video server beside
// it; alice and bob, each the real orvane started by the real orvane-lobby
// --console on a machine of its own, with the moving test pattern for a camera and
// a virtual X display each, sit at its table and press the ready button. The
// hand's deal logs both in at the host's video server from their own addresses,
// its first discard links them, and each one's pane of the other shows the
// other's moving picture: linked directly (the datagrams from one client's address
// arrive at the other's), or, with UDP between the two client addresses dropped,
// through the host's relay.
//
// The panes are read from each client's screen: the client places its window by
// the screen's size alone, so a client made here on a screen of the same size shows
// where each pane stands.
#include "client/client.h"
#include "support/fakes.h"
#include "support/screen.h"
#include "support/virtual_display.h"
#include "ui/qt/qt_view.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QPainter>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QWidget>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <functional>
#include <memory>

namespace {

// Generous for a loaded machine running the sanitizers, and bounded.
constexpr int kCommandMs = 10000;
constexpr int kStartMs = 30000;
// Seated, the ready countdown, the dealer's call and the first discard.
constexpr int kFirstDiscardMs = 90000;
// A link falls back to the relay after 100 hellos 200 ms apart.
constexpr int kPictureMs = 60000;
constexpr int kScreenWidth = 1024, kScreenHeight = 768;

bool waitFor(const std::function<bool()>& pred, int ms) {
    const QDeadlineTimer deadline(ms);
    while (!pred()) {
        if (deadline.hasExpired()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    return true;
}

// Runs a command to its end (bounded): its output, or an error text starting with "failed:".
QString run(const QString& program, const QStringList& arguments) {
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, arguments);
    if (!p.waitForFinished(kCommandMs)) {
        p.kill();
        p.waitForFinished(kCommandMs);
        return QStringLiteral("failed: %1 %2 did not end").arg(program, arguments.join(u' '));
    }
    const QString out = QString::fromLocal8Bit(p.readAll());
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return QStringLiteral("failed: %1 %2: %3").arg(program, arguments.join(u' '), out);
    return out;
}

// The machines: a namespace each, named after the test's process, with one veth
// pair into the LAN namespace's bridge and an address in 10.200.<n>.0/24. Every
// namespace is removed at the end, whatever happened.
class Lan {
public:
    enum Machine { Host, Alice, Bob };

    Lan() {
        const qint64 pid = QCoreApplication::applicationPid();
        m_subnet = QStringLiteral("10.200.%1.").arg(pid % 250);
        m_names = {QStringLiteral("ovh%1").arg(pid), QStringLiteral("ova%1").arg(pid),
                   QStringLiteral("ovb%1").arg(pid)};
        m_lan = QStringLiteral("ovl%1").arg(pid);
    }
    ~Lan() {
        for (const QString& name : m_made)
            run(QStringLiteral("ip"), {QStringLiteral("netns"), QStringLiteral("del"), name});
    }

    // Why no namespace can be made here, or empty when they could be.
    static QString unavailable() {
        if (::geteuid() != 0) return QStringLiteral("network namespaces need root");
        if (QStandardPaths::findExecutable(QStringLiteral("ip")).isEmpty())
            return QStringLiteral("the ip program is not installed (iproute2)");
        return {};
    }

    // Makes the machines and the LAN; the first failure's text, or empty.
    QString make() {
        if (QString e = add(m_lan); !e.isEmpty()) return e;
        QStringList steps{QStringLiteral("-n %1 link add lan type bridge").arg(m_lan),
                          QStringLiteral("-n %1 link set lan up").arg(m_lan)};
        for (int m = Host; m <= Bob; ++m) {
            if (QString e = add(m_names[m]); !e.isEmpty()) return e;
            steps << QStringLiteral("link add eth0 netns %1 type veth peer name port%2 netns %3")
                         .arg(m_names[m])
                         .arg(m)
                         .arg(m_lan)
                  << QStringLiteral("-n %1 link set port%2 master lan up").arg(m_lan).arg(m)
                  << QStringLiteral("-n %1 addr add %2/24 dev eth0").arg(m_names[m], address(Machine(m)))
                  << QStringLiteral("-n %1 link set eth0 up").arg(m_names[m])
                  << QStringLiteral("-n %1 link set lo up").arg(m_names[m]);
        }
        for (const QString& step : steps)
            if (QString out = run(QStringLiteral("ip"), step.split(u' ')); out.startsWith(QLatin1String("failed:")))
                return out;
        return {};
    }

    QString address(Machine m) const { return m_subnet + QString::number(m + 1); }
    // `program` with `arguments` run on machine `m`, as ip netns exec runs it.
    QStringList on(Machine m, const QString& program, const QStringList& arguments) const {
        return QStringList{QStringLiteral("netns"), QStringLiteral("exec"), m_names[m], program} + arguments;
    }
    // nft on machine `m`; its output, or the failure.
    QString nft(Machine m, const QString& command) const {
        return run(QStringLiteral("ip"), on(m, QStringLiteral("nft"), command.split(u' ')));
    }

private:
    QString add(const QString& name) {
        const QString out = run(QStringLiteral("ip"), {QStringLiteral("netns"), QStringLiteral("add"), name});
        if (out.startsWith(QLatin1String("failed:"))) return out;
        m_made << name;
        return {};
    }
    QString m_subnet;
    std::array<QString, 3> m_names;
    QString m_lan;
    QStringList m_made;
};

// A program started on a machine; killed at the end when still running. What it
// writes is read as it comes.
class MachineProcess {
public:
    ~MachineProcess() {
        if (process.state() == QProcess::NotRunning) return;
        process.terminate();
        if (!process.waitForFinished(kCommandMs)) {
            process.kill();
            process.waitForFinished(kCommandMs);
        }
    }
    void start(const Lan& lan, Lan::Machine m, const QString& program, const QStringList& arguments,
               const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment()) {
        process.setProcessEnvironment(env);
        process.start(QStringLiteral("ip"), lan.on(m, program, arguments));
        process.waitForStarted(kCommandMs);
    }
    const QString& output() {
        out += QString::fromUtf8(process.readAllStandardOutput());
        return out;
    }
    // HOST_TRACE: what it logs, shown as it comes.
    const QString& log() {
        const QString more = QString::fromUtf8(process.readAllStandardError());
        err += more;
        if (!more.isEmpty() && qEnvironmentVariableIsSet("HOST_TRACE")) fprintf(stderr, "%s", qPrintable(more));
        return err;
    }
    QProcess process;
    QString out, err;
};

// A player's machine: a virtual display, folders of its own, the test pattern for
// a camera, and the real lobby that starts the real client at the host's table.
class Player {
public:
    Player(const QString& account) : account(account) {}
    bool start(const Lan& lan, Lan::Machine m, const QString& host, const QString& code) {
        if (display.name().isEmpty() || !dir.isValid()) return false;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* folder : {"home", "run", "config"}) {
            const QString path = dir.filePath(QString::fromLatin1(folder));
            if (!QDir().mkpath(path)) return false;
            ::chmod(QFile::encodeName(path).constData(), 0700);
        }
        env.insert(QStringLiteral("HOME"), dir.filePath(QStringLiteral("home")));
        env.insert(QStringLiteral("ORVANE_HOME"), dir.filePath(QStringLiteral("home")));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir.filePath(QStringLiteral("run")));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("config")));
        env.remove(QStringLiteral("XDG_DATA_HOME"));
        env.insert(QStringLiteral("DISPLAY"), display.name());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("OCUMO_CAMERA"), QStringLiteral("test-pattern"));
        env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
        env.insert(QStringLiteral("ASAN_OPTIONS"),
                   QStringLiteral("intercept_tls_get_addr=0:new_delete_type_mismatch=0:detect_leaks=0"));
        lobby.process.setProcessChannelMode(QProcess::MergedChannels);
        lobby.start(lan, m, QStringLiteral(ORVANE_LOBBY_PROGRAM),
                    {QStringLiteral("--console"), QStringLiteral("--host"), host, QStringLiteral("--port"),
                     QStringLiteral("7600"), QStringLiteral("--account"), account, QStringLiteral("--token"), code,
                     QStringLiteral("--client"), QStringLiteral(ORVANE_CLIENT_PROGRAM)},
                    env);
        return lobby.process.state() == QProcess::Running;
    }
    QString lines() { return lobby.output(); }

    QString account;
    QTemporaryDir dir;
    support::VirtualDisplay display{kScreenWidth, kScreenHeight};
    MachineProcess lobby;
};

// A player's click at `at` on a display, as xdotool gives it: the pointer moves there,
// rests, and the button goes down and up.
bool click(const QString& display, QPoint at) {
    QProcess xdotool;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display);
    xdotool.setProcessEnvironment(env);
    xdotool.start(QStringLiteral("xdotool"),
                  {QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()),
                   QStringLiteral("sleep"), QStringLiteral("0.2"), QStringLiteral("click"), QStringLiteral("1")});
    return xdotool.waitForFinished(5000) && xdotool.exitCode() == 0;
}

// A pane's picture as a player sees it come up and move: it changed three times
// from what stood there before (the pane came up, then the picture moved twice).
struct MovingPicture {
    bool see(const QImage& now) {
        if (first.isNull()) first = now;
        if (changes < 3 && !now.isNull() && now != last) {
            last = now;
            ++changes;
        }
        return changes >= 3;
    }
    QImage first, last;
    int changes = -1; // the first look is no change
};

// Where the own pane and the three remote panes stand on a screen of the players'
// size: a client made here on the offscreen platform, started as the lobby starts one.
struct PaneRects {
    QRect ready;
    QRect own;
    std::array<QRect, 3> remote;
};
PaneRects paneRects() {
    fakes::FakePlatform platform;
    platform.screen.width = kScreenWidth;
    platform.screen.height = kScreenHeight;
    ui::qt::QtViewFactory views;
    platform::Services services = platform.services();
    services.views = &views;
    Client client(services);
    client.shell.Command = support::sampleCommandLine(QStringLiteral("alice"));
    client.MainForm.Show();
    const auto onScreen = [&](const ui::Control& control) {
        const QWidget* window = ui::qt::windowOf(client.MainForm);
        const QWidget* widget = ui::qt::widgetOf(control);
        if (window == nullptr || widget == nullptr) return QRect();
        return QRect(window->geometry().topLeft() + widget->mapTo(window, QPoint(0, 0)), widget->size());
    };
    PaneRects rects;

    // The ready button, where the table's layout puts it at this screen's size (its
    // picture, which sizes it, does not load on the fakes).
    const QWidget* window = ui::qt::windowOf(client.MainForm);
    rects.ready = QRect(window->geometry().topLeft() + QPoint(718, 699), QSize(60, 30));
    rects.own = onScreen(client.MainForm.ocumo1);
    for (int k = 1; k <= 3; ++k) rects.remote[k - 1] = onScreen(client.MainForm.vshow1[k]);
    return rects;
}

class TwoMachines : public testing::TestWithParam<bool> {};

TEST_P(TwoMachines, EachClientSeesTheOthersCameraFromAnotherMachine) {
    if (const QString why = Lan::unavailable(); !why.isEmpty()) GTEST_SKIP() << why.toStdString();
    if (!support::VirtualDisplay::available()) GTEST_SKIP() << "Xvfb is not installed (scripts/setup.sh installs it)";
    if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        GTEST_SKIP() << "xdotool is not installed (scripts/setup.sh installs it)";
    const bool dropDirect = GetParam();
    if (dropDirect && QStandardPaths::findExecutable(QStringLiteral("nft")).isEmpty())
        GTEST_SKIP() << "nft is not installed (scripts/setup.sh installs nftables)";
    Lan lan;
    if (const QString why = lan.make(); !why.isEmpty()) GTEST_SKIP() << "no network namespace: " << why.toStdString();
    const QString aliceAddress = lan.address(Lan::Alice), bobAddress = lan.address(Lan::Bob);

    // Each client machine counts the UDP datagrams that come straight from the other
    // client's address; with direct datagrams dropped, it drops them.
    const QString verdict = dropDirect ? QStringLiteral("drop") : QStringLiteral("accept");
    for (const auto& [m, from] : {std::pair{Lan::Alice, bobAddress}, std::pair{Lan::Bob, aliceAddress}}) {
        for (const QString& command :
             {QStringLiteral("add table inet peers"),
              QStringLiteral("add chain inet peers in { type filter hook input priority 0 ; }"),
              QStringLiteral("add rule inet peers in ip saddr %1 meta l4proto udp counter %2").arg(from, verdict)})
            ASSERT_FALSE(lan.nft(m, command).startsWith(QLatin1String("failed:"))) << lan.nft(m, command).toStdString();
    }
    const auto directDatagrams = [&](Lan::Machine m) {
        static const QRegularExpression packets(QStringLiteral("counter packets (\\d+)"));
        return packets.match(lan.nft(m, QStringLiteral("list chain inet peers in"))).captured(1).toInt();
    };

    const PaneRects panes = paneRects();
    for (const QRect& r : panes.remote) ASSERT_FALSE(r.isEmpty());

    QTemporaryDir data;
    // The host listens on every address of its machine in one case, on its one address in the other.
    // Its computer players take their time, so the first hand's video link (from the first
    // discard to the hand's end) lasts long enough for the relay on a loaded machine.
    const QString listen = dropDirect ? lan.address(Lan::Host) : QStringLiteral("0.0.0.0");
    MachineProcess host;
    host.start(lan, Lan::Host, QStringLiteral(ORVANE_HOST_PROGRAM),
               {QStringLiteral("--listen"), listen, QStringLiteral("--data"), data.filePath(QStringLiteral("host")),
                QStringLiteral("--verbose"), QStringLiteral("--pause-ms"), QStringLiteral("2000")});
    static const QRegularExpression codeLine(QStringLiteral("^table 1: invite code (\\S+)$"),
                                             QRegularExpression::MultilineOption);
    ASSERT_TRUE(waitFor([&] { return codeLine.match(host.output()).hasMatch(); }, kStartMs))
        << host.log().toStdString();
    const QString code = codeLine.match(host.output()).captured(1);
    // The host names its machine's address in the line a player runs.
    EXPECT_TRUE(host.output().contains(QStringLiteral("--host %1 --port 7600").arg(lan.address(Lan::Host))))
        << host.output().toStdString();

    Player alice(QStringLiteral("alice")), bob(QStringLiteral("bob"));
    ASSERT_TRUE(alice.start(lan, Lan::Alice, lan.address(Lan::Host), code)) << alice.display.messages().toStdString();
    ASSERT_TRUE(bob.start(lan, Lan::Bob, lan.address(Lan::Host), code)) << bob.display.messages().toStdString();
    const auto dump = [&] {
        return (host.log() + QStringLiteral("\n--- alice\n") + alice.lines() + QStringLiteral("\n--- bob\n") +
                bob.lines())
            .toStdString();
    };

    // Seated from their own machines; the deal logs each in at the host's video
    // server from its own address, the first discard links them.
    ASSERT_TRUE(waitFor(
        [&] {
            return host.log().contains(QLatin1String("seated alice at table 1")) &&
                   host.log().contains(QLatin1String("seated bob at table 1"));
        },
        kStartMs))
        << dump();
    // Each presses the ready button until the host has the ready from its address (a
    // click while the seating is still arriving finds the button locked). The first to
    // sit is sent the other's arrival, which ends its seating: it presses once its
    // client has taken that (it then sends keep-alives with seat bit 0), so that its
    // ready is not one given just before.
    const auto frameFrom = [&](const QString& address, const QString& frame) {
        const QRegularExpression connection(
            QStringLiteral("^[-\\d]+ [:\\d]+ connection (\\d+) from %1$").arg(QRegularExpression::escape(address)),
            QRegularExpression::MultilineOption);
        const QString id = connection.match(host.log()).captured(1);
        return !id.isEmpty() &&
               host.log().contains(QRegularExpression(QStringLiteral("connection %1: frame [^\\n]*%2").arg(id, frame)));
    };
    const auto readyFrom = [&](const QString& address) { return frameFrom(address, QStringLiteral("CmdContinue")); };
    const QString firstSeated =
        host.log().indexOf(QLatin1String("seated alice")) < host.log().indexOf(QLatin1String("seated bob"))
            ? aliceAddress
            : bobAddress;
    EXPECT_TRUE(
        waitFor([&] { return frameFrom(firstSeated, QStringLiteral("CmdKeepAlive \\(24\\), seat bit 0")); }, kStartMs))
        << dump();
    for (Player* player : {&alice, &bob}) {
        const QString address = lan.address(player == &alice ? Lan::Alice : Lan::Bob);
        EXPECT_TRUE(waitFor(
            [&] {
                if (readyFrom(address)) return true;
                click(player->display.name(), panes.ready.center());
                return waitFor([&] { return readyFrom(address); }, 2000);
            },
            kStartMs))
            << player->account.toStdString() << " is not ready";
    }
    ASSERT_TRUE(waitFor(
        [&] {
            return host.log().contains(QStringLiteral("login alice from %1:").arg(aliceAddress)) &&
                   host.log().contains(QStringLiteral("login bob from %1:").arg(bobAddress)) &&
                   (host.log().contains(QLatin1String("call alice -> bob")) ||
                    host.log().contains(QLatin1String("call bob -> alice")));
        },
        kFirstDiscardMs))
        << dump();

    // Each sees the other's moving camera in one of its remote panes.
    std::array<MovingPicture, 3> atAlice, atBob;
    const auto sees = [](support::VirtualDisplay& display, const PaneRects& rects,
                         std::array<MovingPicture, 3>& views) {
        const QImage screen = display.grab();
        bool moving = false;
        for (int k = 0; k < 3; ++k) moving = views[k].see(screen.copy(rects.remote[k])) || moving;
        return moving;
    };
    EXPECT_TRUE(waitFor(
        [&] {
            const bool a = sees(alice.display, panes, atAlice);
            return sees(bob.display, panes, atBob) && a;
        },
        kPictureMs))
        << dump();

    // The way the pictures took: straight from the other's address, or (none of those
    // arriving) through the relay.
    if (dropDirect) {
        EXPECT_GT(directDatagrams(Lan::Alice), 0) << "alice's machine saw no datagram of bob's dropped";
        EXPECT_GT(directDatagrams(Lan::Bob), 0) << "bob's machine saw no datagram of alice's dropped";
    } else {
        // The pictures go on coming: a few more seconds bring more than the first frames' few.
        EXPECT_TRUE(waitFor([&] { return directDatagrams(Lan::Alice) > 10; }, 10000))
            << "few datagrams straight from bob";
        EXPECT_TRUE(waitFor([&] { return directDatagrams(Lan::Bob) > 10; }, 10000))
            << "few datagrams straight from alice";
    }

    // Each one's own pane and its pane of the other, as the player sees them.
    const auto pane = [](const std::array<MovingPicture, 3>& views) {
        for (const MovingPicture& v : views)
            if (v.changes >= 3) return v.last;
        return QImage();
    };
    QImage shot(2 * 170, 2 * 130, QImage::Format_RGB32);
    shot.fill(Qt::darkGray);
    QPainter painter(&shot);
    painter.drawImage(5, 5, alice.display.grab().copy(panes.own));
    painter.drawImage(175, 5, pane(atAlice));
    painter.drawImage(5, 135, bob.display.grab().copy(panes.own));
    painter.drawImage(175, 135, pane(atBob));
    painter.end();
    support::saveScreenshot(shot, QStringLiteral("two_machines_%1.png").arg(dropDirect ? "relayed" : "direct"));
    support::saveScreenshot(alice.display.grab(),
                            QStringLiteral("two_machines_%1_alice_screen.png").arg(dropDirect ? "relayed" : "direct"));

    EXPECT_FALSE(dump().find("Sanitizer") != std::string::npos) << dump();
}

const auto linkName = [](const testing::TestParamInfo<bool>& info) {
    return std::string(info.param ? "DirectDatagramsDropped" : "Direct");
};
INSTANTIATE_TEST_SUITE_P(Links, TwoMachines, testing::Values(false, true), linkName);

} // namespace
