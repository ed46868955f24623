// The chat's windows: the chat history `Talk`, the quick-phrase window `huifu` and
// the sound settings `VosSet`. Their backgrounds are our design pictures talk, huifu
// and vosset, the settings' row captions vosset_row0..3. The table's sound button
// (MainForm::toggleSoundSettings) shows VosSet's switches as they stand each time
// it opens the window.
#pragma once

#include "runtime/runtime.h"
#include "ui/control_array.h"
#include "ui/controls.h"
#include "ui/form.h"

class Client;

namespace chat {

// The chat history window: a framed panel with the list of history lines and a
// strip across the top that closes it.
class TalkForm : public ui::Form {
public:
    explicit TalkForm(Client& client);
    ui::ListBox Text1;
    ui::Label Label1;

    // Translucent, in the lower middle of the screen area of the main window.
    void Form_Load() override;
    void Label1_Click();
    // Alt followed by the C key closes the window.
    void Text1_KeyDown(int KeyCode, int Shift);

private:
    Client& m_client;
};

// The quick-phrase window: two lists at the same place, one visible at a time.
// Entry k - 1 of a list is phrase number k.
class HuifuForm : public ui::Form {
public:
    // The phrases come from "chat.ini", the player's own or else the installed one,
    // read when the window loads (without a program folder the lists stay empty).
    explicit HuifuForm(Client& client);
    ui::ListBox List1;
    ui::ListBox List2;
    ui::Label Label1;

    // Translucent; fills List1 and List2 from the sections "Phrase1" and "Phrase2".
    void Form_Load() override;
    // A double-click sends the phrase under it.
    void List1_DblClick();
    void List2_DblClick();
    void Label1_Click();

private:
    Client& m_client;
};

// The sound settings window (音效设置): four rows of a caption picture and a switch,
// then OK and Cancel. Each switch acts at once; Cancel switches back the rows
// changed since the window was last closed.
class VosSetForm : public ui::Form {
public:
    explicit VosSetForm(Client& client);
    // The rows: 0 background music, 1 system sounds, 2 function sounds, 3 dialect.
    static constexpr int kMusicRow = 0, kSystemRow = 1, kEffectsRow = 2, kDialectRow = 3;
    ui::ControlArray<ui::Image> Image1;
    // The row switches; elements 1..3 are made when the window loads.
    ui::ControlArray<ui::Image> Command2;
    // 0 OK, 1 Cancel.
    ui::ControlArray<ui::Image> Command1;
    // Non-zero for a row switched an odd number of times since the last close.
    rt::Array<rt::Integer, 0, 3> ChangedFlags;

    void Form_Load() override;
    void Command2_Click(int Index);
    void Command1_Click(int Index);
    // Each switch picture shows its switch as it stands.
    void ShowSwitches();

private:
    // Switches a row's setting and shows it; the effects row also tells a loaded props plug-in.
    void switchRow(int row);
    void showSwitch(int row, bool on);

    Client& m_client;
};

} // namespace chat
