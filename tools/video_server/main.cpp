// The local demo video server: the server side of the video transport on
// 127.0.0.1 (UDP). It prints every login, call and logout.
// `orvane-video-server [--port N] [--relay-only] [--computer-players]`: port 8888 unless given (0
// takes a free one); --relay-only gives each peer an address that drops
// everything, so the peers' direct datagrams never arrive and their links fall
// back to the server's relay; --computer-players also logs the demo table's three
// computer players in, each sending a moving picture of its own to whoever links to it.
#include "servers/demo_table.h"
#include "servers/demo_video_players.h"
#include "servers/video_server.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>

#include <memory>

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QCommandLineParser options;
    options.setApplicationDescription(QStringLiteral("Local video server of the demo table"));
    options.addHelpOption();
    const QCommandLineOption portOption(QStringLiteral("port"), QStringLiteral("UDP port on 127.0.0.1 (0: a free one)"),
                                        QStringLiteral("port"), QStringLiteral("8888"));
    const QCommandLineOption relayOnly(QStringLiteral("relay-only"),
                                       QStringLiteral("drop every direct datagram between peers"));
    const QCommandLineOption computerPlayers(QStringLiteral("computer-players"),
                                             QStringLiteral("the demo table's computer players log in and send video"));
    options.addOption(portOption);
    options.addOption(relayOnly);
    options.addOption(computerPlayers);
    options.process(app);

    QTextStream err(stderr);
    bool ok = false;
    const uint port = options.value(portOption).toUInt(&ok);
    if (!ok || port > 65535) {
        err << "orvane-video-server: the port must be 0..65535\n";
        return 2;
    }
    loopback::VideoServer server;
    server.setRelayOnly(options.isSet(relayOnly));
    if (!server.listen(static_cast<quint16>(port))) {
        err << "orvane-video-server: cannot bind 127.0.0.1:" << port << "\n";
        return 1;
    }
    server.log = [&](const QString& line) { err << line << "\n" << Qt::flush; };
    err << "video server on 127.0.0.1:" << server.port() << (server.relayOnly() ? " (relay only)" : "") << "\n"
        << Qt::flush;
    std::unique_ptr<loopback::DemoVideoPlayers> players;
    if (options.isSet(computerPlayers)) {
        players = std::make_unique<loopback::DemoVideoPlayers>(QStringLiteral("127.0.0.1"), server.port(),
                                                               demotable::computerAccounts());
        players->log = server.log;
    }
    return app.exec();
}
