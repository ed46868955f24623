// Drives a client on virtual time while real sockets run: each step advances the
// fake timers by one scheduler tick and then lets Qt's event loop carry the bytes
// across the loopback both ways.
#pragma once

#include "support/fakes.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <functional>

namespace fakes {

// Ticks until pred() holds or maxTicks (or realLimitMs of real time) pass; returns pred().
inline bool tickUntil(FakePlatform& platform, const std::function<bool()>& pred, int maxTicks, int tickMs = 50,
                      int realLimitMs = 5000) {
    QElapsedTimer real;
    real.start();
    for (int i = 0; i < maxTicks && real.elapsed() < realLimitMs; ++i) {
        if (pred()) return true;
        platform.timers.advance(tickMs);
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return pred();
}

} // namespace fakes
