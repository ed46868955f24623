// The table's fixed controls, laid out once at start-up after the player panels:
// compass and countdown, the claim buttons, the 112 tile pictures and the dice
// frames (created here), the system lines and chat, the logo and banner, the own
// camera's place, the multiplier plaques, the hand's dice and the rule captions.
// Start-up (MainForm::Form_Load) runs LayoutPlayerPanels, then LayoutTable, once.
#include "table/table.h"

#include "client/client.h"

namespace table {

namespace {

double single(double v) { return static_cast<float>(v); }

} // namespace

void Table::LayoutTable() {
    shell::MainForm& f = form();
    shell::Shell& shell = m_client.shell;
    const bool large = shell.g_fScaleX >= 1.0f;
    const QString gif = QStringLiteral("GIF");

    // Compass, countdown plaque under the board, and its seconds.
    f.ZhiNan.setTop(scaleY(110));
    f.ZhiNan.setVisible(false);
    f.Time_Img.Move(f.Tavik.Left(), single(f.Tavik.Top() + f.Tavik.Height()), scaleX(81), scaleY(38));
    f.Number.Move(single(f.Time_Img.Left() + scaleX(48)), single(f.Time_Img.Top() + scaleY(5)), scaleX(24), scaleY(24));
    if (!large) {
        f.Number.setFontSize(12);
        f.Number.setLeft(single(f.Time_Img.Left() + scaleX(48) + 2));
    }

    // Claim buttons, edge to edge in one row, hidden and disabled.
    f.Operation[0].Move(scaleX(358), scaleY(461));
    for (int i = 1; i <= 4; ++i) f.Operation.Load(i);
    for (int i = 0; i <= 4; ++i) {
        ui::Image& button = f.Operation[i];
        button.setWidth(scaleX(50));
        button.setHeight(scaleY(71));
        shell.LoadGifResource(rt::CIntText(shell.g_sPicOperation[3 * i]), gif, button);
        if (i > 0) {
            button.setTop(f.Operation[0].Top());
            button.setLeft(single(f.Operation[i - 1].Left() + f.Operation[0].Width()));
        }
        button.setEnabled(false);
        button.setVisible(false);
    }

    // The 112 tile pictures: created hidden, each in front; element 0 on top of all.
    for (int i = 1; i < kTileCount; ++i) f.MJ_Image.Load(i).ZOrder(0);
    f.MJ_Image[0].ZOrder(0);

    // Dice-roll frames.
    for (int i = 1; i <= 15; ++i) shell.LoadGifResource(rt::CIntText(shell.g_sPicDiceRoll[i]), gif, f.SZ_Image.Load(i));
    shell.LoadGifResource(rt::CIntText(shell.g_sPicDiceRoll[0]), gif, f.SZ_Image[0]);

    // The two system lines and the chat click area.
    ui::ListBox& line0 = f.Sysmsg[0];
    ui::ListBox& line1 = f.Sysmsg[1];
    if (large) {
        line0.setTop(696);
        line0.setHeight(13);
    } else {
        line0.setTop(single(scaleY(696) - 2));
        line0.setHeight(single((26 * shell.g_fScaleY + 4) / 2));
    }
    line1.setTop(single(line0.Top() + line0.Height()));
    line1.setHeight(line0.Height());
    f.Lbchat.Move(scaleX(594), scaleY(694), scaleX(25), scaleY(33));
    line0.setWidth(scaleX(281));
    line0.setLeft(scaleX(312));
    line1.setWidth(line0.Width());
    line1.setLeft(line0.Left());
    line0.setVisible(true);
    line1.setVisible(true);
    f.setFontSize(10);

    f.Chat.Move(scaleX(318), scaleY(729), scaleX(244), scaleY(18));
    f.Chat.setVisible(true);

    // Logo, with the banner over it (hidden).
    f.Bird.Move(scaleX(936), scaleY(680), scaleX(82), scaleY(80));
    f.Bird.ZOrder(0);
    f.Bird.setVisible(true);
    f.WebBrowser1.setVisible(false);
    f.WebBrowser1.Move(single(f.Bird.Left() + 2), single(f.Bird.Top() + 2), scaleX(82), scaleY(80));

    // The own camera lies over the own avatar, a little shorter.
    const ui::Image& avatar = f.Tou[0];
    f.ocumo1.Move(avatar.Left(), avatar.Top(), avatar.Width(), single(avatar.Height() - scaleY(7)));
    f.ocumo1.setVisible(false);

    // Multiplier plaques and the hand's two dice, in front and hidden.
    const double captionLeft = large ? scaleX(56) : single(scaleX(56) + 8);
    const double diceTop = scaleY(large ? 559 : 553);
    f.imgBeishu.Move(scaleX(4), scaleY(585));
    f.lblDifen.Move(captionLeft, scaleY(586));
    f.Imgwealth.Move(scaleX(4), scaleY(617));
    f.lbwealth.Move(captionLeft, scaleY(617));
    f.imgsezi[0].Move(scaleX(18), diceTop);
    f.imgsezi[1].Move(large ? scaleX(48) : single(scaleX(48) + 3), diceTop);
    for (ui::Control* c : std::initializer_list<ui::Control*>{&f.imgBeishu, &f.lblDifen, &f.Imgwealth, &f.lbwealth,
                                                              &f.imgsezi[0], &f.imgsezi[1]}) {
        c->ZOrder(0);
        c->setVisible(false);
    }
    f.lbwealth.setFontSize(18);
    f.lblDifen.setFontSize(18);

    // Rule captions.
    for (int i = 0; i <= 2; ++i) {
        f.lbfont[i].setVisible(false);
        f.lbfont[i].setTop(scaleY(280 + 32 * i));
    }
    for (int i = 0; i <= 2; ++i) f.lbfont[i].setLeft(large ? scaleX(424) : single(scaleX(424) - 10));

    for (rt::Long& wealth : shell.g_lSeatWealth) wealth = 0;
}

} // namespace table
