// orvane-host: tables for friends over the network. Each table has an invite
// code; at start the program prints, on standard output, each table's code, the
// orvane-lobby line a player runs to sit there and the invite link, and nothing
// secret after that. Its log goes to standard error, one line per event (seated,
// left, hand settled, refused). Beside the game server runs the video server on
// the same address (UDP 8888) with its relay, unless --no-video. SIGINT and SIGTERM
// end it in order: every table closes, every client gets the notice, the data are
// saved. The options: docs/table-host.md and the manual page.
#include "platform/private_folder.h"
#include "servers/host_codes.h"
#include "servers/host_listener.h"
#include "servers/host_store.h"
#include "servers/host_tables.h"
#include "servers/small_port.h"
#include "servers/video_server.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QHostAddress>
#include <QNetworkInterface>
#include <QSocketNotifier>
#include <QSysInfo>
#include <QTextStream>
#include <QTimer>

#include <csignal>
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
    int maxConnections = 64;
    int turnSeconds = 15;
    int pauseMs = 800;
    bool video = true;
    std::uint32_t seed = 0;
    bool verbose = false;
    bool listAccounts = false;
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
                       "or with its invite link orvane://H:P/CODE. An onlooker watches a seated person with\n"
                       "  --token CODE:USERID   (the user id shown in that person's profile)"));
    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Shows this help and exits."));
    const auto valued = [](const char* name, const char* text, const char* value, const QString& fallback = {}) {
        return QCommandLineOption(QString::fromLatin1(name), QString::fromLatin1(text), QString::fromLatin1(value),
                                  fallback);
    };
    const QCommandLineOption listen =
        valued("listen", "Address to listen on (0.0.0.0: every interface).", "address", QStringLiteral("127.0.0.1"));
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
    const QCommandLineOption verbose(QStringLiteral("verbose"),
                                     QStringLiteral("Also logs every frame received, by connection and seat."));
    const QCommandLineOption accounts(
        QStringLiteral("accounts"),
        QStringLiteral("Lists the accounts (name, user id, gold, hands played) and exits."));
    parser.addOptions({help, listen, port, tables, data, database, refill, maxConnections, turnSeconds, pause, noVideo,
                       seed, verbose, accounts});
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
    const auto portValue = numberIn(parser.value(port), 0, 65535);
    const auto tableCount = numberIn(parser.value(tables), 1, 100);
    const auto refillValue = numberIn(parser.value(refill), 0, 24 * 365);
    const auto connectionsValue = numberIn(parser.value(maxConnections), 1, 10000);
    const auto turnValue = numberIn(parser.value(turnSeconds), 2, 60);
    const auto pauseValue = numberIn(parser.value(pause), 0, 5000);
    if (!portValue) return fail(QStringLiteral("--port takes 0..65535"));
    if (!tableCount) return fail(QStringLiteral("--tables takes 1..100"));
    if (!refillValue) return fail(QStringLiteral("--refill-hours takes 0..8760"));
    if (!connectionsValue) return fail(QStringLiteral("--max-connections takes 1..10000"));
    if (!turnValue) return fail(QStringLiteral("--turn-seconds takes 2..60"));
    if (!pauseValue) return fail(QStringLiteral("--pause-ms takes 0..5000"));
    o.port = static_cast<quint16>(*portValue);
    o.tables = static_cast<int>(*tableCount);
    o.refillHours = static_cast<int>(*refillValue);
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
    return o;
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

// SIGINT and SIGTERM arrive as reads of a signalfd on the event loop.
int blockEndSignals() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    if (sigprocmask(SIG_BLOCK, &set, nullptr) != 0) return -1;
    return signalfd(-1, &set, SFD_CLOEXEC | SFD_NONBLOCK);
}

} // namespace

int main(int argc, char* argv[]) {
    // Before any thread starts: every thread inherits the blocked signals.
    const int endSignals = blockEndSignals();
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
        err << "orvane-host: cannot take SIGINT and SIGTERM\n";
        return 1;
    }
    // The SQLite file's folder: the host user's alone. (A PostgreSQL server needs none.)
    if (options->database.isEmpty() &&
        !platform::preparePrivateFolder(options->dataDir, ::getuid(), {.makeParents = true, .setWrongMode = false},
                                        &error)) {
        err << "orvane-host: the data folder cannot be used: " << error
            << "\n(it must be the host user's alone, mode 0700)\n";
        return 1;
    }

    tablehost::StoreOptions storeOptions;
    storeOptions.database =
        options->database.isEmpty() ? tablehost::HostStore::defaultDatabase(options->dataDir) : options->database;
    storeOptions.refillHours = options->refillHours;
    // The same for every run of this host, so that a run frees the locks a killed one left.
    storeOptions.hostId =
        QStringLiteral("%1 %2:%3").arg(QSysInfo::machineHostName(), options->listen.toString()).arg(options->port);
    std::unique_ptr<tablehost::HostStore> store = tablehost::HostStore::open(storeOptions, &error);
    if (!store) {
        err << "orvane-host: the accounts cannot be opened: " << error << "\n";
        return 1;
    }
    if (options->listAccounts) {
        for (const tablehost::Account& a : store->accounts())
            out << a.name << ' ' << QString::number(a.userId, 'f', 0) << ' ' << QString::number(a.gold, 'f', 0) << ' '
                << a.handsPlayed << '\n';
        return 0;
    }
    // Locks a killed run left behind.
    store->unlockAll();

    const auto logLine = [&err](const QString& line) { err << line << '\n' << Qt::flush; };
    tablehost::ListenerOptions listenerOptions;
    listenerOptions.maxConnections = options->maxConnections;
    listenerOptions.logFrames = options->verbose;
    tablehost::HostListener listener(*store, listenerOptions);
    listener.log = logLine;
    QStringList codes;
    for (int n = 1; n <= options->tables; ++n) {
        tablehost::TableOptions tableOptions;
        tableOptions.seed = options->seed == 0 ? 0 : options->seed + static_cast<std::uint32_t>(n - 1);
        tableOptions.turnSeconds = options->turnSeconds;
        tableOptions.computerDelayMs = options->pauseMs;
        codes << tablehost::makeInviteCode();
        listener.addTable(tablehost::makeHostTable(n, tableOptions), codes.back());
    }
    const QString listenText = options->listen.toString();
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
    }

    const quint16 port = listener.port();
    const QStringList hosts = reachableAddresses(options->listen);
    for (int n = 1; n <= options->tables; ++n) {
        const QString& code = codes[n - 1];
        out << "table " << n << ": invite code " << code << '\n';
        for (const QString& host : hosts) {
            out << "  orvane-lobby --host " << host << " --port " << port << " --account NAME --token " << code << '\n';
            // An IPv6 address in a link goes in brackets, as in any address with a port.
            const QString linkHost = host.contains(u':') ? u'[' + host + u']' : host;
            out << "  orvane://" << linkHost << ':' << port << '/' << code << '\n';
        }
    }
    out << "onlookers: --token CODE:USERID (the watched person's user id)\n" << Qt::flush;
    err << "orvane-host: " << options->tables << (options->tables == 1 ? " table" : " tables") << " on " << listenText
        << ':' << port << (options->video ? QStringLiteral(", video on UDP %1").arg(kVideoPort) : QString())
        << ", data in " << (options->database.isEmpty() ? options->dataDir : QStringLiteral("PostgreSQL")) << '\n'
        << Qt::flush;

    // The end in order: the tables close (the notices go out), the connections
    // close once their frames have gone, the store lets its locks go; it closes
    // its database as the program ends.
    QSocketNotifier signalNotifier(endSignals, QSocketNotifier::Read);
    QObject::connect(&signalNotifier, &QSocketNotifier::activated, &app, [&] {
        signalfd_siginfo info{};
        if (::read(endSignals, &info, sizeof info) != static_cast<ssize_t>(sizeof info)) return;
        signalNotifier.setEnabled(false);
        logLine(QStringLiteral("closing (%1)").arg(info.ssi_signo == SIGINT ? "SIGINT" : "SIGTERM"));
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
