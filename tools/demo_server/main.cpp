// The local demo game server: listens on 127.0.0.1, prints every frame the
// client sends with its arrival time (milliseconds since the epoch) and accepts
// the client's enter-table request.
// `orvane-demo-server [port]` (default 7600; 0 takes a free port
// that the client can be given, 20000..32767).
#include "dispatch/command_catalogue.h"
#include "servers/game_server.h"
#include "servers/small_port.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QTextStream>

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QTextStream err(stderr);
    quint16 port = 7600;
    if (argc > 1) {
        bool ok = false;
        const uint value = QString::fromLocal8Bit(argv[1]).toUInt(&ok);
        if (!ok || value > 65535) {
            err << "usage: orvane-demo-server [port]   (port: 1..65535, or 0 for a free one)\n";
            return 2;
        }
        port = static_cast<quint16>(value);
    }
    loopback::GameServer server;
    const bool listening = port == 0 ? loopback::listenOnSmallPort([&](quint16 p) { return server.listen(p); }) != 0
                                     : server.listen(port);
    if (!listening) {
        err << "orvane-demo-server: cannot listen on 127.0.0.1:" << port << "\n";
        return 1;
    }
    server.onClientConnected = [&] { err << "client connected\n" << Qt::flush; };
    server.onFrame = [&](const QByteArray& frame) {
        const int command = static_cast<unsigned char>(frame[shell::frame_offset::kCmdLow]);
        err << "frame: command " << command << " at " << QDateTime::currentMSecsSinceEpoch() << " ms\n"
            << Qt::flush;
        // The enter-table request is accepted.
        if (command == dispatch::CmdEnterTable)
            server.send(dispatch::frameBytes(dispatch::server::enterTableResult(dispatch::EnterAccepted)));
    };
    err << "demo game server on 127.0.0.1:" << server.port() << "\n" << Qt::flush;
    return app.exec();
}
