// A loopback video server: a real UDP socket on 127.0.0.1 that speaks the server
// side of the video transport. It acknowledges logins, passes calls on with the
// address at which each side saw the other, tells logged-in users when one logs
// out, and relays envelopes to the target's address when what they carry is
// in the name that the sending address logged in with. The integration tests and
// the local demo table use it.
//
// An id belongs to the address (host and port) that logged in with it: a login
// under that id from another address is refused (not answered) until the holder
// logs out or has been silent for 100 s, three of the client's 30 s keep-alives and
// a margin, so one lost keep-alive never forgets a live player. Every datagram in
// an id's name from its address counts as a sign of life. Silent ids are forgotten
// by a sweep that a datagram runs when the last one is a second old or more, so a
// datagram costs no scan of every id. One host holds at most four ids, whatever
// ports it sends from; a further login from it is refused like a login under a
// held id.
//
// A host that knows its tables gives it `tableOf`: then an id logs in only as a
// person at one of the host's tables, from the address of that person's game
// connection, and a call or an envelope passes only between people of one table (a
// call to anybody else is answered as one to an id not logged in). Without it (the
// demo, the tests' servers) any id logs in and reaches any other.
//
// In relay-only mode it hands out, instead of each peer's address, the address
// of a second socket of its own that drops whatever arrives: no direct datagram
// between the peers ever gets through, so the transports fall back to the relay.
#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QObject>
#include <QString>
#include <QUdpSocket>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace loopback {

class VideoServer : public QObject {
    Q_OBJECT

public:
    // How long an id stays held without a datagram in its name.
    static constexpr std::int64_t kSilenceMs = 100000;
    // The least time between two sweeps for silent ids.
    static constexpr std::int64_t kSweepMs = 1000;
    // The ids that one host may hold at a time, from all its ports.
    static constexpr int kIdsPerHost = 4;

    explicit VideoServer(QObject* parent = nullptr);
    ~VideoServer() override;

    // The monotonic milliseconds that time the silences; empty (the default) for
    // the server's own count.
    void setClock(std::function<std::int64_t()> milliseconds) { m_clock = std::move(milliseconds); }

    // Binds `address` (127.0.0.1 unless given); port 0 picks a free port. False
    // when the port is taken.
    bool listen(quint16 port = 0, const QHostAddress& address = QHostAddress(QHostAddress::LocalHost));
    // Closes the socket: the server is gone.
    void close();
    quint16 port() const { return m_socket.localPort(); }

    void setRelayOnly(bool on) { m_relayOnly = on; }
    bool relayOnly() const { return m_relayOnly; }

    struct User {
        QHostAddress address;
        quint16 port = 0;
        // When the last datagram in this id's name came from its address.
        std::int64_t heardAt = 0;
    };
    const std::map<QString, User>& users() const { return m_users; }
    // Datagrams received, by kind byte.
    int received(int kind) const;
    // Inner messages passed on for envelopes.
    int relayed() const { return m_relayed; }
    // Of those, the frame parts passed on to `id`.
    int relayedFramesTo(const QString& id) const;
    // Envelopes not relayed: from no logged-in user, or carrying another user's id.
    int refused() const { return m_refused; }
    // Datagrams that reached the relay-only sink.
    int dropped() const { return m_dropped; }
    // Logins refused because another address holds the id, or the sending host
    // already holds kIdsPerHost ids.
    int refusedLogins() const { return m_refusedLogins; }
    // Sweeps for silent ids so far.
    int sweeps() const { return m_sweeps; }

    // A line for each event, for the demo program's log.
    std::function<void(const QString&)> log;

    // The table at which the person `id` names sits or watches, when `from` is the
    // address of that person's game connection; nothing for anybody else. Asked at each
    // login, call and envelope, so a person who left the table reaches nobody there.
    // Empty: every id, from anywhere, reaches every other.
    std::function<std::optional<int>(const QString& id, const QHostAddress& from)> tableOf;

private:
    void readDatagrams();
    void readSink();
    void handle(const QByteArray& bytes, const QHostAddress& from, quint16 fromPort);
    void login(const QString& id, const User& sender);
    std::int64_t now() const;
    // Forgets every id silent for kSilenceMs, when the last sweep is kSweepMs old
    // (or the clock went back).
    void sweepSilentUsers();
    // The host that `user` sent from, as one key for it in either IPv4 or
    // IPv4-mapped IPv6 form.
    static QString hostOf(const User& user);
    // "address:port" of a user, as the log names it.
    static QString endpointOf(const User& user);
    void refuseLogin(const QString& id, const User& sender, const QString& why);
    // Forgets a user and its place among its host's ids; the next entry.
    std::map<QString, User>::iterator forget(std::map<QString, User>::iterator it);
    // Whether `id` is logged in from this address; if so, it was heard now.
    bool heardFrom(const QString& id, const User& sender);
    void sendText(int kind, const QString& text, const User& to);
    // Whether the check, when there is one, puts both ids at one table.
    bool atOneTable(const QString& id, const User& user, const QString& otherId, const User& other) const;
    // The address a peer is told for `user`.
    QString addressText(const QString& id, const User& user) const;
    void note(const QString& line) const;

    QUdpSocket m_socket;
    QUdpSocket m_sink;
    bool m_relayOnly = false;
    std::function<std::int64_t()> m_clock;
    QElapsedTimer m_ownClock;
    std::map<QString, User> m_users;
    // How many ids each host holds.
    std::map<QString, int> m_idsHeld;
    bool m_swept = false;
    std::int64_t m_lastSweep = 0;
    int m_sweeps = 0;
    std::map<int, int> m_received;
    std::map<QString, int> m_relayedFramesTo;
    int m_relayed = 0;
    int m_refused = 0;
    int m_dropped = 0;
    int m_refusedLogins = 0;
};

} // namespace loopback
