// Steps the local play shares: the claim buttons and choices withdrawn, the hand's
// windows closed when the table is left, the one pass of a prompt, the pass of an
// offered claim, and the own discarded tile laid in the middle of the table.
#include "input/input.h"

#include "client/client.h"
#include "protocol/command_catalogue.h"
#include "table/table.h"

namespace input {

void Input::ResetClaimButtons() {
    shell::Shell& s = m_client.shell;
    shell::MainForm& f = m_client.MainForm;
    for (int i = 0; i <= 4; ++i) {
        ui::Image& button = f.Operation[i];
        button.setEnabled(false);
        button.setVisible(false);
        s.LoadGifResource(rt::CIntText(s.g_sPicOperation[3 * i]), QStringLiteral("GIF"), button);
    }
}

void Input::WithdrawClaimOffers() {
    shell::MainForm& f = m_client.MainForm;
    ResetClaimButtons();
    for (int i = 0; i <= 4; ++i) {
        f.Gang[i].setEnabled(false);
        f.Gang[i].setVisible(false);
    }
    for (int i = 0; i <= 5; ++i) {
        f.Chi[i].setEnabled(false);
        f.Chi[i].setVisible(false);
    }
}

void Input::CloseHandWindows() {
    g_bCallOpen = 0;
    UnloadDealerCall();
    WithdrawClaimOffers();
    g_iOperationState.fill(0);
    m_client.shell.StopTurnCountdown();
}

void Input::SendPassOnce() {
    dispatch::Dispatcher& d = m_client.dispatch;
    // A watching client answers nothing for the watched player.
    if (d.g_bOperationSent != 0 || m_client.shell.g_bOnlooker != 0) return;
    m_client.shell.SendCommand(protocol::passRecord(m_client.table.Players[0].SeatBit));
    d.g_bOperationSent = -1;
}

bool Input::RightPressPasses(int button) const {
    return button == kRightButton && m_client.MainForm.Operation[4].Visible() && m_client.shell.g_bOnlooker == 0;
}

void Input::PassOfferedClaim() {
    shell::Shell& s = m_client.shell;
    shell::MainForm& f = m_client.MainForm;
    for (int i = 0; i <= 4; ++i) f.Operation[i].setVisible(false);
    if (!mustDiscard(m_client.table.Players[0].ConcealedCount)) s.StopTurnCountdown();
    SendPassOnce();
    for (int i = 0; i <= 4; ++i) {
        s.LoadGifResource(rt::CIntText(s.g_sPicOperation[3 * i]), QStringLiteral("GIF"), f.Operation[i]);
        f.Operation[i].setEnabled(false);
    }
}

void Input::PlaceOwnDiscard(rt::Integer image, rt::Integer code) {
    shell::Shell& s = m_client.shell;
    table::Table& t = m_client.table;
    shell::MainForm& f = m_client.MainForm;
    t.g_iTileWidth[0] = rt::CInt(36 * s.g_fScaleX);
    t.g_iTileHeight[0] = rt::CInt(50 * s.g_fScaleY);
    ui::Image& tile = f.MJ_Image[image];
    // The middle is measured with the tile's hand size, before it takes the discard size.
    const double handWidth = tile.Width();
    const double handHeight = tile.Height();
    t.ShowTileImage(image, static_cast<rt::Integer>(table::facePicture(0, code)));
    ownDiscardShown = code;
    tile.Move((f.Pic1.Width() / ui::kTwipsPerPixel - handWidth) / 2,
              (f.Pic1.Height() / ui::kTwipsPerPixel - handHeight) / 2, t.g_iTileWidth[0], t.g_iTileHeight[0]);
    tile.ZOrder(1);
}

void Input::CloseOwnRunOver(int slot) {
    table::Table& t = m_client.table;
    table::Player& own = t.Players[0];
    shell::MainForm& f = m_client.MainForm;
    // Back to the own hand size; the tiles right of the discard move one place left.
    t.g_iTileWidth[0] = rt::CInt(48 * m_client.shell.g_fScaleX);
    t.g_iTileHeight[0] = rt::CInt(78 * m_client.shell.g_fScaleY);
    const int last = own.FirstConcealed + own.ConcealedCount - 1;
    for (int i = slot; i <= last - 1; ++i) {
        own.Tiles[i] = own.Tiles[i + 1];
        f.MJ_Image[own.Tiles[i].Image].Move(own.HandX + i * t.g_iTileWidth[0], own.HandY);
    }
    t.SortAndShowHand(0, static_cast<rt::Integer>(own.ConcealedCount - 1));
    own.ConcealedCount = static_cast<rt::Integer>(own.ConcealedCount - 1);
}

bool Input::FollowOwnDiscard(rt::Integer code) {
    table::Table& t = m_client.table;
    table::Player& own = t.Players[0];
    const rt::Integer laid = ownDiscardShown;
    ownDiscardShown = 0;
    if (!mustDiscard(own.ConcealedCount) && (laid == 0 || laid == code)) return true;
    int slot = -1;
    for (int i = own.FirstConcealed + own.ConcealedCount - 1; i >= own.FirstConcealed && slot < 0; --i)
        if (own.Tiles[i].Tile == code) slot = i;
    // A tile the hand does not hold: no later move of this hand could be followed.
    if (slot < 0)
        return m_client.shell.EndOutOfStep(
            QStringLiteral("the table played a discard for the player of a tile the hand does not hold"));
    if (!mustDiscard(own.ConcealedCount)) {
        own.Tiles[slot].Tile = laid;
        t.SortAndShowHand(0, own.ConcealedCount);
        t.ShowTileImage(t.g_iLastDiscardImage, static_cast<rt::Integer>(table::facePicture(0, code)));
        return true;
    }
    g_iActionState = 2;
    m_client.dispatch.g_bClaimPrompt = 0;
    m_client.shell.StopTurnCountdown();
    WithdrawClaimOffers();
    const rt::Integer image = own.Tiles[slot].Image;
    t.g_iLastDiscardImage = image;
    t.g_byDiscardView = 0;
    PlaceOwnDiscard(image, code);
    ownDiscardShown = 0;
    m_client.MainForm.MJ_Image[image].setVisible(true);
    CloseOwnRunOver(slot);
    return true;
}

} // namespace input
