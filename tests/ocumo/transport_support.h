// What the transport tests share: virtual time that lets real datagrams cross
// the loopback between its steps, and a scripted UDP end that records what
// reaches it.
#pragma once

#include "ocumo/long_timer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QNetworkDatagram>
#include <QThread>
#include <QUdpSocket>

#include <functional>
#include <vector>

namespace transport_test {

// Lets datagrams already sent arrive, and the answers they cause.
inline void settle() {
    for (int i = 0; i < 4; ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::usleep(200);
    }
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// Steps virtual time by stepMs, settling the sockets before each step, until
// pred() holds, maxSteps pass or 20 s of real time pass.
inline bool pumpUntil(ocumo::VirtualTimerDriver& timers, const std::function<bool()>& pred, int maxSteps,
                      int stepMs = 200) {
    QElapsedTimer real;
    real.start();
    for (int i = 0; i < maxSteps && real.elapsed() < 20000; ++i) {
        settle();
        if (pred()) return true;
        timers.advance(stepMs);
    }
    settle();
    return pred();
}

// A UDP socket on 127.0.0.1 that records every datagram it receives.
class ScriptedEnd {
public:
    ScriptedEnd() {
        socket.bind(QHostAddress::LocalHost, 0);
        QObject::connect(&socket, &QUdpSocket::readyRead, &socket, [this] {
            while (socket.hasPendingDatagrams()) {
                const QNetworkDatagram d = socket.receiveDatagram();
                if (!d.isValid()) break;
                received.push_back(d.data());
            }
        });
    }
    quint16 port() const { return socket.localPort(); }
    void send(const QByteArray& bytes, quint16 to) { socket.writeDatagram(bytes, QHostAddress::LocalHost, to); }
    // Datagrams received whose first byte is `kind`.
    std::vector<QByteArray> ofKind(int kind) const {
        std::vector<QByteArray> out;
        for (const QByteArray& d : received) {
            if (!d.isEmpty() && static_cast<unsigned char>(d[0]) == kind) out.push_back(d);
        }
        return out;
    }

    QUdpSocket socket;
    std::vector<QByteArray> received;
};

} // namespace transport_test
