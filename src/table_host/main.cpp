// orvane-host: tables for friends over the network. Each table has an invite
// code; at start the program prints, on standard output, each table's code, the
// orvane-lobby line a player runs to sit there and the invite link (with --watchers
// also its watch code, and a watch link for each person as that person sits), and
// nothing secret in the log. Its log goes to standard error, one line per event (seated,
// left, hand settled, refused). Beside the game server runs the video server on
// the same address (UDP 8888) with its relay, unless --no-video. SIGINT, SIGTERM and
// SIGHUP (a closed terminal) end it in order: every table closes, every client gets
// the notice, the data are saved; SIGPIPE never ends it. The options:
// docs/table-host.md and the manual page.
#include "platform/private_folder.h"
#include "servers/small_port.h"
#include "servers/video_server.h"
#include "table_engine/log_text.h"
#include "table_host/host_codes.h"
#include "table_host/host_listener.h"
#include "table_host/host_store.h"
#include "table_host/host_tables.h"
#include "table_host/kept_codes.h"
#include "table_host/store_keeper.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QHostAddress>
#include <QLockFile>
#include <QNetworkInterface>
#include <QSocketNotifier>
#include <QTextStream>
#include <QTimer>

#include <csignal>
#include <functional>
#include <memory>
#include <optional>
#include <sys/signalfd.h>
#include <unistd.h>

namespace {

constexpr quint16 kVideoPort = 8888;
// How long the end waits for the last frames (the closing notices) to go out.
constexpr int kFlushMs = 2000;

struct HostOptions {
    QHostAddress listen{QHostAddress::LocalHost};
    quint16 port = 7600;
    int tables = 1;
    QString dataDir;
    QString database;
    int refillHours = 24;
    int leaseSeconds = 30;
    int maxConnections = 64;
    int turnSeconds = 15;
    int pauseMs = 800;
    bool video = true;
    std::uint32_t seed = 0;
    bool verbose = false;
    bool listAccounts = false;
    bool watchers = false;
    bool newCodes = false;
};

QString defaultDataDir() {
    const QString xdg = qEnvironmentVariable("XDG_DATA_HOME");
    const QString base = xdg.startsWith(u'/') ? xdg : QDir::homePath() + QStringLiteral("/.local/share");
    return base + QStringLiteral("/orvane-host");
}

// A whole number in [low, high], or none.
std::optional<long long> numberIn(const QString& text, long long low, long long high) {
    bool ok = false;
    const long long value = text.toLongLong(&ok);
    if (!ok || value < low || value > high) return std::nullopt;
    return value;
}

// The options, or an error message for standard error (exit 2).
std::optional<HostOptions> readOptions(const QCoreApplication& app, QString* error) {
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Tables for friends over the network: computer players sit in the seats no person takes.\n"
                       "A player sits at a table with the lobby line it prints:\n"
                       "  orvane-lobby --host H --port P --account NAME --token CODE\n"
                       "or with its invite link orvane://H:P/CODE. With --watchers each table also has a\n"
                       "watch code, and each person who sits gets a watch link orvane://H:P/WATCHCODE:USERID;\n"
                       "a watcher's lobby line takes --token WATCHCODE:USERID --watch USERID."));
    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Shows this help and exits."));
    const auto valued = [](const char* name, const char* text, const char* value, const QString& fallback = {}) {
        return QCommandLineOption(QString::fromLatin1(name), QString::fromLatin1(text), QString::fromLatin1(value),
                                  fallback);
    };
    const QCommandLineOption listen =
        valued("listen", "Address to listen on (0.0.0.0: every interface; ::, every interface in IPv6 and IPv4).",
               "address", QStringLiteral("127.0.0.1"));
    const QCommandLineOption port =
        valued("port", "TCP port of the game server (0: a free one, printed).", "port", QStringLiteral("7600"));
    const QCommandLineOption tables = valued("tables", "Number of tables, 1..100.", "n", QStringLiteral("1"));
    const QCommandLineOption data = valued("data", "Data folder (mode 0700).", "dir", defaultDataDir());
    const QCommandLineOption database =
        valued("database", "A PostgreSQL server for the accounts instead of the data folder's SQLite file.",
               "postgresql://user[:password]@host[:port]/database");
    const QCommandLineOption refill =
        valued("refill-hours", "Hours after which an account without gold gets its starting gold back.", "hours",
               QStringLiteral("24"));
    const QCommandLineOption lease =
        valued("lease-seconds",
               "How often this host refreshes its seat leases, 1..3600; a lease not refreshed for three of these "
               "is free for any host.",
               "seconds", QStringLiteral("30"));
    const QCommandLineOption maxConnections =
        valued("max-connections", "Connections in all (at most 8 from one address).", "n", QStringLiteral("64"));
    const QCommandLineOption turnSeconds =
        valued("turn-seconds",
               "The countdown of each prompt, 2..60 seconds; a person who has not answered 3 s after it is "
               "played for.",
               "seconds", QStringLiteral("15"));
    const QCommandLineOption pause =
        valued("pause-ms",
               "The pause before a computer player acts and before the table goes on after a discard no person "
               "may claim, 0..5000 milliseconds.",
               "ms", QStringLiteral("800"));
    const QCommandLineOption noVideo(QStringLiteral("no-video"), QStringLiteral("No video server beside the tables."));
    const QCommandLineOption seed = valued("seed", "Replays the same hands (1..4294967295).", "n");
    const QCommandLineOption watchers(
        QStringLiteral("watchers"),
        QStringLiteral("Each table takes watchers with a watch code of its own (a watcher sees every hand "
                       "face down until the reveal); without it, none."));
    const QCommandLineOption verbose(QStringLiteral("verbose"),
                                     QStringLiteral("Also logs every frame received, by connection and seat."));
    const QCommandLineOption newCodes(
        QStringLiteral("new-codes"),
        QStringLiteral("Draws new codes for the tables: the links given out before stop working."));
    const QCommandLineOption accounts(
        QStringLiteral("accounts"),
        QStringLiteral("Lists the accounts (name, user id, gold, hands played) and exits."));
    parser.addOptions({help, listen, port, tables, data, database, refill, lease, maxConnections, turnSeconds, pause,
                       noVideo, seed, verbose, accounts, watchers, newCodes});
    if (!parser.parse(app.arguments())) {
        *error = parser.errorText();
        return std::nullopt;
    }
    if (parser.isSet(help)) {
        QTextStream(stdout) << parser.helpText();
        std::exit(0);
    }
    if (!parser.positionalArguments().isEmpty()) {
        *error = QStringLiteral("unexpected argument: %1").arg(parser.positionalArguments().first());
        return std::nullopt;
    }
    HostOptions o;
    const auto fail = [error](const QString& why) {
        *error = why;
        return std::nullopt;
    };
    if (!o.listen.setAddress(parser.value(listen)))
        return fail(QStringLiteral("--listen takes an IP address: %1").arg(parser.value(listen)));
    // `::` takes IPv4 too (one socket for both), so the machine's IPv4 addresses the
    // links name reach it.
    if (o.listen == QHostAddress::AnyIPv6) o.listen = QHostAddress(QHostAddress::Any);
    const auto portValue = numberIn(parser.value(port), 0, 65535);
    const auto tableCount = numberIn(parser.value(tables), 1, 100);
    const auto refillValue = numberIn(parser.value(refill), 0, 24 * 365);
    const auto leaseValue = numberIn(parser.value(lease), 1, 3600);
    const auto connectionsValue = numberIn(parser.value(maxConnections), 1, 10000);
    const auto turnValue = numberIn(parser.value(turnSeconds), 2, 60);
    const auto pauseValue = numberIn(parser.value(pause), 0, 5000);
    if (!portValue) return fail(QStringLiteral("--port takes 0..65535"));
    if (!tableCount) return fail(QStringLiteral("--tables takes 1..100"));
    if (!refillValue) return fail(QStringLiteral("--refill-hours takes 0..8760"));
    if (!leaseValue) return fail(QStringLiteral("--lease-seconds takes 1..3600"));
    if (!connectionsValue) return fail(QStringLiteral("--max-connections takes 1..10000"));
    if (!turnValue) return fail(QStringLiteral("--turn-seconds takes 2..60"));
    if (!pauseValue) return fail(QStringLiteral("--pause-ms takes 0..5000"));
    o.port = static_cast<quint16>(*portValue);
    o.tables = static_cast<int>(*tableCount);
    o.refillHours = static_cast<int>(*refillValue);
    o.leaseSeconds = static_cast<int>(*leaseValue);
    o.maxConnections = static_cast<int>(*connectionsValue);
    o.turnSeconds = static_cast<int>(*turnValue);
    o.pauseMs = static_cast<int>(*pauseValue);
    if (parser.isSet(seed)) {
        const auto seedValue = numberIn(parser.value(seed), 1, 0xFFFFFFFFll);
        if (!seedValue) return fail(QStringLiteral("--seed takes 1..4294967295"));
        o.seed = static_cast<std::uint32_t>(*seedValue);
    }
    o.dataDir = QDir::cleanPath(QDir(parser.value(data)).absolutePath());
    o.database = parser.value(database);
    if (!o.database.isEmpty() && !o.database.startsWith(QStringLiteral("postgresql://")))
        return fail(QStringLiteral("--database takes a postgresql:// address"));
    o.video = !parser.isSet(noVideo);
    o.verbose = parser.isSet(verbose);
    o.listAccounts = parser.isSet(accounts);
    o.watchers = parser.isSet(watchers);
    o.newCodes = parser.isSet(newCodes);
    return o;
}

// The listen address as the log and errors give it with a port after it: "[::]" for
// every interface of both families, an IPv6 address in brackets.
QString shownListenAddress(const QHostAddress& listen) {
    if (listen.protocol() == QAbstractSocket::AnyIPProtocol) return QStringLiteral("[::]");
    if (listen.protocol() == QAbstractSocket::IPv6Protocol) return u'[' + listen.toString() + u']';
    return listen.toString();
}

// The addresses players reach: the listen address, or for an address of every
// interface each up interface's own (the loopback when there is none).
QStringList reachableAddresses(const QHostAddress& listen) {
    if (listen != QHostAddress::AnyIPv4 && listen != QHostAddress::Any && listen != QHostAddress::AnyIPv6)
        return {listen.toString()};
    QStringList found;
    for (const QNetworkInterface& nic : QNetworkInterface::allInterfaces()) {
        const auto flags = nic.flags();
        if (!flags.testFlag(QNetworkInterface::IsUp) || flags.testFlag(QNetworkInterface::IsLoopBack)) continue;
        for (const QNetworkAddressEntry& entry : nic.addressEntries()) {
            const QHostAddress a = entry.ip();
            if (a.protocol() == QAbstractSocket::IPv4Protocol && !a.isLoopback()) found << a.toString();
        }
    }
    return found.isEmpty() ? QStringList{QStringLiteral("127.0.0.1")} : found;
}

// An IPv6 address in a link goes in brackets, as in any address with a port.
QString linkHost(const QString& host) { return host.contains(u':') ? u'[' + host + u']' : host; }

// SIGINT, SIGTERM and SIGHUP arrive as reads of a signalfd on the event loop; a
// write to a peer that has gone (SIGPIPE) fails as a write, never ends the host.
int blockEndSignals() {
    std::signal(SIGPIPE, SIG_IGN);
    sigset_t set;
    sigemptyset(&set);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&set, signal);
    if (sigprocmask(SIG_BLOCK, &set, nullptr) != 0) return -1;
    return signalfd(-1, &set, SFD_CLOEXEC | SFD_NONBLOCK);
}

QString signalName(int signal) {
    switch (signal) {
    case SIGINT: return QStringLiteral("SIGINT");
    case SIGHUP: return QStringLiteral("SIGHUP");
    default: return QStringLiteral("SIGTERM");
    }
}

// A line of the log: the local time to the second, then the event, with any
// control character shown escaped so that no line is split or rewritten.
QString logLineText(const QString& event) {
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss ")) +
           tablehost::escapedForLog(event);
}

// A seeded host deals hands anyone who knows the seed can foresee: said at start,
// and loudly (on the output too) when people beyond this machine can reach it.
void warnOfSeed(const HostOptions& options, QTextStream& out, const std::function<void(const QString&)>& log) {
    if (options.seed == 0) return;
    const QString foreseen =
        QStringLiteral("--seed %1: every hand can be foreseen by whoever knows the seed (for replays and tests)")
            .arg(options.seed);
    if (options.listen.isLoopback()) return log(foreseen);
    const QString warning = QStringLiteral("WARNING: ") + foreseen +
                            QStringLiteral("; the host listens beyond this machine: run it without --seed to play");
    log(warning);
    out << warning << '\n';
}

} // namespace

int main(int argc, char* argv[]) {
    // Before any thread starts: every thread inherits the blocked signals.
    const int endSignals = blockEndSignals();
    tablehost::chooseHostEventLoop();
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    QString error;
    const std::optional<HostOptions> options = readOptions(app, &error);
    if (!options) {
        err << "orvane-host: " << error << "\n(orvane-host --help lists the options)\n";
        return 2;
    }
    if (endSignals < 0) {
        err << "orvane-host: cannot take SIGINT, SIGTERM and SIGHUP\n";
        return 1;
    }
    // The folder of the tables' codes and of the SQLite file: the host user's alone.
    // (Listing a PostgreSQL server's accounts needs none.)
    const bool needsData = options->database.isEmpty() || !options->listAccounts;
    if (needsData && !platform::preparePrivateFolder(options->dataDir, ::getuid(),
                                                     {.makeParents = true, .setWrongMode = false}, &error)) {
        err << "orvane-host: the data folder cannot be used: " << error
            << "\n(it must be the host user's alone, mode 0700)\n";
        return 1;
    }

    // One run serves a data folder: a second would draw and write the codes file too.
    std::unique_ptr<QLockFile> dataLock;
    if (!options->listAccounts && !(dataLock = tablehost::holdDataFolder(options->dataDir, &error))) {
        err << "orvane-host: " << error << '\n';
        return 1;
    }

    tablehost::StoreOptions storeOptions;
    storeOptions.database =
        options->database.isEmpty() ? tablehost::HostStore::defaultDatabase(options->dataDir) : options->database;
    storeOptions.refillHours = options->refillHours;
    // A random id of this run holds its seat leases: a killed run's end with their
    // leases, and no other run (on this machine or port or any) takes them before.
    storeOptions.hostId = tablehost::HostStore::newRunId();
    storeOptions.leaseSeconds = options->leaseSeconds;
    if (options->listAccounts) {
        const std::unique_ptr<tablehost::HostStore> store = tablehost::HostStore::open(storeOptions, &error);
        if (!store) {
            err << "orvane-host: the accounts cannot be opened: " << error << "\n";
            return 1;
        }
        const std::vector<tablehost::Account> all = store->accounts();
        if (!store->lastError().isEmpty()) {
            err << "orvane-host: the accounts cannot be read: " << store->lastError() << "\n";
            return 1;
        }
        for (const tablehost::Account& a : all)
            out << a.name << ' ' << QString::number(a.userId, 'f', 0) << ' ' << QString::number(a.gold, 'f', 0) << ' '
                << a.handsPlayed << '\n';
        return 0;
    }
    // The store on the keeper's thread: no database call runs on the tables' thread.
    const std::unique_ptr<tablehost::StoreKeeper> keeper = tablehost::StoreKeeper::open(storeOptions, &error);
    if (!keeper) {
        err << "orvane-host: the accounts cannot be opened: " << error << "\n";
        return 1;
    }
    // The links given out before work again: the codes kept from the last run.
    const std::optional<std::vector<tablehost::TableCodes>> codes =
        tablehost::keptCodes(options->dataDir, options->tables, options->newCodes, options->watchers, &error);
    if (!codes) {
        err << "orvane-host: the tables' codes cannot be kept: " << error
            << "\n(--new-codes draws new ones and replaces the file: the links given out before stop working)\n";
        return 1;
    }

    const std::function<void(const QString&)> logLine = [&err](const QString& line) {
        err << logLineText(line) << '\n' << Qt::flush;
    };
    tablehost::ListenerOptions listenerOptions;
    listenerOptions.maxConnections = options->maxConnections;
    listenerOptions.logFrames = options->verbose;
    tablehost::HostListener listener(*keeper, listenerOptions);
    listener.log = logLine;
    // Known once the listener listens; a watch link is printed as each person sits.
    quint16 port = 0;
    QStringList hosts;
    for (int n = 1; n <= options->tables; ++n) {
        tablehost::TableOptions tableOptions;
        tableOptions.seed = options->seed == 0 ? 0 : options->seed + static_cast<std::uint32_t>(n - 1);
        tableOptions.turnSeconds = options->turnSeconds;
        tableOptions.computerDelayMs = options->pauseMs;
        const tablehost::TableCodes& tableCodes = (*codes)[static_cast<std::size_t>(n - 1)];
        const QString watchCode = options->watchers ? tableCodes.watch : QString();
        std::unique_ptr<tablehost::HostTable> table = tablehost::makeHostTable(n, tableOptions);
        if (options->watchers)
            table->onSeated = [&out, &logLine, &port, &hosts, n, watchCode](const QString& account, double userId) {
                const QString id = QString::number(userId, 'f', 0);
                // The log names the user id; the watch link, which holds the code, goes to standard output alone.
                logLine(QStringLiteral("%1 sits at table %2 with user id %3").arg(account).arg(n).arg(id));
                for (const QString& host : hosts)
                    out << "table " << n << ": watch " << account << ": orvane://" << linkHost(host) << ':' << port
                        << '/' << watchCode << ':' << id << '\n';
                out << Qt::flush;
            };
        listener.addTable(std::move(table), tableCodes.invite, watchCode);
    }
    const QString listenText = shownListenAddress(options->listen);
    const bool listening =
        options->port == 0
            ? loopback::listenOnSmallPort([&](quint16 p) { return listener.listen(options->listen, p); }) != 0
            : listener.listen(options->listen, options->port);
    if (!listening) {
        err << "orvane-host: cannot listen on " << listenText << ':' << options->port << ": " << listener.errorString()
            << '\n';
        return 1;
    }
    loopback::VideoServer video;
    if (options->video) {
        if (!video.listen(kVideoPort, options->listen)) {
            err << "orvane-host: cannot take UDP " << listenText << ':' << kVideoPort
                << " for the video server (--no-video leaves it out)\n";
            return 1;
        }
        if (options->verbose) video.log = logLine;
        // Video only for the people at the tables, from their game connections, each
        // table's apart.
        video.tableOf = [&listener](const QString& id, const QHostAddress& from) -> std::optional<int> {
            const auto seat = listener.seatOf(id);
            if (!seat || !QHostAddress(seat->address).isEqual(from, QHostAddress::TolerantConversion))
                return std::nullopt;
            return seat->table;
        };
    }

    port = listener.port();
    hosts = reachableAddresses(options->listen);
    warnOfSeed(*options, out, logLine);
    for (int n = 1; n <= options->tables; ++n) {
        const QString& code = (*codes)[static_cast<std::size_t>(n - 1)].invite;
        out << "table " << n << ": invite code " << code << '\n';
        for (const QString& host : hosts) {
            out << "  orvane-lobby --host " << host << " --port " << port << " --account NAME --token " << code << '\n';
            out << "  orvane://" << linkHost(host) << ':' << port << '/' << code << '\n';
        }
        if (!options->watchers) continue;
        const QString& watchCode = (*codes)[static_cast<std::size_t>(n - 1)].watch;
        out << "table " << n << ": watch code " << watchCode << '\n';
        for (const QString& host : hosts)
            out << "  orvane-lobby --host " << host << " --port " << port << " --account NAME --token " << watchCode
                << ":USERID --watch USERID\n";
    }
    out << (options->watchers ? "onlookers: a watch link for each person as that person sits (USERID: the user id "
                                "the log gives as the person sits)\n"
                              : "onlookers: none (--watchers gives each table a watch code)\n")
        << Qt::flush;
    logLine(QStringLiteral("orvane-host: %1 %2 on %3:%4%5, data in %6")
                .arg(options->tables)
                .arg(options->tables == 1 ? QStringLiteral("table") : QStringLiteral("tables"), listenText)
                .arg(port)
                .arg(options->video ? QStringLiteral(", video on UDP %1").arg(kVideoPort) : QString(),
                     options->database.isEmpty() ? options->dataDir : QStringLiteral("PostgreSQL")));

    // The end in order: the tables close (the notices go out), the connections
    // close once their frames have gone, the store lets its locks go; it closes
    // its database as the program ends.
    QSocketNotifier signalNotifier(endSignals, QSocketNotifier::Read);
    QObject::connect(&signalNotifier, &QSocketNotifier::activated, &app, [&] {
        signalfd_siginfo info{};
        if (::read(endSignals, &info, sizeof info) != static_cast<ssize_t>(sizeof info)) return;
        signalNotifier.setEnabled(false);
        logLine(QStringLiteral("closing (%1)").arg(signalName(static_cast<int>(info.ssi_signo))));
        listener.close();
        video.close();
        const QDeadlineTimer deadline(kFlushMs);
        auto* poll = new QTimer(&app);
        QObject::connect(poll, &QTimer::timeout, &app, [&, poll, deadline] {
            if (!listener.flushed() && !deadline.hasExpired()) return;
            poll->stop();
            logLine(QStringLiteral("closed"));
            QCoreApplication::exit(0);
        });
        poll->start(20);
    });
    return app.exec();
}
