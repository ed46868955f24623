// The windows of the hand results: the result window `Score` (one hand's sheet),
// the history window `Hero` (one line per hand and player) and the player-information
// pop-up `Information`. All three are borderless, drawn slightly transparent
// (ui::kDialogAlpha) and created on first use by their owner, results::Results. The
// result and history windows are dragged by their bodies (startSystemMove). Their
// backgrounds are our design pictures score, hero and information
// (tools/pictures/generate.py).
#pragma once

#include "ui/control_array.h"
#include "ui/controls.h"
#include "ui/form.h"

class Client;

namespace protocol {
struct UserInfo;
}

namespace results {

// The result window (战绩板): per player an avatar, a name, a column of lines
// State(0..3) and a box State(4..7) under the column.
class ScoreForm : public ui::Form {
public:
    explicit ScoreForm(Client& client);

    ui::ControlArray<ui::Image> Tou;
    ui::ControlArray<ui::Label> ID;
    ui::ControlArray<ui::ListBox> State;
    ui::ControlArray<ui::Image> Image1;

    // Translucent, centred over the table.
    void Form_Load() override;
    // Any button pressed on the window's own surface moves the window.
    void Form_MouseDown(int Button, int Shift, double X, double Y);
    // Either top-right image hides the window; its lines stay.
    void Image1_Click(int Index);

private:
    Client& m_client;
};

// The history window (英雄榜): the hand numbers Num and one list Grade(i) per player,
// one line per hand; a double-click shows that hand's sheet again.
class HeroForm : public ui::Form {
public:
    explicit HeroForm(Client& client);

    ui::Image Image1;
    ui::Label Label1;
    ui::Label Label2;
    ui::ControlArray<ui::Image> Tou;
    ui::ControlArray<ui::Label> ID;
    ui::ListBox Num;
    ui::ControlArray<ui::ListBox> Grade;
    ui::ControlArray<ui::Label> sumScore;

    // Translucent, normal state, centred over the table, each list scrolled to its last line.
    void Form_Load() override;
    void Grade_DblClick(int Index);
    void Num_DblClick();
    // All five lists select the hand that was pressed.
    void Grade_MouseDown(int Index, int Button, int Shift, double X, double Y);
    void Num_MouseDown(int Button, int Shift, double X, double Y);
    // The body, the names, the hint and the avatars drag the window.
    void Form_MouseDown(int Button, int Shift, double X, double Y);
    void ID_MouseDown(int Index, int Button, int Shift, double X, double Y);
    void Label1_MouseDown(int Button, int Shift, double X, double Y);
    void Tou_MouseDown(int Index, int Button, int Shift, double X, double Y);
    void Image1_Click();

private:
    // Loads hand `line` + 1 into the result window and shows it in front.
    void showHand(int line);
    Client& m_client;
};

// The player-information pop-up: nine captions and their values Inf(0..8).
class InformationForm : public ui::Form {
public:
    explicit InformationForm(Client& client);

    ui::Label Label1;
    ui::Label Label2;
    ui::Label Label3;
    ui::Label Label4;
    ui::Label Label5;
    ui::Label Label6;
    ui::Label Label7;
    ui::Label Label8;
    ui::Label Label9;
    ui::ControlArray<ui::Label> Inf;

    // Translucent; the value labels grow with their text, 12 pt, transparent.
    void Form_Load() override;
    // The value labels from a player's profile (each step skipped when it fails).
    void ShowUserValues(const protocol::UserInfo& user);
};

} // namespace results
