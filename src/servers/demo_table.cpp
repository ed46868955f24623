#include "servers/demo_table.h"

#include "protocol/command_catalogue.h"
#include "runtime/gbk.h"
#include "servers/demo_props.h"

#include <QDateTime>
#include <QTimer>

#include <algorithm>
#include <cstdlib>

namespace demotable {
namespace {

using protocol::CommandFrame;
namespace off = protocol::frame_offset;
using namespace protocol;

constexpr rt::Integer kBaseStake = 100;

// The three computer players: account, nickname, title, level, gold, avatar, sex.
struct ComputerProfile {
    const char* account;
    const char16_t* nickname;
    const char16_t* title;
    const char16_t* level;
    double gold;
    const char* avatar;
    rt::Byte sex;
};
// The fourth plays only at a watched table.
constexpr ComputerProfile kComputers[4] = {
    {"qingzhu", u"青竹", u"雀友", u"三段", 8600, "w3", 0},
    {"bailu", u"白鹭", u"雀圣", u"九段", 25400, "m5", 1},
    {"laozhou", u"老周", u"棋迷", u"初段", 3200, "m8", 1},
    {"zhuying", u"竹影", u"雀侠", u"五段", 12800, "w6", 0},
};
// Wall images a snapshot of a freshly dealt hand covers: the deal and the indicator.
constexpr rt::Integer kDealtImages = 4 * 13 + 1;
// The snapshot's tail value for a wall whose tail has not been drawn from.
constexpr rt::Integer kUntouchedTail = 111;

Tile tileOf(const CommandFrame& f, int i) { return static_cast<Tile>(valueOf(f, i) & 0xFF); }

QString tileText(Tile t) { return QStringLiteral("0x%1").arg(t, 2, 16, QLatin1Char('0')); }

} // namespace

int valueOf(const CommandFrame& f, int i) { return f[off::kValues + 2 * i] << 8 | f[off::kValues + 2 * i + 1]; }

QString frameLogLine(const CommandFrame& f, qint64 msSinceStart) {
    const int command = f[off::kCmdLow];
    const std::optional<CommandEntry> entry = findCommand(static_cast<rt::Integer>(command));
    const QString name =
        entry ? QStringLiteral("%1 (%2)").arg(QLatin1String(entry->name.data(), entry->name.size())).arg(command)
              : QStringLiteral("command %1 (not in the catalogue)").arg(command);
    const int seatBit = f[off::kSeatBit];
    const int seat = seatBit == 1 ? 0 : seatBit == 2 ? 1 : seatBit == 4 ? 2 : seatBit == 8 ? 3 : -1;
    const QString who = seat >= 0 ? QStringLiteral("seat %1").arg(seat) : QStringLiteral("seat bit %1").arg(seatBit);
    QStringList values;
    for (int i = 0; i < 4; ++i) values << QStringLiteral("0x%1").arg(valueOf(f, i), 4, 16, QLatin1Char('0'));
    return QStringLiteral("frame +%1.%2 s: %3, %4, values %5")
        .arg(msSinceStart / 1000)
        .arg(msSinceStart % 1000, 3, 10, QLatin1Char('0'))
        .arg(name, who, values.join(u' '));
}

DemoTable::DemoTable(loopback::GameServer& server, DemoOptions options)
    : m_server(server), m_options(std::move(options)),
      m_random(m_options.seed != 0 ? m_options.seed : static_cast<std::uint32_t>(QDateTime::currentMSecsSinceEpoch())) {
    m_gold = m_options.keptGold;
    m_server.onClientConnected = [this] { onConnected(); };
    m_server.onFrame = [this](const QByteArray& bytes) { onFrame(bytes); };
    m_sinceStart.start();
    m_startedAt = QDateTime::currentMSecsSinceEpoch();
}

void DemoTable::report(const QString& line) {
    if (m_options.log) m_options.log(line);
}

void DemoTable::reject(const QString& why, int command) {
    const QString line = QStringLiteral("error: command %1 %2").arg(command).arg(why);
    m_errors.push_back(line);
    report(line);
}

void DemoTable::send(const CommandFrame& frame) { m_server.send(frameBytes(frame)); }

void DemoTable::later(int ms, std::function<void()> work) {
    const unsigned epoch = m_epoch;
    auto due = [this, epoch, work = std::move(work)] {
        // A watched table pauses once its watcher is gone; the next login starts afresh.
        if (epoch == m_epoch && (!m_options.watch || m_server.hasClient())) work();
    };
    if (m_options.after)
        m_options.after(ms, std::move(due));
    else
        QTimer::singleShot(ms, this, std::move(due));
}

// --- Frames from the client ----------------------------------------------------------

void DemoTable::onConnected() {
    // A new connection starts a new stay at the table.
    ++m_epoch;
    m_phase = Phase::AwaitLogin;
    report(QStringLiteral("client connected"));
}

void DemoTable::onFrame(const QByteArray& bytes) {
    CommandFrame frame;
    for (int i = 0; i < protocol::kFrameSize; ++i) frame[i] = static_cast<rt::Byte>(bytes[i]);
    const int command = frame[off::kCmdLow];
    if (m_options.logFrames) report(frameLogLine(frame, m_sinceStart.elapsed()));

    if (m_phase == Phase::AwaitLogin) {
        if (command != CmdEnterTable || frame[layout::kLoginMark] != 1)
            reject(QStringLiteral("before the login"), command);
        else if (m_options.watch)
            watcherLogin();
        else
            login(frame);
        return;
    }
    if (m_options.watch) {
        watcherFrame(frame);
        return;
    }
    if (!fromPlayer(frame)) return;
    switch (command) {
    case CmdChat: chatFrom(frame); return;
    case CmdKeepAlive: return; // allowed at any time at the table
    case CmdPropsMessage: propsFrom(frame); return;
    case CmdContinue: continueFrom(frame); return;
    case CmdDealerCall: {
        const int tou = valueOf(frame, 1), mo = valueOf(frame, 3);
        if (m_phase != Phase::AwaitCall) {
            reject(QStringLiteral("arrives while no call is open"), command);
        } else if (tou < 1 || tou > 5 || mo < 0 || mo > 5) {
            reject(QStringLiteral("calls %1 头 %2 摸, outside 1..5 and 0..5: taken as 5 头 5 摸").arg(tou).arg(mo),
                   command);
            finishCall(5, 5);
        } else {
            finishCall(tou, mo);
        }
        return;
    }
    case CmdDiscard:
    case CmdOperation:
        if (m_phase == Phase::PlayerTurn)
            playerTurnFrame(frame);
        else if (m_phase == Phase::PlayerClaim)
            playerClaimFrame(frame);
        else if (command == CmdOperation && valueOf(frame, 0) == OpPass) {
            // A countdown ended after its prompt was settled: nothing for the user to act on.
            if (m_options.logFrames) report(QStringLiteral("a late pass, ignored"));
        } else
            reject(QStringLiteral("arrives while the player has no prompt"), command);
        return;
    default: reject(QStringLiteral("is not a frame a client sends at the table"), command);
    }
}

bool DemoTable::fromPlayer(const CommandFrame& frame) {
    const int command = frame[off::kCmdLow];
    const int seatBit = frame[off::kSeatBit];
    const rt::Byte playerBit = bit(m_options.playerSeat);
    if (seatBit == playerBit) {
        // A props message is the plug-in's frame, with the seat bit the plug-in keeps:
        // it tells nothing of the client's own seat bits.
        if (command != CmdPropsMessage) m_seatBitsCleared = false;
        return true;
    }
    if (seatBit == 0 && m_seatBitsCleared && (command == CmdChat || command == CmdKeepAlive)) return true;
    reject(QStringLiteral("names seat bit %1, the player sits at %2").arg(seatBit).arg(playerBit), command);
    return false;
}

void DemoTable::continueFrom(const CommandFrame& frame) {
    const int kind = valueOf(frame, 3);
    const int player = m_options.playerSeat;
    if (kind == ContinueLeave) {
        report(QStringLiteral("the player left the table"));
        ++m_epoch;
        m_phase = Phase::AwaitLogin;
        return;
    }
    // A ready sent before the client took the gold check that followed the request to continue.
    if (kind == ContinueReady && m_phase == Phase::SentAway) {
        if (m_options.logFrames) report(QStringLiteral("a ready after the gold check, ignored"));
        return;
    }
    if (kind != ContinueReady || m_phase != Phase::AwaitReady || m_seats[static_cast<std::size_t>(player)].ready) {
        reject(QStringLiteral("(continue %1) is not due now").arg(kind), CmdContinue);
        return;
    }
    readyFrom(player);
}

void DemoTable::playerTurnFrame(const CommandFrame& frame) {
    const int command = frame[off::kCmdLow];
    const int seat = m_options.playerSeat;
    Hand& hand = m_seats[static_cast<std::size_t>(seat)].hand;
    if (command == CmdDiscard) {
        const Tile t = tileOf(frame, 3);
        if ((valueOf(frame, 3) & 0x4000) == 0)
            repromptTurn(QStringLiteral("carries no discard flag"), command);
        else if (hand.count(t) == 0)
            repromptTurn(QStringLiteral("discards %1, which the hand does not hold").arg(tileText(t)), command);
        else
            discard(seat, t);
        return;
    }
    const int op = valueOf(frame, 0);
    if (op == OpPass) return; // the time-out play passes before it discards
    if ((op & m_offeredMask) == 0 || (op & (op - 1)) != 0) {
        repromptTurn(QStringLiteral("claims %1, not offered (mask %2)").arg(op).arg(m_offeredMask), command);
        return;
    }
    const TurnClaims claims = claimsOnTurn(hand, m_wild);
    if (op == OpWin) {
        win(seat, true, m_lastDrawn);
    } else if (op == OpConcealedKong) {
        const Tile t = tileOf(frame, 1);
        if (std::find(claims.concealedKongs.begin(), claims.concealedKongs.end(), t) == claims.concealedKongs.end())
            repromptTurn(QStringLiteral("concealed kong of %1 is not in the hand").arg(tileText(t)), command);
        else
            kong(seat, op, t);
    } else if (op == OpAddedKong) {
        const Tile t = tileOf(frame, 3);
        if (std::find(claims.addedKongs.begin(), claims.addedKongs.end(), t) == claims.addedKongs.end())
            repromptTurn(QStringLiteral("added kong of %1 has no pung").arg(tileText(t)), command);
        else
            kong(seat, op, t);
    } else {
        repromptTurn(QStringLiteral("claims %1 on the own turn").arg(op), command);
    }
}

void DemoTable::repromptTurn(const QString& why, int command) {
    reject(why + QStringLiteral(": the turn is prompted again"), command);
    send(server::turnPrompt(bit(m_options.playerSeat), static_cast<rt::Integer>(m_offeredMask),
                            static_cast<rt::Byte>(m_options.turnSeconds)));
}

void DemoTable::refuseClaim(const QString& why, int command) {
    reject(why + QStringLiteral(": taken as a pass"), command);
    resolveClaims(std::nullopt);
}

void DemoTable::playerClaimFrame(const CommandFrame& frame) {
    const int command = frame[off::kCmdLow];
    if (command != CmdOperation) {
        refuseClaim(QStringLiteral("arrives while the player may only claim or pass"), command);
        return;
    }
    const int op = valueOf(frame, 0);
    if (op == OpPass) {
        resolveClaims(std::nullopt);
        return;
    }
    if ((op & m_offeredMask) == 0 || (op & (op - 1)) != 0) {
        refuseClaim(QStringLiteral("claims %1, not offered (mask %2)").arg(op).arg(m_offeredMask), command);
        return;
    }
    Claim claim{m_options.playerSeat, op, {tileOf(frame, 1), tileOf(frame, 2), tileOf(frame, 3)}};
    const std::array<Tile, 3> same{m_discard, m_discard, m_discard};
    bool valid = true;
    if (op == OpChow) {
        std::array<Tile, 3> sorted = claim.tiles;
        std::sort(sorted.begin(), sorted.end());
        valid =
            std::find(m_playerClaims.chows.begin(), m_playerClaims.chows.end(), sorted) != m_playerClaims.chows.end();
        claim.tiles = sorted;
    } else if (op == OpPung || op == OpExposedKong) {
        valid = claim.tiles == same;
    } else if (op == OpWin) {
        claim.tiles = same;
    } else {
        valid = false;
    }
    if (!valid) {
        refuseClaim(
            QStringLiteral("claim %1 names tiles %2 %3 %4 that do not fit the discard %5")
                .arg(op)
                .arg(tileText(claim.tiles[0]), tileText(claim.tiles[1]), tileText(claim.tiles[2]), tileText(m_discard)),
            command);
        return;
    }
    resolveClaims(claim);
}

// --- Seating and readiness --------------------------------------------------------------

void DemoTable::login(const CommandFrame& frame) {
    const int player = m_options.playerSeat;
    QString account = protocol::bytesAsChars(frame, layout::kLoginAccount, layout::kAccountBytes);
    if (account.isEmpty()) account = QStringLiteral("player");
    seatFour(account);

    send(server::enterTableResult(EnterAccepted, static_cast<rt::Integer>(m_options.turnSeconds), 0, m_options.adPage));
    // The seat names, then the own profile and one profile per seat. The seat-name
    // series locks the ready button and the own profile frees it, so the own
    // profile comes after the seat names, as a game server sends them.
    sendSeating();
    // The client names no seat until it has taken this seating.
    m_seatBitsCleared = true;
    report(QStringLiteral("seated %1 at seat %2 with three computer players").arg(account).arg(player));
    endHand();
}

QStringList computerAccounts() {
    QStringList accounts;
    for (int c = 0; c < 3; ++c) accounts << QString::fromLatin1(kComputers[c].account);
    return accounts;
}

// The four seats' profiles: the player's (unless the table is watched) and
// computer players'; the first dealer.
void DemoTable::seatFour(const QString& account) {
    keepAccounts();
    m_propsSettlementDue = false;
    for (int s = 0, c = 0; s < 4; ++s) {
        Seat& seat = m_seats[static_cast<std::size_t>(s)];
        seat = Seat{};
        protocol::UserInfo& p = seat.profile;
        if (s == m_options.playerSeat && !m_options.watch) {
            seat.computer = false;
            p.Account = account;
            p.Nickname = account;
            p.Title = QStringLiteral("新手");
            p.LevelName = QStringLiteral("入门");
            p.Gold = 10000;
            p.Avatar = QStringLiteral("m1");
            p.Sex = 1;
        } else {
            const ComputerProfile& cp = kComputers[c++];
            p.Account = QString::fromLatin1(cp.account);
            p.Nickname = QString::fromUtf16(cp.nickname);
            p.Title = QString::fromUtf16(cp.title);
            p.LevelName = QString::fromUtf16(cp.level);
            p.Gold = cp.gold;
            p.Avatar = QString::fromLatin1(cp.avatar);
            p.Sex = cp.sex;
        }
        p.Location = QStringLiteral("演示");
        p.Points = 1000 + 100 * s;
        p.Credit = 100;
        p.LoginCount = 12 + s;
        p.UserId = watchedUserId(s);
        seat.startingGold = p.Gold;
        // An account that its last stay left without gold sits down with its starting gold.
        if (const auto kept = m_gold.find(p.Account); kept != m_gold.end() && kept->second > 0) p.Gold = kept->second;
    }
    m_dealer = m_options.firstDealer >= 0 ? m_options.firstDealer % 4 : m_random.below(4);
    m_handsPlayed = 0;
    m_lastOutcome = HandOutcome::None;
}

void DemoTable::keepAccounts() {
    for (const Seat& s : m_seats)
        if (!s.profile.Account.isEmpty()) m_gold[s.profile.Account] = s.profile.Gold;
}

// --- Watching ---------------------------------------------------------------------------

// A watcher joins a hand under way: the first hand is dealt and called before it
// comes in, then the seating (the round setup before the fourth profile), the
// snapshot of the dealt hand, and from there the hand as it is played.
void DemoTable::watcherLogin() {
    seatFour(QString());
    shuffleAndCut();
    dealSilently();
    m_callTou = 1 + m_random.below(5);
    m_callMo = m_random.below(6);

    send(server::enterTableResult(EnterAccepted, static_cast<rt::Integer>(m_options.turnSeconds)));
    for (int s = 0; s < 4; ++s) send(server::seatName(bit(s), m_seats[static_cast<std::size_t>(s)].profile.Account));
    send(server::roundSetup(bit(m_dealer), static_cast<rt::Integer>(m_dice[0]), static_cast<rt::Integer>(m_dice[1]),
                            m_wild, m_indicator));
    for (int s = 0; s < 4; ++s) send(server::userInfo(bit(s), m_seats[static_cast<std::size_t>(s)].profile));
    sendSnapshot();
    report(QStringLiteral("a client watches seat %1 of four computer players").arg(m_options.playerSeat));
    later(m_options.dealDelayMs, [this] { drawFor(m_dealer, false); });
}

void DemoTable::dealSilently() {
    for (int round = 0; round < 4; ++round)
        for (int step = 0; step < 4; ++step) {
            Hand& hand = m_seats[static_cast<std::size_t>((m_dealer + step) % 4)].hand;
            for (int k = 0; k < (round < 3 ? 4 : 1); ++k) hand.concealed.push_back(m_wall->drawHead());
        }
}

// Each seat's concealed tiles; no melds or discards yet.
void DemoTable::sendSnapshot() {
    for (int s = 0; s < 4; ++s) {
        std::vector<server::SnapshotEntry> entries;
        for (Tile t : m_seats[static_cast<std::size_t>(s)].hand.concealed)
            entries.push_back({layout::kSnapshotConcealedTag, t});
        send(server::tableSnapshot(bit(s), 0, kDealtImages, kUntouchedTail, entries));
    }
}

// A watching client plays no part: its keep-alives and chat are allowed, its
// leave ends the watch, anything else is refused.
void DemoTable::watcherFrame(const CommandFrame& frame) {
    const int command = frame[off::kCmdLow];
    switch (command) {
    case CmdChat: reject(QStringLiteral("from a watching client, which sends no chat: not passed on"), command); return;
    case CmdKeepAlive:
    case CmdPropsMessage: return;
    case CmdContinue:
        if (valueOf(frame, 3) == ContinueLeave) {
            report(QStringLiteral("the watcher left"));
            ++m_epoch;
            m_phase = Phase::AwaitLogin;
            return;
        }
        break;
    default: break;
    }
    reject(QStringLiteral("comes from a watching client"), command);
}

void DemoTable::readyFrom(int seat) {
    m_seats[static_cast<std::size_t>(seat)].ready = true;
    // The player's client clears its seat bits at its ready for a seat change, until the new seating.
    if (!computer(seat) && seatChanging()) m_seatBitsCleared = true;
    send(server::playerReady(m_seats[static_cast<std::size_t>(seat)].profile.Account));
    if (!std::all_of(m_seats.begin(), m_seats.end(), [](const Seat& s) { return s.ready; })) return;
    later(seatChanging() ? m_options.seatChangeMs : m_options.dealDelayMs, [this] {
        m_dealPauseOver = true;
        dealWhenDue();
    });
}

void DemoTable::dealWhenDue() {
    if (!m_dealPauseOver || m_watcherSheetUp) return;
    m_dealPauseOver = false;
    topUpComputers();
    // The seat change ends with the new seating (here the seats stay as they were).
    if (seatChanging()) sendSeating();
    startHand();
}

// The seat names, the player's own profile and the four seats' profiles. A watcher
// gets no own profile: it takes the profiles after a seating as the four seats', so
// a fifth would stand in for a seat.
void DemoTable::sendSeating() {
    const int player = m_options.playerSeat;
    for (int s = 0; s < 4; ++s) send(server::seatName(bit(s), m_seats[static_cast<std::size_t>(s)].profile.Account));
    const server::ProfileExtras extras{.noProps = !m_options.props};
    if (!m_options.watch) send(server::userInfo(15, m_seats[static_cast<std::size_t>(player)].profile, extras));
    for (int s = 0; s < 4; ++s) send(server::userInfo(bit(s), m_seats[static_cast<std::size_t>(s)].profile, extras));
}

bool DemoTable::seatChanging() const { return m_options.seatShuffle && m_handsPlayed == 1; }

void DemoTable::askToContinue() {
    server::ContinueFields fields;
    fields.byte11 = seatChanging() ? 1 : 0;
    send(server::continueRequest(ContinueAsk, fields));
}

// Between hands: the computer players get ready one by one, the player by its frame.
void DemoTable::endHand() {
    m_phase = Phase::AwaitReady;
    for (Seat& s : m_seats) s.ready = false;
    m_dealPauseOver = false;
    // The deal takes a watcher's sheet away, and four computer players are ready at once.
    m_watcherSheetUp = m_options.watch;
    if (m_watcherSheetUp)
        later(m_options.watchedSheetMs, [this] {
            m_watcherSheetUp = false;
            dealWhenDue();
        });
    for (int s = 0, k = 1; s < 4; ++s)
        if (m_seats[static_cast<std::size_t>(s)].computer)
            later(k++ * m_options.computerDelayMs, [this, s] { readyFrom(s); });
}

// --- A hand ---------------------------------------------------------------------------------

void DemoTable::startHand() {
    m_phase = Phase::Dealing;
    m_propsSettlementDue = false;
    shuffleAndCut();
    const std::array<int, 4>& dice = m_dice;
    send(server::roundSetup(bit(m_dealer), static_cast<rt::Integer>(dice[0]), static_cast<rt::Integer>(dice[1]), m_wild,
                            m_indicator));
    send(server::handStart(bit(m_dealer), {static_cast<rt::Integer>(dice[0]), static_cast<rt::Integer>(dice[1]),
                                           static_cast<rt::Integer>(dice[2]), static_cast<rt::Integer>(dice[3])}));
    later(m_options.dealDelayMs, [this] { dealRound(0, 0); });
}

// A new hand's wall (shuffled, broken by the dice), wild tile and empty hands.
void DemoTable::shuffleAndCut() {
    for (Seat& s : m_seats) s.hand = Hand{};
    std::vector<Tile> tiles = fullTileSet();
    shuffleTiles(tiles, m_random);
    for (int& d : m_dice) d = 1 + m_random.below(6);
    m_wall.emplace(std::move(tiles), Wall::breakPosition(m_dealer, m_dice));
    // The indicator is a suited tile; the wild tile is the next rank of its suit.
    const std::vector<Tile> suited = [] {
        std::vector<Tile> v = fullTileSet();
        v.erase(std::remove(v.begin(), v.end(), kGreenDragon), v.end());
        return v;
    }();
    m_indicator = suited[static_cast<std::size_t>(m_random.below(static_cast<int>(suited.size())))];
    m_wild = static_cast<Tile>((m_indicator & 0xF0) | (rankOf(m_indicator) % 9 + 1));
    m_discarder = -1;
    m_discard = 0;
}

// Three rounds of four tiles from the dealer on, then one tile each: thirteen.
void DemoTable::dealRound(int round, int step) {
    const int seat = (m_dealer + step) % 4;
    Hand& hand = m_seats[static_cast<std::size_t>(seat)].hand;
    if (round < 3) {
        std::array<rt::Integer, 4> four{};
        for (auto& t : four) {
            t = m_wall->drawHead();
            hand.concealed.push_back(static_cast<Tile>(t));
        }
        send(server::dealFour(bit(seat), four));
    } else {
        const Tile t = m_wall->drawHead();
        hand.concealed.push_back(t);
        send(server::drawTile(bit(seat), t));
    }
    if (step < 3)
        later(m_options.dealDelayMs, [this, round, step] { dealRound(round, step + 1); });
    else if (round < 3)
        later(m_options.dealDelayMs, [this, round] { dealRound(round + 1, 0); });
    else
        later(m_options.dealDelayMs, [this] { openCall(); });
}

void DemoTable::openCall() {
    send(server::dealerCall(bit(m_dealer), 0, 0));
    if (!computer(m_dealer)) {
        m_phase = Phase::AwaitCall;
        return;
    }
    m_phase = Phase::ComputerAct;
    later(m_options.computerDelayMs, [this] { finishCall(1 + m_random.below(5), m_random.below(6)); });
}

void DemoTable::finishCall(int tou, int mo) {
    m_callTou = tou;
    m_callMo = mo;
    m_phase = Phase::Dealing;
    send(server::dealerCall(bit(m_dealer), static_cast<rt::Integer>(tou), static_cast<rt::Integer>(mo)));
    send(server::wildTile(m_wild, m_indicator));
    later(m_options.dealDelayMs, [this] { drawFor(m_dealer, false); });
}

void DemoTable::drawFor(int seat, bool fromTail) {
    if (m_wall->empty()) {
        drawnHand();
        return;
    }
    const Tile t = fromTail ? m_wall->drawTail() : m_wall->drawHead();
    m_seats[static_cast<std::size_t>(seat)].hand.concealed.push_back(t);
    m_lastDrawn = t;
    m_lastDrawFromTail = fromTail;
    send(server::drawTile(bit(seat), t));
    turn(seat, true);
}

// The seat is to discard: after a draw it may also kong or win.
void DemoTable::turn(int seat, bool afterDraw) {
    m_turnSeat = seat;
    const auto seconds = static_cast<rt::Byte>(m_options.turnSeconds);
    if (computer(seat)) {
        m_phase = Phase::ComputerAct;
        send(server::turnPrompt(bit(seat), 0, seconds));
        if (m_options.holdComputerTurns) {
            report(QStringLiteral("holding the turn of seat %1").arg(seat));
            return;
        }
        later(m_options.computerDelayMs, [this, seat, afterDraw] { computerTurn(seat, afterDraw); });
        return;
    }
    m_offeredMask = 0;
    if (afterDraw) {
        const TurnClaims claims = claimsOnTurn(m_seats[static_cast<std::size_t>(seat)].hand, m_wild);
        if (!claims.concealedKongs.empty()) m_offeredMask |= OpConcealedKong;
        if (!claims.addedKongs.empty()) m_offeredMask |= OpAddedKong;
        if (claims.win) m_offeredMask |= OpWin;
    }
    m_phase = Phase::PlayerTurn;
    send(server::turnPrompt(bit(seat), static_cast<rt::Integer>(m_offeredMask), seconds));
}

void DemoTable::computerTurn(int seat, bool afterDraw) {
    Hand& hand = m_seats[static_cast<std::size_t>(seat)].hand;
    if (afterDraw) {
        const TurnClaims claims = claimsOnTurn(hand, m_wild);
        if (claims.win && m_options.computersWin) {
            win(seat, true, m_lastDrawn);
            return;
        }
        if (!claims.concealedKongs.empty() && claims.concealedKongs.front() != m_wild) {
            kong(seat, OpConcealedKong, claims.concealedKongs.front());
            return;
        }
        if (!claims.addedKongs.empty() && claims.addedKongs.front() != m_wild) {
            kong(seat, OpAddedKong, claims.addedKongs.front());
            return;
        }
    }
    discard(seat, chooseDiscard(hand, m_wild));
}

void DemoTable::kong(int seat, int op, Tile tile) {
    Hand& hand = m_seats[static_cast<std::size_t>(seat)].hand;
    if (op == OpConcealedKong) {
        layConcealedKong(hand, tile);
        send(server::operation(bit(seat), OpConcealedKong, tile, tile, tile));
    } else {
        layAddedKong(hand, tile);
        send(server::operation(bit(seat), OpAddedKong, 0, 0, tile));
    }
    m_phase = Phase::Dealing;
    later(m_options.dealDelayMs, [this, seat] { drawFor(seat, true); });
}

void DemoTable::discard(int seat, Tile tile) {
    m_seats[static_cast<std::size_t>(seat)].hand.remove(tile);
    m_discarder = seat;
    m_discard = tile;
    send(server::discard(bit(seat), tile));
    openClaims();
}

// The player is offered what it may claim; the computer players decide at once.
// No chow is offered: the client has no button to show for it, so a chow prompt
// would light only the pass and hold the table for its countdown.
void DemoTable::openClaims() {
    const int player = m_options.playerSeat;
    m_offeredMask = 0;
    if (m_discarder != player && !computer(player)) {
        m_playerClaims = claimsOnDiscard(m_seats[static_cast<std::size_t>(player)].hand, m_discard,
                                         player == next(m_discarder), m_wild);
        if (m_playerClaims.pung) m_offeredMask |= OpPung;
        if (m_playerClaims.exposedKong && !m_wall->empty()) m_offeredMask |= OpExposedKong;
        if (m_playerClaims.win) m_offeredMask |= OpWin;
    }
    if (m_offeredMask != 0) {
        m_offeredMask |= OpPass;
        m_phase = Phase::PlayerClaim;
        send(server::turnPrompt(bit(player), static_cast<rt::Integer>(m_offeredMask),
                                static_cast<rt::Byte>(m_options.turnSeconds)));
        return;
    }
    m_phase = Phase::ComputerAct;
    later(m_options.computerDelayMs, [this] { resolveClaims(std::nullopt); });
}

std::optional<DemoTable::Claim> DemoTable::computerClaim(int seat) const {
    const Hand& hand = m_seats[static_cast<std::size_t>(seat)].hand;
    const DiscardClaims c = claimsOnDiscard(hand, m_discard, seat == next(m_discarder), m_wild);
    if (c.win && m_options.computersWin) return Claim{seat, OpWin, {m_discard, m_discard, m_discard}};
    if (m_discard == m_wild) return std::nullopt;
    if (c.exposedKong && !m_wall->empty()) return Claim{seat, OpExposedKong, {m_discard, m_discard, m_discard}};
    if (c.pung) return Claim{seat, OpPung, {m_discard, m_discard, m_discard}};
    return std::nullopt;
}

// The strongest claim wins: a win (the nearest seat after the discarder), then a
// kong or pung, then a chow. Nobody: the next seat draws.
void DemoTable::resolveClaims(std::optional<Claim> playerClaim) {
    const auto rank = [](int op) { return op == OpWin ? 3 : op == OpChow ? 1 : 2; };
    std::optional<Claim> best;
    for (int k = 1; k < 4; ++k) {
        const int seat = (m_discarder + k) % 4;
        const std::optional<Claim> c = computer(seat) ? computerClaim(seat) : playerClaim;
        if (c && (!best || rank(c->op) > rank(best->op))) best = c;
    }
    if (!best) {
        m_phase = Phase::Dealing;
        drawFor(next(m_discarder), false);
        return;
    }
    applyClaim(*best);
}

void DemoTable::applyClaim(const Claim& claim) {
    Hand& hand = m_seats[static_cast<std::size_t>(claim.seat)].hand;
    if (claim.op == OpWin) {
        win(claim.seat, false, m_discard);
        return;
    }
    send(server::operation(bit(claim.seat), static_cast<rt::Integer>(claim.op), claim.tiles[0], claim.tiles[1],
                           claim.tiles[2]));
    if (claim.op == OpExposedKong) {
        layExposedKong(hand, m_discard);
        m_phase = Phase::Dealing;
        later(m_options.dealDelayMs, [this, seat = claim.seat] { drawFor(seat, true); });
        return;
    }
    if (claim.op == OpPung)
        layPung(hand, m_discard);
    else
        layChow(hand, claim.tiles, m_discard);
    turn(claim.seat, false);
    if (claim.op == OpPung) afterPungChat(claim.seat);
}

// --- The end of a hand -------------------------------------------------------------------

// Every seat's concealed tiles, up to four a frame; the winner's winning tile last;
// the first frame names the wall tiles that would have come next.
void DemoTable::revealHands(int winner, Tile winningTile) {
    std::vector<rt::Byte> hidden;
    for (Tile t : m_wall->peekTail(2)) hidden.push_back(t);
    for (Tile t : m_wall->peekHead(3)) hidden.push_back(t);
    bool first = true;
    for (int s = 0; s < 4; ++s) {
        std::vector<Tile> tiles = m_seats[static_cast<std::size_t>(s)].hand.concealed;
        if (s == winner) {
            const auto it = std::find(tiles.begin(), tiles.end(), winningTile);
            if (it != tiles.end()) tiles.erase(it);
            tiles.push_back(winningTile);
        }
        for (std::size_t i = 0; i < tiles.size(); i += 4) {
            std::vector<rt::Integer> chunk;
            for (std::size_t k = i; k < std::min(tiles.size(), i + 4); ++k) chunk.push_back(tiles[k]);
            send(server::revealHands(bit(s), chunk,
                                     first ? std::span<const rt::Byte>(hidden) : std::span<const rt::Byte>()));
            first = false;
        }
    }
}

void DemoTable::win(int seat, bool selfDrawn, Tile winningTile) {
    m_phase = Phase::Dealing;
    Hand& winnerHand = m_seats[static_cast<std::size_t>(seat)].hand;
    if (!selfDrawn) winnerHand.concealed.push_back(winningTile);
    send(server::operation(bit(seat), OpWin, 0, 0, winningTile));
    atWinChat(seat);
    revealHands(seat, winningTile);

    const int units = selfDrawn ? 3 : 1;
    const std::array<std::int64_t, 4> amounts = settle(seat, selfDrawn);
    propsScore(DEMO_PROPS_HAND_WON);
    for (int s = 0; s < 4; ++s) send(server::handEnd(bit(s), amounts[static_cast<std::size_t>(s)]));
    for (int s = 0; s < 4; ++s) {
        protocol::UserInfo& p = m_seats[static_cast<std::size_t>(s)].profile;
        const std::int64_t change = amounts[static_cast<std::size_t>(s)];
        if (change > 0) ++p.Wins;
        if (change < 0) ++p.Losses;
        // Rows 2..47 from byte 16: the win type (row 6), the dealer (row 14), the
        // gold change (rows 22..29, row 30 = 2 when negative), the level name
        // (rows 31..46) and the units shown after a pattern (row 47).
        std::array<rt::Byte, 46> rows{};
        const auto row = [&rows](int r) -> rt::Byte& { return rows[static_cast<std::size_t>(r - 2)]; };
        if (s == seat) row(6) = selfDrawn ? 3 : 1;
        if (s == m_dealer) row(14) = 1;
        const std::uint64_t magnitude =
            change < 0 ? static_cast<std::uint64_t>(-change) : static_cast<std::uint64_t>(change);
        for (int i = 0; i < 8; ++i) row(22 + i) = static_cast<rt::Byte>(magnitude >> (8 * i));
        row(30) = change < 0 ? 2 : 0;
        const QByteArray level = gbk::encode(p.LevelName).left(16);
        for (int i = 0; i < level.size(); ++i) row(31 + i) = static_cast<rt::Byte>(level[i]);
        row(47) = s == seat ? 0 : static_cast<rt::Byte>(units);
        send(server::handResult(bit(s), kBaseStake, 1, 1, rows));
    }
    m_lastOutcome = HandOutcome::Won;
    m_lastWinner = seat;
    report(QStringLiteral("hand %1 won by seat %2 (%3)")
               .arg(m_handsPlayed + 1)
               .arg(seat)
               .arg(selfDrawn ? "self-drawn" : "on a discard"));
    // The dealer keeps the deal after a win of its own.
    if (seat != m_dealer) m_dealer = next(m_dealer);
    ++m_handsPlayed;
    continueOrSendAway();
}

// Amounts: a win on a discard is one unit paid by the discarder, a self-drawn win
// three units from each other seat; the dealer's call multiplies what the dealer
// wins or pays. Nobody pays more than its gold, so every seat's gold moves by
// exactly its amount on the sheet.
std::array<std::int64_t, 4> DemoTable::settle(int winner, bool selfDrawn) {
    std::array<std::int64_t, 4> amounts{};
    const int units = selfDrawn ? 3 : 1;
    for (int s = 0; s < 4; ++s) {
        if (s == winner || (!selfDrawn && s != m_discarder)) continue;
        const bool dealerInvolved = s == m_dealer || winner == m_dealer;
        const int factor = dealerInvolved ? (selfDrawn ? std::max(1, m_callTou + m_callMo) : m_callTou) : 1;
        const std::int64_t owed = std::int64_t{kBaseStake} * units * factor;
        const auto gold = static_cast<std::int64_t>(m_seats[static_cast<std::size_t>(s)].profile.Gold);
        const std::int64_t pay = std::clamp<std::int64_t>(gold, 0, owed);
        amounts[static_cast<std::size_t>(s)] -= pay;
        amounts[static_cast<std::size_t>(winner)] += pay;
    }
    for (int s = 0; s < 4; ++s)
        m_seats[static_cast<std::size_t>(s)].profile.Gold += static_cast<double>(amounts[static_cast<std::size_t>(s)]);
    return amounts;
}

void DemoTable::continueOrSendAway() {
    if (playerOutOfGold()) {
        sendAway();
        return;
    }
    askToContinue();
    endHand();
}

bool DemoTable::playerOutOfGold() const {
    return !m_options.watch && m_seats[static_cast<std::size_t>(m_options.playerSeat)].profile.Gold <= 0;
}

// The gold check names the seats that stay; the client of a seat it leaves out
// shows the hand's sheet, says its gold is short and leaves the table.
void DemoTable::sendAway() {
    server::ContinueFields fields;
    fields.seatBits = static_cast<rt::Byte>(15 & ~bit(m_options.playerSeat));
    send(server::continueRequest(ContinueGoldCheck, fields));
    report(QStringLiteral("the player has no gold left and is sent away from the table"));
    ++m_epoch;
    m_phase = Phase::SentAway;
}

void DemoTable::topUpComputers() {
    for (int s = 0; s < 4; ++s) {
        Seat& seat = m_seats[static_cast<std::size_t>(s)];
        if (!seat.computer || seat.profile.Gold > 0) continue;
        const auto change = static_cast<std::int64_t>(seat.startingGold - seat.profile.Gold);
        seat.profile.Gold = seat.startingGold;
        // A watcher sees the watched seat in its own place, whose gold the own-gold frame changes.
        send(m_options.watch && s == m_options.playerSeat ? server::ownGold(change)
                                                          : server::userGold(change, seat.profile.Account));
        send(server::chat(bit(s), 0, 0, 0,
                          QStringLiteral("系统提示: %1的金币用完了，已补回初始金币%2。")
                              .arg(seat.profile.Nickname)
                              .arg(seat.startingGold, 0, 'f', 0)));
        report(QStringLiteral("seat %1 had no gold left and got its starting gold back").arg(s));
    }
}

// The plug-in settles a hand only when its score frame came before the hand's end
// was settled, so the frame goes ahead of the hand-end and result frames.
void DemoTable::propsScore(int outcome) {
    if (!m_options.props) return;
    CommandFrame frame{};
    frame[off::kCmdLow] = CmdPropsScore;
    frame[off::kSeatBit] = bit(m_options.playerSeat);
    frame[off::kValues + 1] = static_cast<rt::Byte>(outcome);
    send(frame);
    m_propsSettlementDue = !m_options.watch;
}

// The coin changes the plug-in gave the client's sheet, so that the table's
// accounts and the player's panels agree from hand to hand. One settlement a
// hand, after its score frame and before the next hand; a change beyond what the
// demo's items give is refused whole. A settlement that leaves the player without
// gold meets the gold check before the next deal; one that comes after the gold
// check (the plug-in settled before its client took the check) is not booked.
void DemoTable::propsFrom(const CommandFrame& frame) {
    if (valueOf(frame, 0) != DEMO_PROPS_SETTLEMENT) return; // the greeting
    if (m_phase == Phase::SentAway) {
        if (m_options.logFrames) report(QStringLiteral("a props settlement after the gold check, not booked"));
        return;
    }
    if (!m_propsSettlementDue) {
        reject(QStringLiteral("settles props while no hand's props settlement is open"), CmdPropsMessage);
        return;
    }
    const std::optional<std::array<std::int32_t, 4>> changes = settlementOf(frame);
    if (!changes) return;
    m_propsSettlementDue = false;
    bookSettlement(*changes);
    if (playerOutOfGold()) sendAway();
}

std::optional<std::array<std::int32_t, 4>> DemoTable::settlementOf(const CommandFrame& frame) {
    std::array<std::int32_t, 4> changes{};
    for (int s = 0; s < 4; ++s) {
        const int at = DEMO_PROPS_AMOUNTS + 4 * s;
        const auto change =
            static_cast<std::int32_t>(std::uint32_t{frame[at]} << 24 | std::uint32_t{frame[at + 1]} << 16 |
                                      std::uint32_t{frame[at + 2]} << 8 | std::uint32_t{frame[at + 3]});
        if (std::abs(std::int64_t{change}) > DEMO_PROPS_LARGEST_AMOUNT) {
            reject(QStringLiteral("settles a props change of %1 for seat %2, beyond ±%3: refused")
                       .arg(change)
                       .arg(s)
                       .arg(DEMO_PROPS_LARGEST_AMOUNT),
                   CmdPropsMessage);
            return std::nullopt;
        }
        changes[static_cast<std::size_t>(s)] = change;
    }
    return changes;
}

// A profile carries no gold below 0.
void DemoTable::bookSettlement(const std::array<std::int32_t, 4>& changes) {
    for (int s = 0; s < 4; ++s) {
        double& gold = m_seats[static_cast<std::size_t>(s)].profile.Gold;
        gold = std::max(0.0, gold + changes[static_cast<std::size_t>(s)]);
    }
}

void DemoTable::drawnHand() {
    m_phase = Phase::Dealing;
    revealHands(-1, 0);
    propsScore(DEMO_PROPS_HAND_DRAWN);
    for (int s = 0; s < 4; ++s) send(server::handEnd(bit(s), 0));
    m_lastOutcome = HandOutcome::Drawn;
    m_lastWinner = -1;
    report(QStringLiteral("hand %1 drawn: the wall is exhausted").arg(m_handsPlayed + 1));
    ++m_handsPlayed;
    continueOrSendAway();
}

} // namespace demotable
