// Where the pictures of a claim go: another seat's chow, pung and kongs with the
// fourth tile raised over the middle one, its last concealed tile set apart, an
// added tile laid onto its pung (every seat), the discard the local player wins
// on, and the side seats' concealed runs restacked.
#include "table/table.h"

#include "client/client.h"
#include "shell/general.h"

namespace table {

void Table::placeOtherMeldTile(int view, int slot) {
    const double sx = m_client.shell.g_fScaleX, sy = m_client.shell.g_fScaleY;
    const Player& p = Players[view];
    // A claimed discard that nobody knows (after a snapshot restore) has no picture.
    if (p.Tiles[slot].Image < 0) return;
    ui::Image& picture = form().MJ_Image[p.Tiles[slot].Image];
    const double w = g_iTileWidth[view], h = g_iTileHeight[view];
    switch (view) {
    case 1:
        // The left seat's row runs down the table, each tile over the one above it.
        picture.Move(p.HandX - 5 * slot * sx, p.HandY + slot * (h - 17 * sy), w, h);
        picture.ZOrder(0);
        break;
    case 2: picture.Move(p.HandX - slot * w, p.HandY, w, h); break;
    case 3:
        // The right seat's row runs up the table, each tile under the one below it.
        picture.Move(p.HandX - 5 * slot * sx - 10 * sx, p.HandY - slot * (h - 17 * sy), w, h);
        picture.ZOrder(1);
        break;
    }
}

void Table::layOtherMeld(int view, const ClaimTiles& tiles) {
    shell::MainForm& f = form();
    const double sx = m_client.shell.g_fScaleX;
    Player& p = Players[view];
    for (int i = 0; i <= 2; ++i) {
        const int s = p.NextMeldSlot - 2 + i;
        ShowTileImage(p.Tiles[s].Image, rt::CInt(facePicture(view, tiles[i])));
        placeOtherMeldTile(view, s);
    }
    p.NextMeldSlot = rt::addInt(p.NextMeldSlot, 3);

    // The seat discards next: its last tile stands apart like a freshly drawn one.
    const int s = p.FirstConcealed + p.ConcealedCount - 1;
    ui::Image& last = f.MJ_Image[p.Tiles[s].Image];
    const ui::Image& before = f.MJ_Image[p.Tiles[s - 1].Image];
    const double w = g_iTileWidth[view];
    switch (view) {
    case 1: last.Move(before.Left() - 5 * sx, before.Top() + 1.3 * w / 2); break;
    case 2: last.Move(p.HandX - (s + 1.3) * w, last.Top()); break;
    case 3: last.Move(before.Left() - 5 * sx, before.Top() - 1.3 * w / 2); break;
    }
}

void Table::layOtherKong(int view, bool concealed, const ClaimTiles& tiles) {
    shell::MainForm& f = form();
    const double sy = m_client.shell.g_fScaleY;
    Player& p = Players[view];
    const int n = p.NextMeldSlot;
    for (int i = 0; i <= 2; ++i) {
        const int s = n - 2 + i;
        placeOtherMeldTile(view, s);
        const int picture = concealed && i == 1 ? lyingBackPicture(view) : facePicture(view, tiles[i]);
        ShowTileImage(p.Tiles[s].Image, rt::CInt(picture));
    }
    p.NextMeldSlot = rt::addInt(p.NextMeldSlot, 3);
    // An exposed kong of a discard that nobody knows (after a snapshot restore) has no
    // fourth picture.
    if (g_iLastDiscardImage < 0) return;
    ui::Image& fourth = f.MJ_Image[g_iLastDiscardImage];
    fourth.setHeight(g_iTileHeight[view]);
    fourth.setWidth(g_iTileWidth[view]);

    // The fourth tile lies over the middle one, raised.
    const ui::Image& middle = f.MJ_Image[p.Tiles[n - 1].Image];
    if (view == 2) {
        fourth.Move(rt::subInt(p.HandX, rt::mulInt(rt::subInt(n, 1), g_iTileWidth[2])), p.HandY - 18 * sy);
    } else {
        fourth.Move(middle.Left(), middle.Top() - 18 * sy);
        fourth.ZOrder(0);
    }
    if (concealed) {
        ShowTileImage(g_iLastDiscardImage, lyingBackPicture(view));
        // The hidden tile leaves the concealed run.
        p.ConcealedCount = rt::subInt(p.ConcealedCount, 1);
    } else {
        ShowTileImage(g_iLastDiscardImage, rt::CInt(facePicture(view, tiles[2])));
    }
}

void Table::layAddedTile(int view, const ClaimTiles& tiles) {
    shell::MainForm& f = form();
    const double sx = m_client.shell.g_fScaleX, sy = m_client.shell.g_fScaleY;
    const Player& p = Players[view];
    ui::Image& added = f.MJ_Image[p.Tiles[p.NextMeldSlot - 2].Image];
    const double h = g_iTileHeight[view];
    // The pung groups start at slot 1 for the own seat and at slot 2 for the others.
    for (int k = view == 0 ? 1 : 2; k <= p.NextMeldSlot - 5; k += 3) {
        if (p.Tiles[k].Tile != tiles[2] || p.Tiles[k].State != kSlotPung) continue;
        const int middle = k + 1;
        switch (view) {
        case 0:
            added.setLeft(f.MJ_Image[p.Tiles[middle].Image].Left());
            added.setTop(p.HandY - 18 * sy);
            break;
        case 1:
            added.setLeft(p.HandX - 5 * middle * sx);
            added.setTop(p.HandY + middle * (h - 17 * sy) - 17 * sy);
            break;
        case 2:
            added.setLeft(p.HandX - middle * g_iTileWidth[2]);
            added.setTop(p.HandY - 18 * sy);
            break;
        case 3:
            added.setLeft(f.MJ_Image[p.Tiles[middle].Image].Left());
            added.setTop(p.HandY - middle * (h - 17 * sy) - 17 * sy);
            break;
        }
        ShowTileImage(p.Tiles[p.NextMeldSlot - 2].Image, rt::CInt(facePicture(view, tiles[2])));
        break;
    }
    // Another seat's added tile shows again even without its pung, where it stood.
    if (view != 0) added.setVisible(true);
}

void Table::layWinningDiscard() {
    if (g_iLastDiscardImage < 0) return; // not known after a snapshot restore
    const Player& own = Players[0];
    const double x = form().MJ_Image[own.Tiles[own.FirstConcealed + own.ConcealedCount - 1].Image].Left();
    const double w = g_iTileWidth[0];
    form().MJ_Image[g_iLastDiscardImage].Move(x + w, own.HandY, w, g_iTileHeight[0]);
    ShowTileImage(g_iLastDiscardImage, rt::CInt(facePicture(0, g_iLastDiscard)));
}

void Table::restackSideRun(int view) {
    const Player& p = Players[view];
    for (int k = p.FirstConcealed; k <= p.FirstConcealed + p.ConcealedCount - 1; ++k)
        form().MJ_Image[p.Tiles[k].Image].ZOrder(view == 1 ? 0 : 1);
}

} // namespace table
