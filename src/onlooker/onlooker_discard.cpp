// The watched table's discards: the discarder's last face-down tile turns into the
// discard, is spoken, shown in the middle for a second once a snapshot has been
// loaded, and laid straight into the discarder's row.
#include "onlooker/onlooker.h"

#include "client/client.h"

namespace onlooker {

namespace {

// Discard sizes, and the hand sizes written back afterwards, views 0..3 (design pixels).
constexpr double kDiscardWidth[4] = {36, 48, 30, 48};
constexpr double kDiscardHeight[4] = {50, 35, 36, 35};
constexpr double kAfterWidth[4] = {48, 35, 37, 35};
constexpr double kAfterHeight[4] = {78, 66, 50, 66};

} // namespace

void Onlooker::OnlookerDiscard(rt::Byte seatBit, rt::Integer tile) {
    table::Table& t = m_client.table;
    closeWatchedPrompt();
    int v = 0;
    try {
        t.g_iLastDiscard = tile;
        v = m_client.table.viewOfSeat(seatBit);
        t.Players[v];
    } catch (const rt::RuntimeError&) {
        m_client.shell.RestoreLobbyAndEnd();
        return;
    }
    chat::Chat& chat = m_client.chat;
    rt::skipOnError([&] {
        if (chat.g_bSoundOn == 0) return;
        chat.PlaySoundFile(chat.VoiceFileName(m_client.shell.Users[v], chat::tileVoiceSuffix(tile)), 0);
        chat.SetSoundVolume(3000);
    });
    t.g_byDiscardView = static_cast<rt::Byte>(v);

    shell::MainForm& f = m_client.MainForm;
    table::Player& p = t.Players[v];
    const int order = v == 0 || v == 3 ? 1 : 0;
    rt::Integer img = -1;
    rt::skipOnError([&] {
        t.g_iTileWidth[v] = scaledX(kDiscardWidth[v]);
        t.g_iTileHeight[v] = scaledY(kDiscardHeight[v]);
    });
    // While watching every concealed tile shows a back: the last one stands for the discard.
    rt::skipOnError([&] {
        img = p.Tiles[p.FirstConcealed + p.ConcealedCount - 1].Image;
        t.g_iLastDiscardImage = img;
    });
    rt::skipOnError([&] { t.ShowTileImage(img, rt::CInt(table::facePicture(v, tile))); });
    if (g_bSnapshotLoaded != 0)
        rt::skipOnError([&] {
            ui::Image& m = f.MJ_Image[img];
            m.setHeight(1.2 * t.g_iTileHeight[v]);
            m.setWidth(1.2 * t.g_iTileWidth[v]);
            m.setTop((f.Pic1.Height() / 15 - m.Height()) / 2);
            m.setLeft((f.Pic1.Width() / 15 - m.Width()) / 2);
            m.ZOrder(order);
            m_client.shell.SleepSeconds(1);
        });
    rt::skipOnError([&] {
        ui::Image& m = f.MJ_Image[img];
        m.Move(p.DiscardX, p.DiscardY, t.g_iTileWidth[v], t.g_iTileHeight[v]);
        m.ZOrder(order);
    });
    if (v == 3) rt::skipOnError([&] { restackRightRow(img); });
    rt::skipOnError([&] {
        t.g_vLastDiscardX = p.DiscardX;
        t.g_iLastDiscardY = p.DiscardY;
    });
    rt::skipOnError([&] { advanceDiscardSpot(v); });
    rt::skipOnError([&] {
        t.g_iTileWidth[v] = scaledX(kAfterWidth[v]);
        t.g_iTileHeight[v] = scaledY(kAfterHeight[v]);
    });
    rt::skipOnError([&] { p.ConcealedCount = rt::subInt(p.ConcealedCount, 1); });
    // The wild-tile indicator of the last snapshot stays in view.
    rt::skipOnError([&] { f.MJ_Image[g_iRestoreWallPos].ZOrder(0); });
}

} // namespace onlooker
