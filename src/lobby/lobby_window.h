// The lobby program's window: titled with the lobby title, it owns the window
// endpoint the client talks to, starts the client, lists what the client sends
// and sends the lobby's four orders to the client. After a connect order it also
// asks the client to restore its table window; when the client answers a leave with
// "left", the lobby window comes back in front.
#pragma once

#include "platform/lobby_link.h"

#include <QProcess>
#include <QStringList>
#include <QWidget>

class QListWidget;
class QPushButton;

namespace lobbyapp {

class LobbyWindow : public QWidget {
    Q_OBJECT
public:
    LobbyWindow(QString title, QString folder, QWidget* parent = nullptr);
    ~LobbyWindow() override;

    // Opens the window's endpoint; false with `error` when it cannot.
    bool openEndpoint(QString* error);
    // Starts the client with the command line as its one argument, never
    // through a shell. The client can be started again once it has ended.
    void startClient(const QString& program, const QString& commandLine);
    void startClient();
    // Posts one of the lobby's messages to the running client; after a connect
    // order it also asks the client to restore its table window.
    void sendToClient(std::uint32_t msg);
    // Acts on an order by its word, as its button does: "status", "release",
    // "leave", "connect" or "start"; "front" brings the client's table window to
    // the front. False (and a line saying so) for any other.
    bool order(const QString& word);
    // Every line the window lists is printed on standard output as well, and the
    // lines the client writes are passed on to the lobby's own output streams,
    // each marked with kClientMark. Set before the client starts.
    void setEcho(bool on) { m_echo = on; }
    static constexpr const char* kClientMark = "[client] ";
    // The lobby of orvane-join: its window is never shown (the join window is the
    // player's), a restore that the client asks for after it put the lobby down for
    // its table means the player is back from the table, and ends the client; the
    // client's end is the lobby's (clientGone). Set before the client starts.
    void setForJoin(bool on) { m_forJoin = on; }
    // The line the list gives when the client came back from its table.
    static constexpr const char* kBackFromTable = "the client is back from its table: it is ended";

    QListWidget* log() const { return m_log; }
    QPushButton* startButton() const { return m_startButton; }

signals:
    // The client has ended, or could not start.
    void clientGone();

private:
    std::int32_t onMessage(const platform::WindowMessage& message, bool sent);
    bool postToClient(const platform::WindowMessage& message);
    // Ends a running client in order when the lobby closes (no process is left behind).
    void endClient();
    // The same order of ends without waiting here (each step after up to kClientEndMs).
    void endClientSoon();
    static constexpr int kClientEndMs = 3000;
    // The client asks for the lobby after its table: with the join, the client's stay is over.
    void backFromTable();
    void restoreClientWindow();
    // The client's table window to the front, also when it is only covered.
    void bringClientToFront();
    // The window back on the screen, in front, as the client's restore asks.
    void showOnScreen();
    // What the client answers to a leave order or a release request: after "left"
    // the window comes back on the screen.
    void answerToLeave(std::uint32_t msg);
    void addLine(const QString& line);
    // The client's complete lines so far on one channel (all of it once it ended).
    void passOnClientLines(QProcess::ProcessChannel channel, bool ended = false);
    void updateButtons();

    QString m_title;
    QString m_folder;
    platform::LobbyEndpoint m_endpoint;
    QProcess m_client;
    qint64 m_clientPid = 0; // the running or last client's, kept past its end
    QString m_program;
    QString m_commandLine;
    bool m_echo = false;
    bool m_forJoin = false;
    // The client put the lobby down (its table is open): a restore after it is its way back.
    bool m_tableOpened = false;
    bool m_ending = false;
    // A leave order or a release request went to the client and its answer has not
    // come: a "left" then means the player is back in the lobby.
    bool m_leaveAsked = false;
    QByteArray m_clientOut, m_clientErr;
    QListWidget* m_log = nullptr;
    QList<QPushButton*> m_buttons;
    QPushButton* m_startButton = nullptr;
};

// The name a message from the client goes by in the window's list: what the
// client says with it.
QString lobbyMessageName(std::uint32_t msg);
// The name of one of the lobby's orders to the client in the list: what it asks.
QString lobbyOrderName(std::uint32_t msg);

} // namespace lobbyapp
