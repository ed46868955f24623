#include "servers/game_server.h"

#include <QTcpSocket>

#include <gtest/gtest.h>

using loopback::GameServer;

TEST(GameServer, RecordsWholeFramesFromPiecesAndSendsBack) {
    GameServer server;
    ASSERT_TRUE(server.listen());
    QTcpSocket client;
    client.connectToHost(QHostAddress::LocalHost, server.port());
    ASSERT_TRUE(GameServer::waitFor([&] { return server.hasClient(); }));

    QByteArray first(272, '\x01'), second(272, '\x02');
    client.write(first.left(100));
    client.flush();
    client.write(first.mid(100) + second.left(5));
    client.flush();
    ASSERT_TRUE(GameServer::waitFor([&] { return server.frames().size() == 1 && server.pendingBytes() == 5; }));
    EXPECT_EQ(server.frames()[0], first);

    ASSERT_TRUE(server.send(QByteArray(272, '\x07')));
    ASSERT_TRUE(GameServer::waitFor([&] { return client.bytesAvailable() == 272; }));
    EXPECT_EQ(client.readAll(), QByteArray(272, '\x07'));
}

TEST(GameServer, DroppedClientCanReconnectWhenListeningAgain) {
    GameServer server;
    ASSERT_TRUE(server.listen());
    const quint16 port = server.port();
    QTcpSocket client;
    client.connectToHost(QHostAddress::LocalHost, port);
    ASSERT_TRUE(GameServer::waitFor([&] { return server.hasClient(); }));

    server.stopListening();
    server.dropClient();
    ASSERT_TRUE(GameServer::waitFor([&] { return client.state() == QAbstractSocket::UnconnectedState; }));

    ASSERT_TRUE(server.listen(port));
    client.connectToHost(QHostAddress::LocalHost, port);
    ASSERT_TRUE(GameServer::waitFor([&] { return server.hasClient() && server.connectionsAccepted() == 2; }));
}
