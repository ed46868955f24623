// Chat at the table. The server passes a chat line on to the table: the sender's own
// client sees its line come back, as it reads every received line; a whisper goes
// only to its sender and the person it names. A frame is passed on only after it is
// checked, and then rebuilt from what was checked, so nothing else a client put into
// it reaches the table. The computer players now and then say a quick phrase: by list
// and number, which the receiving client shows and speaks from its own phrase lists,
// with the phrase's text in the line as the installed chat.ini has it.
//
// A person's line must be kind 0 without a phrase number or list 1 or 2 with one,
// addressed to nobody or to one other seat, 1 to 100 characters ending within 200
// bytes, and a private line ("<own name>对<partner>说: …") must name its partner's
// seat: one addressed to seat bit 0 would go to everybody. A line that could pass for
// another's is refused with a system line to the sender: one with a control
// character (a line break would draw a second line at the clients), one that opens
// as the table's own system lines do (系统提示), and one that opens with another
// player's head ("<name>说道" or "<name>对", after a bracketed title). Where the table
// limits the rate, a person's lines beyond it are refused with a system line too. A
// computer player says list 2 no. 7 after one pung in two and list 1 no. 5 at two wins
// in three, drawn from a generator of its own so a seed's hands stay the same.
#include "table_engine/table_engine.h"

#include "protocol/command_catalogue.h"
#include "runtime/gbk.h"
#include "table_engine/log_text.h"

#include <algorithm>
#include <span>

namespace tableengine {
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

// The head that the table's own lines open with, which clients show as the system's.
constexpr char16_t kSystemHead[] = u"系统提示";

// Text as a reader takes it: full-width letters and brackets as their plain forms,
// one case, and every bracket a client or a reader may take for a title's as [ and ].
QString folded(const QString& text) {
    QString f = text.normalized(QString::NormalizationForm_KC).toCaseFolded();
    for (QChar& c : f) {
        if (c == u'【' || c == u'〖' || c == u'〔' || c == u'「' || c == u'『') c = u'[';
        if (c == u'】' || c == u'〗' || c == u'〕' || c == u'」' || c == u'』') c = u']';
    }
    return f;
}

// A folded line as it is read by its head: past the title a client may show in
// brackets ("[高手]小明说道: …") and any leading blanks.
QString headOf(const QString& text) {
    QString rest = text.trimmed();
    if (rest.startsWith(u'[')) {
        if (const qsizetype close = rest.indexOf(u']'); close > 0) rest = rest.mid(close + 1);
    }
    return rest.trimmed();
}

// A folded line without its brackets and blanks ("[系统提示]" reads as "系统提示").
QString withoutBrackets(const QString& text) {
    QString rest;
    for (QChar c : text)
        if (c != u'[' && c != u']' && !c.isSpace()) rest += c;
    return rest;
}

// Whether a folded head opens as the folded `name`'s own public ("<name>说道") or
// private ("<name>对") line.
bool opensInTheNameOf(const QString& head, const QString& name) {
    return !name.isEmpty() &&
           (head.startsWith(name + QStringLiteral("说道")) || head.startsWith(name + QStringLiteral("对")));
}

// Whether a line opens with the table's own head or in the name of `name`, read both
// past a bracketed title and with its brackets taken away.
bool opensAsSystem(const QString& text) {
    const QString f = folded(text);
    const QString head = QString::fromUtf16(kSystemHead);
    return headOf(f).startsWith(head) || withoutBrackets(f).startsWith(head);
}

bool opensAs(const QString& text, const QString& name) {
    const QString f = folded(text);
    const QString n = withoutBrackets(folded(name));
    return opensInTheNameOf(headOf(f), n) || opensInTheNameOf(withoutBrackets(f), n);
}

} // namespace

bool TableEngine::chatFrom(int seat, const CommandFrame& frame) {
    const int kind = valueOf(frame, 0);
    const int addressee = valueOf(frame, 1);
    const int phraseNo = valueOf(frame, 3);
    if (kind > 2 || (kind == 0) != (phraseNo == 0) || phraseNo > 255)
        return reject(
            QStringLiteral("has kind %1 and phrase number %2, not a typed line or a phrase").arg(kind).arg(phraseNo),
            CmdChat);
    const int partner = addressee == 0 ? -1 : seatOfBit(addressee);
    if (addressee != 0 && (partner < 0 || partner == seat))
        return reject(QStringLiteral("is addressed to seat bit %1, not another seat").arg(addressee), CmdChat);
    // The text: at most 100 characters, so at most 200 bytes, ending in a NUL.
    const int first = layout::kChatText;
    const int limit = first + 2 * layout::kChatMaxChars;
    int end = first;
    while (end <= limit && frame[end] != 0) ++end;
    const QString text =
        end > limit
            ? QString()
            : gbk::decode(std::span<const rt::Byte>(frame.begin() + first, static_cast<std::size_t>(end - first)));
    if (text.isEmpty() || text.size() > layout::kChatMaxChars)
        return reject(QStringLiteral("carries no text of 1 to %1 characters").arg(layout::kChatMaxChars), CmdChat);
    if (std::any_of(text.begin(), text.end(), tablehost::isControlCharacter))
        return refuseChat(seat, QStringLiteral("carries a control character"),
                          QStringLiteral("系统提示: 发言不能含有控制字符。"));
    // A line speaks in its sender's name, never in another player's nor the table's.
    // (A client whose own profile has not come yet sends its line with an empty name.)
    if (opensAsSystem(text))
        return refuseChat(seat, QStringLiteral("opens as the table's own system lines"),
                          QStringLiteral("系统提示: 发言不能以“系统提示”开头。"));
    const QString& self = seatAt(seat).profile.Nickname;
    for (int s = 0; s < 4; ++s) {
        const QString& other = seatAt(s).profile.Nickname;
        if (s != seat && folded(other) != folded(self) && opensAs(text, other))
            return refuseChat(seat, QStringLiteral("speaks in the name of %1").arg(tablehost::escapedForLog(other)),
                              QStringLiteral("系统提示: 不能以其他玩家的名义发言。"));
    }
    if (addressee == 0 && text.startsWith(self + QStringLiteral("对")) && text.contains(QStringLiteral("说: ")))
        return reject(QStringLiteral("is a private line addressed to seat bit 0: not passed on to everybody"), CmdChat);
    if (overChatRate(seat))
        return refuseChat(seat,
                          QStringLiteral("is over %1 lines in %2 s: not passed on")
                              .arg(m_options.chatLines)
                              .arg(m_options.chatWindowMs / 1000),
                          QStringLiteral("系统提示: 您发言太快了，请稍后再说。"), true);
    if (m_options.logFrames)
        report(QStringLiteral("chat from seat %1: %2").arg(seat).arg(tablehost::escapedForLog(text)));
    const CommandFrame line = server::chat(bit(seat), static_cast<rt::Integer>(kind), static_cast<rt::Byte>(addressee),
                                           static_cast<rt::Integer>(phraseNo), text);
    if (partner < 0) {
        send(line);
        return true;
    }
    // A whisper: to its sender (its own line comes back) and the partner's person only.
    sendToSeat(seat, line);
    sendToSeat(partner, line);
    return true;
}

bool TableEngine::refuseChat(int seat, const QString& why, const QString& told, bool crossing) {
    if (seatAt(seat).link) sendTo(*seatAt(seat).link, server::chat(bit(seat), 0, 0, 0, told));
    return crossing ? crossed(why, CmdChat) : reject(why, CmdChat);
}

// At most chatLines lines in any chatWindowMs: the times of the last lines passed on.
bool TableEngine::overChatRate(int seat) {
    if (m_options.chatLines <= 0) return false;
    std::deque<qint64>& times = seatAt(seat).chatTimes;
    const qint64 now = m_clock.elapsed();
    while (!times.empty() && now - times.front() >= m_options.chatWindowMs) times.pop_front();
    if (static_cast<int>(times.size()) >= m_options.chatLines) return true;
    times.push_back(now);
    return false;
}

void TableEngine::afterPungChat(int seat) {
    if (computer(seat) && m_chatRandom.below(2) == 0)
        sayPhrase(seat, kAfterPung.list, kAfterPung.number, kAfterPung.text);
}

void TableEngine::atWinChat(int seat) {
    if (computer(seat) && m_chatRandom.below(3) != 0) sayPhrase(seat, kAtWin.list, kAtWin.number, kAtWin.text);
}

void TableEngine::sayPhrase(int seat, int list, int phraseNo, const char16_t* text) {
    const QString line = seatAt(seat).profile.Nickname + QStringLiteral("说道: ") + QString::fromUtf16(text);
    send(server::chat(bit(seat), static_cast<rt::Integer>(list), 0, static_cast<rt::Integer>(phraseNo), line));
}

} // namespace tableengine
