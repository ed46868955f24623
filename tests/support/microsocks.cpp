#include "microsocks.h"

#include "servers/small_port.h"

#include <QDeadlineTimer>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

namespace support {
namespace {

// A port that was free a moment ago on 127.0.0.1, small enough for the client's
// 16-bit port fields.
quint16 freePort() {
    return loopback::listenOnSmallPort([](quint16 port) {
        QTcpServer probe;
        return probe.listen(QHostAddress::LocalHost, port);
    });
}

} // namespace

Microsocks::~Microsocks() { stop(); }

void Microsocks::stop() {
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        m_process.waitForFinished(2000);
    }
}

bool Microsocks::restart(const QString& user, const QString& password, int timeoutMs) {
    stop();
    return run(user, password, timeoutMs);
}

QString Microsocks::program() { return QStandardPaths::findExecutable(QStringLiteral("microsocks")); }

bool Microsocks::start(const QString& user, const QString& password, int timeoutMs) {
    const QString path = program();
    if (path.isEmpty()) {
        m_error = QStringLiteral("microsocks is not installed");
        return false;
    }
    m_port = freePort();
    if (m_port == 0) {
        m_error = QStringLiteral("no free port on 127.0.0.1");
        return false;
    }
    return run(user, password, timeoutMs);
}

bool Microsocks::run(const QString& user, const QString& password, int timeoutMs) {
    const QString path = program();
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    m_process.start(path, {QStringLiteral("-u"), user, QStringLiteral("-P"), password, QStringLiteral("-i"),
                           QStringLiteral("127.0.0.1"), QStringLiteral("-p"), QString::number(m_port)});
    if (!m_process.waitForStarted(timeoutMs)) {
        m_error = QStringLiteral("microsocks did not start: ") + m_process.errorString();
        return false;
    }
    // Ready once a connection is accepted; a probe connection is harmless to it.
    const QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        if (m_process.state() == QProcess::NotRunning) {
            m_error = QStringLiteral("microsocks ended: ") + QString::fromLocal8Bit(m_process.readAll());
            return false;
        }
        QTcpSocket probe;
        probe.connectToHost(QHostAddress::LocalHost, m_port);
        if (probe.waitForConnected(200)) {
            probe.abort();
            return true;
        }
        QThread::msleep(20);
    }
    m_error = QStringLiteral("microsocks did not accept connections in time");
    return false;
}

} // namespace support
