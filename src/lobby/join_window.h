// The join window of orvane-join: host, port, the player's name and the invite
// code, each checked as it is typed (the lobby's checks), and a Join button. Join
// keeps what the player asked to be remembered, checks that the host answers and
// starts the lobby at the table; the window then goes, and comes back with the
// reason when the join fails or the table refuses the player.
#pragma once

#include "lobby/invite_link.h"
#include "lobby/join_session.h"
#include "lobby/join_settings.h"

#include <QWidget>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace lobbyapp {

class JoinWindow : public QWidget {
    Q_OBJECT
public:
    JoinWindow(JoinPrograms programs, QString settingsPath, QWidget* parent = nullptr);

    // The fields as remembered, then those the link names.
    void fill(const JoinSettings& settings);
    void fill(const InviteLink& link);
    // What is wrong with the fields as they stand (the first problem), or nothing.
    QString problem() const;
    // Joins with the fields as they stand, as the Join button does; false (and the
    // window shown with the reason) when a field is not right.
    bool join();

    QLineEdit* hostField() const { return m_host; }
    QLineEdit* portField() const { return m_port; }
    QLineEdit* nameField() const { return m_name; }
    QLineEdit* codeField() const { return m_code; }
    QCheckBox* rememberCodeBox() const { return m_rememberCode; }
    QPushButton* joinButton() const { return m_join; }
    QLabel* statusLine() const { return m_status; }

signals:
    // The play is over and the player ended it: nothing more to do.
    void done();

private:
    // After each keystroke: the first problem shown, Join only with none.
    void checkFields();
    void remember();
    void showReason(const QString& reason);
    void ended(const QString& reason);

    QString m_settingsPath;
    JoinSession m_session;
    QLineEdit* m_host = nullptr;
    QLineEdit* m_port = nullptr;
    QLineEdit* m_name = nullptr;
    QLineEdit* m_code = nullptr;
    QCheckBox* m_rememberCode = nullptr;
    QPushButton* m_join = nullptr;
    QLabel* m_status = nullptr;
};

} // namespace lobbyapp
