// The reference for the start-up benchmark: the least a Qt Widgets and Network
// client does before its first frame. It shows a 1024 x 768 window, connects to
// the game server given on the command line and sends one 272-byte login frame,
// and stays with its window until it is ended, so that its memory can be read.
// scripts/bench_startup.sh times it beside the real client.
#include <QApplication>
#include <QByteArray>
#include <QTcpSocket>
#include <QWidget>

#include <cstdio>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    bool portOk = false;
    const quint16 port = args.size() == 3 ? args.at(2).toUShort(&portOk) : 0;
    if (!portOk) {
        std::fprintf(stderr, "usage: orvane-bare-client HOST PORT\n");
        return 2;
    }

    QWidget window;
    window.resize(1024, 768);
    window.show();

    QByteArray frame(272, '\0');
    frame[3] = 18; // the login command, as the client's first frame
    QTcpSocket socket;
    QObject::connect(&socket, &QTcpSocket::connected, [&] {
        socket.write(frame);
        socket.flush();
    });
    QObject::connect(&socket, &QTcpSocket::errorOccurred, [&] {
        std::fprintf(stderr, "orvane-bare-client: %s\n", qPrintable(socket.errorString()));
        app.exit(1);
    });
    socket.connectToHost(args.at(1), port);
    return app.exec();
}
