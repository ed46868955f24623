// Hover help on the table: the tooltips of the two doubling plaques and the
// player-information pop-up over a seat's avatar, name, gold or level. A step
// that fails is skipped and the next one runs.
#include "shell/main_form.h"

#include "client/client.h"
#include "input/table_windows.h"

namespace shell {

namespace {

// Both controls of a plaque get "<words> ×" and the multiplier label's caption at
// that moment; with the gate at 0 they keep what they had.
void plaqueTooltip(bool gate, const QString& words, ui::Image& plaque, ui::Label& multiplier) {
    if (!gate) return;
    const QString text = words + QStringLiteral(" ×") + multiplier.Caption();
    rt::skipOnError([&] { plaque.setToolTipText(text); });
    rt::skipOnError([&] { multiplier.setToolTipText(text); });
}

} // namespace

void MainForm::imgBeishu_MouseMove(int, int, double, double) {
    plaqueTooltip(m_client.dispatch.g_iDiceDoubling != 0, QStringLiteral("骰子加倍"), imgBeishu, lblDifen);
}

void MainForm::lblDifen_MouseMove(int Button, int Shift, double X, double Y) {
    imgBeishu_MouseMove(Button, Shift, X, Y);
}

void MainForm::Imgwealth_MouseMove(int, int, double, double) {
    plaqueTooltip(m_client.dispatch.g_lWealthMultiple != 0, QStringLiteral("财富加倍"), Imgwealth, lbwealth);
}

void MainForm::lbwealth_MouseMove(int Button, int Shift, double X, double Y) {
    Imgwealth_MouseMove(Button, Shift, X, Y);
}

// Fills, places and shows the pop-up for display position Index, unless it is up
// already (it keeps the first player hovered until other code hides it) or nobody
// sits there. Also raised by the props plug-in's items with a position 0..3.
void MainForm::Tou_MouseMove(int Index, int, int, double, double) {
    using rt::skipOnError;
    // Only the four display positions have a player.
    if (Index < 0 || Index > 3) return;
    results::InformationForm& info = m_client.results.Information();
    const protocol::UserInfo& user = m_client.shell.Users[Index];
    bool shows = true;
    skipOnError([&] { shows = info.Visible() || user.Nickname.isEmpty(); });
    if (shows) return;

    skipOnError([&] {
        const double surfaceLeft = Left() + Pic1.Left();
        const double surfaceTop = Top() + Pic1.Top();
        if (Index == 0) {
            info.setLeft(surfaceLeft);
            info.setTop(surfaceTop + (m_client.shell.g_fScaleX < 1.0f ? 0.3 : 0.42) * Pic1.Height());
        } else {
            info.setTop(surfaceTop + 0.11 * Pic1.Height());
            // Position 1 at the left edge of the table, 2 a third across, 3 two thirds.
            info.setLeft(surfaceLeft + static_cast<double>(rt::intDiv(rt::CLng((Index - 1) * Pic1.Width()), 3)));
        }
    });
    info.ShowUserValues(user);
    skipOnError([&] { info.Show(); });
}

void MainForm::Nid_MouseMove(int Index, int Button, int Shift, double X, double Y) {
    Tou_MouseMove(Index, Button, Shift, X, Y);
}

void MainForm::Cash_MouseMove(int Index, int Button, int Shift, double X, double Y) {
    Tou_MouseMove(Index, Button, Shift, X, Y);
}

void MainForm::Level_MouseMove(int Index, int Button, int Shift, double X, double Y) {
    Tou_MouseMove(Index, Button, Shift, X, Y);
}

} // namespace shell
