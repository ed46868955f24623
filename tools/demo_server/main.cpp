// The local demo game server: listens on 127.0.0.1 and prints every frame the
// client sends. `orvane-demo-server [port]` (default 7600).
#include "servers/game_server.h"

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QTextStream err(stderr);
    quint16 port = 7600;
    if (argc > 1) {
        bool ok = false;
        const uint value = QString::fromLocal8Bit(argv[1]).toUInt(&ok);
        if (!ok || value == 0 || value > 65535) {
            err << "usage: orvane-demo-server [port]   (port: 1..65535)\n";
            return 2;
        }
        port = static_cast<quint16>(value);
    }
    loopback::GameServer server;
    if (!server.listen(port)) {
        err << "orvane-demo-server: cannot listen on 127.0.0.1:" << port << "\n";
        return 1;
    }
    server.onClientConnected = [&] { err << "client connected\n" << Qt::flush; };
    server.onFrame = [&](const QByteArray& frame) {
        const int command = static_cast<unsigned char>(frame[3]);
        err << "frame: command " << command << "\n" << Qt::flush;
    };
    err << "demo game server on 127.0.0.1:" << server.port() << "\n" << Qt::flush;
    return app.exec();
}
