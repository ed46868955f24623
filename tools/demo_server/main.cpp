// The local demo table: a game server on 127.0.0.1 that seats the player who logs
// in with three computer players and plays whole hands with them, one after the
// other, until the player leaves. It prints one line when it listens, what
// happens at the table (seating, hand ends) and an "error:" line for every frame
// the protocol does not allow at that moment; with --verbose also every frame the
// client sends (the time since the start, the command's name, the seat and the
// values) and what it ignores as harmless (a pass that came late).
// `orvane-demo-server [--seed N] [--watch] [--verbose] [--props] [port]` (default
// port 7600; 0 takes a free port that the client can be given, 20000..32767; a
// seed replays the same hands; --watch seats four computer players, and the
// client that logs in watches seat 0, user id 1001; --props lets the props
// plug-in run at the table).
// Beside it a small web server on a free port of 127.0.0.1 serves the table's
// advert page and its seat-change page (our own pages and pictures); the table
// names the advert in its enter-table result and announces one seat change.
#include "servers/demo_table.h"
#include "servers/game_server.h"
#include "servers/small_port.h"
#include "servers/web_server.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QStringList>
#include <QTextStream>

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QTextStream err(stderr);
    const auto usage = [&] {
        err << "usage: orvane-demo-server [--seed N] [--watch] [--verbose] [--props] [port]   (port: 1..65535, "
               "or 0 for a free one)\n";
        return 2;
    };
    quint16 port = 7600;
    demotable::DemoOptions options;
    QStringList args = app.arguments().mid(1);
    while (!args.isEmpty()) {
        const QString arg = args.takeFirst();
        bool ok = false;
        if (arg == QLatin1String("--props")) {
            options.props = true;
        } else if (arg == QLatin1String("--seed")) {
            if (args.isEmpty()) return usage();
            options.seed = args.takeFirst().toUInt(&ok);
            if (!ok || options.seed == 0) return usage();
        } else if (arg == QLatin1String("--watch")) {
            options.watch = true;
        } else if (arg == QLatin1String("--verbose")) {
            options.logFrames = true;
        } else {
            const uint value = arg.toUInt(&ok);
            if (!ok || value > 65535) return usage();
            port = static_cast<quint16>(value);
        }
    }
    options.log = [&](const QString& line) { err << line << "\n" << Qt::flush; };

    loopback::GameServer server;
    const bool listening =
        port == 0 ? loopback::listenOnSmallPort([&](quint16 p) { return server.listen(p); }) != 0 : server.listen(port);
    if (!listening) {
        err << "orvane-demo-server: cannot listen on 127.0.0.1:" << port << "\n";
        return 1;
    }
    // The advert pages: a table without them still plays (the banners hide).
    loopback::WebServer web;
    if (web.listen() && web.serveAdvertPages(QStringLiteral(":/web"))) {
        options.adPage = web.url(QStringLiteral("/advert"));
        options.seatShuffle = true;
        err << "demo web server on 127.0.0.1:" << web.port() << "\n";
    } else {
        err << "orvane-demo-server: no web server for the advert pages\n";
    }
    demotable::DemoTable table(server, options);
    err << "demo game server on 127.0.0.1:" << server.port() << (options.watch ? " (a watched table)" : "") << "\n";
    if (options.logFrames) {
        const qint64 started = table.startedAtEpochMs();
        err << "frame times count from "
            << QDateTime::fromMSecsSinceEpoch(started).toString(QStringLiteral("HH:mm:ss.zzz")) << " (" << started
            << " ms since the epoch)\n";
    }
    err << Qt::flush;
    return app.exec();
}
