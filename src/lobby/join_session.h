// One join of a table: checks that the host answers on its port, then runs the
// lobby program at the table (and through it the client) and tells how the play
// ended: without a reason when the player ended it, or with the reason the join
// window shows, in the player's words (the player left, the watch ended, the
// table sent the player away as not ready, the host closed, the host took the
// seat for lost, the host cannot be reached, the table refused the code or is
// full, the client or the lobby ended with an error).
#pragma once

#include "lobby/invite_link.h"

#include <QObject>
#include <QProcess>
#include <QString>
#include <QTcpSocket>
#include <QTimer>

#include <optional>

namespace lobbyapp {

// The programs a join starts: the lobby beside orvane-join (installed, both are in
// the same bin folder; in a build, in the lobby's build folder), and the client
// the lobby starts (empty: the lobby's own default, the client beside it; in a
// build, the client of that build).
struct JoinPrograms {
    QString lobby;
    QString client;
    static JoinPrograms besideProgram(const QString& folder);
};

class JoinSession : public QObject {
    Q_OBJECT
public:
    explicit JoinSession(JoinPrograms programs, QObject* parent = nullptr);
    ~JoinSession() override;

    // Starts the join; false (and nothing started) while one runs.
    bool start(const InviteLink& table, const QString& name);
    bool running() const { return m_running; }
    // The table of the join that runs, or of the last one.
    const InviteLink& table() const { return m_table; }
    // Ends the join that runs (the lobby ends its client in order); it ends with no
    // reason. False when none runs.
    bool leave();
    // Asks the client at the table to bring its window to the front; false when no
    // client is at a table.
    bool bringTableToFront();

    // How long the host has to answer on its port.
    static constexpr int kReachMs = 4000;
    // How long the table has to answer the client's login.
    static constexpr int kAnswerMs = 15000;

signals:
    // The host answered and the lobby has started: the join window goes.
    void seated();
    // The join is over; `reason` is empty when the player ended the play.
    void ended(const QString& reason);

private:
    void reached();
    void unreachable(const QString& why);
    void startLobby();
    void readLobby(QProcess::ProcessChannel channel, bool all = false);
    // One line of the lobby's (the client's lines come marked): passed on, and
    // what it says of the client's end kept.
    void takeLine(const QString& line, bool errorChannel);
    void lobbyFinished(int code, QProcess::ExitStatus status);
    QString endReason(int lobbyCode, QProcess::ExitStatus lobbyStatus) const;
    // What the client said of how its stay ended, in the player's words; nothing
    // when it said nothing of it (the player left, or the host went without a word).
    QString wayBack() const;
    // The client reports its login sent, then the table's answer: the wait between is bounded.
    void clientConnected();
    void noAnswer();
    // The client left its table without a reason of its own: whether the host still
    // answers tells a leave from the host's close.
    void checkHostAfterTable();
    void finish(const QString& reason);

    JoinPrograms m_programs;
    InviteLink m_table;
    QString m_name;
    bool m_running = false;
    QTcpSocket m_probe;
    QTimer m_probeTimer;
    QTimer m_answerTimer;
    // Probing after the table: the probe's answer tells the end's reason, not whether to start.
    bool m_probingAfterTable = false;
    QProcess m_lobby;
    QByteArray m_out, m_err;
    // What the lobby told of the client: that it ended (and how), the table's
    // refusal, the last reason the client or the lobby gave for an end.
    bool m_clientEnded = false;
    bool m_backFromTable = false;
    int m_connectedReports = 0;
    bool m_noAnswer = false;
    std::optional<int> m_clientCode; // nothing: it crashed or never started
    std::optional<int> m_refusal;
    QString m_lastReason;
    QString m_clientStartError;
    // How the client's stay ended, as the client said it: the table's notice, the
    // watch's end (with the watched player's name when it gave one), the host's
    // refusal of its reconnection.
    QString m_notice;
    bool m_watchEnded = false;
    QString m_watchedName;
    bool m_reconnectionRefused = false;
    bool m_takenOff = false;
    bool m_connectionLost = false;
    // The client heard nothing from the host during a hand for its idle limit.
    bool m_hostSilent = false;
    // Ended by leave(): no reason.
    bool m_leaving = false;
};

} // namespace lobbyapp
