#include "lobby/lobby_window.h"

#include "shell/shell.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <utility>

namespace lobbyapp {

using shell::Shell;

QString lobbyMessageName(std::uint32_t msg) {
    switch (msg) {
    case Shell::LobbyMsgConnect: return QStringLiteral("connect (0x16)");
    case Shell::LobbyMsgConnected: return QStringLiteral("connected (0x303)");
    case Shell::LobbyMsgLeft: return QStringLiteral("left (0x400)");
    case Shell::LobbyMsgHandStart: return QStringLiteral("hand start (0x455)");
    case Shell::LobbyMsgPlaying: return QStringLiteral("playing (0x465)");
    case Shell::LobbyMsgAtTable: return QStringLiteral("at table (0x466)");
    default: return QStringLiteral("message 0x%1").arg(msg, 0, 16);
    }
}

LobbyWindow::LobbyWindow(QString title, QString folder, QWidget* parent)
    : QWidget(parent), m_title(std::move(title)), m_folder(std::move(folder)), m_endpoint(m_folder) {
    setWindowTitle(m_title);
    resize(420, 360);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Messages from the client:"), this));
    m_log = new QListWidget(this);
    layout->addWidget(m_log);

    // The lobby's four orders to the client.
    const std::pair<const char*, std::uint32_t> orders[] = {
        {"Status query", Shell::LobbyMsgPlaying},
        {"Release request", Shell::LobbyMsgConnected},
        {"Leave order", Shell::LobbyMsgLeft},
        {"Connect order", Shell::LobbyMsgConnect},
    };
    auto* row = new QHBoxLayout;
    for (const auto& [text, msg] : orders) {
        auto* button = new QPushButton(QString::fromLatin1(text), this);
        connect(button, &QPushButton::clicked, this, [this, msg = msg] { sendToClient(msg); });
        row->addWidget(button);
        m_buttons << button;
    }
    layout->addLayout(row);

    m_endpoint.handler = [this](const platform::WindowMessage& m, bool sent) { return onMessage(m, sent); };
    connect(&m_client, &QProcess::started, this, [this] {
        addLine(QStringLiteral("client started (process %1)").arg(m_client.processId()));
        updateButtons();
    });
    connect(&m_client, &QProcess::finished, this, [this](int code, QProcess::ExitStatus status) {
        addLine(status == QProcess::NormalExit ? QStringLiteral("client ended (code %1)").arg(code)
                                               : QStringLiteral("client crashed"));
        updateButtons();
    });
    connect(&m_client, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            addLine(QStringLiteral("client could not start: %1").arg(m_client.errorString()));
        updateButtons();
    });
    updateButtons();
}

LobbyWindow::~LobbyWindow() {
    m_endpoint.handler = nullptr;
    disconnect(&m_client, nullptr, this, nullptr);
}

bool LobbyWindow::openEndpoint(QString* error) {
    return m_endpoint.open(platform::lobby::windowEndpointName(m_title), error);
}

void LobbyWindow::startClient(const QString& program, const QString& commandLine) {
    // The command line holds the token and the proxy password: it is not listed.
    m_client.setProgram(program);
    m_client.setArguments({commandLine});
    m_client.setProcessChannelMode(QProcess::ForwardedChannels);
    m_client.start();
}

void LobbyWindow::sendToClient(std::uint32_t msg) {
    if (m_client.state() != QProcess::Running) {
        addLine(QStringLiteral("no client to send %1 to").arg(lobbyMessageName(msg)));
        return;
    }
    const bool delivered =
        platform::lobby::deliver(m_folder, platform::lobby::clientEndpointName(m_client.processId()),
                                 platform::lobby::Kind::Post, {msg, 0, 0}) != platform::lobby::Delivery::NoEndpoint;
    addLine(QStringLiteral("%1 %2").arg(delivered ? QStringLiteral("sent") : QStringLiteral("could not send"),
                                        lobbyMessageName(msg)));
}

std::int32_t LobbyWindow::onMessage(const platform::WindowMessage& m, bool sent) {
    if (m.msg == platform::kWmSysCommand && m.wParam == platform::kScRestore) {
        addLine(QStringLiteral("restore"));
        showNormal();
        raise();
        activateWindow();
    } else if (m.msg == platform::kWmSysCommand && m.wParam == platform::kScMinimize) {
        addLine(QStringLiteral("minimise"));
        showMinimized();
    } else {
        addLine(QStringLiteral("received %1").arg(lobbyMessageName(m.msg)));
    }
    return 0;
}

void LobbyWindow::addLine(const QString& line) {
    m_log->addItem(QDateTime::currentDateTime().toString(QStringLiteral("HH:mm:ss ")) + line);
    m_log->scrollToBottom();
}

void LobbyWindow::updateButtons() {
    const bool running = m_client.state() == QProcess::Running;
    for (QPushButton* b : m_buttons) b->setEnabled(running);
}

} // namespace lobbyapp
