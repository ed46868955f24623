// The lobby program's window: titled with the lobby title, it owns the window
// endpoint the client talks to, starts the client, lists what the client sends
// and sends the lobby's four orders to the client.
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
    // through a shell.
    void startClient(const QString& program, const QString& commandLine);
    // Posts one of the lobby's messages to the running client.
    void sendToClient(std::uint32_t msg);

    QListWidget* log() const { return m_log; }

private:
    std::int32_t onMessage(const platform::WindowMessage& message, bool sent);
    void addLine(const QString& line);
    void updateButtons();

    QString m_title;
    QString m_folder;
    platform::LobbyEndpoint m_endpoint;
    QProcess m_client;
    QListWidget* m_log = nullptr;
    QList<QPushButton*> m_buttons;
};

// The name a lobby message goes by in the window's list.
QString lobbyMessageName(std::uint32_t msg);

} // namespace lobbyapp
