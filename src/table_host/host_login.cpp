#include "table_host/host_login.h"

#include "protocol/command_catalogue.h"
#include "table_host/host_codes.h"
#include "table_host/host_connection.h"
#include "table_host/host_tables.h"

#include <QPointer>

#include <algorithm>

namespace tablehost {
namespace {

using protocol::CommandFrame;

// The enter-table result's refusal of a wrong code ("验证错误，请重新登陆游戏！").
constexpr int kEnterWrongCode = 0;

} // namespace

HostLogin::HostLogin(StoreKeeper& keeper, Wiring wiring) : m_keeper(keeper), m_wiring(std::move(wiring)) {}

void HostLogin::addCodes(int number, const QString& code, const QString& watchCode) {
    if (static_cast<int>(m_codes.size()) < number) m_codes.resize(static_cast<std::size_t>(number));
    m_codes[static_cast<std::size_t>(number - 1)] = {code.toLatin1(), watchCode.toLatin1()};
}

HostConnection* HostLogin::connectionOf(const QString& account) const {
    const auto it = m_accounts.find(account);
    return it == m_accounts.end() ? nullptr : it->second;
}

HostLogin::CodeMatch HostLogin::tableOfCode(const QByteArray& code) const {
    CodeMatch found;
    for (std::size_t i = 0; i < m_codes.size(); ++i) {
        const bool invite = sameCode(code, m_codes[i].code);
        // A table without watchers has no watch code: nothing matches it.
        const bool watch = !m_codes[i].watchCode.isEmpty() && sameCode(code, m_codes[i].watchCode);
        if (invite || watch) found = {static_cast<int>(i) + 1, watch};
    }
    return found;
}

QString HostLogin::watchProblem(const CodeMatch& match, bool watching) const {
    const bool takesWatchers = !m_codes[static_cast<std::size_t>(match.table - 1)].watchCode.isEmpty();
    if (watching && !takesWatchers)
        return QStringLiteral("a watching login: table %1 takes no watchers").arg(match.table);
    if (watching && !match.watch)
        return QStringLiteral("a watching login with the invite code of table %1").arg(match.table);
    if (!watching && match.watch)
        return QStringLiteral("a login with the watch code of table %1 and no user id: it never seats")
            .arg(match.table);
    return {};
}

QString HostLogin::watcherRoomProblem(int number, double userId) const {
    const auto ofThePerson = std::count_if(m_watching.begin(), m_watching.end(), [&](const auto& w) {
        return w.second.table == number && w.second.userId == userId;
    });
    if (ofThePerson >= kWatchersPerPerson)
        return QStringLiteral("%1 watchers of that person at table %2 already").arg(ofThePerson).arg(number);
    if (static_cast<int>(m_watching.size()) >= m_wiring.watcherRoom())
        return QStringLiteral("%1 watchers: the host keeps its other connections for persons").arg(m_watching.size());
    return {};
}

void HostLogin::refuseEntry(HostConnection& connection, int result, const QString& reason, const QString& kind) {
    connection.sendFrame(protocol::server::enterTableResult(static_cast<rt::Integer>(result)));
    connection.close(reason, kind);
}

void HostLogin::admit(HostConnection& connection, const CommandFrame& login) {
    const std::optional<Credential> credential = readCredential(login);
    const CodeMatch match = credential ? tableOfCode(credential->code) : CodeMatch{};
    const int number = match.table;
    if (number == 0) return refuseEntry(connection, kEnterWrongCode, QStringLiteral("a wrong code"));
    const std::optional<double> watched = credential->watchUserId;
    if (const QString why = watchProblem(match, watched.has_value()); !why.isEmpty())
        return refuseEntry(connection, protocol::EnterStartRefused, why);
    if (const QString why = watched ? watcherRoomProblem(number, *watched) : QString(); !why.isEmpty())
        return refuseEntry(connection, protocol::EnterStartRefused, why);
    const std::optional<QString> name = readAccount(login);
    if (!name)
        return refuseEntry(connection, protocol::EnterStartRefused,
                           QStringLiteral("an account name the login frame cannot carry"));
    if (computerPlayerName(*name))
        return refuseEntry(connection, protocol::EnterStartRefused,
                           QStringLiteral("%1 is a computer player's name").arg(*name),
                           QStringLiteral("a computer player's name"));
    if (m_accounts.contains(*name) || m_admitting.contains(*name))
        return refuseEntry(connection, protocol::EnterStartRefused,
                           QStringLiteral("%1 is connected already").arg(*name),
                           QStringLiteral("an account connected already"));
    m_admitting[*name] = &connection;
    // A watcher holds its room while the store answers: logins that come together
    // never pass the watchers' limits together.
    if (watched) m_watching[&connection] = {number, *watched};
    connection.awaitStore();
    QPointer<HostConnection> alive(&connection);
    m_keeper.admit(*name, &connection, [this, alive, number, login, watched, name = *name](const StoreAnswer& answer) {
        m_admitting.erase(name);
        // Closed while the store answered: a lease taken for it goes again.
        if (!alive || alive->phase() != HostConnection::Phase::Admitting) {
            if (answer.ok && answer.locked) m_keeper.release(name);
            return;
        }
        if (const Refusal why = refusalOf(name, answer); !why.reason.isEmpty()) {
            m_watching.erase(alive.data());
            return refuseEntry(*alive, protocol::EnterStartRefused, why.reason, why.kind);
        }
        seat(*alive, number, login, *answer.account, watched);
    });
}

HostLogin::Refusal HostLogin::refusalOf(const QString& name, const StoreAnswer& answer) {
    if (!answer.account) {
        const QString kind = QStringLiteral("the accounts cannot be read");
        return {kind + QStringLiteral(": ") + answer.error, kind};
    }
    if (!answer.ok) {
        const QString kind = QStringLiteral("the seat locks cannot be read");
        return {kind + QStringLiteral(": ") + answer.error, kind};
    }
    if (!answer.locked)
        return {QStringLiteral("%1 is at a table already").arg(name), QStringLiteral("an account at a table already")};
    return {};
}

void HostLogin::seat(HostConnection& connection, int number, const CommandFrame& login, const Account& account,
                     std::optional<double> watchUserId) {
    const QString& name = account.name;
    connection.enterTable(number, name);
    m_accounts[name] = &connection;
    const Entry entry = m_wiring.tableAt(number)->enter(connection, login, account, watchUserId);
    if (entry != Entry::Watching) m_watching.erase(&connection);
    if (entry == Entry::Full || entry == Entry::UnknownWatched) {
        // The table sent its refusal; the account was never at it.
        connection.leaveTable();
        m_accounts.erase(name);
        m_keeper.release(name);
        connection.close(entry == Entry::Full
                             ? QStringLiteral("table %1 is full").arg(number)
                             : QStringLiteral("a watching line that names nobody at table %1").arg(number));
    }
}

void HostLogin::readmit(HostConnection& connection, const CommandFrame& reconnect) {
    const std::optional<Credential> credential = readCredential(reconnect);
    // A watcher has no seat to come back to: only the invite code reconnects.
    const CodeMatch match = credential ? tableOfCode(credential->code) : CodeMatch{};
    const int number = match.watch ? 0 : match.table;
    if (number == 0) return refuseReconnection(connection, QStringLiteral("a reconnection with a wrong code"));
    // Nothing is changed for a reconnection that the account's seat at that table does
    // not keep: no live connection is closed by another's frame.
    HostTable* table = m_wiring.tableAt(number);
    const std::optional<QString> name = readAccount(reconnect);
    if (!name || !table->keepsReconnect(*name, readReconnectId(reconnect)))
        return refuseReconnection(connection, QStringLiteral("a reconnection with an id no seat keeps"));
    takeOverStale(*name);
    connection.enterTable(number, *name);
    if (!table->reconnect(connection, reconnect)) {
        connection.leaveTable();
        return connection.close(QStringLiteral("a reconnection while the account's connection is live"));
    }
    m_accounts[*name] = &connection;
}

void HostLogin::refuseReconnection(HostConnection& connection, const QString& reason) {
    connection.sendFrame(protocol::server::reconnectResult(false));
    connection.close(reason);
}

void HostLogin::takeOverStale(const QString& account) {
    // A client that comes back before its old link's loss was noticed here (it died
    // without a word) finds its seat kept for it: the old link, silent past the
    // stale time, is lost now. A live one (its keep-alives come) stays as it is.
    const auto old = m_accounts.find(account);
    if (old == m_accounts.end() || !old->second->stale()) return;
    HostConnection& gone = *old->second;
    HostTable* table = m_wiring.tableAt(gone.table());
    gone.leaveTable();
    gone.close();
    m_accounts.erase(old);
    if (table) table->lost(gone);
}

void HostLogin::seatTaken(const QString& account) {
    HostConnection* connection = connectionOf(account);
    HostTable* table = connection ? m_wiring.tableAt(connection->table()) : nullptr;
    if (!table) return;
    table->seatTaken(*connection);
    connection->close(QStringLiteral("another host seats %1 now").arg(account));
}

void HostLogin::accountLeft(const QString& account) {
    m_keeper.release(account);
    const auto it = m_accounts.find(account);
    if (it == m_accounts.end()) return;
    it->second->release();
    m_watching.erase(it->second);
    m_accounts.erase(it);
}

void HostLogin::forget(const HostConnection& connection) {
    std::erase_if(m_admitting, [&](const auto& entry) { return entry.second == &connection; });
    m_watching.erase(&connection);
    if (const auto a = m_accounts.find(connection.account()); a != m_accounts.end() && a->second == &connection)
        m_accounts.erase(a);
}

} // namespace tablehost
