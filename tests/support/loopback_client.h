// The real client against a loopback game server: its own start-up, socket,
// scheduler and dispatcher, fakes at the other seams, its timers on virtual time
// and (by default) its windows real under the offscreen platform. Tests of whole
// exchanges build on it: start the client with a lobby line, tick until what
// they wait for holds, send frames, look at what the server received, save
// pictures of the windows.
#pragma once

#include "client/client.h"
#include "protocol/command_frame.h"
#include "servers/demo_table.h"
#include "servers/game_server.h"
#include "support/real_socket_platform.h"
#include "ui/qt/qt_view.h"

#include <QString>

#include <functional>
#include <initializer_list>
#include <memory>
#include <vector>

namespace support {

class LoopbackClient {
public:
    struct Options {
        // A lobby link of the test's own instead of the fakes' one.
        platform::LobbyLink* lobby = nullptr;
        // A program folder of the test's own (a real one) instead of the fakes' one.
        platform::ProgramFolder* programFolder = nullptr;
        // False: the client's windows stay headless.
        bool realWindows = true;
        // The real time one tickUntil() may take at the most.
        int realLimitMs = 20000;
        // The loopback address the server listens on and the lobby line names.
        QString host = QStringLiteral("127.0.0.1");
        // Video on: the client logs in to the video server at `host`, port 8888,
        // which the test opens there; `host` is then an address of the test's own,
        // never 127.0.0.1, where a running demo's video server listens.
        bool video = false;
    };

    LoopbackClient() : LoopbackClient(Options{}) {}
    explicit LoopbackClient(Options options);

    // Listens on the host of the options on a port the client can read (a 16-bit number).
    void listen();
    // Listens (see listen()) and starts the client with the lobby
    // line "account$token$host$port$" + rest. With `show` the main window is
    // shown as the player opens it; else only loaded, as the lobby starts it.
    void start(const QString& account, const QString& token, const QString& rest, bool show = false);

    // Ticks virtual time by 50 ms a step, letting real socket events run after
    // each, until pred() holds or maxTicks (or the real-time limit) pass; returns pred().
    bool tickUntil(const std::function<bool()>& pred, int maxTicks = 400);
    // Sends the frames and ticks until the client has taken every one of them off
    // its ring and `done` holds, the program not ended.
    bool deliver(const std::vector<protocol::CommandFrame>& frames, const std::function<bool()>& done);

    // Runs `what`; `during` runs once, at the first turn of the client's own event
    // waits within it (a leave's, an animation's) at which `when` holds (any turn
    // without it), as a lobby order or a click comes while the client waits. True
    // when it ran.
    bool atFirstEventTurn(const std::function<void()>& what, const std::function<void()>& during,
                          const std::function<bool()>& when = {});

    // The command of every frame the server received, in order; how many were `command`.
    std::vector<int> sentCommands() const;
    int sent(int command) const;

    // Saves the window of `form` (the table window by default) as the player sees
    // it to the screenshots folder, when the run asks for screenshots.
    void save(const QString& name, const ui::Form* form = nullptr);
    // Saves the table window with each form painted over it where it stands.
    void saveWith(const QString& name, std::initializer_list<const ui::Form*> over);

    // The demo table on the server, its pauses at 0 (a watched table's as given),
    // its error lines collected;
    // the client logs in there as `account` (also its nickname there; `rest` is its
    // lobby line after the port), or watches when the table is a watched one.
    void startDemo(demotable::DemoOptions options, bool show = false, const QString& rest = QStringLiteral("演示桌$0$"),
                   const QString& account = QStringLiteral("demo"));
    // Seated with the three computer players; the ready countdown (which a person
    // would cut short with the start button) runs out and readies the player.
    void readyAtDemo();

    // Declared in the order of need: the table goes first, the client before the
    // socket and the server it talks to.
    loopback::GameServer server;
    RealSocketPlatform real;
    fakes::FakePlatform& platform = real.fake;
    platform::QtTcpSocket& socket = real.socket;
    ui::qt::QtViewFactory views;
    std::unique_ptr<Client> client;
    std::unique_ptr<demotable::DemoTable> table;
    std::vector<QString> errorLines;

private:
    int m_realLimitMs;
    QString m_host;
};

} // namespace support
