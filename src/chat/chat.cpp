#include "chat/chat.h"

#include "client/client.h"
#include "shell/general.h"

#include <algorithm>

namespace chat {
namespace {

constexpr int kSysmsgChars = 45;

// The filter's words, removed in this order: entry 10 is the start of entry 9,
// so the longer word goes first and leaves no remnant.
const std::array<QString, 15>& filterWords() {
    static const std::array<QString, 15> words = {
        QStringLiteral("毛泽东"),   QStringLiteral("李鹏"),   QStringLiteral("江泽民"), QStringLiteral("胡锦涛"),
        QStringLiteral("法轮功"),   QStringLiteral("他妈的"), QStringLiteral("她妈的"), QStringLiteral("他马的"),
        QStringLiteral("王八羔子"), QStringLiteral("王八"),   QStringLiteral("屌"),     QStringLiteral("色情"),
        QStringLiteral("淫秽"),     QStringLiteral("fuck"),   QStringLiteral("shit"),
    };
    return words;
}

} // namespace

Chat::Chat(Client& client)
    : huifu([this] { return std::make_unique<HuifuForm>(m_client); }),
      VosSet([this] { return std::make_unique<VosSetForm>(m_client); }),
      Talk([this] { return std::make_unique<TalkForm>(m_client); }), m_client(client) {}

Chat::~Chat() = default;

QString Chat::FilterChat(const QString& text) {
    QString out = text;
    for (const QString& word : filterWords()) out.remove(word, Qt::CaseSensitive);
    return out;
}

// A longer line shows its first characters and ends in "…", whatever its script.
void Chat::PutSystemMessageLine(const QString& text) {
    PutNewestSystemLine(shell::CutWithEllipsis(text, kSysmsgChars));
}

void Chat::PutNewestSystemLine(const QString& text) {
    auto& Sysmsg = m_client.MainForm.Sysmsg;
    if (Sysmsg[1].ListCount() > 0) {
        const QString newer = Sysmsg[1].List(0);
        Sysmsg[0].Clear();
        Sysmsg[0].AddItem(newer);
        Sysmsg[1].Clear();
        Sysmsg[1].AddItem(text);
    } else if (Sysmsg[0].ListCount() > 0) {
        Sysmsg[1].Clear();
        Sysmsg[1].AddItem(text);
    } else {
        Sysmsg[0].Clear();
        Sysmsg[0].AddItem(text);
    }
}

void Chat::AddSystemMessage(const QString& text) {
    AddHistoryLines(text, 44);
    PutSystemMessageLine(text);
}

void Chat::AddHistoryLines(const QString& text, int width) {
    ui::ListBox& list = Talk().Text1;
    shell::AddWrappedLines(list, text, static_cast<rt::Integer>(width));
    TrimHistory();
    if (list.ListCount() > 0) list.setTopIndex(list.ListCount() - 1);
}

} // namespace chat
