#include "lobby/invite_link.h"

#include "lobby/lobby_command_line.h"

#include <QRegularExpression>

namespace lobbyapp {

namespace {

const QString kScheme = QStringLiteral("orvane://");

} // namespace

std::optional<QString> watchedUserId(const QString& code) {
    // WATCHCODE:USERID, the user id as the lobby's --watch takes it.
    static const QRegularExpression watching(QStringLiteral("^[^:]+:([0-9]{1,15})$"));
    const QRegularExpressionMatch m = watching.match(code);
    if (!m.hasMatch()) return std::nullopt;
    return m.captured(1);
}

std::optional<InviteLink> readInviteLink(const QString& text, QString* error) {
    auto fail = [&](const QString& why) -> std::optional<InviteLink> {
        if (error) *error = why;
        return std::nullopt;
    };
    if (!text.startsWith(kScheme, Qt::CaseInsensitive))
        return fail(QStringLiteral("an invite link starts with \"orvane://\" (orvane://HOST:PORT/CODE)"));
    const QString rest = text.mid(kScheme.size());
    const qsizetype slash = rest.indexOf(u'/');
    if (slash < 0) return fail(QStringLiteral("the link has no invite code (orvane://HOST:PORT/CODE)"));
    const QString address = rest.left(slash);
    InviteLink link;
    link.code = rest.mid(slash + 1);

    // HOST:PORT, or [IPv6]:PORT; a bracket only around the whole host.
    static const QRegularExpression form(QStringLiteral("^(\\[[^\\]]*\\]|[^:\\[\\]]*)(?::([^:]*))?$"));
    const QRegularExpressionMatch m = form.match(address);
    if (!m.hasMatch()) return fail(QStringLiteral("the link's host \"%1\" is not HOST:PORT").arg(address));
    link.host = m.captured(1);
    if (link.host.startsWith(u'[')) link.host = link.host.mid(1, link.host.size() - 2);
    if (!m.hasCaptured(2)) return fail(QStringLiteral("the link names no port (orvane://HOST:PORT/CODE)"));
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,6}$"));
    const QString port = m.captured(2);
    link.port = digits.match(port).hasMatch() ? port.toInt() : -1;

    if (QString why = hostProblem(link.host); !why.isEmpty()) return fail(QStringLiteral("the host %1").arg(why));
    if (QString why = portProblem(link.port); !why.isEmpty())
        return fail(QStringLiteral("the port \"%1\" %2").arg(port, why));
    if (link.code.isEmpty()) return fail(QStringLiteral("the invite code is empty"));
    if (QString why = tokenProblem(link.code); !why.isEmpty())
        return fail(QStringLiteral("the invite code %1").arg(why));
    return link;
}

} // namespace lobbyapp
