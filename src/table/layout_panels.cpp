// The player panels, laid out once at start-up: the avatars with their name,
// gold and level labels, the ready marks, the video panes' frames and strips,
// the table buttons, the warehouse button, the hand's information board and the
// information panel. Positions are design pixels of the 1024 x 768 table, scaled
// by the screen's factors; a chained value is computed from what the earlier
// control actually holds. The table buttons' locks and hover marks set here
// (g_bAnNiuLocked, g_bAnNiuHover) are input::Input's. StartAfresh marks the table
// fresh here and at every connect order, so each table lays out its own set-up.
#include "table/table.h"

#include "client/client.h"

namespace table {

namespace {

// A product or sum held as a single-precision number, as the layout's values are.
double single(double v) { return static_cast<float>(v); }

struct Spot {
    double left, top;
};

// Name, gold and level labels of display positions 0..3.
constexpr Spot kNid[4] = {{181, 700}, {165, 15}, {509, 15}, {852, 15}};
constexpr Spot kCash[4] = {{181, 724}, {165, 40}, {509, 40}, {852, 40}};
constexpr Spot kLevel[4] = {{181, 744}, {165, 64}, {509, 64}, {852, 64}};
constexpr Spot kAvatar[4] = {{10, 666}, {7, 15}, {350, 15}, {693, 15}};
constexpr Spot kReady[4] = {{460, 610}, {60, 280}, {460, 110}, {900, 280}};
// Remote frames 1..3 (Top 3 unscaled) and the reopen icons.
constexpr double kFrameLeft[4] = {0, 0, 342, 685};
constexpr double kReopenLeft[4] = {0, 32, 376, 720};

} // namespace

void Table::StartAfresh() {
    g_bTableFresh = -1;
    g_bSeatNamesDone = 0;
}

void Table::LayoutPlayerPanels() {
    shell::MainForm& f = form();
    shell::Shell& shell = m_client.shell;
    const bool small = shell.g_fScaleX < 1.0f;

    StartAfresh();

    // The board with the dealer's-call line and the wild tile.
    f.Tavik.setLeft(scaleX(870));
    f.Tavik.setTop(scaleY(110));
    f.Label3.setWidth(single(f.Tavik.Width() - scaleX(20)));
    f.Label3.setLeft(single(f.Tavik.Left() + scaleX(10)));
    f.Label3.setFontSize(small ? 12 : 14);
    f.Label3.setTop(single(f.Tavik.Top() + scaleY(small ? 80 : 60)));
    f.QX_Image.setWidth(36);
    f.QX_Image.setHeight(56);
    f.QX_Image.setLeft(single(f.Tavik.Left() + 20));
    f.QX_Image.setTop(single(f.Tavik.Top() + 59));
    f.QX_Image.ZOrder(0);
    f.QX_Image.setVisible(false);

    // Avatars.
    f.Tou[0].Move(scaleX(kAvatar[0].left), scaleY(kAvatar[0].top), scaleX(85), scaleY(90));
    for (int k = 1; k <= 3; ++k) {
        ui::Image& avatar = f.Tou.Load(k);
        avatar.setWidth(scaleX(70));
        avatar.setHeight(scaleY(62));
        avatar.setVisible(true);
    }
    for (int k = 1; k <= 3; ++k) {
        f.Tou[k].setTop(scaleY(kAvatar[k].top));
        f.Tou[k].setLeft(scaleX(kAvatar[k].left));
    }

    // Table buttons: each takes the size of its normal picture (the sizes set before
    // it remain where a picture does not load).
    input::Input& in = m_client.input;
    for (int i = 1; i <= 8; ++i) {
        ui::Image& button = f.AnNiu.Load(i);
        button.setVisible(true);
        button.ZOrder(0);
    }
    for (int i = 0; i <= 8; ++i) {
        in.g_bAnNiuLocked[i] = 0;
        in.g_bAnNiuHover[i] = 0;
        ui::Image& button = f.AnNiu[i];
        button.setWidth(scaleX(i == 0 ? 50 : 60));
        button.setHeight(scaleY(30));
        const int entry = i <= 2 ? 2 * i : 2 * i + 2;
        shell.LoadGifResource(rt::CIntText(shell.g_sPicAnNiu[entry]), QStringLiteral("GIF"), button);
    }
    in.g_bAnNiuLocked[2] = -1;
    f.AnNiu[0].setTop(scaleY(730));
    f.AnNiu[0].setLeft(scaleX(573));
    f.AnNiu[1].setTop(scaleY(699));
    f.AnNiu[1].setLeft(scaleX(648));
    for (int i = 2; i <= 8; ++i) {
        ui::Image& button = f.AnNiu[i];
        if (i == 5) {
            button.setTop(single(f.AnNiu[1].Top() + scaleY(32)));
            button.setLeft(f.AnNiu[1].Left());
        } else {
            button.setTop(f.AnNiu[i - 1].Top());
            button.setLeft(single(f.AnNiu[i - 1].Left() + scaleX(70)));
        }
    }

    // Name, gold and level labels of the other seats.
    for (int k = 1; k <= 3; ++k) {
        f.Nid.Load(k).setVisible(true);
        f.Cash.Load(k).setVisible(true);
        f.Level.Load(k).setVisible(true);
        if (small) {
            f.Cash[k].setFontSize(8);
            f.Level[k].setFontSize(8);
            f.Level[0].setFontSize(8);
        }
    }

    m_client.dispatch.g_bShowPrevResult = 0;

    LayoutInfoPanels();

    // Ready marks.
    for (int k = 1; k <= 3; ++k) f.OK.Load(k).setVisible(false);
    for (int k = 0; k <= 3; ++k) {
        f.OK[k].setTop(scaleY(kReady[k].top));
        f.OK[k].setLeft(scaleX(kReady[k].left));
    }

    // The remote video panes: frame, strip hanging off its right edge, display inset
    // in the frame, reopen icon; all hidden until video chat shows them.
    for (int k = 1; k <= 3; ++k) {
        ui::Image& frame = f.ImgKuang[k];
        frame.setWidth(scaleX(126));
        frame.setHeight(scaleY(105));
        frame.setTop(3);
        frame.setLeft(scaleX(kFrameLeft[k]));
        frame.setVisible(false);
    }
    for (int k = 0; k <= 3; ++k) {
        f.PicLocal[k].setWidth(scaleX(k == 0 ? 87 : 145));
        f.PicLocal[k].setHeight(scaleY(17));
    }
    f.PicLocal[0].setTop(scaleY(742));
    f.PicLocal[0].setLeft(scaleX(9));
    for (int k = 1; k <= 3; ++k) f.PicLocal[k].setTop(scaleY(88));
    for (int k = 1; k <= 3; ++k) f.PicLocal[k].setLeft(single(f.ImgKuang[k].Left() + f.ImgKuang[k].Width()));
    for (int k = 0; k <= 3; ++k) f.PicLocal[k].setVisible(false);
    for (int k = 1; k <= 3; ++k) {
        f.ImgShow[k].setVisible(false);
        f.vshow1[k].setVisible(false);
    }
    for (int k = 1; k <= 3; ++k) {
        const ui::Image& frame = f.ImgKuang[k];
        video::DisplayHost& display = f.vshow1[k];
        // Frames arrive as JPEG; without the library there is no display to tell.
        if (display.hasObject()) display->setUserJPG(true);
        display.setTop(single(frame.Top() + scaleY(5)));
        display.setLeft(single(frame.Left() + scaleX(5)));
        display.setWidth(single(frame.Width() - scaleX(10)));
        display.setHeight(single(frame.Height() - scaleY(10)));
    }
    for (int k = 1; k <= 3; ++k) {
        f.ImgShow[k].setWidth(scaleX(16));
        f.ImgShow[k].setHeight(scaleY(14));
    }
    for (int k = 1; k <= 3; ++k) f.ImgShow[k].setLeft(scaleX(kReopenLeft[k]));
    for (int k = 1; k <= 3; ++k) f.ImgShow[k].setTop(scaleY(80));

    // Pane buttons: the hand pointer on all of them; on a small screen each stretches
    // and shrinks inside its strip.
    for (int i = 1; i <= 15; ++i) {
        f.ImCmd[i].setMouseIcon(f.ImCmd[0].MouseIcon(), f.ImCmd[0].mouseIconHotSpot());
        f.ImCmd[i].setMousePointer(f.ImCmd[0].MousePointer());
    }
    if (small)
        for (int i = 0; i <= 15; ++i) {
            ui::Image& button = f.ImCmd[i];
            button.setStretch(true);
            button.setWidth(scaleX(button.Width()));
            button.setHeight(scaleY(button.Height()));
            button.setLeft(scaleX(button.Left()));
            button.setTop(scaleY(button.Top()));
        }

    m_client.props.Prop_QuitAfterResult = 0;
    m_client.props.Prop_ResultStage = 0;

    // The warehouse button.
    if (small) {
        f.Bank.setWidth(scaleX(f.Bank.Width()));
        f.Bank.setHeight(scaleY(f.Bank.Height()));
    }
    f.Bank.setLeft(scaleX(699));
    f.Bank.setTop(scaleY(658));
    f.Bank.setVisible(true);
    f.Bank.ZOrder(0);
}

void Table::LayoutInfoPanels() {
    shell::MainForm& f = form();
    for (int k = 0; k <= 3; ++k) {
        f.Nid[k].setTop(scaleY(kNid[k].top));
        f.Nid[k].setLeft(scaleX(kNid[k].left));
        f.Cash[k].setTop(scaleY(kCash[k].top));
        f.Cash[k].setLeft(scaleX(kCash[k].left));
        f.Level[k].setTop(scaleY(kLevel[k].top));
        f.Level[k].setLeft(scaleX(kLevel[k].left));
    }
    f.Location.setLeft(scaleX(760));
    f.Location.setTop(scaleY(668));
    f.imgword1.Move(scaleX(640), scaleY(659), scaleX(57), scaleY(13));
    f.imgword2.Move(scaleX(640), scaleY(675), scaleX(57), scaleY(13));
    f.imgLocation.setStretch(true);
    f.imgLocation.Move(scaleX(632), scaleY(654), scaleX(394), scaleY(39));
}

} // namespace table
