// A real SOCKS5 proxy for integration tests: the microsocks program, started on
// 127.0.0.1 on a free port with a user name and password, stopped when the
// object goes away.
#pragma once

#include <QProcess>
#include <QString>

namespace support {

class Microsocks {
public:
    Microsocks() = default;
    ~Microsocks();
    Microsocks(const Microsocks&) = delete;
    Microsocks& operator=(const Microsocks&) = delete;

    // The program's path, empty when it is not installed.
    static QString program();
    // Starts it and waits (at most timeoutMs) until it accepts connections.
    // False with error() saying why.
    bool start(const QString& user, const QString& password, int timeoutMs = 5000);
    // Stops it: its port refuses connections until it runs again.
    void stop();
    // Starts it again on the port it had, with these credentials.
    bool restart(const QString& user, const QString& password, int timeoutMs = 5000);
    quint16 port() const { return m_port; }
    const QString& error() const { return m_error; }

private:
    bool run(const QString& user, const QString& password, int timeoutMs);

    QProcess m_process;
    quint16 m_port = 0;
    QString m_error;
};

} // namespace support
