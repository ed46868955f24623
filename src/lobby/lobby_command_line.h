// What the lobby program hands the client: its options and the client command
// line built from them ("$"-ended fields in the client's order).
#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace lobbyapp {

// The title the client falls back to when the lobby does not ask for its own.
inline const QString kDefaultLobbyTitle = QStringLiteral("Wexo山庄");

struct LobbyOptions {
    QString account;
    QString token;
    QString serverHost;
    int serverPort = 0;
    QString location;
    int connMode = 0; // 0 direct, 5 through a SOCKS5 proxy, other: the client never connects
    QString proxyHost;
    int proxyPort = 0;
    QString proxyUser;
    QString proxyPassword;
    QString title = kDefaultLobbyTitle;
    QString caption; // the client's window caption with a title of our own; the title when empty
    int propsEnabled = 0;
    int propsValue = 0;
    std::optional<QString> watchUserId; // set: the client only watches this user's table
};

// The checks of the texts that reach the game server, shared by the lobby's
// options and the invite link (orvane-join). Each says what is wrong with the
// text, without naming where it came from ("must not contain \"$\""), or
// nothing when the text will do.
QString accountProblem(const QString& account);
QString tokenProblem(const QString& token);
QString hostProblem(const QString& host);
QString portProblem(int port);
// A name a person sits down with: the account check, not empty, and no longer than
// the login frame's account field, so that the server reads the whole name.
QString seatedNameProblem(const QString& name);

// The client command line for these options, or nothing with `error` saying
// which option the client could not take.
std::optional<QString> buildClientCommandLine(const LobbyOptions& options, QString* error);

struct ParsedArguments {
    LobbyOptions options;
    QString clientPath;   // empty: the client beside the lobby program
    QString folder;       // empty: the default endpoint folder
    bool console = false; // orders from standard input, the window's list on standard output
    bool forJoin = false; // orvane-join's lobby: no window shown, it ends with the client
    bool help = false;
    QString error; // set when the arguments are unusable
    QString usage;
};

// Parses the lobby program's arguments (arguments[0] is the program).
ParsedArguments parseLobbyArguments(const QStringList& arguments);

} // namespace lobbyapp
