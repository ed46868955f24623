// The chat receiver: a received chat frame (command 19) shown in the history and
// the two-line box, with the bubble and the voices of another seat's quick phrase.
// A props message that travels inside a chat frame goes to the props plug-in.
// Shell::ReceiveFrame calls ReceiveChat as the frame leaves the receive ring (the
// dispatcher's OnChat does nothing) and blinks the chat button for another seat's
// line. A received phrase is looked up by number in huifu's lists (chat.ini).
#include "chat/chat.h"

#include "client/client.h"
#include "protocol/command_catalogue.h"
#include "runtime/gbk.h"
#include "shell/general.h"

#include <span>

namespace chat {
namespace {

constexpr int kHistoryWidth = 46;
// The text fills bytes 16..215; a double-byte character starting at 215 takes 216 too.
constexpr int kLastTextByte = 215;

} // namespace

bool Chat::ReceiveChat() {
    shell::Shell& sh = m_client.shell;
    if (HandPropsMessage(sh.Msg)) return false;

    QString text = DecodeChatText(sh.Msg);
    // A control character cannot start a second line in the box or the history.
    for (QChar& c : text)
        if (c.unicode() < 0x20) c = u' ';
    // During the seat change the sender is placed from the own seat held before it.
    const rt::Byte ownSeatBit = m_client.table.OwnSeatShown();
    const int pos = m_client.table.shownViewOfSeat(sh.info.SeatBit);
    // From here on the record holds the sender's display position.
    sh.info.SeatBit = static_cast<rt::Byte>(pos);

    if (ownSeatBit != 0 && pos != 0) ShowReceivedPhrase(pos, sh.info);
    text = ShowOwnNameAsYou(text);
    text = FilterChat(text);
    AddHistoryLines(text, kHistoryWidth);
    PutSystemMessageLine(text);
    return pos > 0;
}

bool Chat::HandPropsMessage(protocol::CommandFrame& frame) {
    // A props message is marked by its length in bytes 236-239.
    constexpr int m = protocol::layout::kChatPropsMarker;
    const std::uint32_t marker = static_cast<std::uint32_t>(frame[m]) << 24 |
                                 static_cast<std::uint32_t>(frame[m + 1]) << 16 |
                                 static_cast<std::uint32_t>(frame[m + 2]) << 8 | frame[m + 3];
    if (marker != 272 && marker != 260) return false;
    if (m_client.props.Prop_GameDllState > 0) m_client.props.Rec_MSG(frame);
    return true;
}

QString Chat::DecodeChatText(const protocol::CommandFrame& frame) {
    int end = protocol::frame_offset::kPayload;
    while (end <= kLastTextByte) end += frame[end] >= 0x80 ? 2 : 1;
    return gbk::decode(std::span<const rt::Byte>(frame.begin() + protocol::frame_offset::kPayload,
                                                 static_cast<std::size_t>(end - protocol::frame_offset::kPayload)));
}

void Chat::ShowReceivedPhrase(int pos, const protocol::CommandRecord& rec) {
    const protocol::UserInfo& sender = m_client.shell.Users[pos];
    const rt::Integer list = rec.value[0];
    const rt::Integer phraseNo = rec.value[3];
    if (list == 1 || list == 2) {
        const ui::ListBox& phrases = list == 1 ? huifu().List1 : huifu().List2;
        const QString phrase = phrases.List(phraseNo - 1);
        if (!phrase.isEmpty() && m_client.MainForm.WindowState() == 0) {
            ShowSpeakBox(pos);
            if (SpeakBoxForm* box = findSpeakBox(QStringLiteral("speak") + QString::number(pos)))
                box->showMe(pos, phrase, 210, 8, 4, 2000);
            if (g_bSoundOn == -1) {
                const QString suffix = (list == 1 ? QStringLiteral("0010") : QStringLiteral("0020")) +
                                       QString::number(phraseNo) + QStringLiteral(".wav");
                PlayChannelSound(VoiceFileName(sender, suffix), pos);
            }
        }
    }
    // The second voice of a list-1 phrase: only with the effects on and a letter or
    // digit to name its file; otherwise the single sound (the loop) plays on.
    const QString letter(QChar(static_cast<char16_t>(rec.value[2])));
    if (list == 1 && g_bSoundOn == -1 && isSafeFileNamePart(letter)) {
        StopSound();
        PlaySoundFile(VoiceFileName(sender, letter + QString::number(phraseNo) + QStringLiteral(".wav")), 0);
        SetSoundVolume(3000);
    }
}

QString Chat::ShowOwnNameAsYou(QString text) const {
    // A watcher never spoke: every line keeps its speaker's name.
    if (m_client.shell.g_bOnlooker != 0) return text;
    // "[title]nickname" everywhere (with no nickname yet, "[title]"), then the
    // nickname's first occurrence. With neither known there is nothing to replace.
    const protocol::UserInfo& me = m_client.shell.Users[0];
    if (!me.Title.isEmpty() || !me.Nickname.isEmpty())
        text.replace(u'[' + me.Title + u']' + me.Nickname, QStringLiteral("你"));
    if (!me.Nickname.isEmpty() && !text.startsWith(QStringLiteral("系统提示"))) {
        const qsizetype at = text.indexOf(me.Nickname);
        if (at >= 0) text.replace(at, me.Nickname.size(), QStringLiteral("你"));
    }
    return text;
}

} // namespace chat
