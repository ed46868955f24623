#include "lobby/lobby_command_line.h"

#include "protocol/command_catalogue.h"

#include <QCommandLineParser>
#include <QRegularExpression>

namespace lobbyapp {

namespace {

// The client reads its numbers as 16-bit Integers and its proxy credential
// lengths as bytes; anything outside ends the client at start-up.
constexpr int kIntegerMax = 32767;
constexpr int kIntegerMin = -32768;
// A port is 16 bits unsigned on the wire and for the system.
constexpr int kPortMax = 65535;
constexpr int kMaxAccount = 256;
constexpr int kMaxToken = 240;
constexpr int kMaxProxyCredential = 255;

// One byte per character in the login frame, and nothing that ends or breaks a
// line: the client trims its command line and the join window's file is read by lines.
bool allPrintableSingleByte(const QString& text) {
    for (QChar c : text)
        if (c.unicode() < 0x20 || c.unicode() >= 0x7F) return false;
    return true;
}

// The longest host name the resolver takes.
constexpr int kMaxHost = 253;

struct TextField {
    const char* option;
    const QString& value;
};

} // namespace

QString accountProblem(const QString& account) {
    if (account.contains(u'$')) return QStringLiteral("must not contain \"$\"");
    if (!allPrintableSingleByte(account)) return QStringLiteral("takes printable ASCII characters only");
    if (account.size() > kMaxAccount) return QStringLiteral("is longer than %1 characters").arg(kMaxAccount);
    // The client trims its command line; a blank in front would be lost.
    if (!account.isEmpty() && account.front().isSpace()) return QStringLiteral("must not start with a blank");
    return {};
}

QString tokenProblem(const QString& token) {
    if (token.contains(u'$')) return QStringLiteral("must not contain \"$\"");
    if (!allPrintableSingleByte(token)) return QStringLiteral("takes printable ASCII characters only");
    if (token.size() > kMaxToken) return QStringLiteral("is longer than %1 characters").arg(kMaxToken);
    return {};
}

QString hostProblem(const QString& host) {
    if (host.isEmpty()) return QStringLiteral("is required");
    if (host.contains(u'$')) return QStringLiteral("must not contain \"$\"");
    for (QChar c : host) {
        if (c.isSpace()) return QStringLiteral("must not contain blanks");
        // Control characters (DEL and C1 among them) and invisible format characters
        // (the bidirectional ones among them) would show the player another host.
        if (c.category() == QChar::Other_Control || c.category() == QChar::Other_Format)
            return QStringLiteral("must not contain control characters (U+%1)")
                .arg(QString::number(c.unicode(), 16).toUpper().rightJustified(4, u'0'));
    }
    if (host.size() > kMaxHost) return QStringLiteral("is longer than %1 characters").arg(kMaxHost);
    return {};
}

QString portProblem(int port) {
    if (port < 1 || port > kPortMax) return QStringLiteral("must be 1 to %1").arg(kPortMax);
    return {};
}

QString seatedNameProblem(const QString& name) {
    if (name.isEmpty()) return QStringLiteral("is required");
    if (QString why = accountProblem(name); !why.isEmpty()) return why;
    // The table takes a name as the client finds itself in the seat names: "bob " is
    // refused there rather than seated beside "bob".
    if (name.back().isSpace()) return QStringLiteral("must not end with a blank");
    if (name.size() > protocol::layout::kAccountBytes)
        return QStringLiteral("is longer than %1 characters, more than the table reads")
            .arg(protocol::layout::kAccountBytes);
    return {};
}

std::optional<QString> buildClientCommandLine(const LobbyOptions& o, QString* error) {
    auto fail = [&](const QString& why) -> std::optional<QString> {
        if (error) *error = why;
        return std::nullopt;
    };

    // The texts and the port that reach the game server, as every lobby checks them.
    const struct {
        const char* option;
        QString problem;
    } checked[] = {{"account", accountProblem(o.account)},
                   {"token", tokenProblem(o.token)},
                   {"host", hostProblem(o.serverHost)},
                   {"port", portProblem(o.serverPort)}};
    for (const auto& c : checked)
        if (!c.problem.isEmpty()) return fail(QStringLiteral("--%1 %2").arg(QLatin1String(c.option), c.problem));
    // "$" ends a field, so no other text may hold one either.
    const TextField texts[] = {{"location", o.location},    {"proxy-host", o.proxyHost},
                               {"proxy-user", o.proxyUser}, {"proxy-password", o.proxyPassword},
                               {"title", o.title},          {"caption", o.caption}};
    for (const TextField& t : texts)
        if (t.value.contains(u'$'))
            return fail(QStringLiteral("--%1 must not contain \"$\"").arg(QLatin1String(t.option)));
    if (o.title.trimmed().isEmpty()) return fail(QStringLiteral("--title must not be blank"));

    QStringList fields{o.account, o.token, o.serverHost, QString::number(o.serverPort), o.location};
    if (o.watchUserId) {
        // A watching line carries no title: the client talks to the default lobby
        // window and would end at its first restore with any other.
        if (o.title != kDefaultLobbyTitle || !o.caption.isEmpty())
            return fail(QStringLiteral("--watch cannot be combined with --title or --caption: a watching "
                                       "client always talks to the lobby window \"%1\"")
                            .arg(kDefaultLobbyTitle));
        static const QRegularExpression number(QStringLiteral("^[0-9]{1,15}$"));
        if (!number.match(*o.watchUserId).hasMatch()) return fail(QStringLiteral("--watch takes a user id of digits"));
        return fields.join(u'$') + u'$' + *o.watchUserId;
    }

    if (o.connMode < kIntegerMin || o.connMode > kIntegerMax)
        return fail(QStringLiteral("--mode must be a number from %1 to %2").arg(kIntegerMin).arg(kIntegerMax));
    if (o.proxyPort < 0 || o.proxyPort > kPortMax)
        return fail(QStringLiteral("--proxy-port must be 0 to %1").arg(kPortMax));
    if (o.connMode == 5 && (o.proxyHost.isEmpty() || o.proxyPort == 0))
        return fail(QStringLiteral("--mode 5 needs --proxy-host and --proxy-port"));
    if (o.proxyUser.size() > kMaxProxyCredential || o.proxyPassword.size() > kMaxProxyCredential)
        return fail(
            QStringLiteral("--proxy-user and --proxy-password take at most %1 characters").arg(kMaxProxyCredential));
    for (int v : {o.propsEnabled, o.propsValue})
        if (v < kIntegerMin || v > kIntegerMax)
            return fail(
                QStringLiteral("--props and --props-value must be from %1 to %2").arg(kIntegerMin).arg(kIntegerMax));

    // A title of our own needs the client's custom-lobby flag, or the client
    // would go back to the default title after start-up and lose this window.
    const bool custom = o.title != kDefaultLobbyTitle || !o.caption.isEmpty();
    fields << QString::number(o.connMode) << o.proxyHost << QString::number(o.proxyPort) << o.proxyUser
           << o.proxyPassword << QString::number(custom ? 1 : 0) << o.title
           << (custom ? (o.caption.isEmpty() ? o.title : o.caption) : QString()) << QString::number(o.propsEnabled)
           << QString::number(o.propsValue);
    return fields.join(u'$') + u'$';
}

ParsedArguments parseLobbyArguments(const QStringList& arguments) {
    ParsedArguments out;
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Starts the orvane table client with a lobby command line and keeps a lobby window\n"
                       "of the given title open beside it, for the client to restore, minimise and message."));
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Show this help and exit."));
    auto opt = [](const char* name, const char* text, const char* value) {
        return QCommandLineOption(QLatin1String(name), QString::fromUtf8(text), QLatin1String(value));
    };
    const QCommandLineOption account = opt("account", "Account name (ASCII).", "name");
    const QCommandLineOption token = opt("token", "Lobby token (ASCII).", "token");
    const QCommandLineOption host = opt("host", "Game server host (required).", "host");
    const QCommandLineOption port = opt("port", "Game server port, 1 to 65535 (required).", "port");
    const QCommandLineOption location = opt("location", "Table location shown by the client.", "text");
    const QCommandLineOption mode =
        opt("mode",
            "Connection mode: 0 direct (default), 5 SOCKS5 proxy, other: no connection, not even on a connect order.",
            "number");
    const QCommandLineOption proxyHost = opt("proxy-host", "SOCKS5 proxy host.", "host");
    const QCommandLineOption proxyPort = opt("proxy-port", "SOCKS5 proxy port, 1 to 65535.", "port");
    const QCommandLineOption proxyUser = opt("proxy-user", "SOCKS5 user name.", "name");
    const QCommandLineOption proxyPassword = opt("proxy-password", "SOCKS5 password.", "password");
    const QCommandLineOption title = opt("title", "Lobby window title (default \"Wexo山庄\").", "title");
    const QCommandLineOption caption =
        opt("caption", "Client window caption with a title of our own (default: the title).", "text");
    const QCommandLineOption props = opt("props", "Props plug-in switch (default 0).", "number");
    const QCommandLineOption propsValue = opt("props-value", "Props plug-in start value (default 0).", "number");
    const QCommandLineOption watch = opt("watch", "Only watch the table of this user id.", "id");
    const QCommandLineOption client =
        opt("client", "The client program (default: orvane beside this program).", "path");
    const QCommandLineOption folder =
        opt("folder", "Folder of the window endpoints (default: per-user runtime folder).", "path");
    const QCommandLineOption console(
        QStringLiteral("console"),
        QStringLiteral("Also print what the window lists on standard output, and take orders from standard "
                       "input, one a line:\nstatus, release, leave, connect, start or front."));
    const QCommandLineOption forJoin(
        QStringLiteral("join"),
        QStringLiteral("Run for orvane-join: show no window, end the client when it comes back from its table, "
                       "and end with the client."));
    parser.addOptions({help,       account,   token,     host,          port,    location, mode,
                       proxyHost,  proxyPort, proxyUser, proxyPassword, title,   caption,  props,
                       propsValue, watch,     client,    folder,        console, forJoin});
    out.usage = parser.helpText().replace(QStringLiteral("<executable_name>"), QStringLiteral("orvane-lobby"));

    if (!parser.parse(arguments)) {
        out.error = parser.errorText();
        return out;
    }
    if (parser.isSet(help)) {
        out.help = true;
        return out;
    }
    if (!parser.positionalArguments().isEmpty()) {
        out.error = QStringLiteral("unexpected argument: %1").arg(parser.positionalArguments().first());
        return out;
    }

    LobbyOptions& o = out.options;
    auto number = [&](const QCommandLineOption& option, int& target) {
        if (!parser.isSet(option)) return true;
        bool ok = false;
        const QString text = parser.value(option);
        static const QRegularExpression plain(QStringLiteral("^-?[0-9]{1,6}$"));
        const int v = plain.match(text).hasMatch() ? text.toInt(&ok) : 0;
        if (!ok) {
            out.error = QStringLiteral("--%1 takes a whole number, not \"%2\"").arg(option.names().first(), text);
            return false;
        }
        target = v;
        return true;
    };
    if (!number(port, o.serverPort) || !number(mode, o.connMode) || !number(proxyPort, o.proxyPort) ||
        !number(props, o.propsEnabled) || !number(propsValue, o.propsValue))
        return out;
    o.account = parser.value(account);
    o.token = parser.value(token);
    o.serverHost = parser.value(host);
    o.location = parser.value(location);
    o.proxyHost = parser.value(proxyHost);
    o.proxyUser = parser.value(proxyUser);
    o.proxyPassword = parser.value(proxyPassword);
    if (parser.isSet(title)) o.title = parser.value(title);
    o.caption = parser.value(caption);
    if (parser.isSet(watch)) o.watchUserId = parser.value(watch);
    out.clientPath = parser.value(client);
    out.folder = parser.value(folder);
    out.console = parser.isSet(console);
    out.forJoin = parser.isSet(forJoin);

    // The line is checked now so that a bad option ends the lobby at once.
    QString why;
    if (!buildClientCommandLine(o, &why)) out.error = why;
    return out;
}

} // namespace lobbyapp
