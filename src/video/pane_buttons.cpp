// The video panes' buttons: under each pane a strip PicLocal(k) with four
// picture buttons ImCmd(4k)..ImCmd(4k + 3) (album or close, zoom, photo, music
// or add-friend), their hover icons and tooltip box, the reopen icons of the
// remote panes and the player information over a remote pane; a click on a remote
// pane's picture is a click on the avatar the pane covers (the private chat). The icons are
// pictures 850-859 (g_sPicVideoIcon) and 863-864 (the own album button).
#include "client/client.h"
#include "shell/pictures.h"

#include <algorithm>

namespace video {

namespace {

// The tooltip box's text and width (pixels, before scaling) for pane 0's buttons.
struct OwnTip {
    const char* text;
    double width;
};
constexpr OwnTip kOwnTips[4] = {{"像册", 28}, {"放大", 28}, {"拍照", 28}, {"音乐盒子", 54}};

// The order in which a move over a strip gives the marked buttons their normal icons back.
constexpr int kHoverRestoreOrder[16] = {0, 1, 2, 3, 4, 5, 6, 8, 9, 10, 12, 13, 14, 7, 11, 15};

// The picture id of button i's normal or hover icon.
rt::Integer paneButtonIcon(const shell::Shell& shell, rt::Integer i, bool hover) {
    const rt::Integer k = i / 4, b = i % 4;
    if (k == 0 && b == 0) return hover ? shell::PicId_AlbumHover : shell::PicId_AlbumNormal;
    // Entries 0..3 normal and 4..7 hover; a remote pane's add-friend button has 8 and 9.
    const rt::Integer entry = (k != 0 && b == 3) ? (hover ? 9 : 8) : (hover ? b + 4 : b);
    return rt::CIntText(shell.g_sPicVideoIcon[entry]);
}

} // namespace

void VideoChat::ClosePane(rt::Integer k) {
    if (g_bPaneClosed[k]) return;
    shell::MainForm& form = m_client.MainForm;
    g_bPaneClosed[k] = true;
    form.PicLocal[k].setVisible(false);
    const bool shown = form.vshow1[k].Visible();
    // A picture hidden by a reset while its strip still showed is closed the same way.
    form.vshow1[k].setVisible(false);
    form.ImgKuang[k].setVisible(false);
    if (shown) rt::skipOnError([&] { reportPane(true, k); });
    HideZoomWindow(k);
    form.ImgShow[k].setVisible(true);
}

void VideoChat::ReopenPane(rt::Integer k) {
    g_bPaneClosed[k] = false;
    rt::skipOnError([&] { reportPane(false, k); });
    showRemotePane(k);
}

void VideoChat::HoverPaneButton(rt::Integer i) {
    shell::MainForm& form = m_client.MainForm;
    shell::Shell& shell = m_client.shell;
    if (!g_bImCmdHover[i]) {
        shell.LoadGifResource(paneButtonIcon(shell, i, true), QStringLiteral("GIF"), form.ImCmd[i]);
        g_bImCmdHover[i] = true;
    }
    // The other panes' buttons carry their own tooltips.
    if (i > 3) return;
    const ui::PictureBox& strip = form.PicLocal[0];
    const ui::Image& button = form.ImCmd[i];
    ui::TextBox& tip = form.Tiplbl;
    tip.setText(QString::fromUtf8(kOwnTips[i].text));
    tip.setWidth(kOwnTips[i].width * shell.g_fScaleX);
    tip.setLeft(strip.Left() + button.Left() + button.Width());
    // Below the strip, but never past the table's bottom edge (the strip of a running
    // camera ends a few pixels above it).
    tip.setTop(std::min<double>(strip.Top() + 10 * shell.g_fScaleY, form.Pic1.ScaleHeight() - tip.Height()));
    tip.setVisible(true);
    tip.ZOrder(0);
}

void VideoChat::RestorePaneButtons() {
    shell::MainForm& form = m_client.MainForm;
    shell::Shell& shell = m_client.shell;
    if (form.Tiplbl.Visible()) form.Tiplbl.setVisible(false);
    for (const int i : kHoverRestoreOrder) {
        if (!g_bImCmdHover[i]) continue;
        shell.LoadGifResource(paneButtonIcon(shell, i, false), QStringLiteral("GIF"), form.ImCmd[i]);
        g_bImCmdHover[i] = false;
    }
}

void VideoChat::ShowPanePlayer(rt::Integer k) {
    shell::MainForm& form = m_client.MainForm;
    results::InformationForm& info = m_client.results.Information();
    const protocol::UserInfo& user = m_client.shell.Users[k];
    if (info.Visible() || user.Nickname.isEmpty()) return;
    // Over the table, 0.14 of the window down; panes 1, 2, 3 at the left edge, a third
    // and two thirds across the window.
    info.setTop(form.Pic1.Top() + form.Top() + 0.14 * form.Height());
    info.setLeft(form.Pic1.Left() + form.Left() + static_cast<double>(rt::intDiv(rt::CLng((k - 1) * form.Width()), 3)));
    info.ShowUserValues(user);
    info.Show();
}

} // namespace video

namespace shell {

void MainForm::ImCmd_Click(int Index) {
    video::VideoChat& video = m_client.video;
    switch (Index) {
    case 0: video.OpenPhotoAlbum(); return;
    case 1:
    case 5:
    case 9:
    case 13: video.ToggleZoomWindow(Index / 4); return;
    case 2:
    case 6:
    case 10:
    case 14:
        if (video.SavePanePhoto(Index / 4)) ReportPhotoSaved();
        return;
    case 3: video.StartMusicPlugin(); return;
    case 4:
    case 8:
    case 12: video.ClosePane(Index / 4); return;
    default: return; // the remote panes' add-friend buttons do nothing
    }
}

void MainForm::ImCmd_MouseMove(int Index, int, int, double, double) { m_client.video.HoverPaneButton(Index); }

void MainForm::PicLocal_MouseMove(int, int, int, double, double) { m_client.video.RestorePaneButtons(); }

void MainForm::ImgShow_Click(int Index) {
    if (Index < 1 || Index > 3) return;
    m_client.video.ReopenPane(Index);
}

void MainForm::vshow1_MouseMove(int Index, int, int, double, double) {
    if (Index < 1 || Index > 3) return;
    m_client.video.ShowPanePlayer(Index);
}

void MainForm::vshow1_MouseUp(int Index, int Button, int, double, double) {
    if (Index < 1 || Index > 3 || Button != ui::kLeftButton) return;
    Tou_Click(Index);
}

void MainForm::ReportPhotoSaved() {
    m_client.chat.PutNewestSystemLine(QStringLiteral("照相成功,照片保存在本机相册中。"));
}

void MainForm::wirePaneButtons() {
    ImCmd.Click = [this](int i) { ImCmd_Click(i); };
    ImCmd.MouseMove = [this](int i, int b, int s, double x, double y) { ImCmd_MouseMove(i, b, s, x, y); };
    PicLocal.MouseMove = [this](int i, int b, int s, double x, double y) { PicLocal_MouseMove(i, b, s, x, y); };
    ImgShow.Click = [this](int i) { ImgShow_Click(i); };
    // The remote pictures' moves and clicks are the display controls' own events (none without
    // the library).
    for (int k = 1; k <= 3; ++k) {
        if (!vshow1[k].hasObject()) continue;
        vshow1[k]->MouseMove = [this, k](short& b, short& s, float& x, float& y) {
            // An event inside the library's code: a failing step stops here.
            rt::skipOnError([&] { vshow1_MouseMove(k, b, s, x, y); });
        };
        vshow1[k]->MouseUp = [this, k](short& b, short& s, float& x, float& y) {
            rt::skipOnError([&] { vshow1_MouseUp(k, b, s, x, y); });
        };
    }
}

} // namespace shell
