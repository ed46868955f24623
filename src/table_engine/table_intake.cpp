// The frames a person's client sends, each checked against the person's seat and the
// moment of the hand: the seat bit, the continue frame (ready or leave), the dealer's
// call, the moves of the own turn, the claims on a discard and the props plug-in's
// settlement. A refused frame is an error line and never leaves the table waiting: a
// refused claim counts as a pass, a refused move on the own turn is prompted again,
// a refused dealer's call is taken as 5 头 5 摸, what the client's time-out sends.
// A frame that an honest client sends when its move crosses the table's own (a ready
// after the deal, the dealer's call or a move after the table played the countdown for
// the person, a chat line over the rate) is refused as crossed: the connection's count
// of refused frames leaves it out.
#include "table_engine/table_engine.h"

#include "protocol/command_catalogue.h"
#include "table_engine/demo_props.h"

#include <algorithm>
#include <cstdlib>

namespace tableengine {
namespace {

using protocol::CommandFrame;
namespace off = protocol::frame_offset;
using namespace protocol;

Tile tileOf(const CommandFrame& f, int i) { return static_cast<Tile>(valueOf(f, i) & 0xFF); }

QString tileText(Tile t) { return QStringLiteral("0x%1").arg(t, 2, 16, QLatin1Char('0')); }

} // namespace

tablehost::FrameVerdict TableEngine::frameFrom(tablehost::SeatLink& link, const CommandFrame& frame) {
    m_crossed = false;
    if (intake(link, frame)) return tablehost::FrameVerdict::Taken;
    return m_crossed ? tablehost::FrameVerdict::Crossed : tablehost::FrameVerdict::Refused;
}

bool TableEngine::crossed(const QString& why, int command) {
    m_crossed = true;
    return reject(why + QStringLiteral(" (it crossed the table's move: not counted)"), command);
}

bool TableEngine::intake(tablehost::SeatLink& link, const CommandFrame& frame) {
    if (watching(link)) return watcherFrame(link, frame);
    const int seat = seatOfLink(link);
    if (seat < 0) return reject(QStringLiteral("comes from no seat of this table"), frame[off::kCmdLow]);
    return personFrame(seat, frame);
}

bool TableEngine::personFrame(int seat, const CommandFrame& frame) {
    const int command = frame[off::kCmdLow];
    if (!fromPerson(seat, frame)) return false;
    if (command != CmdKeepAlive && command != CmdPropsMessage) personActs(seat);
    switch (command) {
    case CmdChat: return chatFrom(seat, frame);
    case CmdKeepAlive: return true; // allowed at any time at the table
    case CmdPropsMessage: return propsFrom(seat, frame);
    case CmdContinue: return continueFrom(seat, frame);
    case CmdDealerCall: return dealerCallFrom(seat, frame);
    case CmdDiscard:
    case CmdOperation:
        if (lateAnswer(seat, frame))
            return crossed(QStringLiteral("answers an earlier prompt the table played for the player: the present "
                                          "prompt stays open"),
                           command);
        if (m_phase == Phase::PersonTurn && seat == m_turnSeat) {
            seatAt(seat).latePrompt = Phase::Idle;
            return turnFrame(seat, frame);
        }
        if (m_phase == Phase::PersonClaim && (m_awaitingClaims & bit(seat)) != 0) {
            seatAt(seat).latePrompt = Phase::Idle;
            return claimFrame(seat, frame);
        }
        if (command == CmdOperation && valueOf(frame, 0) == OpPass) {
            // A countdown ended after its prompt was settled: nothing for the user to act on.
            if (m_options.logFrames) report(QStringLiteral("a late pass, ignored"));
            return true;
        }
        if (answersPlayedPrompt(seat, frame))
            return crossed(QStringLiteral("answers a prompt the table played for the player"), command);
        return reject(QStringLiteral("arrives while the player has no prompt"), command);
    default: return reject(QStringLiteral("is not a frame a client sends at the table"), command);
    }
}

bool TableEngine::answersPlayedPrompt(int seat, const CommandFrame& frame) const {
    const Seat& s = seatAt(seat);
    if (frame[off::kCmdLow] == CmdDiscard) return s.latePrompt == Phase::PersonTurn;
    const int op = valueOf(frame, 0);
    return (s.latePrompt == Phase::PersonTurn || s.latePrompt == Phase::PersonClaim) && (op & s.lateMask) != 0;
}

// A late answer arrives while the person has a new prompt: a discard during a claim
// prompt, a claim the present prompt does not offer, or one naming tiles that are not
// the present discard's. A move that fits the present prompt is taken as its answer.
bool TableEngine::lateAnswer(int seat, const CommandFrame& frame) const {
    const bool turn = m_phase == Phase::PersonTurn && seat == m_turnSeat;
    const bool claim = m_phase == Phase::PersonClaim && (m_awaitingClaims & bit(seat)) != 0;
    if ((!turn && !claim) || !answersPlayedPrompt(seat, frame)) return false;
    if (frame[off::kCmdLow] == CmdDiscard) return claim;
    const int op = valueOf(frame, 0);
    if (op == OpPass) return false;
    if (turn) return (op & m_offeredMask) == 0;
    if ((op & m_claimMask[static_cast<std::size_t>(seat)]) == 0) return true;
    return op != OpWin && op != OpChow && (tileOf(frame, 1) != m_discard || tileOf(frame, 3) != m_discard);
}

bool TableEngine::fromPerson(int seat, const CommandFrame& frame) {
    const int command = frame[off::kCmdLow];
    const int seatBit = frame[off::kSeatBit];
    Seat& s = seatAt(seat);
    if (seatBit == bit(seat)) {
        // A props message is the plug-in's frame, with the seat bit the plug-in keeps:
        // it tells nothing of the client's own seat bits. Nor does a frame sent before
        // the client took the leave that made it forget them.
        if (command != CmdPropsMessage && !s.seatingDue) s.seatBitsCleared = false;
        return true;
    }
    const bool ready = command == CmdContinue && valueOf(frame, 3) == ContinueReady;
    if (seatBit == 0 && s.seatBitsCleared && (command == CmdChat || command == CmdKeepAlive || ready)) return true;
    return reject(QStringLiteral("names seat bit %1, the player sits at %2").arg(seatBit).arg(bit(seat)), command);
}

// A watching client plays no part: its keep-alives are allowed, its leave ends the
// watch, anything else is refused.
bool TableEngine::watcherFrame(tablehost::SeatLink& link, const CommandFrame& frame) {
    const int command = frame[off::kCmdLow];
    switch (command) {
    case CmdChat: return reject(QStringLiteral("from a watching client, which sends no chat: not passed on"), command);
    case CmdKeepAlive:
    case CmdPropsMessage: return true;
    default: break;
    }
    if (command == CmdContinue && valueOf(frame, 3) == ContinueLeave) {
        if (onLeave) onLeave(link);
        return true;
    }
    return reject(QStringLiteral("comes from a watching client"), command);
}

bool TableEngine::continueFrom(int seat, const CommandFrame& frame) {
    const int kind = valueOf(frame, 3);
    if (kind == ContinueLeave) {
        if (onLeave && seatAt(seat).link) onLeave(*seatAt(seat).link);
        return true;
    }
    Seat& s = seatAt(seat);
    // A client that readies without seat bits has not taken the seating the table sent
    // when it cleared its ready.
    const bool withoutSeatBits = frame[off::kSeatBit] == 0 && !s.ready;
    if (kind == ContinueReady && m_phase == Phase::AwaitReady && (s.seatingDue || withoutSeatBits)) {
        // Seat bit 0, or its seat when it readied before taking the leave: either way
        // the client counts the seating's frames afresh from this ready.
        s.seatingDue = false;
        if (s.link) {
            sendSeating(*s.link, seat, true);
            sendReadyMarks(*s.link);
        }
        readyFrom(seat);
        return true;
    }
    if (kind == ContinueReady && m_phase == Phase::AwaitReady && s.ready) {
        // The client's ready countdown may send a second ready: harmless.
        if (m_options.logFrames) report(QStringLiteral("a second ready, ignored"));
        return true;
    }
    if (kind == ContinueReady && m_phase != Phase::AwaitReady)
        return crossed(QStringLiteral("(a ready) comes after the deal"), CmdContinue);
    if (kind != ContinueReady) return reject(QStringLiteral("(continue %1) is not due now").arg(kind), CmdContinue);
    readyFrom(seat);
    return true;
}

bool TableEngine::dealerCallFrom(int seat, const CommandFrame& frame) {
    const int tou = valueOf(frame, 1), mo = valueOf(frame, 3);
    if (seat != m_dealer) return reject(QStringLiteral("comes from a seat that does not deal"), CmdDealerCall);
    if (m_phase != Phase::AwaitCall)
        return crossed(QStringLiteral("arrives after the call was made for the dealer"), CmdDealerCall);
    if (tou < 1 || tou > 5 || mo < 0 || mo > 5) {
        reject(QStringLiteral("calls %1 头 %2 摸, outside 1..5 and 0..5: taken as 5 头 5 摸").arg(tou).arg(mo),
               CmdDealerCall);
        finishCall(5, 5);
        return false;
    }
    finishCall(tou, mo);
    return true;
}

bool TableEngine::turnFrame(int seat, const CommandFrame& frame) {
    const int command = frame[off::kCmdLow];
    Hand& hand = seatAt(seat).hand;
    if (command == CmdDiscard) {
        const Tile t = tileOf(frame, 3);
        if ((valueOf(frame, 3) & 0x4000) == 0) return repromptTurn(QStringLiteral("carries no discard flag"), command);
        if (hand.count(t) == 0)
            return repromptTurn(QStringLiteral("discards %1, which the hand does not hold").arg(tileText(t)), command);
        discard(seat, t);
        return true;
    }
    const int op = valueOf(frame, 0);
    if (op == OpPass) return true; // the time-out play passes before it discards
    if ((op & m_offeredMask) == 0 || (op & (op - 1)) != 0)
        return repromptTurn(QStringLiteral("claims %1, not offered (mask %2)").arg(op).arg(m_offeredMask), command);
    const TurnClaims claims = claimsOnTurn(hand, m_wild);
    if (op == OpWin) {
        win(seat, true, m_lastDrawn);
        return true;
    }
    if (op == OpConcealedKong) {
        const Tile t = tileOf(frame, 1);
        if (std::find(claims.concealedKongs.begin(), claims.concealedKongs.end(), t) == claims.concealedKongs.end())
            return repromptTurn(QStringLiteral("concealed kong of %1 is not in the hand").arg(tileText(t)), command);
        kong(seat, op, t);
        return true;
    }
    if (op == OpAddedKong) {
        const Tile t = tileOf(frame, 3);
        if (std::find(claims.addedKongs.begin(), claims.addedKongs.end(), t) == claims.addedKongs.end())
            return repromptTurn(QStringLiteral("added kong of %1 has no pung").arg(tileText(t)), command);
        kong(seat, op, t);
        return true;
    }
    return repromptTurn(QStringLiteral("claims %1 on the own turn").arg(op), command);
}

bool TableEngine::repromptTurn(const QString& why, int command) {
    reject(why + QStringLiteral(": the turn is prompted again"), command);
    if (seatAt(m_turnSeat).link)
        sendTo(*seatAt(m_turnSeat).link, server::turnPrompt(bit(m_turnSeat), static_cast<rt::Integer>(m_offeredMask),
                                                            static_cast<rt::Byte>(m_options.turnSeconds)));
    return false;
}

bool TableEngine::refuseClaim(int seat, const QString& why, int command) {
    reject(why + QStringLiteral(": taken as a pass"), command);
    claimAnswer(seat, std::nullopt);
    return false;
}

bool TableEngine::claimFrame(int seat, const CommandFrame& frame) {
    const int command = frame[off::kCmdLow];
    if (command != CmdOperation)
        return refuseClaim(seat, QStringLiteral("arrives while the player may only claim or pass"), command);
    const int op = valueOf(frame, 0);
    if (op == OpPass) {
        claimAnswer(seat, std::nullopt);
        return true;
    }
    const int offered = m_claimMask[static_cast<std::size_t>(seat)];
    if ((op & offered) == 0 || (op & (op - 1)) != 0)
        return refuseClaim(seat, QStringLiteral("claims %1, not offered (mask %2)").arg(op).arg(offered), command);
    Claim claim{seat, op, {tileOf(frame, 1), tileOf(frame, 2), tileOf(frame, 3)}};
    const std::array<Tile, 3> same{m_discard, m_discard, m_discard};
    const DiscardClaims& claims = m_claimsOf[static_cast<std::size_t>(seat)];
    bool valid = true;
    if (op == OpChow) {
        std::array<Tile, 3> sorted = claim.tiles;
        std::sort(sorted.begin(), sorted.end());
        valid = std::find(claims.chows.begin(), claims.chows.end(), sorted) != claims.chows.end();
        claim.tiles = sorted;
    } else if (op == OpPung || op == OpExposedKong) {
        valid = claim.tiles == same;
    } else if (op == OpWin) {
        claim.tiles = same;
    } else {
        valid = false;
    }
    if (!valid)
        return refuseClaim(
            seat,
            QStringLiteral("claim %1 names tiles %2 %3 %4 that do not fit the discard %5")
                .arg(op)
                .arg(tileText(claim.tiles[0]), tileText(claim.tiles[1]), tileText(claim.tiles[2]), tileText(m_discard)),
            command);
    claimAnswer(seat, claim);
    return true;
}

// --- Props ------------------------------------------------------------------------------

// The coin changes the plug-in gave the client's sheet, so that the table's accounts
// and the player's panels agree from hand to hand. One settlement a hand, after its
// score frame and before the next hand; a change beyond what the demo's items give is
// refused whole. A settlement that leaves a person without gold meets the gold check
// before the next deal.
bool TableEngine::propsFrom(int seat, const CommandFrame& frame) {
    if (valueOf(frame, 0) != DEMO_PROPS_SETTLEMENT) return true; // the greeting
    if (!m_propsSettlementDue)
        return reject(QStringLiteral("settles props while no hand's props settlement is open"), CmdPropsMessage);
    const std::optional<std::array<std::int32_t, 4>> changes = settlementOf(frame);
    if (!changes) return false;
    m_propsSettlementDue = false;
    bookSettlement(*changes);
    if (!outOfGold(seat)) return true;
    sendAway(seat);
    releaseGoneSeats();
    return true;
}

std::optional<std::array<std::int32_t, 4>> TableEngine::settlementOf(const CommandFrame& frame) {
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
void TableEngine::bookSettlement(const std::array<std::int32_t, 4>& changes) {
    for (int s = 0; s < 4; ++s) {
        double& gold = seatAt(s).profile.Gold;
        gold = std::max(0.0, gold + changes[static_cast<std::size_t>(s)]);
    }
}

} // namespace tableengine
