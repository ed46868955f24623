#include "lobby/join_session.h"

#include "lobby/lobby_window.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <cstdio>
#include <utility>

namespace lobbyapp {

namespace {

// The lobby ends its client in order (close, terminate, kill: up to 3 s each).
constexpr int kLobbyEndMs = 10000;

QString programIn(const QString& folder, const QString& name) {
    const QString path = QDir(folder).filePath(name);
    return QFileInfo(path).isExecutable() ? QDir::cleanPath(path) : QString();
}

} // namespace

JoinPrograms JoinPrograms::besideProgram(const QString& folder) {
    JoinPrograms out{QDir(folder).filePath(QStringLiteral("orvane-lobby")), {}};
    // Installed, the client is beside the lobby, where the lobby looks; in a
    // build tree it is in the program's own build folder.
    if (programIn(folder, QStringLiteral("orvane")).isEmpty())
        out.client = programIn(folder, QStringLiteral("../app/orvane"));
    return out;
}

JoinSession::JoinSession(JoinPrograms programs, QObject* parent) : QObject(parent), m_programs(std::move(programs)) {
    m_probeTimer.setSingleShot(true);
    m_probeTimer.setInterval(kReachMs);
    connect(&m_probe, &QTcpSocket::connected, this, &JoinSession::reached);
    connect(&m_probe, &QTcpSocket::errorOccurred, this, [this] { unreachable(m_probe.errorString()); });
    connect(&m_probeTimer, &QTimer::timeout, this,
            [this] { unreachable(QStringLiteral("no answer within %1 seconds").arg(kReachMs / 1000)); });
    m_answerTimer.setSingleShot(true);
    // Never early: a coarse timer may end the wait a twentieth sooner.
    m_answerTimer.setTimerType(Qt::PreciseTimer);
    m_answerTimer.setInterval(kAnswerMs);
    connect(&m_answerTimer, &QTimer::timeout, this, &JoinSession::noAnswer);

    m_lobby.setProcessChannelMode(QProcess::SeparateChannels);
    connect(&m_lobby, &QProcess::readyReadStandardOutput, this, [this] { readLobby(QProcess::StandardOutput); });
    connect(&m_lobby, &QProcess::readyReadStandardError, this, [this] { readLobby(QProcess::StandardError); });
    connect(&m_lobby, &QProcess::finished, this, &JoinSession::lobbyFinished);
    connect(&m_lobby, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            finish(QStringLiteral("The lobby program could not start: %1").arg(m_lobby.errorString()));
    });
}

JoinSession::~JoinSession() {
    disconnect(&m_lobby, nullptr, this, nullptr);
    if (m_lobby.state() == QProcess::NotRunning) return;
    // The lobby ends the client it started; one that does not end is stopped.
    m_lobby.terminate();
    if (!m_lobby.waitForFinished(kLobbyEndMs)) {
        m_lobby.kill();
        m_lobby.waitForFinished(kLobbyEndMs);
    }
}

bool JoinSession::start(const InviteLink& table, const QString& name) {
    if (m_running) return false;
    m_running = true;
    m_leaving = false;
    m_table = table;
    m_name = name;
    m_probingAfterTable = false;
    m_probe.abort();
    m_probe.connectToHost(table.host, static_cast<quint16>(table.port));
    m_probeTimer.start();
    return true;
}

bool JoinSession::leave() {
    if (!m_running) return false;
    m_leaving = true;
    if (m_lobby.state() != QProcess::NotRunning) {
        // The lobby ends its client in order; the end comes with the lobby's.
        m_lobby.terminate();
        return true;
    }
    m_probeTimer.stop();
    m_probe.abort();
    finish({});
    return true;
}

void JoinSession::reached() {
    m_probeTimer.stop();
    // The probe only asked whether the host answers; the client logs in on its own connection.
    m_probe.disconnectFromHost();
    m_probe.abort();
    if (m_probingAfterTable) {
        finish(QStringLiteral("You left the table."));
        return;
    }
    startLobby();
}

void JoinSession::unreachable(const QString& why) {
    if (!m_probeTimer.isActive()) return; // answered already, or said once
    m_probeTimer.stop();
    m_probe.abort();
    if (m_probingAfterTable) {
        finish(QStringLiteral("The host closed the table: %1 no longer answers on port %2 (%3). Join again once "
                              "it runs again.")
                   .arg(m_table.host)
                   .arg(m_table.port)
                   .arg(why));
        return;
    }
    finish(QStringLiteral("The host %1 cannot be reached on port %2 (%3). Check the link, and that the host is "
                          "running and lets players in on that port.")
               .arg(m_table.host)
               .arg(m_table.port)
               .arg(why));
}

void JoinSession::startLobby() {
    if (!QFileInfo(m_programs.lobby).isExecutable()) {
        finish(QStringLiteral("The lobby program is missing: %1").arg(m_programs.lobby));
        return;
    }
    m_out.clear();
    m_err.clear();
    m_clientEnded = false;
    m_backFromTable = false;
    m_connectedReports = 0;
    m_noAnswer = false;
    m_clientCode.reset();
    m_refusal.reset();
    m_lastReason.clear();
    m_clientStartError.clear();
    m_notice.clear();
    m_watchEnded = false;
    m_watchedName.clear();
    m_reconnectionRefused = false;
    m_takenOff = false;
    m_connectionLost = false;
    m_hostSilent = false;
    // On the console the lobby lists what the client tells it and passes the
    // client's lines on marked as the client's: that is how the end and its reason
    // come here. No shell: each option is one argument.
    QStringList arguments{QStringLiteral("--console"),
                          QStringLiteral("--host"),
                          m_table.host,
                          QStringLiteral("--port"),
                          QString::number(m_table.port),
                          QStringLiteral("--account"),
                          m_name,
                          QStringLiteral("--token"),
                          m_table.code};
    // A watch link's code names the person it watches.
    if (const std::optional<QString> watched = watchedUserId(m_table.code))
        arguments << QStringLiteral("--watch") << *watched;
    if (!m_programs.client.isEmpty()) arguments << QStringLiteral("--client") << m_programs.client;
    // The join's lobby shows no window and ends with its client.
    arguments << QStringLiteral("--join");
    // The lobby's input stays open for the one order that comes from here: the table to the front.
    m_lobby.start(m_programs.lobby, arguments);
    emit seated();
}

bool JoinSession::bringTableToFront() {
    if (!m_running || m_lobby.state() != QProcess::Running || m_clientEnded) return false;
    m_lobby.write("front\n");
    return true;
}

void JoinSession::readLobby(QProcess::ProcessChannel channel, bool all) {
    m_lobby.setReadChannel(channel);
    QByteArray& pending = channel == QProcess::StandardOutput ? m_out : m_err;
    pending += m_lobby.readAll();
    for (qsizetype end; (end = pending.indexOf('\n')) >= 0 || (all && !pending.isEmpty());) {
        const qsizetype length = end >= 0 ? end : pending.size();
        takeLine(QString::fromLocal8Bit(pending.left(length)), channel == QProcess::StandardError);
        pending.remove(0, end >= 0 ? end + 1 : length);
    }
}

void JoinSession::takeLine(const QString& line, bool errorChannel) {
    std::FILE* to = errorChannel ? stderr : stdout;
    std::fputs(qPrintable(line + u'\n'), to);
    std::fflush(to);

    // The lobby's list: "HH:mm:ss client ended (code N)", "... client crashed".
    static const QRegularExpression clientEnd(
        QStringLiteral("^\\d\\d:\\d\\d:\\d\\d client (?:ended \\(code (-?\\d+)\\)|crashed|could not start: (.*))$"));
    // The client's reason for its end ("orvane: ..."), and the table's refusal
    // among them; the lobby's own ("orvane-lobby: ...").
    static const QRegularExpression refused(
        QStringLiteral("^\\[client\\] orvane: the game server refused the table \\(result (-?\\d+)\\)$"));
    static const QRegularExpression reason(QStringLiteral("^(?:\\[client\\] orvane|orvane-lobby): (.*)$"));

    // What the client tells the lobby: "connected" when its login goes out, and
    // again when the table answers it.
    static const QRegularExpression connected(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d received connected \\(0x303\\)$"));
    static const QRegularExpression backFromTable(
        QStringLiteral("^\\d\\d:\\d\\d:\\d\\d %1$")
            .arg(QRegularExpression::escape(QString::fromLatin1(LobbyWindow::kBackFromTable))));

    // What the lobby said before its client started (a note on its folder) is no reason for the client's end.
    static const QRegularExpression clientStarted(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d client started "));
    if (!errorChannel && clientStarted.match(line).hasMatch()) {
        m_lastReason.clear();
        return;
    }
    if (!errorChannel && connected.match(line).hasMatch()) {
        clientConnected();
        return;
    }
    if (!errorChannel && backFromTable.match(line).hasMatch()) {
        m_backFromTable = true;
        return;
    }
    if (const auto m = clientEnd.match(line); !errorChannel && m.hasMatch()) {
        m_answerTimer.stop();
        m_clientEnded = true;
        if (m.hasCaptured(1)) m_clientCode = m.captured(1).toInt();
        if (m.hasCaptured(2)) m_clientStartError = m.captured(2);
        // The client is over, and with it this join: the lobby goes too.
        m_lobby.terminate();
        return;
    }
    if (!errorChannel) return;
    // How the stay ended, as the client says it on its way out: the table's notice,
    // the watch's end, the host's refusal of its reconnection.
    static const QRegularExpression notice(QStringLiteral("^\\[client\\] orvane: the server's notice: (.*)$"));
    static const QRegularExpression watchEnded(QStringLiteral(
        "^\\[client\\] orvane: (?:the server took the watched player \"(.*)\" off the table|.*); watching ends$"));
    static const QRegularExpression reconnectionRefused(
        QStringLiteral("^\\[client\\] orvane: the game server refused the reconnection$"));
    static const QRegularExpression takenOff(
        QStringLiteral("^\\[client\\] orvane: the server took the player \".*\" off the table$"));
    if (takenOff.match(line).hasMatch()) m_takenOff = true;
    static const QRegularExpression connectionLost(QStringLiteral(
        "^\\[client\\] orvane: the connection to the game server was lost and every reconnection failed$"));
    if (connectionLost.match(line).hasMatch()) m_connectionLost = true;
    static const QRegularExpression hostSilent(QStringLiteral(
        "^\\[client\\] orvane: the game server sent nothing during the hand for five minutes; the connection counts "
        "as lost$"));
    if (hostSilent.match(line).hasMatch()) m_hostSilent = true;
    if (const auto m = notice.match(line); m.hasMatch()) m_notice = m.captured(1);
    if (const auto m = watchEnded.match(line); m.hasMatch()) {
        m_watchEnded = true;
        m_watchedName = m.captured(1);
    }
    if (reconnectionRefused.match(line).hasMatch()) m_reconnectionRefused = true;
    if (const auto m = refused.match(line); m.hasMatch()) m_refusal = m.captured(1).toInt();
    if (const auto m = reason.match(line); m.hasMatch()) m_lastReason = m.captured(1);
}

void JoinSession::clientConnected() {
    ++m_connectedReports;
    if (m_connectedReports == 1)
        m_answerTimer.start();
    else
        m_answerTimer.stop();
}

void JoinSession::noAnswer() {
    // The lobby ends its client in order; the reason waits for the lobby's end.
    m_noAnswer = true;
    m_lobby.terminate();
}

void JoinSession::lobbyFinished(int code, QProcess::ExitStatus status) {
    m_answerTimer.stop();
    readLobby(QProcess::StandardOutput, true);
    readLobby(QProcess::StandardError, true);
    if (m_leaving) {
        finish({});
        return;
    }
    if (!m_noAnswer && !m_refusal && m_clientEnded) {
        if (const QString why = wayBack(); !why.isEmpty()) {
            finish(why);
            return;
        }
    }
    // Ended by the player, or by the lobby once the client was back from its table
    // (one that did not close in time was stopped): no reason of the client's own.
    if (!m_noAnswer && !m_refusal && m_clientEnded && (m_clientCode == 0 || (m_backFromTable && !m_clientCode))) {
        checkHostAfterTable();
        return;
    }
    finish(endReason(code, status));
}

void JoinSession::checkHostAfterTable() {
    m_probingAfterTable = true;
    m_probe.abort();
    m_probe.connectToHost(m_table.host, static_cast<quint16>(m_table.port));
    m_probeTimer.start();
}

QString JoinSession::wayBack() const {
    if (m_reconnectionRefused)
        return QStringLiteral("The host took your seat for lost while your connection was down: a computer player "
                              "plays it now. Join to sit again.");
    if (m_connectionLost)
        return QStringLiteral("The connection to the host %1 was lost, and every try to reconnect failed. Check "
                              "your network, then Join to sit again.")
            .arg(m_table.host);
    if (m_hostSilent)
        return QStringLiteral("The host %1 sent nothing for five minutes during the hand: the game took the "
                              "connection for lost. Ask the host whether the table still runs, then Join to sit "
                              "again.")
            .arg(m_table.host);
    if (m_takenOff)
        return QStringLiteral("The host took you off the table: a computer player plays your seat now. Join to sit "
                              "again.");
    if (m_watchEnded)
        return m_watchedName.isEmpty()
                   ? QStringLiteral("The watch ended: a player left the table.")
                   : QStringLiteral("The watch ended: %1, whom you watched, left the table.").arg(m_watchedName);
    if (m_notice.isEmpty()) return {};
    // The host's own words for its two ways of sending a person away.
    static const QRegularExpression notReady(QStringLiteral("^您(\\d+)秒内没有准备"));
    if (const auto m = notReady.match(m_notice); m.hasMatch())
        return QStringLiteral("You were not ready in time: the table sent you away when the others had been ready "
                              "for %1 seconds. Join to sit again.")
            .arg(m.captured(1));
    if (m_notice.startsWith(QStringLiteral("主机已关闭")))
        return QStringLiteral("The host closed the table (it said: %1). Join again once it runs again.").arg(m_notice);
    return QStringLiteral("The table sent you away: %1").arg(m_notice);
}

QString JoinSession::endReason(int lobbyCode, QProcess::ExitStatus lobbyStatus) const {
    constexpr int kStartRefused = 2; // the enter-table result's "full, or already there"
    if (m_noAnswer)
        return QStringLiteral("The host %1 did not answer: it took the connection on port %2 but sent no answer "
                              "to the login within %3 seconds. Ask the host whether the table runs.")
            .arg(m_table.host)
            .arg(m_table.port)
            .arg(kAnswerMs / 1000);
    if (m_refusal)
        return *m_refusal == kStartRefused
                   ? QStringLiteral("The table did not seat you: it is full, or the name \"%1\" is at it already.")
                         .arg(m_name)
                   // The host answers a mistyped code as it answers one it replaced: words true for both.
                   : QStringLiteral("The table does not take the invite code \"%1\": it is not one of this "
                                    "table's codes (mistyped, or one the host replaced by drawing new ones). Ask "
                                    "the host for the table's link.")
                         .arg(m_table.code);
    if (m_clientEnded) {
        if (!m_clientStartError.isEmpty())
            return QStringLiteral("The game client could not start: %1").arg(m_clientStartError);
        if (!m_clientCode) return QStringLiteral("The game client crashed.");
        return m_lastReason.isEmpty() ? QStringLiteral("The game ended with status %1.").arg(*m_clientCode)
                                      : QStringLiteral("The game ended: %1").arg(m_lastReason);
    }
    // The lobby ended before its client: closed by the player, or it could not run.
    if (lobbyStatus == QProcess::NormalExit && lobbyCode == 0) return {};
    return m_lastReason.isEmpty() ? QStringLiteral("The lobby program ended with an error.")
                                  : QStringLiteral("The lobby program could not run: %1").arg(m_lastReason);
}

void JoinSession::finish(const QString& reason) {
    if (!m_running) return;
    m_running = false;
    emit ended(reason);
}

} // namespace lobbyapp
