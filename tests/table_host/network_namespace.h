// Network namespaces of a test's own, for the host tests that need more than the
// loopback: `ip` run to its end, whether namespaces can be made here, and a scope in
// which the calling thread makes its sockets in a namespace.
#pragma once

#include <QProcess>
#include <QStandardPaths>
#include <QString>

#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

namespace hosttest {

// Runs `ip` with the arguments to its end (bounded); empty, or what went wrong.
inline QString ip(const QString& arguments) {
    constexpr int kCommandMs = 10000;
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral("ip"), arguments.split(u' '));
    if (!p.waitForFinished(kCommandMs)) {
        p.kill();
        p.waitForFinished(kCommandMs);
        return QStringLiteral("ip %1 did not end").arg(arguments);
    }
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return QStringLiteral("ip %1: %2").arg(arguments, QString::fromLocal8Bit(p.readAll()));
    return {};
}

// Why no namespace can be made here; empty when one can.
inline QString namespacesUnavailable() {
    if (::geteuid() != 0) return QStringLiteral("network namespaces need root");
    if (QStandardPaths::findExecutable(QStringLiteral("ip")).isEmpty())
        return QStringLiteral("the ip program is not installed (iproute2)");
    return {};
}

// While it lives, the calling thread makes its sockets in the namespace `name`.
class InNamespace {
public:
    explicit InNamespace(const QString& name) : m_home(::open("/proc/self/ns/net", O_RDONLY | O_CLOEXEC)) {
        const int there = ::open(qPrintable(QStringLiteral("/run/netns/") + name), O_RDONLY | O_CLOEXEC);
        entered = m_home >= 0 && there >= 0 && ::setns(there, CLONE_NEWNET) == 0;
        if (there >= 0) ::close(there);
    }
    ~InNamespace() {
        if (entered) ::setns(m_home, CLONE_NEWNET);
        if (m_home >= 0) ::close(m_home);
    }
    InNamespace(const InNamespace&) = delete;
    InNamespace& operator=(const InNamespace&) = delete;
    bool entered = false;

private:
    int m_home;
};

} // namespace hosttest
