#include "chat/chat_forms.h"

#include "runtime/runtime.h"
#include "shell/ini_file.h"

#include <QFileInfo>

namespace chat {

TalkForm::TalkForm(const ui::Toolkit& toolkit)
    : ui::Form(toolkit, QStringLiteral("Talk")), Text1(*this, QStringLiteral("Text1")),
      Label1(*this, QStringLiteral("Label1")) {
    setCaption(QStringLiteral("聊天"));
    setBorderStyle(0);
    Move(0, 0, 4800, 2700);
    Text1.Move(120, 240, 4575, 2370);
    Label1.Move(120, 0, 4575, 255);
    Label1.setBackStyle(0);
    Label1.setMousePointer(ui::kPointerCustom);
}

VosSetForm::VosSetForm(const ui::Toolkit& toolkit) : ui::Form(toolkit, QStringLiteral("VosSet")) {
    setCaption(QStringLiteral("音效设置"));
    setBorderStyle(0);
    Move(0, 0, 220 * ui::kTwipsPerPixel, 330 * ui::kTwipsPerPixel);
}

HuifuForm::HuifuForm(const ui::Toolkit& toolkit, QString chatIniPath)
    : ui::Form(toolkit, QStringLiteral("huifu")), List1(*this, QStringLiteral("List1")),
      List2(*this, QStringLiteral("List2")), Label1(*this, QStringLiteral("Label1")),
      m_chatIniPath(std::move(chatIniPath)) {
    setBorderStyle(0);
    Move(0, 0, 4800, 2700);
    const rt::Long lightCyan = ui::rgb(192, 255, 255);
    for (ui::ListBox* list : {&List1, &List2}) {
        list->Move(120, 270, 4575, 2310);
        list->setBackColor(lightCyan);
    }
    List2.setToolTipText(QStringLiteral("双击后发送你想说的话"));
    Label1.setBackStyle(0);
    Label1.setMousePointer(ui::kPointerCustom);
}

void HuifuForm::Form_Load() {
    if (m_chatIniPath.isEmpty() || !QFileInfo::exists(m_chatIniPath)) return;
    shell::classIniFile ini;
    ini.INIFileName(m_chatIniPath);
    const struct {
        const char* section;
        ui::ListBox& list;
    } lists[] = {{"Phrase1", List1}, {"Phrase2", List2}};
    for (const auto& [section, list] : lists) {
        const QString name = QString::fromLatin1(section);
        // The count is the leading number of "num", rounded; one that is not a
        // number, or too large for the count, gives no phrases.
        rt::Integer count = 0;
        try {
            count = rt::CInt(rt::Val(ini.GetIniKey(name, QStringLiteral("num"))));
        } catch (const rt::RuntimeError&) {
        }
        // A missing key adds an empty phrase, so numbers keep their places.
        for (int k = 1; k <= count; ++k) list.AddItem(ini.GetIniKey(name, QString::number(k)));
    }
}

} // namespace chat
