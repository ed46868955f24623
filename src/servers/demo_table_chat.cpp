// Chat at the demo table. The server passes a chat line on to the table: the
// player's own client sees its line come back, as it reads every received line.
// A frame is passed on only after it is checked, and then rebuilt from what was
// checked, so nothing else a client put into it reaches the table. The computer
// players now and then say a quick phrase: by list and number, which the
// receiving client shows and speaks from its own phrase lists, with the phrase's
// text in the line as the installed chat.ini has it.
//
// The player's line must be kind 0 without a phrase number or list 1 or 2 with
// one, addressed to nobody or to one other seat, 1 to 100 characters ending
// within 200 bytes, and must not open with another seated player's nickname. A
// computer player says list 2 no. 7 after one pung in two and list 1 no. 5 at two
// wins in three, drawn from a generator of its own so a seed's hands stay the same.
#include "servers/demo_table.h"

#include "protocol/command_catalogue.h"
#include "runtime/gbk.h"

#include <span>

namespace demotable {
namespace {

using protocol::CommandFrame;
using namespace protocol;

// The phrases the computer players say (list, number, text as in chat.ini).
struct DemoPhrase {
    int list;
    int number;
    const char16_t* text;
};
constexpr DemoPhrase kAfterPung = {2, 7, u"运气来了挡不住。"};
constexpr DemoPhrase kAtWin = {1, 5, u"今天手气真不错。"};

// The seat index of a single seat bit, -1 for anything else.
int seatOfBit(int seatBit) {
    for (int s = 0; s < 4; ++s)
        if (seatBit == 1 << s) return s;
    return -1;
}

} // namespace

void DemoTable::chatFrom(const CommandFrame& frame) {
    const int kind = valueOf(frame, 0);
    const int addressee = valueOf(frame, 1);
    const int phraseNo = valueOf(frame, 3);
    const int player = m_options.playerSeat;
    if (kind > 2 || (kind == 0) != (phraseNo == 0) || phraseNo > 255) {
        reject(QStringLiteral("has kind %1 and phrase number %2, not a typed line or a phrase").arg(kind).arg(phraseNo),
               CmdChat);
        return;
    }
    const int partner = addressee == 0 ? -1 : seatOfBit(addressee);
    if (addressee != 0 && (partner < 0 || partner == player)) {
        reject(QStringLiteral("is addressed to seat bit %1, not another seat").arg(addressee), CmdChat);
        return;
    }
    // The text: at most 100 characters, so at most 200 bytes, ending in a NUL.
    const int first = layout::kChatText;
    const int limit = first + 2 * layout::kChatMaxChars;
    int end = first;
    while (end <= limit && frame[end] != 0) ++end;
    const QString text =
        end > limit
            ? QString()
            : gbk::decode(std::span<const rt::Byte>(frame.begin() + first, static_cast<std::size_t>(end - first)));
    if (text.isEmpty() || text.size() > layout::kChatMaxChars) {
        reject(QStringLiteral("carries no text of 1 to %1 characters").arg(layout::kChatMaxChars), CmdChat);
        return;
    }
    // A line speaks in its sender's name, never in another player's. (A client
    // whose own profile has not come yet sends its line with an empty name.)
    const QString& self = m_seats[static_cast<std::size_t>(player)].profile.Nickname;
    for (int s = 0; s < 4; ++s) {
        const QString& other = m_seats[static_cast<std::size_t>(s)].profile.Nickname;
        if (s != player && text.startsWith(other) && !text.startsWith(self)) {
            reject(QStringLiteral("(\"%1\") speaks in the name of %2").arg(text, other), CmdChat);
            return;
        }
    }
    report(QStringLiteral("chat from the player: %1").arg(text));
    send(server::chat(bit(player), static_cast<rt::Integer>(kind), static_cast<rt::Byte>(addressee),
                      static_cast<rt::Integer>(phraseNo), text));
}

void DemoTable::afterPungChat(int seat) {
    if (computer(seat) && m_chatRandom.below(2) == 0)
        sayPhrase(seat, kAfterPung.list, kAfterPung.number, kAfterPung.text);
}

void DemoTable::atWinChat(int seat) {
    if (computer(seat) && m_chatRandom.below(3) != 0) sayPhrase(seat, kAtWin.list, kAtWin.number, kAtWin.text);
}

void DemoTable::sayPhrase(int seat, int list, int phraseNo, const char16_t* text) {
    const QString line =
        m_seats[static_cast<std::size_t>(seat)].profile.Nickname + QStringLiteral("说道: ") + QString::fromUtf16(text);
    send(server::chat(bit(seat), static_cast<rt::Integer>(list), 0, static_cast<rt::Integer>(phraseNo), line));
}

} // namespace demotable
