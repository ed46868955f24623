#include "servers/web_server.h"

#include <QFile>
#include <QHostAddress>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>

namespace loopback {

namespace {
// A request head longer than this is not ours to read.
constexpr qsizetype kLongestHead = 8192;
} // namespace

WebServer::WebServer(QObject* parent) : QObject(parent) {
    connect(&m_server, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket* socket = m_server.nextPendingConnection()) {
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { answer(socket); });
        }
    });
}

bool WebServer::listen(quint16 port) { return m_server.listen(QHostAddress::LocalHost, port); }

QString WebServer::url(const QString& path) const {
    return QStringLiteral("http://127.0.0.1:%1%2").arg(port()).arg(path);
}

bool WebServer::serveAdvertPages(const QString& folder) {
    const struct {
        const char* path;
        const char* file;
        const char* type;
    } files[] = {{"/advert", "advert.html", "text/html; charset=utf-8"},
                 {"/advert.png", "advert.png", "image/png"},
                 {"/advert.gamead", "seat_change.html", "text/html; charset=utf-8"},
                 {"/seat_change.png", "seat_change.png", "image/png"}};
    bool all = true;
    for (const auto& f : files) {
        QFile file(folder + QLatin1Char('/') + QLatin1String(f.file));
        all = file.open(QIODevice::ReadOnly) && all;
        serve(f.path, {f.type, file.readAll(), 0});
    }
    return all;
}

int WebServer::requests(const QByteArray& path) const {
    auto it = m_requests.find(path);
    return it == m_requests.end() ? 0 : it->second;
}

void WebServer::answer(QTcpSocket* socket) {
    if (socket->property("answered").toBool()) return;
    const QByteArray head = socket->peek(kLongestHead + 1);
    if (!head.contains("\r\n\r\n") && head.size() <= kLongestHead) return;
    socket->setProperty("answered", true);
    const QList<QByteArray> request = head.left(head.indexOf("\r\n")).split(' ');
    const QByteArray path = request.size() >= 2 ? request[1].split('?').first() : QByteArray();
    ++m_requests[path];

    auto it = m_pages.find(path);
    const bool found = request.value(0) == "GET" && it != m_pages.end();
    const Page page = found ? it->second : Page{"text/html; charset=utf-8", "<html><body>not found</body></html>"};
    QByteArray reply = found ? "HTTP/1.0 200 OK\r\n" : "HTTP/1.0 404 Not Found\r\n";
    reply += "Content-Type: " + page.contentType + "\r\nContent-Length: " + QByteArray::number(page.body.size()) +
             "\r\nCache-Control: no-store\r\nConnection: close\r\n\r\n" + page.body;
    QPointer<QTcpSocket> alive = socket;
    QTimer::singleShot(page.delayMs, this, [alive, reply] {
        if (!alive) return;
        alive->write(reply);
        alive->disconnectFromHost();
    });
}

} // namespace loopback
