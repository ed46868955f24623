// The hand's flow: the deal, the dealer's call, draws, turns, discards and claims,
// a win or a drawn hand with its reveal, amounts and result rows, the payments and
// the gold check. Who sits where, what each connection is sent and the frames that
// come in are in table_seats.cpp, table_intake.cpp and table_chat.cpp.
#include "table_engine/table_engine.h"

#include "protocol/command_catalogue.h"
#include "runtime/gbk.h"
#include "table_engine/demo_props.h"

#include <QTimer>

#include <algorithm>

namespace tableengine {
namespace {

using protocol::CommandFrame;
using namespace protocol;

constexpr rt::Integer kBaseStake = 100;

} // namespace

int valueOf(const CommandFrame& f, int i) {
    namespace off = protocol::frame_offset;
    return f[off::kValues + 2 * i] << 8 | f[off::kValues + 2 * i + 1];
}

int seatOfBit(int seatBit) {
    for (int s = 0; s < 4; ++s)
        if (seatBit == 1 << s) return s;
    return -1;
}

CommandFrame systemLine(rt::Byte seatBit, const QString& text) {
    return server::chat(seatBit, 0, 0, 0, QStringLiteral("系统提示: ") + text);
}

// Unseeded, every draw comes from the system's random source: tables started together
// deal apart, and no hand tells another.
TableEngine::TableEngine(EngineOptions options)
    : m_options(std::move(options)),
      m_random(m_options.seed != 0 ? SeededRandom(m_options.seed) : SeededRandom::system()),
      m_chatRandom(m_options.seed * 2654435761u + 1) {
    for (const auto& [account, gold] : m_options.keptGold) keepGold(account, gold);
    m_countdown.setSingleShot(true);
    connect(&m_countdown, &QTimer::timeout, this, [this] { countdownDue(); });
    m_clock.start();
}

void TableEngine::report(const QString& line) {
    if (m_options.log) m_options.log(line);
}

void TableEngine::notable(const QString& line) {
    if (m_options.events)
        m_options.events(line);
    else
        report(line);
}

bool TableEngine::reject(const QString& why, int command) {
    const QString line = QStringLiteral("error: command %1 %2").arg(command).arg(why);
    if (m_errors.size() >= kKeptErrors) m_errors.erase(m_errors.begin());
    m_errors.push_back(line);
    report(line);
    return false;
}

void TableEngine::tell(tablehost::SeatLink& link, const QString& text) {
    const int seat = seatOfLink(link);
    sendTo(link, systemLine(seat >= 0 ? bit(seat) : 0, text));
}

void TableEngine::tellEverybody(const QString& text) {
    for (tablehost::SeatLink* link : links()) tell(*link, text);
}

void TableEngine::later(int ms, std::function<void()> work) {
    const unsigned epoch = m_epoch;
    auto due = [this, epoch, work = std::move(work)] {
        if (epoch == m_epoch && !(m_options.paused && m_options.paused())) work();
    };
    if (m_options.after)
        m_options.after(ms, std::move(due));
    else
        QTimer::singleShot(ms, this, std::move(due));
}

bool TableEngine::computer(int seat) const {
    const Seat& s = seatAt(seat);
    return !s.person || s.leaving || s.away || s.link == nullptr;
}

// --- Between hands ------------------------------------------------------------------------

// Between hands: the computer players get ready one by one, the persons by their frames.
void TableEngine::endHand() {
    m_phase = Phase::AwaitReady;
    ++m_readyRound;
    stopCountdown();
    for (Seat& s : m_seats) {
        s.ready = false;
        s.readyWarned = false;
    }
    m_dealPauseOver = false;
    // The deal takes a watcher's sheet away, and computer players (or a quick person) are
    // ready at once: a watched table gives its watchers the hand's end and the sheet first.
    m_watcherSheetUp = !m_watchers.empty();
    if (m_watcherSheetUp)
        later(m_options.watchedSheetMs, [this] {
            m_watcherSheetUp = false;
            dealWhenDue();
        });
    for (int s = 0, k = 1; s < 4; ++s)
        if (!seatAt(s).person) {
            const unsigned round = m_readyRound;
            later(k++ * m_options.computerDelayMs, [this, s, round] {
                if (round == m_readyRound && m_phase == Phase::AwaitReady && !seatAt(s).person) readyFrom(s);
            });
        }
}

void TableEngine::askToContinue() {
    server::ContinueFields fields;
    fields.byte11 = seatChanging() ? 1 : 0;
    send(server::continueRequest(ContinueAsk, fields));
}

bool TableEngine::seatChanging() const { return m_options.seatShuffle && m_handsPlayed == 1; }

// After a hand's sheets (won or drawn): a person left without gold meets the gold-short
// end; everybody else gets the request to continue. Nothing of a hand is dealt to a
// person at 0, and the table stops when no person stays.
void TableEngine::continueOrSendAway() {
    m_handRunning = false;
    for (int s = 0; s < 4; ++s)
        if (outOfGold(s)) sendAway(s);
    askToContinue();
    if (releaseGoneSeats()) endHand();
    if (onBetweenHands) onBetweenHands();
}

bool TableEngine::outOfGold(int seat) const {
    const Seat& s = seatAt(seat);
    return s.person && !s.leaving && s.link != nullptr && s.profile.Gold <= 0;
}

// The gold check names the seats that stay; the client of the seat it leaves out shows
// the hand's sheet, says its gold is short and leaves the table. Its seat is a computer
// player's again; nothing of this stay is booked after it.
void TableEngine::sendAway(int seat) {
    Seat& s = seatAt(seat);
    server::ContinueFields fields;
    fields.seatBits = static_cast<rt::Byte>(15 & ~bit(seat));
    sendToSeat(seat, server::continueRequest(ContinueGoldCheck, fields));
    const QString account = s.profile.Account;
    sendWatchersAway(seat);
    s.link = nullptr;
    s.leaving = true;
    s.why = tablehost::LeaveReason::SentAway;
    if (onSentAway) onSentAway(seat, account);
}

// --- A hand -------------------------------------------------------------------------------

void TableEngine::startHand() {
    m_phase = Phase::Dealing;
    m_handRunning = true;
    m_propsSettlementDue = false;
    // A late answer to a prompt of an earlier hand answers nothing of this one.
    for (Seat& s : m_seats) {
        s.latePrompt = Phase::Idle;
        s.lateMask = 0;
    }
    shuffleAndCut();
    if (m_options.reconnectIds) sendReconnectIds();
    const std::array<int, 4>& dice = m_dice;
    send(server::roundSetup(bit(m_dealer), static_cast<rt::Integer>(dice[0]), static_cast<rt::Integer>(dice[1]), m_wild,
                            m_indicator));
    send(server::handStart(bit(m_dealer), {static_cast<rt::Integer>(dice[0]), static_cast<rt::Integer>(dice[1]),
                                           static_cast<rt::Integer>(dice[2]), static_cast<rt::Integer>(dice[3])}));
    later(m_options.dealDelayMs, [this] { dealRound(0, 0); });
}

// A new hand's wall (shuffled, broken by the dice), wild tile and empty hands.
void TableEngine::shuffleAndCut() {
    for (Seat& s : m_seats) {
        s.hand = Hand{};
        s.discards.clear();
    }
    std::vector<Tile> tiles = fullTileSet();
    shuffleTiles(tiles, m_random);
    for (int& d : m_dice) d = 1 + m_random.below(6);
    m_wall.emplace(std::move(tiles), Wall::breakPosition(m_dealer, m_dice));
    m_wallStartHead = m_wall->head();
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
void TableEngine::dealRound(int round, int step) {
    const int seat = (m_dealer + step) % 4;
    Hand& hand = seatAt(seat).hand;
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

void TableEngine::openCall() {
    send(server::dealerCall(bit(m_dealer), 0, 0));
    if (!computer(m_dealer)) {
        m_phase = Phase::AwaitCall;
        armCountdown();
        return;
    }
    m_phase = Phase::ComputerAct;
    later(m_options.computerDelayMs, [this] { finishCall(1 + m_random.below(5), m_random.below(6)); });
}

void TableEngine::finishCall(int tou, int mo) {
    m_callTou = tou;
    m_callMo = mo;
    m_phase = Phase::Dealing;
    send(server::dealerCall(bit(m_dealer), static_cast<rt::Integer>(tou), static_cast<rt::Integer>(mo)));
    send(server::wildTile(m_wild, m_indicator));
    later(m_options.dealDelayMs, [this] { drawFor(m_dealer, false); });
}

void TableEngine::drawFor(int seat, bool fromTail) {
    if (m_wall->empty()) {
        drawnHand();
        return;
    }
    const Tile t = fromTail ? m_wall->drawTail() : m_wall->drawHead();
    seatAt(seat).hand.concealed.push_back(t);
    m_lastDrawn = t;
    send(server::drawTile(bit(seat), t));
    turn(seat, true);
}

int TableEngine::turnMask(int seat, bool afterDraw) const {
    int mask = 0;
    if (afterDraw) {
        const TurnClaims claims = claimsOnTurn(seatAt(seat).hand, m_wild);
        if (!claims.concealedKongs.empty()) mask |= OpConcealedKong;
        if (!claims.addedKongs.empty()) mask |= OpAddedKong;
        if (claims.win) mask |= OpWin;
    }
    return mask;
}

// The seat is to discard: after a draw it may also kong or win. The others see the
// countdown without what the seat may do.
void TableEngine::turn(int seat, bool afterDraw) {
    m_turnSeat = seat;
    m_turnAfterDraw = afterDraw;
    const auto seconds = static_cast<rt::Byte>(m_options.turnSeconds);
    if (computer(seat)) {
        m_phase = Phase::ComputerAct;
        // A person who is away sees its own turn's countdown and may still discard.
        if (seatAt(seat).away) seatAt(seat).latePrompt = Phase::PersonTurn;
        send(server::turnPrompt(bit(seat), 0, seconds));
        if (m_options.holdComputerTurns) {
            report(QStringLiteral("holding the turn of seat %1").arg(seat));
            return;
        }
        later(m_options.computerDelayMs, [this, seat, afterDraw] { computerTurn(seat, afterDraw); });
        return;
    }
    m_offeredMask = turnMask(seat, afterDraw);
    m_phase = Phase::PersonTurn;
    // The person sees what it may do; everybody else (its watchers too) the countdown alone.
    send(server::turnPrompt(bit(seat), static_cast<rt::Integer>(m_offeredMask), seconds));
    armCountdown();
}

void TableEngine::computerTurn(int seat, bool afterDraw) {
    Hand& hand = seatAt(seat).hand;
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

void TableEngine::kong(int seat, int op, Tile tile) {
    Hand& hand = seatAt(seat).hand;
    if (op == OpConcealedKong) {
        layConcealedKong(hand, tile);
        // Its tile goes to the seat's person alone: the others see it face down.
        send(server::operation(bit(seat), OpConcealedKong, tile, tile, tile));
    } else {
        layAddedKong(hand, tile);
        send(server::operation(bit(seat), OpAddedKong, 0, 0, tile));
    }
    m_phase = Phase::Dealing;
    later(m_options.dealDelayMs, [this, seat] { drawFor(seat, true); });
}

void TableEngine::discard(int seat, Tile tile) {
    Seat& s = seatAt(seat);
    s.hand.remove(tile);
    s.discards.push_back(tile);
    m_discarder = seat;
    m_discard = tile;
    send(server::discard(bit(seat), tile));
    openClaims();
}

// Each person is offered what its hand may claim; the computer players decide at
// once. No chow is offered: the client has no button to show for it, so a chow prompt
// would light only the pass and hold the table for its countdown.
void TableEngine::openClaims() {
    m_awaitingClaims = 0;
    m_claimMask = {};
    m_answers = {};
    for (int s = 0; s < 4; ++s) {
        if (s == m_discarder || computer(s)) continue;
        const DiscardClaims claims = claimsOnDiscard(seatAt(s).hand, m_discard, s == next(m_discarder), m_wild);
        int mask = 0;
        if (claims.pung) mask |= OpPung;
        if (claims.exposedKong && !m_wall->empty()) mask |= OpExposedKong;
        if (claims.win) mask |= OpWin;
        if (mask == 0) continue;
        m_claimsOf[static_cast<std::size_t>(s)] = claims;
        m_claimMask[static_cast<std::size_t>(s)] = mask | OpPass;
        m_awaitingClaims |= bit(s);
    }
    if (m_awaitingClaims != 0) {
        m_phase = Phase::PersonClaim;
        for (int s = 0; s < 4; ++s)
            if ((m_awaitingClaims & bit(s)) != 0)
                send(server::turnPrompt(bit(s), static_cast<rt::Integer>(m_claimMask[static_cast<std::size_t>(s)]),
                                        static_cast<rt::Byte>(m_options.turnSeconds)));
        armCountdown();
        return;
    }
    m_phase = Phase::ComputerAct;
    later(m_options.computerDelayMs, [this] { resolveClaims(); });
}

std::optional<TableEngine::Claim> TableEngine::computerClaim(int seat) const {
    const Hand& hand = seatAt(seat).hand;
    const DiscardClaims c = claimsOnDiscard(hand, m_discard, seat == next(m_discarder), m_wild);
    if (c.win && m_options.computersWin) return Claim{seat, OpWin, {m_discard, m_discard, m_discard}};
    if (m_discard == m_wild) return std::nullopt;
    if (c.exposedKong && !m_wall->empty()) return Claim{seat, OpExposedKong, {m_discard, m_discard, m_discard}};
    if (c.pung) return Claim{seat, OpPung, {m_discard, m_discard, m_discard}};
    return std::nullopt;
}

void TableEngine::claimAnswer(int seat, std::optional<Claim> claim) {
    m_answers[static_cast<std::size_t>(seat)] = claim;
    m_awaitingClaims &= ~bit(seat);
    if (m_awaitingClaims == 0) resolveClaims();
}

// The strongest claim wins: a win (the nearest seat after the discarder), then a kong
// or pung, then a chow. Nobody: the next seat draws.
void TableEngine::resolveClaims() {
    ++m_prompt;
    m_awaitingClaims = 0;
    const auto rank = [](int op) { return op == OpWin ? 3 : op == OpChow ? 1 : 2; };
    std::optional<Claim> best;
    for (int k = 1; k < 4; ++k) {
        const int seat = (m_discarder + k) % 4;
        const bool prompted = m_claimMask[static_cast<std::size_t>(seat)] != 0;
        const std::optional<Claim> c = prompted         ? m_answers[static_cast<std::size_t>(seat)]
                                       : computer(seat) ? computerClaim(seat)
                                                        : std::nullopt;
        if (c && (!best || rank(c->op) > rank(best->op))) best = c;
    }
    if (!best) {
        m_phase = Phase::Dealing;
        drawFor(next(m_discarder), false);
        return;
    }
    applyClaim(*best);
}

void TableEngine::applyClaim(const Claim& claim) {
    Hand& hand = seatAt(claim.seat).hand;
    std::vector<Tile>& row = seatAt(m_discarder).discards;
    if (!row.empty() && row.back() == m_discard) row.pop_back();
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

// --- A person's countdown -------------------------------------------------------------------

void TableEngine::armCountdown() {
    m_countdownPrompt = ++m_prompt;
    if (m_options.lateAfterMs < 0) return;
    restartCountdown(m_options.lateAfterMs, Countdown::Prompt);
}

// A timer per prompt would leave thousands alive on a busy host (each lives its whole
// countdown, answered or not), and the event loop's timer list grows with them.
void TableEngine::restartCountdown(int ms, Countdown what) {
    m_countdownFor = what;
    const unsigned run = ++m_countdownRun;
    if (!m_options.after) {
        m_countdown.start(ms);
        return;
    }
    later(ms, [this, run] {
        if (run == m_countdownRun) countdownDue();
    });
}

void TableEngine::stopCountdown() {
    ++m_countdownRun;
    m_countdown.stop();
}

void TableEngine::countdownDue() {
    if (m_options.paused && m_options.paused()) return;
    if (m_countdownFor == Countdown::Ready)
        readyDeadlinePassed();
    else
        countdownRanOut(m_countdownPrompt);
}

// The prompt ran out: the table plays for each person it waits on, as the client's
// time-out plays; the third in a row hands the seat to a computer player until the
// person acts again.
void TableEngine::countdownRanOut(unsigned prompt) {
    if (prompt != m_prompt) return;
    std::vector<int> late;
    if (m_phase == Phase::PersonTurn || m_phase == Phase::AwaitCall)
        late.push_back(m_phase == Phase::AwaitCall ? m_dealer : m_turnSeat);
    else if (m_phase == Phase::PersonClaim)
        for (int s = 0; s < 4; ++s)
            if ((m_awaitingClaims & bit(s)) != 0) late.push_back(s);
    for (int s : late) {
        Seat& seat = seatAt(s);
        seat.latePrompt = m_phase;
        seat.lateMask = m_phase == Phase::PersonClaim ? m_claimMask[static_cast<std::size_t>(s)] : m_offeredMask;
        if (m_options.logFrames)
            report(QStringLiteral("the countdown of seat %1 ran out: the table plays for it").arg(s));
        if (++seat.lateTurns >= kLateTurnsForComputer && !seat.away) {
            seat.away = true;
            notable(QStringLiteral("seat %1 let %2 countdowns in a row run out: a computer player plays for it")
                        .arg(s)
                        .arg(kLateTurnsForComputer));
            tellEverybody(QStringLiteral("%1连续%2次超时，由电脑代打，%1出牌后恢复。")
                              .arg(seat.profile.Nickname)
                              .arg(kLateTurnsForComputer));
        }
    }
    if (m_phase == Phase::AwaitCall) {
        finishCall(5, 5);
        return;
    }
    if (m_phase == Phase::PersonTurn) {
        const int seat = m_turnSeat;
        Hand& hand = seatAt(seat).hand;
        const bool drawnHeld = m_turnAfterDraw && hand.count(m_lastDrawn) > 0;
        discard(seat, drawnHeld ? m_lastDrawn : chooseDiscard(hand, m_wild));
        return;
    }
    if (m_phase == Phase::PersonClaim) {
        for (int s : late) m_awaitingClaims &= ~bit(s);
        resolveClaims();
    }
}

// A computer player takes over the seat's part of the moment (its person left or was lost).
void TableEngine::playForSeat(int seat) {
    if (m_phase == Phase::AwaitCall && seat == m_dealer) {
        ++m_prompt;
        m_phase = Phase::ComputerAct;
        later(m_options.computerDelayMs, [this] { finishCall(1 + m_random.below(5), m_random.below(6)); });
    } else if (m_phase == Phase::PersonTurn && seat == m_turnSeat) {
        ++m_prompt;
        m_phase = Phase::ComputerAct;
        const bool afterDraw = m_turnAfterDraw;
        later(m_options.computerDelayMs, [this, seat, afterDraw] { computerTurn(seat, afterDraw); });
    } else if (m_phase == Phase::PersonClaim && (m_awaitingClaims & bit(seat)) != 0) {
        claimAnswer(seat, computerClaim(seat));
    }
}

// --- The end of a hand ----------------------------------------------------------------------

// Every seat's concealed tiles, up to four a frame; the winner's winning tile last;
// the first frame names the wall tiles that would have come next.
void TableEngine::revealHands(int winner, Tile winningTile) {
    std::vector<rt::Byte> hidden;
    for (Tile t : m_wall->peekTail(2)) hidden.push_back(t);
    for (Tile t : m_wall->peekHead(3)) hidden.push_back(t);
    bool first = true;
    for (int s = 0; s < 4; ++s) {
        std::vector<Tile> tiles = seatAt(s).hand.concealed;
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

void TableEngine::win(int seat, bool selfDrawn, Tile winningTile) {
    m_phase = Phase::Dealing;
    ++m_prompt;
    Hand& winnerHand = seatAt(seat).hand;
    if (!selfDrawn) winnerHand.concealed.push_back(winningTile);
    send(server::operation(bit(seat), OpWin, 0, 0, winningTile));
    atWinChat(seat);
    revealHands(seat, winningTile);

    const int units = selfDrawn ? 3 : 1;
    const std::array<std::int64_t, 4> amounts = settle(seat, selfDrawn);
    propsScore(DEMO_PROPS_HAND_WON);
    for (int s = 0; s < 4; ++s) send(server::handEnd(bit(s), amounts[static_cast<std::size_t>(s)]));
    for (int s = 0; s < 4; ++s) {
        protocol::UserInfo& p = seatAt(s).profile;
        const std::int64_t change = amounts[static_cast<std::size_t>(s)];
        // A person's wins and losses are its account's, which nothing keeps: they stay 0.
        if (change > 0 && !seatAt(s).person) ++p.Wins;
        if (change < 0 && !seatAt(s).person) ++p.Losses;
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
    if (onHandEnd) onHandEnd(amounts);
    continueOrSendAway();
}

// Amounts: a win on a discard is one unit paid by the discarder, a self-drawn win
// three units from each other seat; the dealer's call multiplies what the dealer
// wins or pays. Nobody pays more than its gold, so every seat's gold moves by
// exactly its amount on the sheet.
std::array<std::int64_t, 4> TableEngine::settle(int winner, bool selfDrawn) {
    std::array<std::int64_t, 4> amounts{};
    const int units = selfDrawn ? 3 : 1;
    for (int s = 0; s < 4; ++s) {
        if (s == winner || (!selfDrawn && s != m_discarder)) continue;
        const bool dealerInvolved = s == m_dealer || winner == m_dealer;
        const int factor = dealerInvolved ? (selfDrawn ? std::max(1, m_callTou + m_callMo) : m_callTou) : 1;
        const std::int64_t owed = std::int64_t{kBaseStake} * units * factor;
        const auto gold = static_cast<std::int64_t>(seatAt(s).profile.Gold);
        const std::int64_t pay = std::clamp<std::int64_t>(gold, 0, owed);
        amounts[static_cast<std::size_t>(s)] -= pay;
        amounts[static_cast<std::size_t>(winner)] += pay;
    }
    for (int s = 0; s < 4; ++s) seatAt(s).profile.Gold += static_cast<double>(amounts[static_cast<std::size_t>(s)]);
    return amounts;
}

void TableEngine::drawnHand() {
    m_phase = Phase::Dealing;
    ++m_prompt;
    revealHands(-1, 0);
    propsScore(DEMO_PROPS_HAND_DRAWN);
    for (int s = 0; s < 4; ++s) send(server::handEnd(bit(s), 0));
    m_lastOutcome = HandOutcome::Drawn;
    m_lastWinner = -1;
    report(QStringLiteral("hand %1 drawn: the wall is exhausted").arg(m_handsPlayed + 1));
    ++m_handsPlayed;
    if (onHandEnd) onHandEnd({});
    continueOrSendAway();
}

// The plug-in settles a hand only when its score frame came before the hand's end
// was settled, so the frame goes ahead of the hand-end and result frames: to each
// seat's connections with that seat's bit.
void TableEngine::propsScore(int outcome) {
    if (!m_options.props) return;
    for (int s = 0; s < 4; ++s) {
        CommandFrame frame{};
        frame[protocol::frame_offset::kCmdLow] = CmdPropsScore;
        frame[protocol::frame_offset::kSeatBit] = bit(s);
        frame[protocol::frame_offset::kValues + 1] = static_cast<rt::Byte>(outcome);
        send(frame);
    }
    m_propsSettlementDue = personCount() > 0;
}

} // namespace tableengine
