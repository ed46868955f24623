#include "support/peers/time_out_rule.h"

#include <algorithm>

namespace peers {

using namespace protocol;
namespace off = protocol::frame_offset;

namespace {

// The seat byte of the own profile.
constexpr int kOwnProfile = 15;

int byteAt(const QByteArray& f, int i) { return static_cast<unsigned char>(f[i]); }
int valueAt(const QByteArray& f, int i) {
    return byteAt(f, off::kValues + 2 * i) << 8 | byteAt(f, off::kValues + 2 * i + 1);
}
QString accountOf(const QByteArray& f) {
    const QByteArray name = f.mid(layout::kAccount, layout::kAccountBytes);
    const qsizetype end = name.indexOf('\0');
    return QString::fromLatin1(end < 0 ? name : name.left(end));
}

} // namespace

std::vector<CommandRecord> TimeOutRule::answer(const QByteArray& f) {
    const int seat = byteAt(f, off::kSeatBit);
    const bool own = seatBit != 0 && seat == seatBit;
    switch (byteAt(f, off::kCmdLow)) {
    case CmdSeatName:
        if (!account.isEmpty() && accountOf(f) == account) seatBit = static_cast<rt::Byte>(seat);
        break;
    case CmdUserLeft:
        // Another's leave between hands: the client forgets its seating and, freed by
        // its own profile, readies again with the seat bits it has (0 unless a seating
        // came since the leave).
        if (accountOf(f) == account) break;
        if (!account.isEmpty()) seatBit = 0;
        m_readyAgain = m_profiles >= 5;
        break;
    case CmdUserInfo:
        // Seated (the own profile and one a seat): the start button.
        if (++m_profiles == 5 && readyWhenSeated) return {readyRecord(seatBit)};
        if (m_readyAgain && seat == kOwnProfile) {
            m_readyAgain = false;
            if (readyWhenSeated) return {readyRecord(seatBit)};
        }
        break;
    case CmdHandStart:
        hand.clear();
        m_callFrames = 0;
        break;
    case CmdDealFour:
        if (own)
            for (int i = 0; i < 4; ++i) hand.push_back(valueAt(f, i) & 0xFF);
        break;
    case CmdDrawTile:
        if (own) hand.push_back(valueAt(f, 3) & 0xFF);
        break;
    case CmdDiscard:
        // A watcher's seat was dealt before it came: its hand holds only the later draws.
        if (const auto it = std::find(hand.begin(), hand.end(), valueAt(f, 3) & 0xFF); own && it != hand.end())
            hand.erase(it);
        break;
    case CmdTableSnapshot:
        // Back after a lost connection: the own concealed tiles as the table has them.
        if (!own) break;
        hand.clear();
        for (int i = layout::kSnapshotTiles; i < layout::kSnapshotTilesLast; i += 2)
            if ((byteAt(f, i) & 0xF0) == layout::kSnapshotConcealedTag) hand.push_back(byteAt(f, i + 1));
        break;
    case CmdDealerCall:
        if (++m_callFrames == 1 && own && play)
            return {dealerCallRecord(seatBit, static_cast<rt::Integer>(callTou), static_cast<rt::Integer>(callMo))};
        break;
    case CmdTurnPrompt: {
        if (!own || !play) break;
        std::vector<CommandRecord> out{passRecord(seatBit)};
        if (hand.size() % 3 == 2) out.push_back(discardRecord(seatBit, static_cast<rt::Integer>(hand.back())));
        return out;
    }
    case CmdContinue:
        if (valueAt(f, 3) == ContinueAsk && readyAfterHand) return {readyRecord(seatBit)};
        break;
    default: break;
    }
    return {};
}

} // namespace peers
