// The hands laid open at the end of a hand: each reveal frame (command 15) adds up
// to four tiles of one seat; once the other three hands are complete every hand is
// turned face up, sorted, the winner's last tile kept last or the discard it won
// on laid beside it, and the own hand shown with its upright faces.
#include "table/table.h"

#include "client/client.h"
#include "shell/general.h"

namespace table {

namespace {

// Lying sizes of views 0..3 (design pixels).
constexpr double kLyingWidth[4] = {48, 45, 36, 45};
constexpr double kLyingHeight[4] = {60, 35, 39, 35};

// The revealed-tile row of a display position: positions 1..3 in rows 0..2, the
// watched seat in row 3.
int revealRow(int pos) { return (pos + 3) & 3; }

// The number of tiles revealed so far for a row: the first 0 among entries 0..13.
int revealedCount(const rt::Array<rt::Integer, 0, 20>& row) {
    int n = 0;
    while (n <= 13 && row[n] != 0) ++n;
    return n;
}

} // namespace

void Table::setLyingTileSizes() {
    for (int v = 0; v <= 3; ++v) {
        g_iTileWidth[v] = scaledIntX(kLyingWidth[v]);
        g_iTileHeight[v] = scaledIntY(kLyingHeight[v]);
    }
}

void Table::RevealHands(rt::Integer seatBit, Values& values) {
    setLyingTileSizes();
    const int pos = viewOfSeat(static_cast<rt::Byte>(seatBit & 0xFF));
    const bool watching = m_client.shell.g_bOnlooker != 0;
    // The own frames change nothing; while watching, the watched seat's are collected like
    // the others (its codes on this client do not follow the watched discards and claims).
    if (pos == 0 && !watching) return;

    Player& p = Players[pos];
    auto& row = g_iRevealedTiles[revealRow(pos)];
    int r = revealedCount(row);
    for (int j = 0; j <= 3; ++j) {
        // The watched seat keeps its count; its codes go into its slots when the hands are
        // laid open, so that a frame of it after the others finds its tiles unsorted.
        const bool more = pos == 0 ? r < p.ConcealedCount : p.ConcealedCount > 0;
        if (!more) break;
        const rt::Integer code = static_cast<rt::Integer>(values[3 - j] & 0xFF);
        row[r] = code;
        if (pos != 0) {
            p.Tiles[p.FirstConcealed + r].Tile = code;
            p.ConcealedCount = rt::subInt(p.ConcealedCount, 1);
        }
        ++r;
    }
    for (int k = 1; k <= 3; ++k)
        if (Players[k].ConcealedCount != 0) return;
    showRevealedHands();
}

void Table::showRevealedHands() {
    shell::MainForm& f = form();
    const double sx = m_client.shell.g_fScaleX, sy = m_client.shell.g_fScaleY;

    Player& own = Players[0];
    const int ownFirst = own.FirstConcealed, ownLast = own.FirstConcealed + own.ConcealedCount - 1;
    if (m_client.shell.g_bOnlooker == 0) {
        for (int i = ownFirst; i <= ownLast; ++i)
            ShowTileImage(own.Tiles[i].Image, rt::CInt(facePicture(0, own.Tiles[i].Tile)));
    } else {
        // The watched hand takes the tiles the server named, in their arrival order. It lay
        // face down: a tile that the sort leaves in its slot is turned face up too.
        const auto& watched = g_iRevealedTiles[revealRow(0)];
        for (int i = 0; i < revealedCount(watched); ++i) own.Tiles[ownFirst + i].Tile = watched[i];
        SortAndShowHand(0, own.ConcealedCount);
        for (int i = ownFirst; i <= ownLast; ++i) {
            ShowTileImage(own.Tiles[i].Image, rt::CInt(144 + facePicture(0, own.Tiles[i].Tile)));
            ui::Image& picture = f.MJ_Image[own.Tiles[i].Image];
            picture.Move(picture.Left(), picture.Top(), g_iTileWidth[0], g_iTileHeight[0]);
        }
    }

    for (int k = 1; k <= 3; ++k) {
        Player& p = Players[k];
        const int n = revealedCount(g_iRevealedTiles[revealRow(k)]);
        const int lastSlot = p.FirstConcealed + n - 1;
        setLyingTileSizes();
        const bool winner = k == g_iWinnerPos;
        // 3n + 2 tiles: the winner's last tile is the one it won with and stays last.
        const bool wonOnOwnTile = rt::mod(n - 2, 3) == 0;
        if (winner && wonOnOwnTile) {
            ShowTileImage(p.Tiles[lastSlot].Image, rt::CInt(facePicture(k, p.Tiles[lastSlot].Tile)));
            SortAndShowHand(static_cast<rt::Byte>(k), static_cast<rt::Integer>(n - 1));
        } else {
            SortAndShowHand(static_cast<rt::Byte>(k), static_cast<rt::Integer>(n));
        }
        for (int s = p.FirstConcealed; s <= lastSlot; ++s) {
            ui::Image& picture = f.MJ_Image[p.Tiles[s].Image];
            picture.Move(picture.Left(), picture.Top(), g_iTileWidth[k], g_iTileHeight[k]);
        }
        if (!winner || wonOnOwnTile) continue;
        // A discard this client never saw (it joined after it, or a snapshot could
        // not restore it): the hand lies open without it.
        if (g_iLastDiscardImage < 0) continue;

        // The discard it won on lies beside the hand.
        ShowTileImage(g_iLastDiscardImage, rt::CInt(facePicture(k, g_iLastDiscard)));
        ui::Image& discard = f.MJ_Image[g_iLastDiscardImage];
        const ui::Image& last = f.MJ_Image[p.Tiles[lastSlot].Image];
        const double w = g_iTileWidth[k], h = g_iTileHeight[k];
        switch (k) {
        case 1:
            discard.Move(last.Left() - 5 * sx, last.Top() + h - 13 * sy, w, h);
            discard.ZOrder(0);
            break;
        case 2: discard.Move(p.HandX - (p.FirstConcealed + n) * w - 5 * sx, p.HandY, w, h); break;
        case 3:
            discard.Move(last.Left() - 5 * sx, last.Top() - h + 13 * sy, w, h);
            discard.ZOrder(1);
            break;
        }
    }
}

} // namespace table
