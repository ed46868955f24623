#include "sound_server.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QLocalSocket>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTest>
#include <QThread>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace support {
namespace {

constexpr const char* kSink = "orvane_null";

QString socketPath(const QTemporaryDir& dir) { return dir.filePath(QStringLiteral("native")); }

void stopProcess(QProcess& process) {
    if (process.state() == QProcess::NotRunning) return;
    process.terminate();
    if (!process.waitForFinished(3000)) {
        process.kill();
        process.waitForFinished(2000);
    }
}

} // namespace

SoundServer::~SoundServer() { stopProcess(m_process); }

QString SoundServer::address() const { return QStringLiteral("unix:") + socketPath(m_dir); }

bool SoundServer::start(int timeoutMs) {
    const QString daemon = QStandardPaths::findExecutable(QStringLiteral("pulseaudio"));
    if (daemon.isEmpty() || QStandardPaths::findExecutable(QStringLiteral("parec")).isEmpty()) {
        m_error = QStringLiteral("pulseaudio and parec are not installed (scripts/setup.sh installs them)");
        return false;
    }
    if (!m_dir.isValid()) {
        m_error = QStringLiteral("no temporary folder for the sound server");
        return false;
    }
    // Only what the tests need: the native protocol on a socket in our folder and
    // one null output at the recordings' rate, the default for every client.
    QFile script(m_dir.filePath(QStringLiteral("server.pa")));
    if (!script.open(QIODevice::WriteOnly)) {
        m_error = QStringLiteral("cannot write the sound server's start-up script");
        return false;
    }
    script.write(QStringLiteral("load-module module-native-protocol-unix socket=%1 auth-anonymous=1\n"
                                "load-module module-null-sink sink_name=%2 rate=%3 channels=1\n"
                                "set-default-sink %2\n")
                     .arg(socketPath(m_dir), QLatin1String(kSink))
                     .arg(kRate)
                     .toUtf8());
    script.close();

    // The daemon keeps its state, runtime files and cookie in our folder, so it
    // neither finds nor disturbs a sound server of the machine's users.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"HOME", "XDG_RUNTIME_DIR", "XDG_CONFIG_HOME", "PULSE_RUNTIME_PATH", "PULSE_STATE_PATH"})
        env.insert(QLatin1String(name), m_dir.path());
    env.remove(QStringLiteral("PULSE_SERVER"));
    m_process.setProcessEnvironment(env);
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    m_process.start(daemon, {QStringLiteral("-n"), QStringLiteral("-F"), script.fileName(),
                             QStringLiteral("--daemonize=no"), QStringLiteral("--system=no"),
                             QStringLiteral("--exit-idle-time=-1"), QStringLiteral("--use-pid-file=no"),
                             QStringLiteral("--disable-shm=yes"), QStringLiteral("--realtime=no"),
                             QStringLiteral("--high-priority=no"), QStringLiteral("--log-target=stderr")});
    if (!m_process.waitForStarted(timeoutMs)) {
        m_error = QStringLiteral("pulseaudio did not start: ") + m_process.errorString();
        return false;
    }
    const QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        if (m_process.state() == QProcess::NotRunning) {
            m_error = QStringLiteral("pulseaudio ended: ") + QString::fromLocal8Bit(m_process.readAll()).right(2000);
            return false;
        }
        QLocalSocket probe;
        probe.connectToServer(socketPath(m_dir));
        if (probe.waitForConnected(200)) {
            probe.abort();
            return true;
        }
        QThread::msleep(20);
    }
    m_error = QStringLiteral("pulseaudio did not accept clients in time: ") +
              QString::fromLocal8Bit(m_process.readAll()).right(2000);
    return false;
}

SinkRecorder::~SinkRecorder() { stopProcess(m_process); }

bool SinkRecorder::start() {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PULSE_SERVER"), m_server.address());
    m_process.setProcessEnvironment(env);
    m_process.start(QStringLiteral("parec"),
                    {QStringLiteral("--device=%1.monitor").arg(QLatin1String(kSink)), QStringLiteral("--raw"),
                     QStringLiteral("--format=s16le"), QStringLiteral("--rate=%1").arg(SoundServer::kRate),
                     QStringLiteral("--channels=1"), QStringLiteral("--latency-msec=50")});
    if (!m_process.waitForStarted(5000)) return false;
    // The monitor delivers (silent) samples all the time: the first ones mean the
    // recording runs.
    return m_process.waitForReadyRead(5000);
}

const std::vector<std::int16_t>& SinkRecorder::samples() {
    m_pending += m_process.readAllStandardOutput();
    const qsizetype whole = m_pending.size() / 2;
    const std::size_t old = m_samples.size();
    m_samples.resize(old + static_cast<std::size_t>(whole));
    std::memcpy(m_samples.data() + old, m_pending.constData(), static_cast<std::size_t>(whole) * 2);
    m_pending.remove(0, whole * 2);
    return m_samples;
}

bool SinkRecorder::hears(int level, int timeoutMs) {
    return QTest::qWaitFor([&] { return peakOf(samples()) > level; }, timeoutMs);
}

int peakOf(const std::vector<std::int16_t>& samples) {
    int peak = 0;
    for (std::int16_t s : samples) peak = std::max(peak, std::abs(static_cast<int>(s)));
    return peak;
}

} // namespace support
