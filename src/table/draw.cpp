// Draws: the previous discard laid into its discarder's row, tiles taken from the
// wall head (or the tail after a kong) into the drawer's hand, face up for the own
// seat and as backs for the others, and the wall pointers kept in step. The own
// dealt run is sorted once the deal is complete, whatever the wild tile
// (ownDealComplete), so a claim before the first own discard finds its tiles.
#include "table/table.h"

#include "client/client.h"

namespace table {

namespace {

// Hand sizes of views 0..3, design pixels (the discard rows use the wall sizes).
constexpr double kHandTileWidth[4] = {48, 35, 36, 35};
constexpr double kHandTileHeight[4] = {78, 66, 50, 66};

constexpr int kWallSize = 112;

rt::Integer stepHead(rt::Integer head) { return static_cast<rt::Integer>((head + 1) % kWallSize); }
// The tail runs both tiles of a stack, the even one first, stack by stack backwards.
rt::Integer stepTail(rt::Integer tail) {
    return static_cast<rt::Integer>((tail + (tail % 2 != 0 ? 109 : 1)) % kWallSize);
}

} // namespace

void Table::setHandTileSizes() {
    for (int v = 0; v <= 3; ++v) {
        g_iTileWidth[v] = scaledIntX(kHandTileWidth[v]);
        g_iTileHeight[v] = scaledIntY(kHandTileHeight[v]);
    }
}

rt::Integer Table::takeFromHead() {
    if (g_iWallTail == g_iWallHead) g_iWallTail = stepTail(g_iWallTail);
    const rt::Integer p = g_iWallHead;
    g_iWallHead = stepHead(g_iWallHead);
    // Plain addition: a head of 111 never meets a tail of 0.
    if (g_iWallHead + 1 == g_iWallTail && g_iWallTail % 2 != 0) g_iWallHead = g_iWallTail;
    return p;
}

rt::Integer Table::takeFromTail() {
    if (g_iWallHead == g_iWallTail) g_iWallHead = stepHead(g_iWallHead);
    const rt::Integer p = g_iWallTail;
    g_iWallTail = stepTail(g_iWallTail);
    if (g_iWallTail + 1 == g_iWallHead) g_iWallTail = g_iWallHead;
    return p;
}

void Table::JiePai(rt::Byte seatBit, rt::Byte mode, Values& values) {
    // Errors while settling go to the caller's trap.
    if (g_bDiscardClaimed == 0 && g_iLastDiscardImage >= 0 && g_iLastDiscard > 0) settleLastDiscard(seatBit, mode);

    g_bDiscardClaimed = 0;
    lastDiscardOpen = false;
    const int pos = viewOfSeat(seatBit);
    setHandTileSizes();
    try {
        const bool fromTail = mode == 1 && g_bDrawFromHead == 0;
        if (pos == 0)
            drawForOwnSeat(mode, fromTail, values);
        else
            drawForOtherSeat(pos, mode, fromTail);
        g_bDrawFromHead = -1;
    } catch (const rt::RuntimeError&) {
        shell::Shell& shell = m_client.shell;
        if (!shell.BoxAtTable(QStringLiteral("error jiepai") + QString::number(pos))) return;
        shell.RestoreLobbyAndEnd();
    }
}

void Table::settleLastDiscard(rt::Byte seatBit, rt::Byte mode) {
    shell::Shell& shell = m_client.shell;
    if (mode == 1) {
        shell.SleepSeconds(0.4f);
        if (g_bDrawNoSettle) return;
    }
    const int v = g_byDiscardView;
    // The own discard waits for the next seat in turn to draw.
    if (v == 0 && seatBit != Players[3].SeatBit) return;
    if (v > 3) return;

    Player& p = Players[v];
    const double sx = shell.g_fScaleX, sy = shell.g_fScaleY;
    SetWallTileSizes();
    const rt::Integer w = g_iTileWidth[v];
    const rt::Integer h = g_iTileHeight[v];
    ui::Image& tile = form().MJ_Image[g_iLastDiscardImage];
    tile.Move(p.DiscardX, p.DiscardY, w, h);

    switch (v) {
    case 0:
        tile.ZOrder(1);
        p.DiscardX = rt::addInt(p.DiscardX, w);
        if (rt::intDiv(p.DiscardX - p.DiscardOriginX, w) == 8) {
            p.DiscardX = p.DiscardOriginX;
            p.DiscardY = rt::CInt(p.DiscardY - h + 18 * sy);
        }
        break;
    case 1: {
        tile.ZOrder(0);
        p.DiscardY = rt::CInt(p.DiscardY + h - 17 * sy);
        p.DiscardX = rt::subInt(p.DiscardX, 5);
        const rt::Integer step = rt::CInt(h - 17 * sy);
        if (rt::intDiv(p.DiscardY - p.DiscardOriginY, step) == 8) {
            p.DiscardY = p.DiscardOriginY;
            p.DiscardX = rt::CInt(p.DiscardX + 40 + w - 5 * sx);
        }
        break;
    }
    case 2:
        tile.ZOrder(0);
        p.DiscardX = rt::subInt(p.DiscardX, w);
        if (rt::intDiv(p.DiscardOriginX - p.DiscardX, w) == 8) {
            p.DiscardX = p.DiscardOriginX;
            p.DiscardY = rt::CInt(p.DiscardY + h - 14 * sy);
        }
        break;
    case 3: {
        tile.ZOrder(1);
        p.DiscardY = rt::CInt(p.DiscardY - h + 17 * sy);
        p.DiscardX = rt::subInt(p.DiscardX, 5);
        const rt::Integer step = rt::CInt(h - 17 * sy);
        if (rt::intDiv(p.DiscardOriginY - p.DiscardY, step) == 8) {
            p.DiscardY = p.DiscardOriginY;
            p.DiscardX = rt::CInt(p.DiscardX + 40 - w + 5 * sx);
        }
        // Re-stack the right seat's row: within a column the earlier tiles lie over the
        // later ones, and each later column over the earlier ones. A 25th discard has no
        // entry in the list: a subscript error for the caller's trap.
        g_iDiscardImages[g_iDiscardCount] = g_iLastDiscardImage;
        g_iDiscardCount = rt::addInt(g_iDiscardCount, 1);
        const int n = g_iDiscardCount;
        const auto front = [&](int from, int to) {
            for (int e = from; e >= to; --e) form().MJ_Image[g_iDiscardImages[e]].ZOrder(0);
        };
        if (n <= 8) {
            front(n - 1, 0);
        } else if (n <= 16) {
            front(n - 1, 8);
        } else {
            front(15, 8);
            front(n - 1, 16);
        }
        break;
    }
    }
    g_iTileWidth[v] = scaledIntX(kHandTileWidth[v]);
    g_iTileHeight[v] = scaledIntY(kHandTileHeight[v]);
    g_iBlinkCount = 3;
}

void Table::drawForOwnSeat(rt::Byte mode, bool fromTail, Values& values) {
    shell::MainForm& f = form();
    Player& p = Players[0];
    const rt::Integer w = g_iTileWidth[0];
    const rt::Integer h = g_iTileHeight[0];
    const int s = p.FirstConcealed + p.ConcealedCount;
    p.ConcealedCount = rt::addInt(p.ConcealedCount, mode);

    // Stores the value's code in slot, takes the picture from the wall and stands it in place.
    const auto take = [&](int slot, int valueIndex, bool tail) {
        TileSlot& t = p.Tiles[slot];
        values[valueIndex] = static_cast<rt::Integer>(values[valueIndex] & 0xFF);
        t.Tile = values[valueIndex];
        t.State = kSlotConcealed;
        t.Image = tail ? takeFromTail() : takeFromHead();
        values[valueIndex] = rt::CInt(144 + facePicture(0, t.Tile));
        ShowTileImage(t.Image, values[valueIndex]);
        f.MJ_Image[t.Image].Move(p.HandX + slot * w, p.HandY, w, h);
        return t.Image;
    };

    if (mode == 4) {
        for (int k = 0; k <= 3; ++k) take(s + k, k, false);
        return;
    }

    if (g_iWildTile > 0) {
        for (int i = p.FirstConcealed; i <= s - 1; ++i) f.MJ_Image[p.Tiles[i].Image].Move(p.HandX + i * w, p.HandY);
        if (fromTail) SortAndShowHand(0, rt::subInt(p.ConcealedCount, 1));
    }
    const rt::Integer image = take(s, 3, fromTail);
    if (fromTail || g_iWildTile > 0) {
        ui::Image& drawn = f.MJ_Image[image];
        drawn.setLeft(drawn.Left() + w / 2.0);
    }
    const int first = p.FirstConcealed, last = p.FirstConcealed + p.ConcealedCount - 1;
    if (g_iWildTile < 0 && ((p.ConcealedCount == 13 && p.IsDealer == 0) || p.ConcealedCount == 14)) {
        for (int i = first; i <= last; ++i) ShowTileImage(p.Tiles[i].Image, standingBackPicture(0));
        SortAndShowHand(0, p.ConcealedCount);
    } else if (ownDealComplete()) {
        // With a wild tile (or none announced) the dealt hand is sorted all the same, so
        // that a claim before the first own discard finds its tiles; it stands in one row.
        SortAndShowHand(0, p.ConcealedCount);
        for (int i = first; i <= last; ++i) f.MJ_Image[p.Tiles[i].Image].Move(p.HandX + i * w, p.HandY);
    }
}

bool Table::ownDealComplete() const {
    const Player& p = Players[0];
    // A non-dealer's thirteenth tile comes only with the deal; the dealer's fourteenth
    // before any discard of the hand.
    if (p.IsDealer == 0) return p.ConcealedCount == 13;
    return p.ConcealedCount == 14 && g_iLastDiscardImage < 0;
}

void Table::drawForOtherSeat(int pos, rt::Byte mode, bool fromTail) {
    shell::MainForm& f = form();
    const double sx = m_client.shell.g_fScaleX, sy = m_client.shell.g_fScaleY;
    Player& p = Players[pos];
    const rt::Integer w = g_iTileWidth[pos];
    const rt::Integer h = g_iTileHeight[pos];
    const int s = p.FirstConcealed + p.ConcealedCount;
    p.ConcealedCount = rt::addInt(p.ConcealedCount, mode);
    const bool apart = fromTail || (mode == 1 && (g_iWildTile > 0 || p.ConcealedCount == 14));
    const int count = fromTail ? 1 : mode;

    for (int k = 0; k < count; ++k) {
        const int i = s + k;
        const rt::Integer image = fromTail ? takeFromTail() : takeFromHead();
        ui::Image& tile = f.MJ_Image[image];
        switch (pos) {
        case 1:
            tile.Move(p.HandX - 5 * i * sx, p.HandY + i * w / 2.0, w, h);
            if (apart) tile.setTop(tile.Top() + 10 * sy);
            break;
        case 2:
            tile.Move(p.HandX - i * w, p.HandY, w, h);
            if (apart) tile.setLeft(tile.Left() - 10 * sx);
            break;
        case 3:
            tile.Move(p.HandX - 5 * (i + 1) * sx, p.HandY - (i + 1) * w / 2.0, w, h);
            if (apart) tile.setTop(tile.Top() - 10 * sy);
            break;
        }
        ShowTileImage(image, standingBackPicture(pos));
        if (pos == 1) tile.ZOrder(0);
        if (pos == 3) tile.ZOrder(1);
        TileSlot& slot = p.Tiles[i];
        slot.State = kSlotConcealed;
        slot.Image = image;
    }
    // The own side row B stays in front of the left seat's hand.
    if (pos == 1)
        for (int j = 0; j < Players[0].RowCountB; ++j) f.MJ_Image[g_iRowWallPos[0][4 + j]].ZOrder(0);
}

} // namespace table
