// One connection to the host, from its first byte to its close: whole 272-byte
// frames out of the byte stream, what each phase lets through, the refusals it
// has sent, its time-outs. Before the login only a login (18) or a reconnection
// (28) may come, and the listener's gate answers it; at a table every frame a
// client sends goes to the table, which may refuse it. A command no client sends,
// or a frame before the login that is not one of those two, closes it at once; so
// do the 20th refused frame that no honest client sends (one that merely crossed the
// table's move is not counted), more than 50 frames in one second, no login within
// the login time, silence at a table for the silence time while its client keeps
// alive, and a backlog of frames it does not read.
#pragma once

#include "table_engine/host_table.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QDeadlineTimer>
#include <QObject>
#include <QString>
#include <QTimer>

#include <QElapsedTimer>

#include <memory>
#include <vector>

namespace tablehost {

class HostListener;

// Where a connection's frames go: a socket for the host, memory for the fuzz harness.
class ConnectionWire {
public:
    virtual ~ConnectionWire() = default;
    virtual void write(const QByteArray& bytes) = 0;
    // Bytes written and not yet taken by the peer.
    virtual qint64 backlog() const = 0;
    // Closes once what was written has gone (or soon, when the peer reads nothing).
    virtual void close() = 0;
    // What has arrived from the peer and not been read yet (a socket's own buffer).
    virtual QByteArray takeArrived() { return {}; }
};

// The connection's limits (the host's, or a test's shorter ones).
struct ConnectionLimits {
    int loginMs = 5000;
    int silenceMs = 60000;
    int refusals = 20;
    // More frames than this within one second (keep-alives too): a flood, closed. 0: no limit.
    int framesPerSecond = 50;
    // Data sent and not acknowledged this long: the peer is gone (TCP_USER_TIMEOUT).
    int unacknowledgedMs = 90000;
    // Bytes sent and not read: a peer that reads nothing is closed past this.
    qint64 backlogBytes = 1 << 20;
    // Silent this long (two of the client's keep-alives), a connection counts as
    // gone when its person comes back on another: a link that died without a word.
    int staleMs = 10000;
};

class HostConnection : public QObject, public SeatLink {
public:
    enum class Phase {
        AwaitLogin, // connected, no login taken yet
        Admitting,  // its login waits for the store's answer (within a second): it holds no gate's room
        AtTable,    // seated, waiting for a seat, or watching
        Released,   // the table let the account go: nothing more is taken
        Closing,    // closed: the listener forgets it at the next turn of the event loop
    };

    HostConnection(HostListener& listener, int id, std::unique_ptr<ConnectionWire> wire, QString address,
                   const ConnectionLimits& limits);
    ~HostConnection() override;

    // Bytes as they arrive: each whole frame in turn, until the connection closes.
    void receive(QByteArrayView bytes);

    void sendFrame(const protocol::CommandFrame& frame) override;
    QString peerAddress() const override { return m_address; }

    int id() const { return m_id; }
    Phase phase() const { return m_phase; }
    int refusals() const { return m_refusals; }
    // Whether nothing has come from it for the stale time.
    bool stale() const { return m_lastFrame.hasExpired(); }
    // The table the gate gave it (0 none) and the account it plays as.
    int table() const { return m_table; }
    const QString& account() const { return m_account; }

    // The gate's steps: a table took it (its silence counts from the table's entry
    // result, as the client's keep-alive runs), or let it go.
    void enterTable(int table, const QString& account);
    // The login's step while the store is asked: nothing it sends is taken meanwhile.
    void awaitStore();
    void leaveTable() { m_table = 0; }
    void release();
    // Before the login: takes in what has arrived and not been read yet, so that a
    // login already sent is answered before the gate makes the connection give way.
    void readArrived();
    // One more refused frame; the connection closes at the limit.
    void refuse();
    // Closes it; a reason is logged as "refused <address>: <reason>", throttled by its
    // kind (the reason without the account or error it names; empty: the reason itself).
    void close(const QString& reason = {}, const QString& kind = {});

private:
    void frame(const protocol::CommandFrame& frame);
    void beforeLogin(const protocol::CommandFrame& frame);
    void atTable(const protocol::CommandFrame& frame);
    // Whether the client keeps alive now, as the frames sent to it switch its keep-alive.
    void followKeepAlive(int command);
    // One more frame arrived: whether the last second brought more than the limit.
    bool flooded();

    HostListener& m_listener;
    int m_id;
    std::unique_ptr<ConnectionWire> m_wire;
    QString m_address;
    ConnectionLimits m_limits;
    Phase m_phase = Phase::AwaitLogin;
    QByteArray m_partial;
    int m_refusals = 0;
    int m_table = 0;
    QString m_account;
    QTimer m_loginTimer;
    QTimer m_silenceTimer;
    bool m_keepsAlive = false;
    QDeadlineTimer m_lastFrame;
    // The arrival times of the last framesPerSecond frames, oldest first at m_nextArrival.
    QElapsedTimer m_clock;
    std::vector<qint64> m_arrivals;
    std::size_t m_nextArrival = 0;
};

} // namespace tablehost
