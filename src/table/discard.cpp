// Discards: the tile becomes the claimable last discard, is spoken in the
// discarder's voice and, for another seat, the last face-down tile of its hand
// turns into it in the middle of the table. The own seat's tile was already
// moved there by the click or the time-out play. Each seat's discards are counted,
// so that a snapshot restore can tell whether the last one is still up for claims.
#include "table/table.h"

#include "client/client.h"
#include "shell/general.h"

namespace table {

namespace {

// Discard sizes in the middle, views 1..3 (design pixels).
constexpr double kMiddleWidth[4] = {0, 48, 30, 48};
constexpr double kMiddleHeight[4] = {0, 35, 36, 35};

} // namespace

void Table::DaPai(rt::Byte seatBit, rt::Integer tile) {
    g_iLastDiscard = tile;
    if (tile == 0) return;
    m_client.shell.SleepSeconds(0.05f);

    const int view = viewOfSeat(seatBit);
    chat::Chat& chat = m_client.chat;
    if (chat.g_bSoundOn != 0)
        chat.PlaySoundFile(chat.VoiceFileName(m_client.shell.Users[view], chat::tileVoiceSuffix(tile)), 0);

    rt::skipOnError([&] { g_byDiscardView = static_cast<rt::Byte>(view); });
    rt::skipOnError([&] { rowDiscards[view] = rt::addInt(rowDiscards[view], 1); });
    lastDiscardOpen = true;
    if (view == 0) return;

    shell::MainForm& f = form();
    Player& p = Players[view];
    rt::skipOnError([&] {
        g_iTileWidth[view] = scaledIntX(kMiddleWidth[view]);
        g_iTileHeight[view] = scaledIntY(kMiddleHeight[view]);
    });
    // The other seats' hands stand face down: the last tile of the run becomes the discard.
    rt::skipOnError([&] { g_iLastDiscardImage = p.Tiles[p.FirstConcealed + p.ConcealedCount - 1].Image; });
    rt::skipOnError([&] { ShowTileImage(g_iLastDiscardImage, rt::CInt(facePicture(view, tile))); });
    rt::skipOnError([&] {
        ui::Image& picture = f.MJ_Image[g_iLastDiscardImage];
        // Where a tile of the hand size would stand centred.
        const double left = (f.Pic1.Width() / 15 - picture.Width()) / 2;
        const double top = (f.Pic1.Height() / 15 - picture.Height()) / 2;
        picture.Move(left, top, g_iTileWidth[view], g_iTileHeight[view]);
    });
    rt::skipOnError([&] { f.MJ_Image[g_iLastDiscardImage].ZOrder(view == 3 ? 1 : 0); });
    rt::skipOnError([&] { p.ConcealedCount = rt::subInt(p.ConcealedCount, 1); });
}

void Table::RememberOpenDiscard() {
    if (snapshotPending) return;
    snapshotPending = true;
    discardBeforeSnapshot = {};
    if (lastDiscardOpen && g_iLastDiscard > 0 && g_byDiscardView <= 3)
        discardBeforeSnapshot = {true, g_iLastDiscard, g_byDiscardView, rowDiscards[g_byDiscardView]};
}

void Table::ReopenLastDiscard(rt::Integer rowEnd, rt::Integer restoredDiscards) {
    const OpenDiscard before = discardBeforeSnapshot;
    snapshotPending = false;
    lastDiscardOpen = false;
    if (!before.open || rowEnd < 0 || restoredDiscards != before.discards) {
        g_iLastDiscard = 0;
        g_iLastDiscardImage = -1;
        return;
    }
    const int v = before.view;
    g_iLastDiscard = before.tile;
    g_byDiscardView = before.view;
    g_iLastDiscardImage = rowEnd;
    ShowTileImage(rowEnd, rt::CInt(facePicture(v, before.tile)));
    // The next draw lays it again where it lies; a claim takes it from there.
    const ui::Image& picture = form().MJ_Image[rowEnd];
    Players[v].DiscardX = rt::CInt(picture.Left());
    Players[v].DiscardY = rt::CInt(picture.Top());
    if (v == 3) g_iDiscardCount = rt::subInt(g_iDiscardCount, 1);
    lastDiscardOpen = true;
}

} // namespace table
