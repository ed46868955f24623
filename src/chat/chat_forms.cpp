#include "chat/chat_forms.h"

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

HuifuForm::HuifuForm(const ui::Toolkit& toolkit)
    : ui::Form(toolkit, QStringLiteral("huifu")), List1(*this, QStringLiteral("List1")),
      List2(*this, QStringLiteral("List2")), Label1(*this, QStringLiteral("Label1")) {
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

} // namespace chat
