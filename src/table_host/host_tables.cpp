// A table of the host: the table engine with up to four people at it. A login with
// the table's code sits down at a free seat (a computer player's), or waits for the
// running hand's end; a watching login watches the seat of the person it names. A
// leave between hands frees the seat at once; a leave or a lost connection during a
// hand leaves a computer player on the seat to the hand's end, charged to the person,
// and a lost person comes back with its reconnect id during that hand. The table
// deals with a person seated and every person ready (a person not ready long after
// the others leaves), never while its records wait to be saved, and stops when
// nobody stays.
// Each hand's settlement goes to the store (onSettled) with every seat; the log gets
// one line per event, never a frame's text.
#include "table_host/host_tables.h"

#include "protocol/command_catalogue.h"
#include "table_engine/table_engine.h"

#include <QRegularExpression>
#include <QTimer>

#include <algorithm>
#include <map>

namespace tablehost {
namespace {

using protocol::CommandFrame;
using tableengine::TableEngine;
namespace off = protocol::frame_offset;
using namespace protocol;

// Each seat's computer player when no person holds it: the demo's three from seat 1 on.
constexpr std::array<int, 4> kComputerOfSeat{3, 0, 1, 2};
// A person's chat lines passed on at most so many in so long.
constexpr int kChatLines = 5;
constexpr int kChatWindowMs = 5000;

// The table's own lines in the system box.
const QString kWaitsForHandEnd = QStringLiteral("本局正在进行，本局结束后您将入座。");
const QString kSeatedAfterHand = QStringLiteral("本局已结束，您已入座。");
const QString kBackBeforeTheDeal = QStringLiteral("您刚因未准备离开本桌，请等下一局开始，本局结束后您将入座。");
// The server's notice to a person whose account another host seats now.
const QString kSeatTaken = QStringLiteral("您的账号已在其他主机入座，已离开本桌。");

QString whyText(LeaveReason why) {
    switch (why) {
    case LeaveReason::Left: return QStringLiteral("left");
    case LeaveReason::Lost: return QStringLiteral("lost");
    case LeaveReason::SentAway: return QStringLiteral("no gold left");
    case LeaveReason::HostClosing: return QStringLiteral("the host closes");
    case LeaveReason::NotReady: return QStringLiteral("not ready in time");
    case LeaveReason::SeatTaken: return QStringLiteral("another host seats the account");
    }
    return QString();
}

QString changeText(std::int64_t change) {
    return change > 0 ? QStringLiteral("+%1").arg(change) : QString::number(change);
}

tableengine::EngineOptions engineOptionsOf(const TableOptions& o) {
    tableengine::EngineOptions e;
    e.seed = o.seed;
    e.computerDelayMs = o.computerDelayMs;
    e.dealDelayMs = o.dealDelayMs;
    e.turnSeconds = o.turnSeconds;
    e.lateAfterMs = (o.turnSeconds + o.graceSeconds) * 1000;
    if (o.watcherSheetMs >= 0) e.watchedSheetMs = o.watcherSheetMs;
    e.readyDeadlineMs = o.readyDeadlineMs;
    e.chatLines = kChatLines;
    e.chatWindowMs = kChatWindowMs;
    e.reconnectIds = true;
    e.logFrames = o.logFrames;
    e.location = QStringLiteral("好友桌");
    e.after = o.after;
    return e;
}

class FriendsTable final : public HostTable {
public:
    FriendsTable(int number, const TableOptions& options);

    Entry enter(SeatLink& link, const CommandFrame& login, const Account& account,
                std::optional<double> watchUserId) override;
    bool reconnect(SeatLink& link, const CommandFrame& frame) override;
    bool keepsReconnect(const QString& account, std::uint32_t reconnectId) const override {
        return !m_closed && m_engine.keepsReconnect(account, reconnectId);
    }
    FrameVerdict frameFrom(SeatLink& link, const CommandFrame& frame) override;
    void lost(SeatLink& link) override;
    void close() override;
    void waitForRecords(bool waiting) override;
    void seatTaken(SeatLink& link) override;

private:
    // A connection at the table that holds no seat: a login waiting for the hand's end, a watcher.
    struct Guest {
        SeatLink* link = nullptr;
        Account account;
    };

    void note(const QString& line) const {
        if (log) log(line);
    }
    // The engine's lines: its refusals always (without a frame's text), the rest when verbose.
    void engineLine(const QString& line) const;
    Entry refuse(SeatLink& link, Entry why) const;
    // The seat a watching line names: a seated person's user id; -1 none.
    int watchedSeat(double userId) const;
    bool atTable(const QString& account) const;
    int persons() const;
    int freeSeat() const;
    void sit(SeatLink& link, const Account& account, bool answered);
    void seatWaiting();
    void handEnded(const std::array<std::int64_t, 4>& changes);
    void seatFreed(const QString& account, LeaveReason why);
    // A connection goes (its leave, or lost): a guest at once, a person through the engine.
    void gone(SeatLink& link, LeaveReason why);
    bool dropGuest(std::vector<Guest>& guests, const SeatLink& link, LeaveReason why);
    FrameVerdict watcherFrame(SeatLink& link, const CommandFrame& frame);
    void watcherSentAway(SeatLink& link);
    QString accountOf(const SeatLink& link) const;
    // The ready deadline: who it sent away, who is back and who may not sit for a while.
    void sentAwayNotReady(const QString& account);
    void forgetNotReadyAfterAHand();
    Entry bar(SeatLink& link, const QString& account);
    void after(int ms, std::function<void()> work);
    // With no person seated and no hand running, those waiting sit now (nobody deals).
    void seatWaitingAtAnIdleTable();

    int m_number;
    TableOptions m_options;
    TableEngine m_engine;
    std::vector<Guest> m_waiting;
    std::vector<Guest> m_watchers;
    int m_hands = 0;
    // The account whose frame the table checks, for its refusal's line.
    QString m_sender;
    bool m_closed = false;
    // Accounts the ready deadline sent away since the last hand's end; `back`: it logged
    // in again before the next deal (it waits for the hand, then has less time to ready).
    struct NotReady {
        bool back = false;
    };
    std::map<QString, NotReady> m_notReady;
    // Accounts sent away so a second time: they sit here again only after a while (each
    // with the number of its bar, so an earlier bar's end never lifts a later one).
    std::map<QString, unsigned> m_barred;
    unsigned m_bars = 0;
};

FriendsTable::FriendsTable(int number, const TableOptions& options)
    : m_number(number), m_options(options), m_engine(engineOptionsOf(options)) {
    m_engine.options().log = [this](const QString& line) { engineLine(line); };
    m_engine.options().events = [this](const QString& line) {
        note(QStringLiteral("table %1: %2").arg(m_number).arg(line));
    };
    m_engine.onHandEnd = [this](const std::array<std::int64_t, 4>& changes) { handEnded(changes); };
    m_engine.onSeatFreed = [this](const QString& account, LeaveReason why) { seatFreed(account, why); };
    m_engine.onLeave = [this](SeatLink& link) { gone(link, LeaveReason::Left); };
    m_engine.onBetweenHands = [this] { seatWaiting(); };
    m_engine.onWatcherSentAway = [this](SeatLink& link) { watcherSentAway(link); };
    m_engine.newSitting(kComputerOfSeat);
}

void FriendsTable::engineLine(const QString& line) const {
    if (line.startsWith(QLatin1String("error: ")))
        note(QStringLiteral("refused a frame of %1 at table %2: %3")
                 .arg(m_sender.isEmpty() ? QStringLiteral("a connection") : m_sender)
                 .arg(m_number)
                 .arg(line.mid(7)));
    else if (m_options.logFrames)
        note(QStringLiteral("table %1: %2").arg(m_number).arg(line));
}

Entry FriendsTable::refuse(SeatLink& link, Entry why) const {
    link.sendFrame(server::enterTableResult(EnterStartRefused));
    return why;
}

int FriendsTable::watchedSeat(double userId) const {
    for (int s = 0; s < 4; ++s)
        if (m_engine.personAt(s) && m_engine.linkAt(s) && m_engine.profile(s).UserId == userId) return s;
    return -1;
}

bool FriendsTable::atTable(const QString& account) const {
    for (int s = 0; s < 4; ++s)
        if (m_engine.holdsAccount(s) && m_engine.profile(s).Account == account) return true;
    const auto named = [&](const Guest& g) { return g.account.name == account; };
    return std::any_of(m_waiting.begin(), m_waiting.end(), named) ||
           std::any_of(m_watchers.begin(), m_watchers.end(), named);
}

int FriendsTable::persons() const {
    int n = static_cast<int>(m_waiting.size());
    for (int s = 0; s < 4; ++s) n += m_engine.seatFree(s) ? 0 : 1;
    return n;
}

int FriendsTable::freeSeat() const {
    for (int s = 0; s < 4; ++s)
        if (m_engine.seatFree(s)) return s;
    return -1;
}

Entry FriendsTable::enter(SeatLink& link, const CommandFrame&, const Account& account,
                          std::optional<double> watchUserId) {
    if (m_closed) return refuse(link, Entry::Full);
    if (watchUserId) {
        const int seat = watchedSeat(*watchUserId);
        if (seat < 0) return refuse(link, Entry::UnknownWatched);
        m_watchers.push_back({&link, account});
        m_engine.addWatcher(link, seat);
        note(QStringLiteral("%1 watches table %2, seat %3").arg(account.name).arg(m_number).arg(seat));
        return Entry::Watching;
    }
    if (atTable(account.name) || persons() >= 4) return refuse(link, Entry::Full);
    if (m_barred.contains(account.name)) return bar(link, account.name);
    const auto notReady = m_notReady.find(account.name);
    // A hand dealt since it was sent away: it is back after that deal, as anybody.
    if (notReady != m_notReady.end() && m_engine.handRunning() && !notReady->second.back)
        m_notReady.erase(notReady);
    else if (notReady != m_notReady.end() && persons() > static_cast<int>(m_waiting.size())) {
        // Seated now it would clear the others' readies again: it waits for the next hand.
        notReady->second.back = true;
        link.sendFrame(server::enterTableResult(EnterAccepted, static_cast<rt::Integer>(m_options.turnSeconds)));
        link.sendFrame(tableengine::systemLine(0, kBackBeforeTheDeal));
        m_waiting.push_back({&link, account});
        note(QStringLiteral("%1, sent away as not ready, is back before the next deal: it waits for the hand's end at "
                            "table %2")
                 .arg(account.name)
                 .arg(m_number));
        return Entry::WaitsForHandEnd;
    }
    if (m_engine.handRunning()) {
        // Answered now, so the client's keep-alive runs while it waits; seated at the hand's end.
        link.sendFrame(server::enterTableResult(EnterAccepted, static_cast<rt::Integer>(m_options.turnSeconds)));
        link.sendFrame(tableengine::systemLine(0, kWaitsForHandEnd));
        m_waiting.push_back({&link, account});
        note(QStringLiteral("%1 waits for the hand's end at table %2").arg(account.name).arg(m_number));
        return Entry::WaitsForHandEnd;
    }
    sit(link, account, false);
    return Entry::Seated;
}

void FriendsTable::sit(SeatLink& link, const Account& account, bool answered) {
    const int seat = freeSeat();
    m_engine.seatPerson(seat, link, m_engine.personProfile(seat, account.name, account.gold, account.userId), answered);
    note(QStringLiteral("seated %1 at table %2, seat %3").arg(account.name).arg(m_number).arg(seat));
    if (onSeated) onSeated(account.name, account.userId);
    if (answered) m_engine.tell(link, kSeatedAfterHand);
    if (const auto back = m_notReady.find(account.name); back != m_notReady.end() && back->second.back) {
        m_engine.shortenReadyTime(seat, m_options.notReadyReturnMs);
        m_engine.tell(link, QStringLiteral("您上次未及时准备，本次请在其他玩家准备后%1秒内点击【继续】按钮准备。")
                                .arg(std::max(1, (m_options.notReadyReturnMs + 999) / 1000)));
    }
    if (m_engine.waitsForRecords()) m_engine.tellRecordsWait(link);
}

void FriendsTable::after(int ms, std::function<void()> work) {
    if (m_options.after)
        m_options.after(ms, std::move(work));
    else
        QTimer::singleShot(ms, &m_engine, std::move(work));
}

// Told at its login why, in the server notice that ends its client's stay (the
// enter-table refusal would show only the client's own words).
Entry FriendsTable::bar(SeatLink& link, const QString& account) {
    const int minutes = std::max(1, (m_options.notReadyBarMs + 59999) / 60000);
    link.sendFrame(server::enterTableResult(EnterAccepted, static_cast<rt::Integer>(m_options.turnSeconds)));
    link.sendFrame(
        server::notice(QStringLiteral("您两次未及时准备被请离本桌，离开%1分钟后才能再进入本桌。").arg(minutes)));
    note(QStringLiteral("%1 may not sit at table %2 yet: sent away twice as not ready, it sits here again %3 min after")
             .arg(account)
             .arg(m_number)
             .arg(minutes));
    if (onLeft) onLeft(account, LeaveReason::NotReady);
    return Entry::Barred;
}

void FriendsTable::sentAwayNotReady(const QString& account) {
    const auto it = m_notReady.find(account);
    if (it == m_notReady.end() || !it->second.back) {
        m_notReady[account] = {};
        return;
    }
    m_notReady.erase(it);
    const unsigned number = ++m_bars;
    m_barred[account] = number;
    after(m_options.notReadyBarMs, [this, account, number] {
        if (const auto bar = m_barred.find(account); bar != m_barred.end() && bar->second == number)
            m_barred.erase(bar);
    });
}

// A hand was played: the ones sent away who did not come back before it are back as
// anybody; the ones waiting for it keep their shorter time until they have readied.
void FriendsTable::forgetNotReadyAfterAHand() {
    std::erase_if(m_notReady, [this](const auto& entry) {
        return std::none_of(m_waiting.begin(), m_waiting.end(),
                            [&](const Guest& g) { return g.account.name == entry.first; });
    });
}

void FriendsTable::seatWaitingAtAnIdleTable() {
    after(0, [this] {
        if (m_closed || m_waiting.empty() || m_engine.handRunning()) return;
        for (int s = 0; s < 4; ++s)
            if (m_engine.personAt(s) && !m_engine.seatFree(s)) return;
        seatWaiting();
    });
}

// Told once per wait: the people at the table and whoever sits down meanwhile (one who
// waited for the hand's end included).
void FriendsTable::waitForRecords(bool waiting) {
    if (m_closed || waiting == m_engine.waitsForRecords()) return;
    m_engine.waitForRecords(waiting);
    if (!waiting) {
        note(QStringLiteral("table %1 deals again: its records are saved").arg(m_number));
        return;
    }
    note(QStringLiteral("table %1 deals no new hand until its records are saved").arg(m_number));
    for (SeatLink* link : m_engine.links()) m_engine.tellRecordsWait(*link);
}

void FriendsTable::seatWaiting() {
    std::vector<Guest> waiting;
    waiting.swap(m_waiting);
    for (const Guest& g : waiting) {
        if (freeSeat() >= 0) {
            sit(*g.link, g.account, true);
            continue;
        }
        g.link->sendFrame(server::enterTableResult(EnterStartRefused));
        seatFreed(g.account.name, LeaveReason::Left);
    }
}

bool FriendsTable::reconnect(SeatLink& link, const CommandFrame& frame) {
    std::uint32_t id = 0;
    for (int i = 3; i >= 0; --i) id = id << 8 | frame[layout::kReconnectId + i];
    const QString account = bytesAsChars(frame, layout::kLoginAccount, layout::kAccountBytes);
    if (!m_closed && m_engine.reattach(link, account, id)) {
        const int seat = m_engine.seatOfLink(link);
        note(QStringLiteral("%1 is back at table %2, seat %3")
                 .arg(m_engine.profile(seat).Account)
                 .arg(m_number)
                 .arg(seat));
        return true;
    }
    link.sendFrame(server::reconnectResult(false));
    return false;
}

FrameVerdict FriendsTable::frameFrom(SeatLink& link, const CommandFrame& frame) {
    if (m_closed) return FrameVerdict::Taken;
    const int command = frame[off::kCmdLow];
    const auto waiting =
        std::find_if(m_waiting.begin(), m_waiting.end(), [&](const Guest& g) { return g.link == &link; });
    if (waiting != m_waiting.end()) {
        if (command == CmdKeepAlive) return FrameVerdict::Taken;
        if (command == CmdContinue && tableengine::valueOf(frame, 3) == ContinueLeave) {
            gone(link, LeaveReason::Left);
            return FrameVerdict::Taken;
        }
        note(QStringLiteral("refused a frame of %1 at table %2: command %3 while it waits for the hand's end")
                 .arg(waiting->account.name)
                 .arg(m_number)
                 .arg(command));
        // Its chat box works while it waits: a line typed there is no fault of its client.
        return command == CmdChat ? FrameVerdict::Crossed : FrameVerdict::Refused;
    }
    const auto watcher =
        std::find_if(m_watchers.begin(), m_watchers.end(), [&](const Guest& g) { return g.link == &link; });
    if (watcher != m_watchers.end()) return watcherFrame(link, frame);
    m_sender = accountOf(link);
    const FrameVerdict verdict = m_engine.frameFrom(link, frame);
    m_sender.clear();
    return verdict;
}

// A watching client follows the watched seat's prompts and may answer them (its
// time-out's moves, a ready): nothing it sends acts or counts against it, and nothing
// is passed on. Its leave ends the watch.
FrameVerdict FriendsTable::watcherFrame(SeatLink& link, const CommandFrame& frame) {
    const int command = frame[off::kCmdLow];
    if (command == CmdContinue && tableengine::valueOf(frame, 3) == ContinueLeave) {
        gone(link, LeaveReason::Left);
        return FrameVerdict::Taken;
    }
    if (m_options.logFrames && command != CmdKeepAlive)
        note(QStringLiteral("table %1: command %2 from a watching client, ignored").arg(m_number).arg(command));
    return FrameVerdict::Taken;
}

QString FriendsTable::accountOf(const SeatLink& link) const {
    for (const Guest& g : m_watchers)
        if (g.link == &link) return g.account.name;
    const int seat = m_engine.seatOfLink(link);
    return seat >= 0 ? m_engine.profile(seat).Account : QString();
}

void FriendsTable::lost(SeatLink& link) { gone(link, LeaveReason::Lost); }

void FriendsTable::seatTaken(SeatLink& link) {
    if (m_closed) return;
    link.sendFrame(server::notice(kSeatTaken));
    gone(link, LeaveReason::SeatTaken);
}

void FriendsTable::gone(SeatLink& link, LeaveReason why) {
    if (dropGuest(m_waiting, link, why)) return;
    if (dropGuest(m_watchers, link, why)) {
        m_engine.removeWatcher(link);
        return;
    }
    m_engine.personGone(link, why);
}

void FriendsTable::watcherSentAway(SeatLink& link) {
    const auto it = std::find_if(m_watchers.begin(), m_watchers.end(), [&](const Guest& g) { return g.link == &link; });
    if (it == m_watchers.end()) return;
    note(QStringLiteral("the watch of %1 at table %2 ends: the watched person left the seat")
             .arg(it->account.name)
             .arg(m_number));
    dropGuest(m_watchers, link, LeaveReason::Left);
}

bool FriendsTable::dropGuest(std::vector<Guest>& guests, const SeatLink& link, LeaveReason why) {
    const auto it = std::find_if(guests.begin(), guests.end(), [&](const Guest& g) { return g.link == &link; });
    if (it == guests.end()) return false;
    const QString account = it->account.name;
    guests.erase(it);
    seatFreed(account, why);
    return true;
}

void FriendsTable::handEnded(const std::array<std::int64_t, 4>& changes) {
    Settlement settlement;
    settlement.table = m_number;
    settlement.hand = ++m_hands;
    QStringList parts;
    for (int s = 0; s < 4; ++s) {
        const protocol::UserInfo& p = m_engine.profile(s);
        const std::int64_t change = changes[static_cast<std::size_t>(s)];
        Settlement::SeatResult& r = settlement.seats[static_cast<std::size_t>(s)];
        r.account = m_engine.personAt(s) ? p.Account : QString();
        r.goldChange = static_cast<double>(change);
        r.goldAfter = p.Gold;
        parts << QStringLiteral("%1 %2").arg(p.Account, changeText(change));
    }
    note(QStringLiteral("hand %1 at table %2 settled: %3").arg(settlement.hand).arg(m_number).arg(parts.join(u", ")));
    forgetNotReadyAfterAHand();
    if (onSettled) onSettled(settlement);
}

void FriendsTable::seatFreed(const QString& account, LeaveReason why) {
    note(QStringLiteral("left %1 from table %2 (%3)").arg(account).arg(m_number).arg(whyText(why)));
    if (why == LeaveReason::NotReady) sentAwayNotReady(account);
    if (!m_waiting.empty()) seatWaitingAtAnIdleTable();
    if (onLeft) onLeft(account, why);
}

// The running hand is abandoned (no settlement: nobody is charged), every connection
// hears that the host closes, and every account at the table is free.
void FriendsTable::close() {
    if (m_closed) return;
    m_closed = true;
    const CommandFrame notice = server::notice(QStringLiteral("主机已关闭，本局作废，金币不变。"));
    std::vector<SeatLink*> everyone = m_engine.links();
    for (const Guest& g : m_waiting) everyone.push_back(g.link);
    for (SeatLink* link : everyone) link->sendFrame(notice);
    QStringList accounts;
    for (int s = 0; s < 4; ++s)
        if (m_engine.holdsAccount(s)) accounts << m_engine.profile(s).Account;
    m_engine.stop();
    for (const Guest& g : m_waiting) accounts << g.account.name;
    for (const Guest& g : m_watchers) accounts << g.account.name;
    m_waiting.clear();
    m_watchers.clear();
    for (const QString& account : accounts) seatFreed(account, LeaveReason::HostClosing);
}

} // namespace

QString refusalKind(const QString& line) {
    // "refused a frame of <account> at table <n>: …", as the table writes it.
    // "refused a frame of <account> at table <n>: …", as the table writes it (the account's
    // own letters may be anything, " at table " among them: its last one is the table's).
    static const QRegularExpression kAccount(QStringLiteral("^refused a frame of .* at table (\\d+): "));
    QString kind = line;
    return kind.replace(kAccount, QStringLiteral("refused a frame at table \\1: "));
}

bool computerPlayerName(const QString& account) {
    for (int c = 0; c < tableengine::computerCount(); ++c)
        if (account.compare(tableengine::computerProfile(c).Account, Qt::CaseInsensitive) == 0) return true;
    return false;
}

std::unique_ptr<HostTable> makeHostTable(int tableNumber, TableOptions options) {
    return std::make_unique<FriendsTable>(tableNumber, options);
}

} // namespace tablehost
