// What the tests that start the real client program share.
#pragma once

#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

namespace app_test {

// The connection on which the client sent its first bytes (its login frame), or
// null when the client ended or sent nothing within waitMs.
inline QTcpSocket* awaitLogin(QTcpServer& server, const QProcess& client, int waitMs) {
    QTcpSocket* connection = nullptr;
    QTest::qWaitFor(
        [&] {
            if (!connection) connection = server.nextPendingConnection();
            return (connection && connection->bytesAvailable() > 0) || client.state() == QProcess::NotRunning;
        },
        waitMs);
    return connection && connection->bytesAvailable() > 0 ? connection : nullptr;
}

} // namespace app_test
