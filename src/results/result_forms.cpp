#include "results/result_forms.h"

#include "client/client.h"
#include "shell/pictures.h"
#include "ui/window_effects.h"

#include <QLocale>

#include <cmath>

namespace results {

namespace {

constexpr rt::Long kListBack = 0x0080C0FF; // light orange
constexpr rt::Long kListText = 0x000000FF; // red
constexpr rt::Long kNameText = 0x0080FFFF; // light yellow
constexpr rt::Long kCaptionText = ui::rgb(70, 36, 10);

ui::Picture design(const char* name) { return shell::designPictureOnFirstUse(QString::fromLatin1(name)); }

ui::Font songti(double size, bool bold) {
    ui::Font f;
    f.size = size;
    f.bold = bold;
    return f;
}

} // namespace

// --- Result window ---------------------------------------------------------------------

ScoreForm::ScoreForm(Client& client)
    : ui::Form(ui::Toolkit::from(client.services()), QStringLiteral("Score")),
      Tou(*this, QStringLiteral("Tou"), {0, 1, 2, 3}), ID(*this, QStringLiteral("ID"), {0, 1, 2, 3}),
      State(*this, QStringLiteral("State"), {0, 1, 2, 3, 4, 5, 6, 7}), Image1(*this, QStringLiteral("Image1"), {0, 1}),
      m_client(client) {
    setCaption(QStringLiteral("战绩板"));
    setBorderStyle(0);
    Move(0, 0, 9600, 7200);
    setPicture(design("score"));

    const double columnLeft[] = {90, 2430, 4830, 7275};
    const double columnWidth[] = {2265, 2325, 2325, 2235};
    const double boxLeft[] = {120, 2460, 4890, 7290};
    const double boxWidth[] = {2205, 2265, 2235, 2205};
    for (int i = 0; i < 4; ++i) {
        Tou[i].Move(120 + 2400 * i, 480, 675, 615);
        Tou[i].setStretch(true);
        // Wide enough for a whole name: the design's 570 twips cut names after three characters.
        ID[i].Move(840 + 2400 * i, 600, 1500, 210);
        ID[i].setCaption(QStringLiteral("玩家%1").arg(i));
        ID[i].setBackStyle(0);
        ID[i].setForeColor(kNameText);
        ID[i].setFont(songti(10.5, true));
        State[i].Move(columnLeft[i], 1260, columnWidth[i], 4920);
        State[i + 4].Move(boxLeft[i], 6330, boxWidth[i], 750);
    }
    for (int k = 0; k < 8; ++k) {
        State[k].setBackColor(kListBack);
        State[k].setForeColor(kListText);
        State[k].setFont(songti(9, true));
    }
    for (int k = 0; k < 2; ++k) Image1[k].setStretch(true);
    Image1[0].setPicture(design("min_normal"));
    Image1[1].setPicture(design("close_normal"));
    Image1[0].Move(8970, 120, 285, 345);
    Image1[1].Move(9270, 120, 345, 315);
    for (int k = 0; k < 2; ++k) {
        Image1[k].setMousePointer(ui::kPointerCustom);
        Image1[k].setMouseIcon(design("hand_cursor"), QPoint(12, 4));
    }

    MouseDown = [this](int b, int s, double x, double y) { Form_MouseDown(b, s, x, y); };
    Image1.Click = [this](int index) { Image1_Click(index); };
}

void ScoreForm::Form_Load() {
    ui::MakeDialogTranslucent(*this);
    m_client.results.CentreOverTable(*this);
}

void ScoreForm::Form_MouseDown(int, int, double, double) { startSystemMove(); }

void ScoreForm::Image1_Click(int) { setVisible(false); }

// --- History window --------------------------------------------------------------------

HeroForm::HeroForm(Client& client)
    : ui::Form(ui::Toolkit::from(client.services()), QStringLiteral("Hero")), Image1(*this, QStringLiteral("Image1")),
      Label1(*this, QStringLiteral("Label1")), Label2(*this, QStringLiteral("Label2")),
      Tou(*this, QStringLiteral("Tou"), {0, 1, 2, 3}), ID(*this, QStringLiteral("ID"), {0, 1, 2, 3}),
      Num(*this, QStringLiteral("Num")), Grade(*this, QStringLiteral("Grade"), {0, 1, 2, 3}),
      sumScore(*this, QStringLiteral("sumScore"), {0, 1, 2, 3}), m_client(client) {
    setCaption(QStringLiteral("英雄榜"));
    setBorderStyle(0);
    Move(0, 0, 9000, 5700);
    setPicture(design("hero"));

    Image1.setStretch(true);
    Image1.setPicture(design("close_normal"));
    Image1.Move(8550, 120, 240, 240);
    Image1.setMousePointer(ui::kPointerCustom);
    Image1.setMouseIcon(design("hand_cursor"), QPoint(12, 4));

    Label1.Move(240, 150, 2250, 240);
    Label1.setCaption(QStringLiteral("点击查看明细"));
    Label2.Move(240, 5250, 1320, 270);
    Label2.setCaption(QStringLiteral("输赢总分："));
    for (ui::Label* label : {&Label1, &Label2}) {
        label->setBackStyle(0);
        label->setForeColor(kNameText);
        label->setFont(songti(9, true));
    }

    Num.Move(240, 1500, 1260, 3600);
    for (int i = 0; i < 4; ++i) {
        const double left = 1590 + 1800 * i;
        Tou[i].Move(left + 510, 510, 675, 615);
        Tou[i].setStretch(true);
        ID[i].Move(left, 1170, 1680, 240);
        ID[i].setAlignment(2);
        Grade[i].Move(left, 1500, 1680, 3600);
        sumScore[i].Move(left, 5250, 1680, 270);
        for (ui::Label* label : {&ID[i], &sumScore[i]}) {
            label->setBackStyle(0);
            label->setForeColor(kNameText);
            label->setFont(songti(9, true));
        }
    }
    for (ui::ListBox* list : {&Num, &Grade[0], &Grade[1], &Grade[2], &Grade[3]}) {
        list->setBackColor(kListBack);
        list->setForeColor(kListText);
        list->setFont(songti(9, true));
    }

    MouseDown = [this](int b, int s, double x, double y) { Form_MouseDown(b, s, x, y); };
    ID.MouseDown = [this](int i, int b, int s, double x, double y) { ID_MouseDown(i, b, s, x, y); };
    Tou.MouseDown = [this](int i, int b, int s, double x, double y) { Tou_MouseDown(i, b, s, x, y); };
    Label1.MouseDown = [this](int b, int s, double x, double y) { Label1_MouseDown(b, s, x, y); };
    Grade.MouseDown = [this](int i, int b, int s, double x, double y) { Grade_MouseDown(i, b, s, x, y); };
    Num.MouseDown = [this](int b, int s, double x, double y) { Num_MouseDown(b, s, x, y); };
    Grade.DblClick = [this](int i) { Grade_DblClick(i); };
    Num.DblClick = [this] { Num_DblClick(); };
    Image1.Click = [this] { Image1_Click(); };
}

void HeroForm::Form_Load() {
    ui::MakeDialogTranslucent(*this);
    setWindowState(0);
    m_client.results.CentreOverTable(*this);
    for (int i = 0; i < 4; ++i)
        if (Grade[i].ListCount() > 0) Grade[i].setTopIndex(Grade[i].ListCount() - 1);
}

void HeroForm::showHand(int line) {
    results::Results& results = m_client.results;
    results.LoadRoundRecord(static_cast<rt::Integer>(line + 1));
    ScoreForm& score = results.Score.get();
    results.CentreOverTable(score);
    score.Show();
    score.ZOrder(0);
}

void HeroForm::Grade_DblClick(int Index) { showHand(Grade[Index].ListIndex()); }

void HeroForm::Num_DblClick() { showHand(Num.ListIndex()); }

void HeroForm::Grade_MouseDown(int Index, int, int, double, double) {
    const int line = Grade[Index].ListIndex();
    for (int i = 0; i < 4; ++i)
        if (i != Index) Grade[i].setListIndex(line);
    Num.setListIndex(line);
}

void HeroForm::Num_MouseDown(int, int, double, double) {
    for (int i = 0; i < 4; ++i) Grade[i].setListIndex(Num.ListIndex());
}

void HeroForm::Form_MouseDown(int, int, double, double) { startSystemMove(); }

void HeroForm::ID_MouseDown(int, int, int, double, double) { startSystemMove(); }

void HeroForm::Label1_MouseDown(int, int, double, double) { startSystemMove(); }

void HeroForm::Tou_MouseDown(int, int, int, double, double) { startSystemMove(); }

void HeroForm::Image1_Click() { setVisible(false); }

// --- Player-information window ---------------------------------------------------------

InformationForm::InformationForm(Client& client)
    : ui::Form(ui::Toolkit::from(client.services()), QStringLiteral("Information")),
      Label1(*this, QStringLiteral("Label1")), Label2(*this, QStringLiteral("Label2")),
      Label3(*this, QStringLiteral("Label3")), Label4(*this, QStringLiteral("Label4")),
      Label5(*this, QStringLiteral("Label5")), Label6(*this, QStringLiteral("Label6")),
      Label7(*this, QStringLiteral("Label7")), Label8(*this, QStringLiteral("Label8")),
      Label9(*this, QStringLiteral("Label9")), Inf(*this, QStringLiteral("Inf"), {0, 1, 2, 3, 4, 5, 6, 7, 8}) {
    setCaption(QStringLiteral("Form1"));
    setBorderStyle(0);
    // The pop-up takes no keys: the keyboard stays where the player types.
    setRefusesKeyboard(true);
    Move(0, 0, 3300, 4950);
    setPicture(design("information"));

    ui::Label* captions[] = {&Label1, &Label2, &Label3, &Label4, &Label5, &Label6, &Label7, &Label8, &Label9};
    const char* texts[] = {"玩家昵称", "性    别", "所 在 地", "积    分", "信 用 度",
                           "登录次数", "掉线次数", "胜场次数", "败场次数"};
    for (int k = 0; k < 9; ++k) {
        const double top = 600 + 480 * k;
        captions[k]->Move(330, top, 1260, 285);
        captions[k]->setCaption(QString::fromUtf8(texts[k]));
        captions[k]->setBackStyle(0);
        captions[k]->setForeColor(kCaptionText);
        captions[k]->setFont(songti(14.25, true));
        Inf[k].Move(1920, top + 30, 1020, 225);
        Inf[k].setForeColor(kCaptionText);
    }
}

void InformationForm::Form_Load() {
    ui::MakeDialogTranslucent(*this);
    for (int k = 0; k <= 8; ++k) {
        Inf[k].setAutoSize(true);
        Inf[k].setFontSize(12);
        Inf[k].setBackStyle(0);
    }
}

namespace {

// A profile number as plain decimal: a whole value without a decimal point, any
// other in its shortest form; never grouped, never an exponent for a whole value.
QString profileNumber(double value) {
    if (value == std::trunc(value)) return QString::number(value, 'f', 0);
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

} // namespace

void InformationForm::ShowUserValues(const protocol::UserInfo& user) {
    using rt::skipOnError;
    skipOnError([&] { Inf[0].setCaption(user.Nickname); });
    skipOnError([&] { Inf[1].setCaption(user.Sex != 0 ? QStringLiteral("男") : QStringLiteral("女")); });
    skipOnError([&] { Inf[2].setCaption(user.Location); });
    skipOnError([&] { Inf[3].setCaption(profileNumber(user.Points)); });
    skipOnError([&] { Inf[4].setCaption(profileNumber(user.Credit)); });
    skipOnError([&] { Inf[5].setCaption(QString::number(user.LoginCount)); });
    skipOnError([&] { Inf[6].setCaption(QString::number(user.DropCount)); });
    skipOnError([&] { Inf[7].setCaption(QString::number(user.Wins)); });
    skipOnError([&] { Inf[8].setCaption(QString::number(user.Losses)); });
}

} // namespace results
