// The game socket against a real loopback server.
#include "platform/qt_socket.h"
#include "runtime/runtime.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <memory>

using platform::QtTcpSocket;
using platform::TcpSocket;

namespace {

constexpr int kWaitMs = 5000;

// Waits (bounded) until cond holds; false on time-out.
template <typename Cond> bool waitFor(Cond cond, int timeoutMs = kWaitMs) { return QTest::qWaitFor(cond, timeoutMs); }

// A socket wired to record its events, and the loopback server it talks to.
class QtSocketTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(server.listen(QHostAddress(QStringLiteral("127.0.0.1")), 0));
        socket.onConnect = [this] { events << QStringLiteral("connect"); };
        socket.onClose = [this] { events << QStringLiteral("close"); };
        socket.onError = [this](int number, const QString&) { events << QStringLiteral("error %1").arg(number); };
        socket.onDataArrival = [this](int bytesTotal) {
            const QByteArray bytes = socket.GetData(-1);
            EXPECT_EQ(bytesTotal, bytes.size());
            received += bytes;
            events << QStringLiteral("data");
        };
    }

    // Connects and returns the server's end of the connection.
    QTcpSocket* connectToServer() {
        socket.Connect(QStringLiteral("127.0.0.1"), server.serverPort());
        if (!waitFor([&] { return socket.State() == TcpSocket::Connected && server.hasPendingConnections(); }))
            return nullptr;
        return server.nextPendingConnection();
    }

    QTcpServer server;
    QtTcpSocket socket;
    QStringList events;
    QByteArray received;
};

TEST_F(QtSocketTest, ConnectReachesConnectedStateAndFiresConnectOnce) {
    EXPECT_EQ(socket.State(), TcpSocket::Closed);
    socket.Connect(QStringLiteral("127.0.0.1"), server.serverPort());
    EXPECT_TRUE(socket.State() == TcpSocket::Connecting || socket.State() == TcpSocket::ResolvingHost)
        << socket.State();
    ASSERT_TRUE(waitFor([&] { return socket.State() == TcpSocket::Connected; }));
    EXPECT_EQ(events, QStringList{QStringLiteral("connect")});
}

TEST_F(QtSocketTest, BytesSentInPiecesArriveWholeAndInOrder) {
    QTcpSocket* peer = connectToServer();
    ASSERT_TRUE(peer);
    QByteArray expected;
    // Pieces that do not line up with anything, and one larger than a socket buffer.
    const QList<QByteArray> pieces = {QByteArray("\x00\x01", 2), QByteArray(271, 'a'), QByteArray(1, 'b'),
                                      QByteArray(300000, 'c'), QByteArray("\xff\xfe tail", 7)};
    for (const QByteArray& piece : pieces) {
        peer->write(piece);
        peer->flush();
        expected += piece;
        ASSERT_TRUE(waitFor([&] { return received.size() == expected.size(); }));
    }
    EXPECT_EQ(received, expected);
    EXPECT_TRUE(socket.GetData(-1).isEmpty());
}

// A taker that asks for a few bytes gets those; the rest wait for its next call.
TEST_F(QtSocketTest, GetDataTakesAtMostWhatIsAskedAndKeepsTheRest) {
    qsizetype arrived = 0;
    socket.onDataArrival = [&](int bytesTotal) { arrived = bytesTotal; };
    QTcpSocket* peer = connectToServer();
    ASSERT_TRUE(peer);
    peer->write("abcdef");
    peer->flush();
    ASSERT_TRUE(waitFor([&] { return arrived == 6; }));
    EXPECT_EQ(socket.GetData(2), QByteArray("ab"));
    EXPECT_EQ(socket.GetData(0), QByteArray());
    EXPECT_EQ(socket.GetData(10), QByteArray("cdef"));
    EXPECT_TRUE(socket.GetData(-1).isEmpty());
}

TEST_F(QtSocketTest, SendDataReachesTheServerInOrder) {
    QTcpSocket* peer = connectToServer();
    ASSERT_TRUE(peer);
    QByteArray frame1(272, '\x01'), frame2(272, '\x02');
    frame2[3] = 18;
    socket.SendData(frame1);
    socket.SendData(frame2);
    QByteArray got;
    ASSERT_TRUE(waitFor([&] {
        got += peer->readAll();
        return got.size() >= 544;
    }));
    EXPECT_EQ(got, frame1 + frame2);
}

// The leave frame goes just before the close. The server here writes before it
// reads, as a busy one does: a close that reset the connection (bytes of the
// server's still unread at this end) made that write fail and the frame was lost.
TEST_F(QtSocketTest, BytesSentJustBeforeCloseStillReachTheServer) {
    for (const int unread : {0, 272, 200000}) {
        SCOPED_TRACE(unread);
        events.clear();
        QTcpSocket* peer = connectToServer();
        ASSERT_TRUE(peer);
        if (unread > 0) {
            peer->write(QByteArray(unread, '\x05'));
            peer->flush();
            // No event turn: the bytes wait in this end's system buffers.
            QThread::msleep(20);
        }
        const QByteArray leave(272, '\x07');
        socket.SendData(leave);
        socket.Close();
        EXPECT_EQ(socket.State(), TcpSocket::Closed);
        QThread::msleep(20);
        peer->write(QByteArray(272, '\x06'));
        peer->flush();
        QByteArray got;
        ASSERT_TRUE(waitFor([&] {
            got += peer->readAll();
            return peer->state() == QAbstractSocket::UnconnectedState;
        }));
        got += peer->readAll();
        EXPECT_EQ(got, leave);
        // Closing from our side raises no Close event.
        EXPECT_FALSE(events.contains(QStringLiteral("close")));
        delete peer;
    }
}

TEST_F(QtSocketTest, SendDataWhenNotConnectedRaisesWrongStateError) {
    try {
        socket.SendData("x");
        FAIL() << "no error raised";
    } catch (const rt::RuntimeError& e) { EXPECT_EQ(e.number(), QtTcpSocket::kWrongState); }
    socket.Connect(QStringLiteral("127.0.0.1"), server.serverPort());
    EXPECT_THROW(socket.SendData("x"), rt::RuntimeError) << "still connecting";
}

TEST_F(QtSocketTest, PeerCloseDeliversLastBytesThenCloseAndStateZero) {
    QTcpSocket* peer = connectToServer();
    ASSERT_TRUE(peer);
    peer->write("last words");
    peer->disconnectFromHost();
    ASSERT_TRUE(waitFor([&] { return events.contains(QStringLiteral("close")); }));
    EXPECT_EQ(received, QByteArray("last words"));
    EXPECT_EQ(events, (QStringList{QStringLiteral("connect"), QStringLiteral("data"), QStringLiteral("close")}));
    EXPECT_EQ(socket.State(), TcpSocket::Closed);
    EXPECT_THROW(socket.SendData("x"), rt::RuntimeError);
}

TEST_F(QtSocketTest, FailedConnectsGiveErrorEventAndState9) {
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress(QStringLiteral("127.0.0.1")), 0));
    const int closedPort = closed.serverPort();
    closed.close();

    struct Case {
        int port;
        int error;
    };
    const Case cases[] = {
        {closedPort, 10061}, // nobody listens: refused
        {0, QtTcpSocket::kAddressNotAvailable},
        {70000, QtTcpSocket::kAddressNotAvailable},
        {-1, QtTcpSocket::kAddressNotAvailable},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.port);
        events.clear();
        socket.Connect(QStringLiteral("127.0.0.1"), c.port);
        ASSERT_TRUE(waitFor([&] { return socket.State() == TcpSocket::Error; }));
        EXPECT_EQ(events, QStringList{QStringLiteral("error %1").arg(c.error)});
        socket.Close();
        EXPECT_EQ(socket.State(), TcpSocket::Closed);
    }
}

TEST_F(QtSocketTest, CloseInsideDataArrivalStopsEveryLaterEvent) {
    QTcpSocket* peer = connectToServer();
    ASSERT_TRUE(peer);
    int arrived = 0;
    socket.onDataArrival = [&](int bytesTotal) {
        events << QStringLiteral("data");
        arrived = bytesTotal;
        socket.Close();
    };
    peer->write("first");
    peer->flush();
    peer->write("second");
    peer->disconnectFromHost();
    ASSERT_TRUE(waitFor([&] { return peer->state() == QAbstractSocket::UnconnectedState; }));
    QTest::qWait(50);
    EXPECT_EQ(events, (QStringList{QStringLiteral("connect"), QStringLiteral("data")}));
    EXPECT_EQ(socket.State(), TcpSocket::Closed);
    // What had arrived before the close is still there to take; nothing after it.
    EXPECT_EQ(socket.GetData(-1).size(), arrived);
}

// A peer that sends a long backlog and closes: what arrived stays through the close
// event and the receiver's Close, to be taken at the receiver's pace, until the next Connect.
TEST_F(QtSocketTest, BytesThatArrivedBeforeThePeersCloseStayUntilTheNextConnect) {
    socket.onDataArrival = [this](int) { events << QStringLiteral("data"); };
    socket.onClose = [this] {
        events << QStringLiteral("close");
        socket.Close();
    };
    QTcpSocket* peer = connectToServer();
    ASSERT_TRUE(peer);
    QByteArray backlog;
    for (int i = 0; i < 400; ++i) backlog += QByteArray(272, static_cast<char>(i));
    backlog += "the notice";
    peer->write(backlog);
    peer->disconnectFromHost();
    ASSERT_TRUE(waitFor([&] { return events.contains(QStringLiteral("close")); }));
    EXPECT_EQ(socket.State(), TcpSocket::Closed);
    EXPECT_EQ(socket.BytesWaiting(), backlog.size());
    QByteArray taken = socket.GetData(34815);
    taken += socket.GetData(-1);
    EXPECT_EQ(taken, backlog);
    EXPECT_EQ(socket.BytesWaiting(), 0);

    peer = connectToServer();
    ASSERT_TRUE(peer);
    peer->write("old");
    ASSERT_TRUE(waitFor([&] { return socket.BytesWaiting() == 3; }));
    socket.Connect(QStringLiteral("127.0.0.1"), server.serverPort());
    EXPECT_EQ(socket.BytesWaiting(), 0) << "a new connection starts with nothing of the last one";
}

TEST_F(QtSocketTest, ReconnectFromInsideTheCloseHandler) {
    QTcpSocket* peer = connectToServer();
    ASSERT_TRUE(peer);
    socket.onClose = [this] {
        events << QStringLiteral("close");
        socket.Close();
        socket.Connect(QStringLiteral("127.0.0.1"), server.serverPort());
    };
    peer->disconnectFromHost();
    ASSERT_TRUE(waitFor([&] { return events.size() == 3 && socket.State() == TcpSocket::Connected; }));
    EXPECT_EQ(events, (QStringList{QStringLiteral("connect"), QStringLiteral("close"), QStringLiteral("connect")}));
    ASSERT_TRUE(waitFor([&] { return server.hasPendingConnections(); }));
    QTcpSocket* second = server.nextPendingConnection();
    socket.SendData("again");
    ASSERT_TRUE(waitFor([&] { return second->bytesAvailable() >= 5; }));
    EXPECT_EQ(second->readAll(), QByteArray("again"));
}

TEST_F(QtSocketTest, ConnectWhileConnectedDropsTheOldConnection) {
    QTcpSocket* first = connectToServer();
    ASSERT_TRUE(first);
    QTcpSocket* second = connectToServer();
    ASSERT_TRUE(second);
    ASSERT_TRUE(waitFor([&] { return first->state() == QAbstractSocket::UnconnectedState; }));
    // Bytes on the new connection arrive; nothing of the old one reports.
    second->write("new");
    ASSERT_TRUE(waitFor([&] { return received == "new"; }));
    EXPECT_EQ(events.count(QStringLiteral("close")), 0);
    EXPECT_EQ(events.count(QStringLiteral("connect")), 2);
}

TEST_F(QtSocketTest, DestroyingAConnectedSocketRaisesNoEvent) {
    auto local = std::make_unique<QtTcpSocket>();
    bool anyEvent = false;
    local->Connect(QStringLiteral("127.0.0.1"), server.serverPort());
    ASSERT_TRUE(waitFor([&] { return local->State() == TcpSocket::Connected; }));
    local->onClose = [&] { anyEvent = true; };
    local->onError = [&](int, const QString&) { anyEvent = true; };
    local->onDataArrival = [&](int) { anyEvent = true; };
    local.reset();
    QTest::qWait(20);
    EXPECT_FALSE(anyEvent);
}

} // namespace
