// Mouse events that reach the bare table surface Pic1 (or its background Pic2),
// not one of the controls on it: a click closes the floating windows, a move over
// Pic1 undoes the hover effects of the controls (the table buttons' pictures, a lifted
// hand tile, the player pop-up, the warehouse highlight, the video tip), and a
// right-button release passes the claim that the turn prompt offers (a watching
// client passes nothing). Such a pass is a table action like the image buttons: its
// press leaves the keyboard where it was; any other press on the surface takes it.
#include "shell/main_form.h"

#include "client/client.h"
#include "input/table_windows.h"
#include "protocol/command_catalogue.h"
#include "shell/pictures.h"

namespace shell {

namespace {

// How far a lifted hand tile stands above the hand, and the strip below it that the
// lift uncovered (still counted as over the tile).
constexpr double kLift = 10;

// The windows over the table go; one not loaded yet is loaded hidden.
void hideFloatingWindows(Client& client) {
    client.chat.Talk->setVisible(false);
    client.chat.huifu->setVisible(false);
    client.results.Score->setVisible(false);
    client.results.Hero->setVisible(false);
    client.chat.VosSet->setVisible(false);
    client.frmExit->setVisible(false);
}

// The right-button release passes while the pass button is offered and the prompt
// is unanswered.
bool surfacePasses(const Client& client, int Button) {
    const input::Input& in = client.input;
    return client.shell.g_bInGame && in.g_iActionState < 1 && in.RightPressPasses(Button);
}

void surfacePass(Client& client, int Button) {
    if (!surfacePasses(client, Button)) return;
    input::Input& in = client.input;
    in.g_iActionState = 2;
    in.PassOfferedClaim();
    in.g_iActionState = 1;
}

} // namespace

bool MainForm::SurfacePressLeavesKeyboard(int Button) const { return surfacePasses(m_client, Button); }

void MainForm::Pic1_Click() { hideFloatingWindows(m_client); }

void MainForm::Pic2_Click() { hideFloatingWindows(m_client); }

void MainForm::Pic1_MouseMove(int, int, double X, double Y) {
    using rt::skipOnError;
    Shell& s = m_client.shell;
    input::Input& in = m_client.input;

    // The table buttons' normal pictures come back. The start button keeps its picture
    // until the first ready.
    for (int i = 0; i <= 8; ++i) {
        skipOnError([&] {
            if (!in.g_bAnNiuHover[i]) return;
            in.g_bAnNiuHover[i] = 0;
            int picture = i <= 1 ? 2 * i : 2 * i + 2;
            if (i == 2) {
                if (m_client.dispatch.juNum < 1 && s.g_bAwaitFirstReady) return;
                picture = 6;
            }
            s.LoadGifResource(rt::CIntText(s.g_sPicAnNiu[picture]), QStringLiteral("GIF"), AnNiu[i]);
        });
    }

    // A lifted hand tile that the pointer has left goes back down: the first such
    // tile in slot order, and only that one.
    skipOnError([&] {
        if (!in.g_bAnNiuLocked[2] || s.g_bOnlooker != 0) return;
        table::Player& own = m_client.table.Players[0];
        if (own.FirstConcealed + own.ConcealedCount - 1 > 20)
            own.ConcealedCount = static_cast<rt::Integer>(21 - own.FirstConcealed);
        for (int slot = own.FirstConcealed; slot <= own.FirstConcealed + own.ConcealedCount - 1; ++slot) {
            ui::Image& tile = MJ_Image[own.Tiles[slot].Image];
            if (tile.Top() != own.HandY - kLift) continue;
            const bool over = tile.Left() < X && X < tile.Left() + tile.Width() && tile.Top() < Y &&
                              Y < tile.Top() + tile.Height() + kLift;
            if (over) continue;
            tile.setTop(own.HandY);
            break;
        }
    });

    skipOnError([&] {
        results::InformationForm& info = m_client.results.Information();
        if (info.Visible()) info.setVisible(false);
    });
    skipOnError([&] {
        if (!g_bBankHover) return;
        g_bBankHover = 0;
        s.LoadGifResource(PicId_BankNormal, QStringLiteral("GIF"), Bank);
    });
    skipOnError([&] {
        if (m_client.video.g_bCameraOn && Tiplbl.Visible()) Tiplbl.setVisible(false);
    });
}

void MainForm::Pic1_MouseUp(int Button, int, double, double) { surfacePass(m_client, Button); }

void MainForm::Pic2_MouseUp(int Button, int, double, double) { surfacePass(m_client, Button); }

} // namespace shell
