// The local player's mouse on the tile pictures: a press on an own concealed tile
// while the turn waits for a discard discards it, a right press on any other tile
// passes the offered claim, and the own tile under the pointer is lifted. Every
// press that passes the first gate then goes on to the reveal after a win.
#include "shell/main_form.h"

#include "client/client.h"
#include "protocol/command_catalogue.h"
#include "shell/pictures.h"
#include "table/table.h"

namespace shell {

namespace {

// A lifted hand tile stands this many pixels higher (not scaled).
constexpr double kLift = 10;

// Branch 1: the pressed own tile is the discard. The pass goes out first when nothing
// was sent for the prompt; the tile leaves the hand at once and the run closes up.
void discardByPress(Client& c, int index) {
    Shell& s = c.shell;
    input::Input& in = c.input;
    table::Table& t = c.table;
    dispatch::Dispatcher& d = c.dispatch;

    in.g_iTimeoutCount = 0;
    in.g_iActionState = 2;
    d.g_bClaimPrompt = 0;
    s.StopTurnCountdown();
    in.SendPassOnce();
    in.ResetClaimButtons();

    table::Player& own = t.Players[0];
    const int slot = t.FindHandSlot(static_cast<rt::Integer>(index));
    const rt::Integer code = own.Tiles[slot].Tile;
    if (input::mustDiscard(own.ConcealedCount)) {
        s.SendCommand(protocol::discardRecord(own.SeatBit, code));
        d.g_bClaimPrompt = 0;
    }
    t.g_iLastDiscardImage = static_cast<rt::Integer>(index);
    t.g_byDiscardView = 0;
    in.PlaceOwnDiscard(static_cast<rt::Integer>(index), code);
    in.CloseOwnRunOver(slot);
}

void setPointer(ui::Image& tile, int kind) {
    if (tile.MousePointer() == kind) return;
    if (kind == ui::kPointerCustom && tile.MouseIcon().isNull())
        tile.setMouseIcon(ui::Picture(designPicture(QStringLiteral("hand_cursor"))), QPoint(12, 4));
    tile.setMousePointer(kind);
}

} // namespace

void MainForm::MJ_Image_MouseDown(int Index, int Button, int /*Shift*/, double /*X*/, double /*Y*/) {
    input::Input& in = m_client.input;
    if (in.g_iActionState == 3 || m_client.shell.g_bInGame == 0) return;
    table::Table& t = m_client.table;
    // A watching client neither discards nor passes in the watched player's name.
    const bool playing = m_client.shell.g_bOnlooker == 0;
    const bool inHand = t.HandHasControl(static_cast<rt::Integer>(Index));
    if (playing && inHand && m_client.dispatch.g_bClaimPrompt) discardByPress(m_client, Index);
    // Branch 2: a right press away from the own hand passes the offered claim; the
    // action state stays, so a discard still due can follow.
    else if (!inHand && in.RightPressPasses(Button))
        in.PassOfferedClaim();
    in.RevealAfterWin(static_cast<rt::Integer>(Index));
}

void MainForm::MJ_Image_MouseMove(int Index, int /*Button*/, int /*Shift*/, double /*X*/, double /*Y*/) {
    // A step that fails is skipped.
    try {
        ui::Image& tile = MJ_Image[Index];
        table::Table& t = m_client.table;
        const table::Player& own = t.Players[0];
        const bool handInPlay = m_client.input.g_bAnNiuLocked[2] != 0;
        if (!(tile.Top() >= own.HandY - kLift && m_client.shell.g_bOnlooker == 0 && handInPlay)) {
            setPointer(tile, ui::kPointerDefault);
            return;
        }
        if (!t.HandHasControl(static_cast<rt::Integer>(Index))) {
            setPointer(tile, ui::kPointerDefault);
            return;
        }
        setPointer(tile, ui::kPointerCustom);
        if (tile.Top() != own.HandY) return;
        for (int i = own.FirstConcealed; i <= own.FirstConcealed + own.ConcealedCount - 1; ++i) {
            try {
                ui::Image& other = MJ_Image[own.Tiles[i].Image];
                if (other.Top() == own.HandY - kLift) other.setTop(own.HandY);
            } catch (const rt::RuntimeError&) {}
        }
        tile.setTop(own.HandY - kLift);
    } catch (const rt::RuntimeError&) {}
}

} // namespace shell
