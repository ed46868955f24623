// A small web server on 127.0.0.1: answers GET requests for a fixed set of pages
// (HTTP/1.0, one request per connection). The banner tests and the local demo
// table's advert pages are served by it.
#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTcpServer>

#include <map>

namespace loopback {

class WebServer : public QObject {
    Q_OBJECT

public:
    struct Page {
        QByteArray contentType = "text/html; charset=utf-8";
        QByteArray body;
        // Milliseconds before the answer is sent.
        int delayMs = 0;
    };

    explicit WebServer(QObject* parent = nullptr);

    // Listens on 127.0.0.1; port 0 picks a free port. False when the port is taken.
    bool listen(quint16 port = 0);
    quint16 port() const { return m_server.serverPort(); }
    // The address of `path` ("/advert") on this server.
    QString url(const QString& path) const;

    // Serves `page` at `path`; every other path answers 404 Not Found.
    void serve(const QByteArray& path, Page page) { m_pages[path] = std::move(page); }
    // The demo table's advert pages from `folder` (resources/web, or its copy among
    // the Qt resources): /advert, /advert.gamead (the seat-change page) and their
    // pictures. False when a file could not be read.
    bool serveAdvertPages(const QString& folder);
    // Requests answered so far, by path.
    int requests(const QByteArray& path) const;

private:
    void answer(class QTcpSocket* socket);

    QTcpServer m_server;
    std::map<QByteArray, Page> m_pages;
    std::map<QByteArray, int> m_requests;
};

} // namespace loopback
