// orvane-lobby: a small lobby that starts the client with a lobby command line
// and keeps a window of the lobby title open for the client to talk to. Exits with
// 2 on a bad option or a missing client program, 1 when the window's endpoint cannot
// be opened. Closing the window, SIGINT, SIGTERM and SIGHUP end the client in order too.
// With --join (orvane-join's lobby) no window shows and the lobby ends with its client.
#include "lobby/end_signals.h"
#include "lobby/lobby_command_line.h"
#include "lobby/lobby_window.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QSocketNotifier>

#include <unistd.h>

#include <cstdio>

int main(int argc, char** argv) {
    // Options first, so that --help and a bad option need no display.
    QStringList arguments;
    for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
    const lobbyapp::ParsedArguments parsed = lobbyapp::parseLobbyArguments(arguments);
    if (parsed.help) {
        std::fputs(qPrintable(parsed.usage), stdout);
        return 0;
    }
    if (!parsed.error.isEmpty()) {
        std::fprintf(stderr, "orvane-lobby: %s\n\n%s", qPrintable(parsed.error), qPrintable(parsed.usage));
        return 2;
    }

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("orvane-lobby"));
    QString why;
    const std::optional<QString> line = lobbyapp::buildClientCommandLine(parsed.options, &why);
    const QString client = parsed.clientPath.isEmpty()
                               ? QDir(QApplication::applicationDirPath()).filePath(QStringLiteral("orvane"))
                               : parsed.clientPath;
    if (!QFileInfo(client).isExecutable()) {
        std::fprintf(stderr, "orvane-lobby: no client program at %s\n", qPrintable(client));
        return 2;
    }

    const QString folder = parsed.folder.isEmpty() ? platform::lobby::defaultFolder() : parsed.folder;
    if (const QString note = platform::lobby::defaultFolderNote(); parsed.folder.isEmpty() && !note.isEmpty())
        std::fprintf(stderr, "orvane-lobby: %s\n", qPrintable(note));
    lobbyapp::LobbyWindow window(parsed.options.title, folder);
    if (!window.openEndpoint(&why)) {
        std::fprintf(stderr, "orvane-lobby: cannot open the lobby window: %s\n", qPrintable(why));
        return 1;
    }
    if (parsed.forJoin) {
        // The join window is the player's; the client's end is the lobby's.
        window.setForJoin(true);
        QObject::connect(&window, &lobbyapp::LobbyWindow::clientGone, &app, &QCoreApplication::quit,
                         Qt::QueuedConnection);
    } else {
        window.show();
    }
    window.setEcho(parsed.console);
    // Orders typed (or piped) in, one a line; the end of the input ends nothing.
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    input.setEnabled(parsed.console);
    QByteArray pending;
    QObject::connect(&input, &QSocketNotifier::activated, &window, [&] {
        char buffer[256];
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n <= 0) {
            input.setEnabled(false);
            return;
        }
        pending.append(buffer, n);
        for (qsizetype end; (end = pending.indexOf('\n')) >= 0; pending.remove(0, end + 1)) {
            const QString word = QString::fromLocal8Bit(pending.left(end)).trimmed();
            if (!word.isEmpty()) window.order(word);
        }
    });
    // SIGINT, SIGTERM and SIGHUP (the terminal closed) end the lobby in order, so the
    // client it started is ended too.
    lobbyapp::quitOnEndSignals(app);
    window.startClient(client, *line);
    return app.exec();
}
