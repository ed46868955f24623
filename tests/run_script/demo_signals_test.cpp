// orvane-demo ended by a signal, as a session's end (SIGTERM) or a closed terminal
// (SIGHUP) ends it: nothing it started runs 10 s later, and the video server's port
// is free for the next demo. The demo runs whole (its servers, the lobby and the
// client of this build) in a network namespace of the test's own, so its
// 127.0.0.1:8888 is not the machine's.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <csignal>
#include <set>
#include <unistd.h>

namespace {

constexpr int kStartMs = 60000;
constexpr int kEndMs = 10000;

// Runs `ip` with the arguments; true on status 0.
bool ip(const QStringList& args) {
    QProcess p;
    p.start(QStringLiteral("ip"), args);
    return p.waitForFinished(10000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// A network namespace with its loopback up, removed with the test.
struct Namespace {
    QString name = QStringLiteral("orvane-demo-signal-%1").arg(::getpid());
    bool made = ip({QStringLiteral("netns"), QStringLiteral("add"), name}) &&
                ip({QStringLiteral("-n"), name, QStringLiteral("link"), QStringLiteral("set"), QStringLiteral("lo"),
                    QStringLiteral("up")});
    ~Namespace() { ip({QStringLiteral("netns"), QStringLiteral("delete"), name}); }
};

// The processes whose parent is `pid`, and theirs, as /proc shows them now.
std::set<pid_t> descendants(pid_t pid) {
    std::set<pid_t> found;
    std::vector<pid_t> todo{pid};
    for (std::size_t i = 0; i < todo.size() && i < 1000; ++i) {
        QFile children(QStringLiteral("/proc/%1/task/%1/children").arg(todo[i]));
        if (!children.open(QIODevice::ReadOnly)) continue;
        for (const QByteArray& word : children.readAll().split(' ')) {
            bool ok = false;
            const pid_t child = word.trimmed().toInt(&ok);
            if (ok && found.insert(child).second) todo.push_back(child);
        }
    }
    return found;
}

// The program a process runs (the file name of its executable).
QString programOf(pid_t pid) {
    return QFileInfo(QFile::symLinkTarget(QStringLiteral("/proc/%1/exe").arg(pid))).fileName();
}

bool running(pid_t pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) return false;
    const QByteArray line = stat.readAll();
    const qsizetype close = line.lastIndexOf(')');
    return close >= 0 && line.size() > close + 2 && line[close + 2] != 'Z';
}

TEST(DemoSignals, EndEverythingTheDemoStarted) {
    const struct {
        const char* name;
        int signal;
    } cases[] = {{"SIGTERM (a session's end, kill)", SIGTERM}, {"SIGHUP (the terminal closed)", SIGHUP}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Namespace ns;
        if (!ns.made) GTEST_SKIP() << "no network namespace can be made here (ip netns add needs root)";
        QTemporaryDir home;
        QTemporaryDir runtime;
        ASSERT_TRUE(home.isValid() && runtime.isValid());

        QProcess demo;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
        env.insert(QStringLiteral("ORVANE_HOME"), home.path());
        env.insert(QStringLiteral("OCUMO_CAMERA"), QStringLiteral("test-pattern"));
        env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
        demo.setProcessEnvironment(env);
        // A group of its own, so that whatever a failed case leaves is ended with it.
        demo.setChildProcessModifier([] { ::setsid(); });
        demo.start(QStringLiteral("ip"),
                   {QStringLiteral("netns"), QStringLiteral("exec"), ns.name, QStringLiteral("bash"),
                    QStringLiteral(ORVANE_SOURCE_DIR "/scripts/orvane-demo"), QStringLiteral("--build-tree"),
                    QStringLiteral(ORVANE_BUILD_DIR)});
        ASSERT_TRUE(demo.waitForStarted(kStartMs));
        const auto pid = static_cast<pid_t>(demo.processId());
        const auto endGroup = qScopeGuard([&] {
            ::kill(-pid, SIGKILL);
            demo.waitForFinished(kEndMs);
        });

        // Up: the client runs under the lobby, beside both servers.
        std::set<pid_t> started;
        const bool up = QTest::qWaitFor(
            [&] {
                started = descendants(pid);
                std::set<QString> programs;
                for (pid_t p : started) programs.insert(programOf(p));
                return programs.count(QStringLiteral("orvane")) && programs.count(QStringLiteral("orvane-lobby")) &&
                       programs.count(QStringLiteral("orvane-demo-server")) &&
                       programs.count(QStringLiteral("orvane-video-server"));
            },
            kStartMs);
        ASSERT_TRUE(up) << "the demo did not start: " << demo.readAllStandardError().toStdString();

        ASSERT_EQ(::kill(pid, c.signal), 0);
        const bool ended = QTest::qWaitFor(
            [&] {
                for (pid_t p : started)
                    if (running(p)) return false;
                return demo.state() == QProcess::NotRunning || demo.waitForFinished(10);
            },
            kEndMs);
        QStringList left;
        for (pid_t p : started)
            if (running(p)) left << QStringLiteral("%1 (%2)").arg(programOf(p)).arg(p);
        EXPECT_TRUE(ended) << "still running 10 s after the signal: " << left.join(u", ").toStdString();

        // The next demo finds the video server's port free.
        QProcess bind;
        bind.start(QStringLiteral("ip"),
                   {QStringLiteral("netns"), QStringLiteral("exec"), ns.name, QStringLiteral("python3"),
                    QStringLiteral("-c"),
                    QStringLiteral("import socket; socket.socket(socket.AF_INET, socket.SOCK_DGRAM)"
                                   ".bind(('127.0.0.1', 8888))")});
        ASSERT_TRUE(bind.waitForFinished(kEndMs));
        EXPECT_EQ(bind.exitCode(), 0) << "127.0.0.1:8888 is still taken: " << bind.readAllStandardError().toStdString();
    }
}

} // namespace
