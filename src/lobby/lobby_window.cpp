#include "lobby/lobby_window.h"

#include "shell/shell.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <cstdio>
#include <utility>

namespace lobbyapp {

using shell::Shell;

namespace {

// The lobby's orders to the client: button, order word, message and the name the
// list gives it (the same numbers mean other things from the client).
struct LobbyOrder {
    const char* button;
    const char* word;
    std::uint32_t msg;
    const char* name;
};
constexpr LobbyOrder kOrders[] = {
    {"Status query", "status", Shell::LobbyMsgPlaying, "status query"},
    {"Release request", "release", Shell::LobbyMsgConnected, "release request"},
    {"Leave order", "leave", Shell::LobbyMsgLeft, "leave order"},
    {"Connect order", "connect", Shell::LobbyMsgConnect, "connect order"},
};

} // namespace

QString lobbyMessageName(std::uint32_t msg) {
    switch (msg) {
    case Shell::LobbyMsgConnect: return QStringLiteral("logging in (0x16)");
    case Shell::LobbyMsgConnected: return QStringLiteral("connected (0x303)");
    case Shell::LobbyMsgLeft: return QStringLiteral("not playing, or left the table (0x400)");
    case Shell::LobbyMsgHandStart: return QStringLiteral("hand start (0x455)");
    case Shell::LobbyMsgPlaying: return QStringLiteral("playing, a hand is running (0x465)");
    case Shell::LobbyMsgAtTable: return QStringLiteral("still logging in (0x466)");
    default: return QStringLiteral("message 0x%1").arg(msg, 0, 16);
    }
}

QString lobbyOrderName(std::uint32_t msg) {
    for (const LobbyOrder& o : kOrders)
        if (o.msg == msg) return QStringLiteral("%1 (0x%2)").arg(QLatin1String(o.name)).arg(msg, 0, 16);
    return QStringLiteral("message 0x%1").arg(msg, 0, 16);
}

LobbyWindow::LobbyWindow(QString title, QString folder, QWidget* parent)
    : QWidget(parent), m_title(std::move(title)), m_folder(std::move(folder)), m_endpoint(m_folder) {
    setWindowTitle(m_title);
    resize(420, 360);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Messages from the client:"), this));
    m_log = new QListWidget(this);
    layout->addWidget(m_log);

    // The lobby's four orders to the client, and starting the client again.
    auto* row = new QHBoxLayout;
    for (const LobbyOrder& o : kOrders) {
        auto* button = new QPushButton(QString::fromLatin1(o.button), this);
        connect(button, &QPushButton::clicked, this, [this, msg = o.msg] { sendToClient(msg); });
        row->addWidget(button);
        m_buttons << button;
    }
    m_startButton = new QPushButton(QStringLiteral("Start client"), this);
    connect(m_startButton, &QPushButton::clicked, this, [this] { startClient(); });
    row->addWidget(m_startButton);
    layout->addLayout(row);

    m_endpoint.handler = [this](const platform::WindowMessage& m, bool sent) { return onMessage(m, sent); };
    connect(&m_client, &QProcess::started, this, [this] {
        m_clientPid = m_client.processId();
        addLine(QStringLiteral("client started (process %1)").arg(m_clientPid));
        updateButtons();
    });
    connect(&m_client, &QProcess::readyReadStandardOutput, this,
            [this] { passOnClientLines(QProcess::StandardOutput); });
    connect(&m_client, &QProcess::readyReadStandardError, this, [this] { passOnClientLines(QProcess::StandardError); });
    connect(&m_client, &QProcess::finished, this, [this](int code, QProcess::ExitStatus status) {
        passOnClientLines(QProcess::StandardOutput, true);
        passOnClientLines(QProcess::StandardError, true);
        // The client ends at once, without closing its endpoint: its file goes here.
        platform::lobby::removeClientEndpoint(m_folder, m_clientPid);
        addLine(status == QProcess::NormalExit ? QStringLiteral("client ended (code %1)").arg(code)
                                               : QStringLiteral("client crashed"));
        updateButtons();
        emit clientGone();
    });
    connect(&m_client, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            addLine(QStringLiteral("client could not start: %1").arg(m_client.errorString()));
        updateButtons();
        if (error == QProcess::FailedToStart) emit clientGone();
    });
    updateButtons();
}

LobbyWindow::~LobbyWindow() {
    m_endpoint.handler = nullptr;
    disconnect(&m_client, nullptr, this, nullptr);
    endClient();
    if (m_clientPid != 0) platform::lobby::removeClientEndpoint(m_folder, m_clientPid);
}

void LobbyWindow::endClient() {
    if (m_client.state() == QProcess::NotRunning) return;
    // The client closes its window and shuts down as it does when its player leaves;
    // one that does not answer is stopped.
    if (postToClient({platform::kWmSysCommand, platform::kScClose, 0}) && m_client.waitForFinished(kClientEndMs))
        return;
    m_client.terminate();
    if (!m_client.waitForFinished(kClientEndMs)) {
        m_client.kill();
        m_client.waitForFinished(kClientEndMs);
    }
}

void LobbyWindow::endClientSoon() {
    if (m_ending || m_client.state() == QProcess::NotRunning) return;
    m_ending = true;
    // Each step only when the one before did not end the client in time.
    postToClient({platform::kWmSysCommand, platform::kScClose, 0});
    QTimer::singleShot(kClientEndMs, this, [this] {
        if (m_client.state() == QProcess::NotRunning) return;
        m_client.terminate();
        QTimer::singleShot(kClientEndMs, this, [this] {
            if (m_client.state() != QProcess::NotRunning) m_client.kill();
        });
    });
}

bool LobbyWindow::openEndpoint(QString* error) {
    return m_endpoint.open(platform::lobby::windowEndpointName(m_title), error);
}

void LobbyWindow::startClient(const QString& program, const QString& commandLine) {
    m_program = program;
    m_commandLine = commandLine;
    startClient();
}

void LobbyWindow::startClient() {
    if (m_program.isEmpty() || m_client.state() != QProcess::NotRunning) return;
    // The command line holds the token and the proxy password: it is not listed.
    m_client.setProgram(m_program);
    m_client.setArguments({m_commandLine});
    // On the console the client's lines are passed on marked as its own, so that
    // they read apart from the lobby's; otherwise they go straight through.
    m_client.setProcessChannelMode(m_echo ? QProcess::SeparateChannels : QProcess::ForwardedChannels);
    m_tableOpened = false;
    m_ending = false;
    m_client.start();
    updateButtons();
}

bool LobbyWindow::order(const QString& word) {
    for (const LobbyOrder& o : kOrders) {
        if (word == QLatin1String(o.word)) {
            sendToClient(o.msg);
            return true;
        }
    }
    if (word == QLatin1String("front")) {
        bringClientToFront();
        return true;
    }
    if (word == QLatin1String("start")) {
        if (m_client.state() != QProcess::NotRunning) addLine(QStringLiteral("the client is running already"));
        startClient();
        return true;
    }
    addLine(QStringLiteral("unknown order \"%1\" (status, release, leave, connect, start, front)").arg(word));
    return false;
}

void LobbyWindow::sendToClient(std::uint32_t msg) {
    if (m_client.state() != QProcess::Running) {
        addLine(QStringLiteral("no client to send the %1 to").arg(lobbyOrderName(msg)));
        return;
    }
    const bool delivered = postToClient({msg, 0, 0});
    addLine(QStringLiteral("%1 %2").arg(delivered ? QStringLiteral("sent") : QStringLiteral("could not send"),
                                        lobbyOrderName(msg)));
    if (!delivered) return;
    if (msg == Shell::LobbyMsgConnect) restoreClientWindow();
    if (msg == Shell::LobbyMsgLeft || msg == Shell::LobbyMsgConnected) m_leaveAsked = true;
}

bool LobbyWindow::postToClient(const platform::WindowMessage& message) {
    return platform::lobby::deliver(m_folder, platform::lobby::clientEndpointName(m_client.processId()),
                                    platform::lobby::Kind::Post, message) != platform::lobby::Delivery::NoEndpoint;
}

void LobbyWindow::bringClientToFront() {
    // A table window that is only covered takes no restore: it goes down and comes
    // back, in front, as from the task bar.
    const bool down = postToClient({platform::kWmSysCommand, platform::kScMinimize, 0});
    addLine(down ? QStringLiteral("asked the client to put its window down") : QStringLiteral("no client to ask"));
    if (down) restoreClientWindow();
}

void LobbyWindow::restoreClientWindow() {
    // Posted, not sent: the client minimises the lobby as its window comes back, and
    // a lobby waiting for the answer could not take that until its wait ran out.
    addLine(postToClient({platform::kWmSysCommand, platform::kScRestore, 0})
                ? QStringLiteral("asked the client to restore its window")
                : QStringLiteral("could not ask the client to restore its window"));
}

std::int32_t LobbyWindow::onMessage(const platform::WindowMessage& m, bool sent) {
    if (m.msg == platform::kWmSysCommand && m.wParam == platform::kScRestore) {
        addLine(QStringLiteral("restore"));
        if (m_forJoin && m_tableOpened)
            backFromTable();
        else
            showOnScreen();
    } else if (m.msg == platform::kWmSysCommand && m.wParam == platform::kScMinimize) {
        addLine(QStringLiteral("minimise"));
        m_tableOpened = true;
        if (!m_forJoin) showMinimized();
    } else {
        addLine(QStringLiteral("received %1").arg(lobbyMessageName(m.msg)));
        answerToLeave(m.msg);
    }
    return 0;
}

void LobbyWindow::answerToLeave(std::uint32_t msg) {
    if (!m_leaveAsked) return;
    // A release request during a hand or a login is answered without a leave.
    if (msg == Shell::LobbyMsgPlaying || msg == Shell::LobbyMsgAtTable) m_leaveAsked = false;
    if (msg != Shell::LobbyMsgLeft) return;
    m_leaveAsked = false;
    // The client put its table window down: the player is back in the lobby, which
    // the client minimised while the table was open.
    addLine(QStringLiteral("the client left the table: the lobby is shown again"));
    showOnScreen();
}

void LobbyWindow::backFromTable() {
    if (m_ending) return;
    addLine(QString::fromLatin1(kBackFromTable));
    // After the answer to this restore: the client waits for it.
    QTimer::singleShot(0, this, &LobbyWindow::endClientSoon);
}

void LobbyWindow::showOnScreen() {
    // The join's lobby is never on the screen: the join window is the player's.
    if (m_forJoin) return;
    showNormal();
    raise();
    activateWindow();
}

void LobbyWindow::passOnClientLines(QProcess::ProcessChannel channel, bool ended) {
    m_client.setReadChannel(channel);
    QByteArray& pending = channel == QProcess::StandardOutput ? m_clientOut : m_clientErr;
    pending += m_client.readAll();
    std::FILE* to = channel == QProcess::StandardOutput ? stdout : stderr;
    for (qsizetype end; (end = pending.indexOf('\n')) >= 0 || (ended && !pending.isEmpty());) {
        const qsizetype length = end >= 0 ? end : pending.size();
        std::fputs(kClientMark, to);
        std::fwrite(pending.constData(), 1, static_cast<std::size_t>(length), to);
        std::fputc('\n', to);
        pending.remove(0, end >= 0 ? end + 1 : length);
    }
    std::fflush(to);
}

void LobbyWindow::addLine(const QString& line) {
    const QString stamped = QDateTime::currentDateTime().toString(QStringLiteral("HH:mm:ss ")) + line;
    m_log->addItem(stamped);
    m_log->scrollToBottom();
    if (m_echo) {
        std::fputs(qPrintable(stamped + u'\n'), stdout);
        std::fflush(stdout);
    }
}

void LobbyWindow::updateButtons() {
    const bool running = m_client.state() == QProcess::Running;
    for (QPushButton* b : m_buttons) b->setEnabled(running);
    m_startButton->setEnabled(!m_program.isEmpty() && m_client.state() == QProcess::NotRunning);
}

} // namespace lobbyapp
