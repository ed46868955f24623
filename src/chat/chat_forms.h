// The chat's windows: the chat history `Talk` and the quick-phrase window `huifu`.
#pragma once

#include "ui/controls.h"
#include "ui/form.h"

namespace chat {

// The chat history window: a framed panel with the list of history lines and a
// strip across the top that closes it.
class TalkForm : public ui::Form {
public:
    explicit TalkForm(const ui::Toolkit& toolkit);
    ui::ListBox Text1;
    ui::Label Label1;
};

// The quick-phrase window: two lists at the same place, one visible at a time.
// Entry k - 1 of a list is phrase number k.
class HuifuForm : public ui::Form {
public:
    // chatIniPath: the phrase file "chat.ini" in the program folder, read when the
    // window loads ("" when there is no program folder: the lists stay empty).
    HuifuForm(const ui::Toolkit& toolkit, QString chatIniPath);
    ui::ListBox List1;
    ui::ListBox List2;
    ui::Label Label1;

    // Fills List1 and List2 from the sections "Phrase1" and "Phrase2" of chat.ini.
    void Form_Load() override;

private:
    QString m_chatIniPath;
};

// The sound settings window (音效设置): a framed panel of 220 x 330 pixels. Its rows and
// buttons are completed by the sound settings' own work.
class VosSetForm : public ui::Form {
public:
    explicit VosSetForm(const ui::Toolkit& toolkit);
};

} // namespace chat
