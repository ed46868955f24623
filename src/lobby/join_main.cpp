// orvane-join: joins a friend's table. `orvane-join LINK` (an invite link,
// orvane://HOST:PORT/CODE) starts the lobby and the client at that table with
// the name the join window remembers, or opens the join window with the link's
// fields filled in when no name is remembered; `orvane-join` alone opens the join
// window. A bad link is refused with its reason and status 2 before anything
// starts; the window comes back with the reason when the join fails or the play
// ends. A second orvane-join hands its link to the one that runs. SIGINT and
// SIGTERM end the lobby and the client it started.
#include "lobby/end_signals.h"
#include "lobby/invite_link.h"
#include "lobby/join_hand_off.h"
#include "lobby/join_settings.h"
#include "lobby/join_window.h"
#include "lobby/lobby_command_line.h"

#include <QApplication>
#include <QCommandLineParser>

#include <cstdio>
#include <optional>

int main(int argc, char** argv) {
    // The link first, so that --help and a bad link need no display.
    QStringList arguments;
    for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Joins a table of an orvane host: with an invite link, at once with the name the join\n"
                       "window remembers; without one, the join window asks for the table and the name."));
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Show this help and exit."));
    parser.addOption(help);
    parser.addPositionalArgument(QStringLiteral("link"), QStringLiteral("The invite link, orvane://HOST:PORT/CODE."),
                                 QStringLiteral("[link]"));
    const QString usage = parser.helpText().replace(QStringLiteral("<executable_name>"), QStringLiteral("orvane-join"));
    const auto refuse = [&](const QString& why) {
        std::fprintf(stderr, "orvane-join: %s\n\n%s", qPrintable(why), qPrintable(usage));
        return 2;
    };
    if (!parser.parse(arguments)) return refuse(parser.errorText());
    if (parser.isSet(help)) {
        std::fputs(qPrintable(usage), stdout);
        return 0;
    }
    const QStringList positional = parser.positionalArguments();
    if (positional.size() > 1) return refuse(QStringLiteral("one invite link at most, not %1").arg(positional.size()));
    std::optional<lobbyapp::InviteLink> link;
    if (!positional.isEmpty()) {
        QString why;
        link = lobbyapp::readInviteLink(positional.first(), &why);
        if (!link)
            return refuse(QStringLiteral("the invite link \"%1\" cannot be used: %2").arg(positional.first(), why));
    }

    // One join at a time: a second one hands its link to the one that runs and ends.
    lobbyapp::JoinHandOff handOff(lobbyapp::JoinHandOff::defaultFolder());
    QString handOffError;
    switch (handOff.claimOrHandOn(positional.isEmpty() ? QString() : positional.first(), &handOffError)) {
    case lobbyapp::JoinHandOff::Outcome::First: break;
    case lobbyapp::JoinHandOff::Outcome::HandedOn:
        std::fputs("orvane-join: an orvane-join runs already: it took the link and comes to the front\n", stderr);
        return 0;
    case lobbyapp::JoinHandOff::Outcome::Failed:
        std::fprintf(stderr, "orvane-join: %s\n", qPrintable(handOffError));
        return 1;
    }

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("orvane-join"));
    // Without the socket a later join cannot reach this one: said, and the play goes on.
    if (!handOff.listen(&handOffError)) std::fprintf(stderr, "orvane-join: %s\n", qPrintable(handOffError));
    const QString settingsPath = lobbyapp::JoinSettings::defaultPath();
    QString why;
    const lobbyapp::JoinSettings settings = lobbyapp::JoinSettings::load(settingsPath, &why);
    if (!why.isEmpty()) std::fprintf(stderr, "orvane-join: %s\n", qPrintable(why));

    lobbyapp::JoinWindow window(lobbyapp::JoinPrograms::besideProgram(QApplication::applicationDirPath()),
                                settingsPath);
    QObject::connect(&window, &lobbyapp::JoinWindow::done, &app, &QCoreApplication::quit);
    // SIGINT and SIGTERM end the join in order: the lobby it started, and with it the client.
    lobbyapp::quitOnEndSignals(app);
    QObject::connect(&handOff, &lobbyapp::JoinHandOff::handed, &window, &lobbyapp::JoinWindow::takeHandedLink);
    window.fill(settings);
    if (link) window.fill(*link);
    // A link and a name that will do: straight to the table; the window shows only
    // when something stops the join.
    if (link && lobbyapp::seatedNameProblem(settings.name).isEmpty())
        window.join();
    else
        window.showInFront();
    return app.exec();
}
