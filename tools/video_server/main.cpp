// The local demo video server: the server side of the video transport on
// 127.0.0.1 (UDP). It prints every login, call and logout.
// `orvane-video-server [--port N] [--relay-only]`: port 8888 unless given (0
// takes a free one); --relay-only gives each peer an address that drops
// everything, so the peers' direct datagrams never arrive and their links fall
// back to the server's relay.
#include "servers/video_server.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QCommandLineParser options;
    options.setApplicationDescription(QStringLiteral("Local video server of the demo table"));
    options.addHelpOption();
    const QCommandLineOption portOption(QStringLiteral("port"), QStringLiteral("UDP port on 127.0.0.1 (0: a free one)"),
                                        QStringLiteral("port"), QStringLiteral("8888"));
    const QCommandLineOption relayOnly(QStringLiteral("relay-only"),
                                       QStringLiteral("drop every direct datagram between peers"));
    options.addOption(portOption);
    options.addOption(relayOnly);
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
    return app.exec();
}
