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
        QStringLiteral("毛泽东"), QStringLiteral("李鹏"),   QStringLiteral("江泽民"),
        QStringLiteral("胡锦涛"), QStringLiteral("法轮功"), QStringLiteral("他妈的"),
        QStringLiteral("她妈的"), QStringLiteral("他马的"), QStringLiteral("王八羔子"),
        QStringLiteral("王八"),   QStringLiteral("屌"),     QStringLiteral("色情"),
        QStringLiteral("淫秽"),   QStringLiteral("fuck"),   QStringLiteral("shit"),
    };
    return words;
}

} // namespace

void SpeakBox::showMe(int seatPos, const QString& phrase, int percValue, int fadeInStep,
                      int fadeOutStep, int showTimeSteps) {
    seat = seatPos;
    labPhrase = phrase;
    perc = percValue;
    fadeIn = fadeInStep;
    fadeOut = fadeOutStep;
    showTime = showTimeSteps;
    fading = true;
}

Chat::Chat(Client& client) : m_client(client) {}

Chat::~Chat() = default;

TalkForm& Chat::Talk() {
    if (!m_talk || m_talk->wasUnloaded()) {
        m_talk = std::make_unique<TalkForm>(ui::Toolkit::from(m_client.services()));
        m_talk->Load();
    }
    return *m_talk;
}

HuifuForm& Chat::huifu() {
    if (!m_huifu || m_huifu->wasUnloaded()) {
        const platform::ProgramFolder* folder = m_client.services().programFolder;
        m_huifu = std::make_unique<HuifuForm>(ui::Toolkit::from(m_client.services()),
                                              folder ? folder->resolve(QStringLiteral("chat.ini")) : QString());
        m_huifu->Load();
    }
    return *m_huifu;
}

QString Chat::FilterChat(const QString& text) {
    QString out = text;
    for (const QString& word : filterWords()) out.remove(word, Qt::CaseSensitive);
    return out;
}

void Chat::PutSystemMessageLine(const QString& text) {
    const QString line = text.left(kSysmsgChars);
    auto& Sysmsg = m_client.MainForm.Sysmsg;
    if (Sysmsg[1].ListCount() > 0) {
        const QString newer = Sysmsg[1].List(0);
        Sysmsg[0].Clear();
        Sysmsg[0].AddItem(newer);
        Sysmsg[1].Clear();
        Sysmsg[1].AddItem(line);
    } else if (Sysmsg[0].ListCount() > 0) {
        Sysmsg[1].Clear();
        Sysmsg[1].AddItem(line);
    } else {
        Sysmsg[0].Clear();
        Sysmsg[0].AddItem(line);
    }
}

void Chat::AddHistoryLines(const QString& text, int width) {
    ui::ListBox& list = Talk().Text1;
    shell::AddWrappedLines(list, text, static_cast<rt::Integer>(width));
    if (list.ListCount() > 0) list.setTopIndex(list.ListCount() - 1);
}

void Chat::ShowSpeakBox(int seatPos) {
    const QString tag = QStringLiteral("speak") + QString::number(seatPos);
    std::erase_if(speakBoxes, [&](const SpeakBox& box) { return box.Tag == tag; });
    SpeakBox box;
    box.Tag = tag;
    box.labPhrase = QStringLiteral("  ");
    speakBoxes.push_back(box);
}

SpeakBox* Chat::findSpeakBox(const QString& tag) {
    for (SpeakBox& box : speakBoxes)
        if (box.Tag == tag) return &box;
    return nullptr;
}

} // namespace chat
