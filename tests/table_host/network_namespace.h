// Network namespaces of a test's own, for the host tests that need more than the
// loopback: `ip` run to its end, whether namespaces can be made here, a scope in which
// the calling thread makes its sockets (and starts its programs) in a namespace, and two
// namespaces joined by a veth pair that stand for the host's machine and a person's.
#pragma once

#include <QCoreApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sched.h>
#include <sys/socket.h>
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

// Two namespaces named after the test's process, a veth pair (eth0 in each) between
// them; removed at the end.
class TwoMachines {
public:
    TwoMachines() {
        const qint64 pid = QCoreApplication::applicationPid();
        host = QStringLiteral("ovgh%1").arg(pid);
        person = QStringLiteral("ovgp%1").arg(pid);
        const QString subnet = QStringLiteral("10.202.%1.").arg(pid % 250);
        hostAddress = subnet + QStringLiteral("1");
        personAddress = subnet + QStringLiteral("2");
    }
    ~TwoMachines() {
        for (const QString& name : m_made) ip(QStringLiteral("netns del %1").arg(name));
    }
    TwoMachines(const TwoMachines&) = delete;
    TwoMachines& operator=(const TwoMachines&) = delete;
    QString make() {
        for (const QString& name : {host, person}) {
            if (QString e = ip(QStringLiteral("netns add %1").arg(name)); !e.isEmpty()) return e;
            m_made << name;
        }
        const QStringList steps{
            QStringLiteral("link add eth0 netns %1 type veth peer name eth0 netns %2").arg(host, person),
            QStringLiteral("-n %1 addr add %2/30 dev eth0").arg(host, hostAddress),
            QStringLiteral("-n %1 addr add %2/30 dev eth0").arg(person, personAddress),
            QStringLiteral("-n %1 link set eth0 up").arg(host),
            QStringLiteral("-n %1 link set eth0 up").arg(person),
            QStringLiteral("-n %1 link set lo up").arg(host),
            QStringLiteral("-n %1 link set lo up").arg(person),
        };
        for (const QString& step : steps)
            if (QString e = ip(step); !e.isEmpty()) return e;
        return {};
    }
    // The person's link down (frames dropped, nothing said to either end) or up again.
    QString personLink(bool up) {
        return ip(
            QStringLiteral("-n %1 link set eth0 %2").arg(person, up ? QStringLiteral("up") : QStringLiteral("down")));
    }
    QString host, person, hostAddress, personAddress;

private:
    QStringList m_made;
};

// A socket connected from the namespace `name` to the address and port; -1 when it cannot be.
inline int connectFrom(const QString& name, const QString& address, quint16 port) {
    const InNamespace in(name);
    if (!in.entered) return -1;
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // A connect that is not answered gives up within this (bounded, not TCP's two minutes).
    const timeval bound{5, 0};
    if (fd >= 0) ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &bound, sizeof bound);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    ::inet_pton(AF_INET, qPrintable(address), &to.sin_addr);
    if (fd >= 0 && ::connect(fd, reinterpret_cast<const sockaddr*>(&to), sizeof to) == 0) return fd;
    if (fd >= 0) ::close(fd);
    return -1;
}

} // namespace hosttest
