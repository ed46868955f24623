// A scripted SOCKS5 peer on 127.0.0.1 for byte-level tests of the client's
// handshake: it reads each request whole (greeting, user/password, CONNECT),
// records it, and answers with the reply the test scripted for it, at once or
// one byte at a time. Bytes after the CONNECT request are kept as the tunnel's
// traffic; the test can send tunnel bytes back (game frames) with send().
#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <deque>
#include <vector>

namespace loopback {

class ScriptedProxy : public QObject {
    Q_OBJECT

public:
    // The reply to one request. An empty reply answers nothing (the client waits);
    // closeAfter drops the connection once the reply is out.
    struct Reply {
        QByteArray bytes;
        bool oneByteAtATime = false;
        bool closeAfter = false;
    };

    explicit ScriptedProxy(QObject* parent = nullptr);
    ~ScriptedProxy() override;

    // Listens on 127.0.0.1 on a free port that fits a 16-bit signed field.
    bool listen();
    quint16 port() const { return m_server.serverPort(); }

    // Replies in the order of the requests: greeting, then user/password when the
    // greeting's reply chose method 02, then CONNECT.
    void script(std::vector<Reply> replies);

    // Each whole request received, in order.
    const std::vector<QByteArray>& requests() const { return m_requests; }
    // Bytes received after the CONNECT request (the client's game traffic).
    const QByteArray& tunnel() const { return m_tunnel; }
    int connectionsAccepted() const { return m_accepted; }
    // True once the client's connection has gone (closed by either side).
    bool clientGone() const { return m_accepted > 0 && !m_client; }

    // True while a reply is still going out one byte at a time.
    bool trickling() const { return !m_trickle.isEmpty(); }
    // Sends bytes to the client now.
    bool send(const QByteArray& bytes);

    // Common replies.
    static QByteArray methodReply(quint8 method) { return QByteArray("\x05", 1) + char(method); }
    static QByteArray authReply(quint8 status) { return QByteArray("\x01", 1) + char(status); }
    // A CONNECT reply with an IPv4 bound address 127.0.0.1:1080.
    static QByteArray connectReplyIPv4(quint8 status);

private:
    enum class Expect { Greeting, Auth, Connect, Tunnel };
    void acceptPending();
    void readClient();
    // Length of the request at the head of m_buffer, or 0 while it is incomplete.
    qsizetype requestLength() const;
    void answer(const Reply& reply);
    void trickle();

    QTcpServer m_server;
    QPointer<QTcpSocket> m_client;
    int m_accepted = 0;
    Expect m_expect = Expect::Greeting;
    QByteArray m_buffer;
    std::deque<Reply> m_script;
    std::vector<QByteArray> m_requests;
    QByteArray m_tunnel;
    // Bytes still to send one at a time, and whether to close after them.
    QByteArray m_trickle;
    bool m_closeAfterTrickle = false;
    QTimer m_trickleTimer;
};

} // namespace loopback
