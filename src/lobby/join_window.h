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

#include <optional>
#include <vector>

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
    // A link handed over by a second orvane-join (empty: none): the link of the
    // table the join is at (or on its way to), or none, brings that table (or the
    // window) to the front; another table's link is followed, as orvane-join takes
    // its own (straight to the table with a name that will do, else the window in
    // front), after leaving the table the join is at.
    void takeHandedLink(const QString& text);
    // Shows the window in front with the keyboard (also without a window manager),
    // in the first field the player still has to fill.
    void showInFront();
    // The field the keyboard goes to: the first one with a problem, else Join.
    QWidget* firstToFill() const;

    QLineEdit* hostField() const { return m_host; }
    QLineEdit* portField() const { return m_port; }
    QLineEdit* nameField() const { return m_name; }
    QLineEdit* codeField() const { return m_code; }
    QCheckBox* rememberCodeBox() const { return m_rememberCode; }
    QPushButton* joinButton() const { return m_join; }
    QPushButton* closeButton() const { return m_close; }
    QLabel* statusLine() const { return m_status; }

signals:
    // The play is over and the player ended it: nothing more to do.
    void done();

private:
    // Each field with what is wrong with it (empty: nothing), in the window's order.
    struct FieldProblem {
        QLineEdit* field;
        const char* label;
        QString problem;
    };
    std::vector<FieldProblem> fieldProblems() const;
    // After each keystroke: the first problem shown, Join only with none.
    void checkFields();
    void remember();
    void showReason(const QString& reason);
    void ended(const QString& reason);
    void followLink(const InviteLink& link);

    QString m_settingsPath;
    JoinSession m_session;
    // A handed link to follow once the join that runs has left its table.
    std::optional<InviteLink> m_following;
    QLineEdit* m_host = nullptr;
    QLineEdit* m_port = nullptr;
    QLineEdit* m_name = nullptr;
    QLineEdit* m_code = nullptr;
    QCheckBox* m_rememberCode = nullptr;
    QPushButton* m_join = nullptr;
    QPushButton* m_close = nullptr;
    QLabel* m_status = nullptr;
};

} // namespace lobbyapp
