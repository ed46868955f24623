#include "lobby/join_window.h"

#include "lobby/lobby_command_line.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

#include <cstdio>
#include <utility>

namespace lobbyapp {

namespace {

// The port as typed: digits only, else no port at all.
int portOf(const QString& text) {
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,6}$"));
    return digits.match(text).hasMatch() ? text.toInt() : -1;
}

} // namespace

JoinWindow::JoinWindow(JoinPrograms programs, QString settingsPath, QWidget* parent)
    : QWidget(parent), m_settingsPath(std::move(settingsPath)), m_session(std::move(programs)) {
    setWindowTitle(QStringLiteral("orvane: join a table"));
    resize(420, 260);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("The table to join, as the invite names it:"), this));
    auto* form = new QFormLayout;
    m_host = new QLineEdit(this);
    m_port = new QLineEdit(QString::number(kDefaultJoinPort), this);
    m_name = new QLineEdit(this);
    m_code = new QLineEdit(this);
    form->addRow(QStringLiteral("Host:"), m_host);
    form->addRow(QStringLiteral("Port:"), m_port);
    form->addRow(QStringLiteral("Your name:"), m_name);
    form->addRow(QStringLiteral("Invite code:"), m_code);
    layout->addLayout(form);
    m_rememberCode = new QCheckBox(QStringLiteral("Remember the code"), this);
    layout->addWidget(m_rememberCode);
    m_status = new QLabel(this);
    m_status->setWordWrap(true);
    layout->addWidget(m_status, 1);
    auto* row = new QHBoxLayout;
    row->addStretch();
    // A desktop without a window manager gives the window no title bar to close it by.
    m_close = new QPushButton(QStringLiteral("Close"), this);
    m_close->setAutoDefault(false);
    row->addWidget(m_close);
    m_join = new QPushButton(QStringLiteral("Join"), this);
    row->addWidget(m_join);
    layout->addLayout(row);

    for (QLineEdit* field : {m_host, m_port, m_name, m_code}) {
        connect(field, &QLineEdit::textEdited, this, &JoinWindow::checkFields);
        // Enter in any field joins, as the button does.
        connect(field, &QLineEdit::returnPressed, this, [this] {
            if (m_join->isEnabled()) join();
        });
    }
    connect(m_join, &QPushButton::clicked, this, &JoinWindow::join);
    connect(m_close, &QPushButton::clicked, this, &QWidget::close);
    connect(&m_session, &JoinSession::seated, this, &QWidget::hide);
    connect(&m_session, &JoinSession::ended, this, &JoinWindow::ended);
    checkFields();
}

void JoinWindow::fill(const JoinSettings& settings) {
    m_host->setText(settings.host);
    m_port->setText(QString::number(settings.port));
    m_name->setText(settings.name);
    m_code->setText(settings.code);
    m_rememberCode->setChecked(settings.rememberCode);
    checkFields();
}

void JoinWindow::fill(const InviteLink& link) {
    m_host->setText(link.host);
    m_port->setText(QString::number(link.port));
    m_code->setText(link.code);
    checkFields();
}

std::vector<JoinWindow::FieldProblem> JoinWindow::fieldProblems() const {
    return {
        {m_host, "The host", hostProblem(m_host->text())},
        {m_port, "The port", portProblem(portOf(m_port->text()))},
        {m_name, "Your name", seatedNameProblem(m_name->text())},
        {m_code, "The invite code",
         m_code->text().isEmpty() ? QStringLiteral("is required") : tokenProblem(m_code->text())},
    };
}

QString JoinWindow::problem() const {
    for (const FieldProblem& f : fieldProblems())
        if (!f.problem.isEmpty()) return QStringLiteral("%1 %2.").arg(QLatin1String(f.label), f.problem);
    return {};
}

void JoinWindow::checkFields() {
    const QString why = problem();
    m_status->setText(why);
    m_join->setEnabled(why.isEmpty() && !m_session.running());
}

bool JoinWindow::join() {
    if (const QString why = problem(); !why.isEmpty()) {
        showReason(why);
        return false;
    }
    remember();
    const InviteLink table{m_host->text(), portOf(m_port->text()), m_code->text()};
    if (!m_session.start(table, m_name->text())) return false;
    m_join->setEnabled(false);
    m_status->setText(QStringLiteral("Reaching %1 on port %2...").arg(table.host).arg(table.port));
    return true;
}

void JoinWindow::remember() {
    JoinSettings settings;
    settings.host = m_host->text();
    settings.port = portOf(m_port->text());
    settings.name = m_name->text();
    settings.rememberCode = m_rememberCode->isChecked();
    if (settings.rememberCode) settings.code = m_code->text();
    QString why;
    // Not remembering is no reason not to play: said on the terminal only.
    if (!settings.save(m_settingsPath, &why)) std::fprintf(stderr, "orvane-join: %s\n", qPrintable(why));
}

void JoinWindow::showReason(const QString& reason) {
    m_status->setText(reason);
    showInFront();
}

QWidget* JoinWindow::firstToFill() const {
    for (const FieldProblem& f : fieldProblems())
        if (!f.problem.isEmpty()) return f.field;
    return m_join;
}

void JoinWindow::showInFront() {
    show();
    raise();
    // Asked of the window manager, or without one given straight by the X server.
    activateWindow();
    firstToFill()->setFocus(Qt::OtherFocusReason);
}

void JoinWindow::takeHandedLink(const QString& text) {
    std::optional<InviteLink> link;
    if (!text.isEmpty()) {
        QString why;
        link = readInviteLink(text, &why);
        // A bad link leaves a table as it is; at the window it is said there.
        if (!link) {
            if (!m_session.bringTableToFront())
                showReason(QStringLiteral("The invite link \"%1\" cannot be used: %2").arg(text, why));
            return;
        }
    }
    // Another table's link is followed: this join leaves its table (or its way
    // there) and joins that one once it has.
    if (link && m_session.running() && !(*link == m_session.table())) {
        m_following = link;
        m_session.leave();
        return;
    }
    if (m_session.bringTableToFront()) return;
    if (link && !m_session.running()) {
        followLink(*link);
        return;
    }
    showInFront();
}

void JoinWindow::followLink(const InviteLink& link) {
    fill(link);
    if (seatedNameProblem(m_name->text()).isEmpty() && join()) return;
    showInFront();
}

void JoinWindow::ended(const QString& reason) {
    if (m_following) {
        const InviteLink link = *m_following;
        m_following.reset();
        followLink(link);
        return;
    }
    if (reason.isEmpty()) {
        emit done();
        return;
    }
    m_join->setEnabled(problem().isEmpty());
    std::fprintf(stderr, "orvane-join: %s\n", qPrintable(reason));
    showReason(reason);
}

} // namespace lobbyapp
