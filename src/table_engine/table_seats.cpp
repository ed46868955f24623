// Who sits at the table and what each connection is sent: the computer players'
// profiles, a person sitting down at a computer player's seat and leaving it (at
// once between hands; during a hand a computer player plays the seat to the hand's
// end), a lost person coming back with its reconnect id and the snapshot, watchers
// of a seat, the readiness between hands, and the frames as each connection may see
// them: a deal or draw of another seat carries no tiles, a snapshot only the
// viewer's own concealed tiles.
#include "table_engine/table_engine.h"

#include "protocol/command_catalogue.h"

#include <QRandomGenerator>

#include <algorithm>

namespace tableengine {
namespace {

using protocol::CommandFrame;
using namespace protocol;

// The computer players: account, nickname, title, level, gold, avatar, sex.
struct ComputerPlayer {
    const char* account;
    const char16_t* nickname;
    const char16_t* title;
    const char16_t* level;
    double gold;
    const char* avatar;
    rt::Byte sex;
};
constexpr ComputerPlayer kComputers[4] = {
    {"qingzhu", u"青竹", u"雀友", u"三段", 8600, "w3", 0},
    {"bailu", u"白鹭", u"雀圣", u"九段", 25400, "m5", 1},
    {"laozhou", u"老周", u"棋迷", u"初段", 3200, "m8", 1},
    {"zhuying", u"竹影", u"雀侠", u"五段", 12800, "w6", 0},
};

bool isComputerAccount(const QString& account) {
    return std::any_of(std::begin(kComputers), std::end(kComputers),
                       [&](const ComputerPlayer& c) { return account == QLatin1String(c.account); });
}

// The seat byte of the own profile (the player's own panel).
constexpr rt::Byte kOwnProfile = 15;

// The profile fields every seat has, whoever holds it. A person's logins, wins, losses
// and points are not kept for its account: they stay 0, never made up.
void fillSeatFields(protocol::UserInfo& p, const QString& location) {
    p.Location = location;
    p.Credit = 100;
}

// A computer player's figures are the table's own.
void fillComputerFigures(protocol::UserInfo& p, int seat) {
    p.Points = 1000 + 100 * seat;
    p.LoginCount = 12 + seat;
}

} // namespace

int computerCount() { return static_cast<int>(std::size(kComputers)); }

protocol::UserInfo computerProfile(int c) {
    const ComputerPlayer& cp = kComputers[c];
    protocol::UserInfo p;
    p.Account = QString::fromLatin1(cp.account);
    p.Nickname = QString::fromUtf16(cp.nickname);
    p.Title = QString::fromUtf16(cp.title);
    p.LevelName = QString::fromUtf16(cp.level);
    p.Gold = cp.gold;
    p.Avatar = QString::fromLatin1(cp.avatar);
    p.Sex = cp.sex;
    return p;
}

// --- Sending -------------------------------------------------------------------------------

bool TableEngine::seesConcealed(int seat, int viewer) { return viewer >= 0 && viewer == seat; }

int TableEngine::viewerOf(const tablehost::SeatLink& link) const { return watching(link) ? -1 : seatOfLink(link); }

TableEngine::Audience TableEngine::audienceOf(const CommandFrame& frame) {
    namespace off = protocol::frame_offset;
    switch (frame[off::kCmdLow]) {
    // A claim prompt (it offers the pass) is its person's alone; a turn's countdown everybody's.
    case CmdTurnPrompt: return (valueOf(frame, 0) & OpPass) != 0 ? Audience::Person : Audience::Everyone;
    // The gold check that sends the person away, and the person's reconnect id.
    case CmdContinue: {
        const int kind = valueOf(frame, 3);
        return kind == ContinueGoldCheck || kind == ContinueNextTable ? Audience::Person : Audience::Everyone;
    }
    // The own profile: a watcher would take it for a seat's.
    case CmdUserInfo: return frame[off::kSeatBit] == kOwnProfile ? Audience::Person : Audience::Everyone;
    // A whisper (a chat line with an addressee) goes to its sender and its addressee.
    case CmdChat: return valueOf(frame, 1) != 0 ? Audience::Person : Audience::Everyone;
    // The props plug-in of the seat's client settles the seat's hand, a watcher's shows it.
    case CmdPropsScore: return Audience::SeatAndWatchers;
    default: return Audience::Everyone;
    }
}

// Another seat's deals and draws, and the concealed tiles of its snapshot, carry no tile;
// its concealed kong carries the face-down code, its prompt no move.
CommandFrame TableEngine::asSeenFrom(const CommandFrame& frame, int viewer) {
    namespace off = protocol::frame_offset;
    const int command = frame[off::kCmdLow];
    const int seat = seatOfBit(frame[off::kSeatBit]);
    const bool sees = seat >= 0 && seesConcealed(seat, viewer);
    CommandFrame seen = frame;
    if (command == CmdTableSnapshot) {
        for (int i = layout::kSnapshotTiles; i + 1 <= layout::kSnapshotTilesLast; i += 2) {
            if (seen[i] == kSnapshotConcealedKongTag) {
                seen[i] = layout::kSnapshotOpenTag;
                if (!sees) seen[i + 1] = kFaceDownTile;
            } else if ((seen[i] & 0xF0) == layout::kSnapshotConcealedTag && !sees) {
                seen[i + 1] = 0;
            }
        }
        return seen;
    }
    if (sees) return seen;
    if (command == CmdDealFour || command == CmdDrawTile)
        for (int i = 0; i < 4; ++i) putValue(seen, i, 0);
    else if (command == CmdOperation && valueOf(frame, 0) == OpConcealedKong)
        for (int i = 1; i < 4; ++i) putValue(seen, i, kFaceDownTile);
    else if (command == CmdTurnPrompt)
        putValue(seen, 0, 0);
    return seen;
}

void TableEngine::sendTo(tablehost::SeatLink& link, const CommandFrame& frame) {
    if (audienceOf(frame) == Audience::Person && watching(link)) return;
    link.sendFrame(asSeenFrom(frame, viewerOf(link)));
}

void TableEngine::send(const CommandFrame& frame) {
    if (audienceOf(frame) == Audience::Everyone) {
        for (tablehost::SeatLink* link : links()) sendTo(*link, frame);
        return;
    }
    const int seat = seatOfBit(frame[protocol::frame_offset::kSeatBit]);
    if (seat >= 0) sendToSeat(seat, frame);
}

void TableEngine::sendToSeat(int seat, const CommandFrame& frame) {
    for (tablehost::SeatLink* link : linksOfSeat(seat)) sendTo(*link, frame);
}

std::vector<tablehost::SeatLink*> TableEngine::links() const {
    std::vector<tablehost::SeatLink*> all;
    for (const Seat& s : m_seats)
        if (s.link) all.push_back(s.link);
    for (const Watcher& w : m_watchers) all.push_back(w.link);
    return all;
}

std::vector<tablehost::SeatLink*> TableEngine::linksOfSeat(int seat) const {
    std::vector<tablehost::SeatLink*> of;
    if (seatAt(seat).link) of.push_back(seatAt(seat).link);
    for (const Watcher& w : m_watchers)
        if (w.seat == seat) of.push_back(w.link);
    return of;
}

int TableEngine::seatOfLink(const tablehost::SeatLink& link) const {
    for (int s = 0; s < 4; ++s)
        if (seatAt(s).link == &link) return s;
    for (const Watcher& w : m_watchers)
        if (w.link == &link) return w.seat;
    return -1;
}

bool TableEngine::watching(const tablehost::SeatLink& link) const {
    return std::any_of(m_watchers.begin(), m_watchers.end(), [&](const Watcher& w) { return w.link == &link; });
}

int TableEngine::personCount() const {
    return static_cast<int>(
        std::count_if(m_seats.begin(), m_seats.end(), [](const Seat& s) { return s.person && s.link && !s.leaving; }));
}

// --- Seating ---------------------------------------------------------------------------------

void TableEngine::keepAccounts() {
    for (const Seat& s : m_seats)
        if (!s.profile.Account.isEmpty()) keepGold(s.profile.Account, s.profile.Gold);
}

// A long run meets many accounts that never come back: the table keeps the gold of
// the ones seen last, so what it holds does not grow with the hours.
void TableEngine::keepGold(const QString& account, double gold) {
    m_gold[account] = {gold, ++m_goldStores};
    if (m_gold.size() <= kKeptAccounts + static_cast<std::size_t>(computerCount())) return;
    auto oldest = m_gold.end();
    for (auto it = m_gold.begin(); it != m_gold.end(); ++it)
        if (!isComputerAccount(it->first) && (oldest == m_gold.end() || it->second.stored < oldest->second.stored))
            oldest = it;
    if (oldest != m_gold.end()) m_gold.erase(oldest);
}

double TableEngine::keptGoldOf(const QString& account, double otherwise) const {
    // An account that its last stay left without gold sits down with its starting gold.
    const auto kept = m_gold.find(account);
    return kept != m_gold.end() && kept->second.gold > 0 ? kept->second.gold : otherwise;
}

protocol::UserInfo TableEngine::seatedComputer(int c, int seat) const {
    protocol::UserInfo p = computerProfile(c);
    fillSeatFields(p, m_options.location);
    fillComputerFigures(p, seat);
    p.UserId = 1001 + seat;
    p.Gold = keptGoldOf(p.Account, p.Gold);
    return p;
}

protocol::UserInfo TableEngine::personProfile(int, const QString& account, double gold, double userId) const {
    protocol::UserInfo p;
    p.Account = account;
    p.Nickname = account;
    p.Title = QStringLiteral("新手");
    p.LevelName = QStringLiteral("入门");
    p.Gold = gold;
    p.Avatar = QStringLiteral("m1");
    p.Sex = 1;
    fillSeatFields(p, m_options.location);
    p.UserId = userId;
    return p;
}

void TableEngine::newSitting(const std::array<int, 4>& computerOf) {
    keepAccounts();
    m_propsSettlementDue = false;
    m_watchers.clear();
    for (int s = 0; s < 4; ++s) {
        Seat& seat = seatAt(s);
        seat = Seat{};
        seat.computer = computerOf[static_cast<std::size_t>(s)];
        seat.profile = seatedComputer(seat.computer, s);
        seat.startingGold = computerProfile(seat.computer).Gold;
    }
    m_dealer = m_options.firstDealer >= 0 ? m_options.firstDealer % 4 : m_random.below(4);
    m_handsPlayed = 0;
    m_lastOutcome = HandOutcome::None;
    m_phase = Phase::Idle;
    m_handRunning = false;
}

bool TableEngine::seatFree(int seat) const {
    const Seat& s = seatAt(seat);
    return !s.person || (s.leaving && !m_handRunning);
}

void TableEngine::seatPerson(int seat, tablehost::SeatLink& link, const protocol::UserInfo& profile, bool answered) {
    // A stopped table's seats of persons who went are computer players' again.
    if (m_phase == Phase::Idle)
        for (int o = 0; o < 4; ++o)
            if (seatAt(o).person && seatAt(o).leaving) computerTakesSeat(o);
    Seat& s = seatAt(seat);
    const QString computerAccount = s.profile.Account;
    keepGold(computerAccount, s.profile.Gold);
    const int computerIndex = s.computer;
    s = Seat{};
    s.computer = computerIndex;
    s.person = true;
    s.link = &link;
    s.profile = profile;
    s.startingGold = profile.Gold;
    // The client names no seat until it has taken this seating.
    s.seatBitsCleared = true;

    if (!answered)
        sendTo(link, server::enterTableResult(EnterAccepted, static_cast<rt::Integer>(m_options.turnSeconds), 0,
                                              m_options.adPage));
    // The seat names lock the ready button and the own profile frees it, so the own
    // profile comes after the seat names, as a game server sends them.
    sendSeating(link, seat, true);
    tellSeatChange(seat, computerAccount);
    othersForgetSeating(seat);
    if (m_phase == Phase::Idle) {
        endHand();
        return;
    }
    // Between hands the newcomer sees who is ready already.
    sendReadyMarks(link);
}

void TableEngine::sendReadyMarks(tablehost::SeatLink& link) {
    for (int o = 0; o < 4; ++o)
        if (seatAt(o).ready) sendTo(link, server::playerReady(seatAt(o).profile.Account));
}

// The seat names, the own profile and the four seats' profiles. A watcher gets no own
// profile: it takes the profiles after a seating as the four seats', so a fifth would
// stand in for a seat.
void TableEngine::sendSeating(tablehost::SeatLink& link, int seat, bool own) {
    for (int s = 0; s < 4; ++s) sendTo(link, server::seatName(bit(s), seatAt(s).profile.Account));
    const server::ProfileExtras extras{.noProps = !m_options.props};
    if (own) sendTo(link, server::userInfo(kOwnProfile, seatAt(seat).profile, extras));
    for (int s = 0; s < 4; ++s) sendTo(link, server::userInfo(bit(s), seatAt(s).profile, extras));
}

void TableEngine::sendSeatingToAll() {
    for (int s = 0; s < 4; ++s)
        if (seatAt(s).link) sendSeating(*seatAt(s).link, s, true);
    for (const Watcher& w : m_watchers) sendSeating(*w.link, w.seat, false);
}

void TableEngine::computerTakesSeat(int seat) {
    sendWatchersAway(seat);
    Seat& s = seatAt(seat);
    const QString leaving = s.profile.Account;
    keepGold(leaving, s.profile.Gold);
    const int computerIndex = s.computer;
    s = Seat{};
    s.computer = computerIndex;
    s.profile = seatedComputer(computerIndex, seat);
    s.startingGold = computerProfile(computerIndex).Gold;
    tellSeatChange(seat, leaving);
    othersForgetSeating(seat);
    if (m_phase != Phase::AwaitReady) return;
    const unsigned round = m_readyRound;
    later(m_options.computerDelayMs, [this, seat, round] {
        if (round == m_readyRound && m_phase == Phase::AwaitReady && !seatAt(seat).person && !seatAt(seat).ready)
            readyFrom(seat);
    });
}

void TableEngine::tellSeatChange(int seat, const QString& leaving) {
    const server::ProfileExtras extras{.noProps = !m_options.props};
    for (tablehost::SeatLink* link : links()) {
        if (link == seatAt(seat).link) continue;
        if (watching(*link)) {
            sendSeating(*link, seatOfLink(*link), false);
            continue;
        }
        sendTo(*link, server::userLeft(leaving));
        sendTo(*link, server::userInfo(seatBitAfterLeave(seat, seatOfLink(*link)), seatAt(seat).profile, extras));
    }
}

// The leave (21) clears the client's seat bits, and it places the next profile from its
// own seat as if that were seat 0: the bit that puts `seat` on its panel as `viewer` sees it.
rt::Byte TableEngine::seatBitAfterLeave(int seat, int viewer) { return bit((seat - viewer + 4) % 4); }

void TableEngine::sendWatchersAway(int seat) {
    std::vector<tablehost::SeatLink*> away;
    for (const Watcher& w : m_watchers)
        if (w.seat == seat) away.push_back(w.link);
    if (away.empty()) return;
    const QString account = seatAt(seat).profile.Account;
    for (tablehost::SeatLink* link : away) {
        sendTo(*link, server::userLeft(account));
        removeWatcher(*link);
        report(QStringLiteral("a watcher of seat %1 was sent away: its person left the seat").arg(seat));
        if (onWatcherSentAway) onWatcherSentAway(*link);
    }
}

// A client takes a leave (21) as the end of its seating: its seat bits are cleared and
// it counts a seating's frames afresh only from its next ready, so the seating comes
// again after that ready (continueFrom). A person who was ready readies again: its own
// profile frees its ready button, and no hand is dealt before, since a hand start to a
// client without seat bits ends it.
void TableEngine::othersForgetSeating(int seat) {
    const server::ProfileExtras extras{.noProps = !m_options.props};
    for (int o = 0; o < 4; ++o) {
        Seat& s = seatAt(o);
        if (o == seat || !s.person) continue;
        const bool readyShown = s.ready && s.link && m_phase == Phase::AwaitReady;
        s.seatBitsCleared = true;
        s.seatingDue = true;
        s.ready = false;
        s.readyWarned = false;
        if (readyShown)
            askToReadyAgain(o);
        else if (s.link)
            sendTo(*s.link, server::userInfo(kOwnProfile, s.profile, extras));
    }
}

// Only the seat names take a ready mark away at the client, and they give it its seat
// bits again when it counts a seating afresh (as after its own ready); its own profile
// frees 继续. When it does not count them (it took a seating since its ready), its next
// ready comes with seat bit 0 and gets the seating then (continueFrom). The seats'
// profiles stay out: without its seat bits the client would lay each on another
// panel, and the panels are right already (the newcomer's profile came with the leave).
void TableEngine::askToReadyAgain(int seat) {
    Seat& s = seatAt(seat);
    s.seatingDue = false;
    for (int o = 0; o < 4; ++o) sendTo(*s.link, server::seatName(bit(o), seatAt(o).profile.Account));
    sendTo(*s.link, server::userInfo(kOwnProfile, s.profile, server::ProfileExtras{.noProps = !m_options.props}));
    sendReadyMarks(*s.link);
    tell(*s.link, QStringLiteral("座位有变动，请重新点击【继续】按钮准备。"));
}

bool TableEngine::releaseGoneSeats() {
    const bool stays = m_options.dealsWithoutPersons || personCount() > 0;
    for (int s = 0; s < 4; ++s) {
        Seat& seat = seatAt(s);
        if (!seat.person || !seat.leaving) continue;
        if (!seat.released) {
            seat.released = true;
            if (onSeatFreed) onSeatFreed(seat.profile.Account, seat.why);
        }
        if (stays) computerTakesSeat(s);
    }
    if (!stays) stop();
    return stays;
}

void TableEngine::personGone(const tablehost::SeatLink& link, tablehost::LeaveReason why) {
    if (watching(link)) {
        removeWatcher(link);
        return;
    }
    const int seat = seatOfLink(link);
    if (seat < 0) return;
    Seat& s = seatAt(seat);
    s.link = nullptr;
    s.leaving = true;
    s.why = why;
    sendWatchersAway(seat);
    if (m_handRunning) {
        notable(QStringLiteral("seat %1 %2 during the hand: a computer player plays it to the hand's end")
                    .arg(seat)
                    .arg(why == tablehost::LeaveReason::Lost ? "was lost" : "left"));
        playForSeat(seat);
        return;
    }
    releaseGoneSeats();
}

bool TableEngine::reattach(tablehost::SeatLink& link, const QString& account, std::uint32_t reconnectId) {
    if (!m_handRunning || reconnectId == 0) return false;
    for (int seat = 0; seat < 4; ++seat) {
        Seat& s = seatAt(seat);
        if (!s.person || !s.leaving || s.why != tablehost::LeaveReason::Lost || s.reconnectId != reconnectId ||
            s.profile.Account != account)
            continue;
        s.link = &link;
        s.leaving = false;
        s.away = false;
        s.lateTurns = 0;
        sendTo(link, server::reconnectResult(true));
        sendSnapshot(link);
        report(QStringLiteral("seat %1 is back: its person plays it again").arg(seat));
        return true;
    }
    return false;
}

bool TableEngine::keepsReconnect(const QString& account, std::uint32_t reconnectId) const {
    if (!m_handRunning || reconnectId == 0) return false;
    for (int seat = 0; seat < 4; ++seat) {
        const Seat& s = seatAt(seat);
        const bool leftForGood = s.leaving && s.why != tablehost::LeaveReason::Lost;
        if (s.person && !leftForGood && s.reconnectId == reconnectId && s.profile.Account == account) return true;
    }
    return false;
}

void TableEngine::addWatcher(tablehost::SeatLink& link, int seat) {
    m_watchers.push_back({&link, seat});
    sendTo(link, server::enterTableResult(EnterAccepted, static_cast<rt::Integer>(m_options.turnSeconds)));
    for (int s = 0; s < 4; ++s) sendTo(link, server::seatName(bit(s), seatAt(s).profile.Account));
    // A watching client takes the round setup before the fourth profile, then the snapshot.
    if (m_handRunning)
        sendTo(link, server::roundSetup(bit(m_dealer), static_cast<rt::Integer>(m_dice[0]),
                                        static_cast<rt::Integer>(m_dice[1]), m_wild, m_indicator));
    for (int s = 0; s < 4; ++s) sendTo(link, server::userInfo(bit(s), seatAt(s).profile));
    if (m_handRunning) sendSnapshot(link);
}

void TableEngine::removeWatcher(const tablehost::SeatLink& link) {
    std::erase_if(m_watchers, [&](const Watcher& w) { return w.link == &link; });
}

void TableEngine::stop() {
    ++m_epoch;
    stopCountdown();
    ++m_prompt;
    m_phase = Phase::Idle;
    m_handRunning = false;
    m_awaitingClaims = 0;
}

// --- The demo's watched table -------------------------------------------------------------

// A watcher joins a hand under way: the first hand is dealt and called before it
// comes in, then the seating (the round setup before the fourth profile), the
// snapshot of the dealt hand, and from there the hand as it is played.
void TableEngine::watchFromTheDeal(tablehost::SeatLink& link, int seat) {
    shuffleAndCut();
    dealSilently();
    m_callTou = 1 + m_random.below(5);
    m_callMo = m_random.below(6);
    m_phase = Phase::Dealing;
    m_handRunning = true;
    addWatcher(link, seat);
    report(QStringLiteral("a client watches seat %1 of four computer players").arg(seat));
    later(m_options.dealDelayMs, [this] { drawFor(m_dealer, false); });
}

void TableEngine::dealSilently() {
    for (int round = 0; round < 4; ++round)
        for (int step = 0; step < 4; ++step) {
            Hand& hand = seatAt((m_dealer + step) % 4).hand;
            for (int k = 0; k < (round < 3 ? 4 : 1); ++k) hand.concealed.push_back(m_wall->drawHead());
        }
}

// Each seat's melds and concealed tiles, its discards still in its row, the wall
// images in use and the tail; a concealed kong under its own tag, which the send turns
// into open entries, face down for a connection that does not see the seat.
void TableEngine::sendSnapshot(tablehost::SeatLink& link) {
    const auto used = static_cast<rt::Integer>(kTileCount - m_wall->remaining() + 1);
    const auto tail = static_cast<rt::Integer>(snapshotTail());
    for (int s = 0; s < 4; ++s) {
        const Seat& seat = seatAt(s);
        std::vector<server::SnapshotEntry> entries;
        for (const Meld& m : seat.hand.melds) {
            const rt::Byte tag =
                m.kind == MeldKind::ConcealedKong ? kSnapshotConcealedKongTag : layout::kSnapshotOpenTag;
            for (Tile t : m.tiles) entries.push_back({tag, t});
            if (m.isKong()) entries.push_back({tag, m.tiles[0]});
        }
        for (Tile t : seat.hand.concealed) entries.push_back({layout::kSnapshotConcealedTag, t});
        sendTo(link, server::tableSnapshot(bit(s), static_cast<rt::Byte>(seat.discards.size()), used, tail, entries));
    }
}

// The client puts the tail at its start (the dealt wall's head less two) moved by the
// least tail value of the series, plus one when it is odd or less three when even.
int TableEngine::snapshotTail() const {
    const int delta = ((m_wall->tail() - m_wallStartHead - 110) % kTileCount + 2 * kTileCount) % kTileCount;
    return delta % 2 == 0 ? (delta + kTileCount - 1) % kTileCount : delta + 3;
}

// Before a deal: each person's reconnect id for this hand, unguessable, in the next-table frame.
void TableEngine::sendReconnectIds() {
    for (int s = 0; s < 4; ++s) {
        Seat& seat = seatAt(s);
        if (!seat.link) continue;
        do seat.reconnectId = QRandomGenerator::system()->generate();
        while (seat.reconnectId == 0);
        server::ContinueFields fields;
        fields.seatBits = bit(m_dealer);
        fields.reconnectId = static_cast<rt::Long>(seat.reconnectId);
        sendToSeat(s, server::continueRequest(ContinueNextTable, fields));
    }
}

// --- Readiness -----------------------------------------------------------------------------

void TableEngine::readyFrom(int seat) {
    Seat& s = seatAt(seat);
    s.ready = true;
    // A person's client clears its seat bits at its ready for a seat change, until the new seating.
    if (s.person && seatChanging()) s.seatBitsCleared = true;
    send(server::playerReady(s.profile.Account));
    // Its client says at the sheet that a deal is coming: the wait is told again.
    if (s.person && s.link && m_recordsWait) tellRecordsWait(*s.link);
    if (s.person) awaitLatePersons(seat);
    if (!everySeatReady()) return;
    later(seatChanging() ? m_options.seatChangeMs : m_options.dealDelayMs, [this] {
        if (m_phase != Phase::AwaitReady || !everySeatReady()) return;
        m_dealPauseOver = true;
        dealWhenDue();
    });
}

bool TableEngine::everySeatReady() const {
    return std::all_of(m_seats.begin(), m_seats.end(), [](const Seat& s) { return s.ready; });
}

void TableEngine::dealWhenDue() {
    if (!m_dealPauseOver || m_watcherSheetUp || !everySeatReady() || m_recordsWait) return;
    if (!m_options.dealsWithoutPersons && personCount() == 0) return;
    m_dealPauseOver = false;
    // No hand is dealt to a person at 0 gold (one who sat down with none): the gold check
    // first; the computer player who takes the seat gets ready, and then the deal.
    bool sentAway = false;
    for (int s = 0; s < 4; ++s)
        if (outOfGold(s)) {
            sendAway(s);
            sentAway = true;
        }
    if (sentAway) {
        releaseGoneSeats();
        return;
    }
    topUpComputers();
    // The seat change ends with the new seating (here the seats stay as they were).
    if (seatChanging()) sendSeatingToAll();
    startHand();
}

void TableEngine::topUpComputers() {
    for (int s = 0; s < 4; ++s) {
        Seat& seat = seatAt(s);
        if (seat.person || seat.profile.Gold > 0) continue;
        const auto change = static_cast<std::int64_t>(seat.startingGold - seat.profile.Gold);
        seat.profile.Gold = seat.startingGold;
        // A watcher sees the watched seat in its own place, whose gold the own-gold frame changes.
        for (tablehost::SeatLink* link : links())
            sendTo(*link, watching(*link) && seatOfLink(*link) == s ? server::ownGold(change)
                                                                    : server::userGold(change, seat.profile.Account));
        send(systemLine(bit(s), QStringLiteral("%1的金币用完了，已补回初始金币%2。")
                                    .arg(seat.profile.Nickname)
                                    .arg(seat.startingGold, 0, 'f', 0)));
        report(QStringLiteral("seat %1 had no gold left and got its starting gold back").arg(s));
    }
}

void TableEngine::personActs(int seat) {
    Seat& s = seatAt(seat);
    s.lateTurns = 0;
    if (!s.away) return;
    s.away = false;
    notable(QStringLiteral("seat %1 acts again: its person plays it").arg(seat));
    tellEverybody(QStringLiteral("%1回来了，接着自己打牌。").arg(s.profile.Nickname));
}

// --- Nobody holds the table ------------------------------------------------------------------

bool TableEngine::latePerson(int seat) const {
    const Seat& s = seatAt(seat);
    return s.person && s.link && !s.leaving && !s.ready;
}

bool TableEngine::anyPersonReady() const {
    return std::any_of(m_seats.begin(), m_seats.end(),
                       [](const Seat& s) { return s.person && s.link && !s.leaving && s.ready; });
}

int TableEngine::readyTimeOf(int seat) const {
    const int own = seatAt(seat).readyTimeMs;
    return own >= 0 ? own : m_options.readyDeadlineMs;
}

int TableEngine::secondsOf(int ms) { return std::max(1, (ms + 999) / 1000); }

void TableEngine::shortenReadyTime(int seat, int ms) { seatAt(seat).readyTimeMs = ms; }

// Each ready gives the persons not yet ready the whole time again, counted from the
// last of the others' readies; the one who readied is told whom the table waits for.
void TableEngine::awaitLatePersons(int seat) {
    if (m_options.readyDeadlineMs < 0 || m_phase != Phase::AwaitReady || m_recordsWait) return;
    QStringList late;
    int longest = 0;
    for (int s = 0; s < 4; ++s)
        if (latePerson(s)) {
            late << seatAt(s).profile.Nickname;
            longest = std::max(longest, readyTimeOf(s));
        }
    if (late.isEmpty()) return;
    restartReadyDeadline();
    if (seatAt(seat).link)
        tell(*seatAt(seat).link, QStringLiteral("正在等待%1准备，%2秒内未准备将离开本桌。")
                                     .arg(late.join(QStringLiteral("、")))
                                     .arg(secondsOf(longest)));
}

void TableEngine::restartReadyDeadline() {
    if (m_options.readyDeadlineMs < 0 || m_phase != Phase::AwaitReady || m_recordsWait || !anyPersonReady()) return;
    int shortest = -1;
    for (int s = 0; s < 4; ++s) {
        if (!latePerson(s)) continue;
        Seat& seat = seatAt(s);
        seat.readyLeftMs = readyTimeOf(s);
        shortest = shortest < 0 ? seat.readyLeftMs : std::min(shortest, seat.readyLeftMs);
        if (seat.readyWarned) continue;
        seat.readyWarned = true;
        tell(*seat.link, QStringLiteral("已有玩家准备，请在%1秒内点击【继续】按钮准备，否则将离开本桌。")
                             .arg(secondsOf(seat.readyLeftMs)));
    }
    if (shortest < 0) return;
    m_readyCountdownMs = shortest;
    restartCountdown(shortest, Countdown::Ready);
}

// Sending one away gives its seat to a computer player, which clears the others'
// readies: they are asked again and get their time from then, so the persons who
// leave are the ones late when the time ran out, taken first.
void TableEngine::readyDeadlinePassed() {
    if (m_phase != Phase::AwaitReady || m_recordsWait || !anyPersonReady()) return;
    std::vector<int> out;
    int shortest = -1;
    for (int s = 0; s < 4; ++s) {
        if (!latePerson(s)) continue;
        Seat& seat = seatAt(s);
        seat.readyLeftMs -= m_readyCountdownMs;
        if (seat.readyLeftMs <= 0)
            out.push_back(s);
        else
            shortest = shortest < 0 ? seat.readyLeftMs : std::min(shortest, seat.readyLeftMs);
    }
    if (shortest > 0) {
        m_readyCountdownMs = shortest;
        restartCountdown(shortest, Countdown::Ready);
    }
    for (int s : out)
        if (latePerson(s)) sendAwayNotReady(s);
}

// The person leaves as by a leave between hands; its client shows the notice and
// ends its stay, as after the host's end.
void TableEngine::sendAwayNotReady(int seat) {
    tablehost::SeatLink& link = *seatAt(seat).link;
    const int seconds = secondsOf(readyTimeOf(seat));
    sendTo(link, server::notice(QStringLiteral("您%1秒内没有准备，已离开本桌。").arg(seconds)));
    notable(QStringLiteral("seat %1 was not ready %2 s after the others: it leaves the table").arg(seat).arg(seconds));
    personGone(link, tablehost::LeaveReason::NotReady);
}

void TableEngine::tellRecordsWait(tablehost::SeatLink& link) {
    tell(link, QStringLiteral("本桌正在保存牌局记录，暂不发牌。"));
    tell(link, QStringLiteral("记录保存后继续发牌，请稍候。"));
}

void TableEngine::waitForRecords(bool waiting) {
    if (waiting == m_recordsWait) return;
    m_recordsWait = waiting;
    if (waiting) {
        if (m_countdownFor == Countdown::Ready) stopCountdown();
        return;
    }
    // The persons not ready get their whole time again from here.
    restartReadyDeadline();
    dealWhenDue();
}

} // namespace tableengine
