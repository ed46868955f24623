// The local player's side of the table after a confirmed own claim: the new meld
// group laid in the meld row left of the hand (a kong's fourth tile raised over
// its middle tile), and the concealed run closed over the tiles that left it, the
// pictures moving with their tiles. The senders booked the meld group's slots;
// the caller moves the counters afterwards.
#include "table/table.h"

#include "client/client.h"
#include "shell/general.h"

namespace table {

namespace {

// Meld and hand tile sizes of the own seat (design pixels).
constexpr double kMeldWidth = 45, kMeldHeight = 60;
constexpr double kHandWidth = 48, kHandHeight = 78;
// Picture 8: the view-0 tile back.
constexpr int kOwnBack = lyingBackPicture(0);

} // namespace

void Table::setOwnTileSizes(double width, double height) {
    g_iTileWidth[0] = scaledIntX(width);
    g_iTileHeight[0] = scaledIntY(height);
}

void Table::placeOwnMeldGroup(bool resize) {
    shell::MainForm& f = form();
    const Player& own = Players[0];
    const double step = g_iTileWidth[0] - 2 * m_client.shell.g_fScaleX;
    for (int s = own.NextMeldSlot - 2; s <= own.NextMeldSlot; ++s) {
        ui::Image& picture = f.MJ_Image[own.Tiles[s].Image];
        // Neighbours overlap by two design pixels.
        if (resize)
            picture.Move(own.HandX + (s + 1) * step, own.HandY, g_iTileWidth[0], g_iTileHeight[0]);
        else
            picture.Move(own.HandX + (s + 1) * step, own.HandY);
    }
}

void Table::moveOwnSlot(int from, int to, int steps) {
    Player& own = Players[0];
    own.Tiles[to] = own.Tiles[from];
    ui::Image& picture = form().MJ_Image[own.Tiles[to].Image];
    picture.setLeft(picture.Left() + steps * g_iTileWidth[0]);
}

void Table::layOwnMeldFaces(const ClaimTiles& tiles) {
    Player& own = Players[0];
    setOwnTileSizes(kMeldWidth, kMeldHeight);
    placeOwnMeldGroup(true);
    // The faces follow the server's order; the booked pictures only serve as boxes.
    for (int k = 0; k <= 2; ++k) {
        const TileSlot& slot = own.Tiles[own.NextMeldSlot - 2 + k];
        ShowTileImage(slot.Image, rt::CInt(facePicture(0, tiles[k])));
        form().MJ_Image[slot.Image].ZOrder(0);
    }
    setOwnTileSizes(kHandWidth, kHandHeight);
}

void Table::raiseOwnFourthTile(rt::Integer face) {
    shell::MainForm& f = form();
    const Player& own = Players[0];
    ui::Image& fourth = f.MJ_Image[g_iLastDiscardImage];
    fourth.Move(f.MJ_Image[own.Tiles[own.NextMeldSlot - 1].Image].Left(), own.HandY - 18 * m_client.shell.g_fScaleY,
                g_iTileWidth[0], g_iTileHeight[0]);
    fourth.ZOrder(0);
    ShowTileImage(g_iLastDiscardImage, face);
}

void Table::LayPeng(ClaimTiles& tiles) {
    Player& own = Players[0];
    layOwnMeldFaces(tiles);

    // The pair the sender booked, found by the sender's rule; 0 without one.
    const int first = own.FirstConcealed, count = own.ConcealedCount;
    int pair = 0;
    for (int p = first; p <= first + count - 2; ++p)
        if (own.Tiles[p].Tile == (tiles[0] & 0xFF) && own.Tiles[p + 1].Tile == own.Tiles[p].Tile) {
            pair = p;
            break;
        }
    for (int i = pair + 1; i >= first + 2; --i) moveOwnSlot(i - 2, i, 2);
    for (int i = first + count; i >= first + 3; --i) moveOwnSlot(i - 1, i, 1);
}

void Table::LayChi(rt::Integer slotA, rt::Integer slotB, ClaimTiles& tiles) {
    Player& own = Players[0];
    layOwnMeldFaces(tiles);

    const int first = own.FirstConcealed, count = own.ConcealedCount;
    for (int i = slotB; i >= slotA + 2; --i) moveOwnSlot(i - 1, i, 1);
    for (int i = slotA + 1; i >= first + 2; --i) moveOwnSlot(i - 2, i, 2);
    for (int i = first + count; i >= first + 3; --i) moveOwnSlot(i - 1, i, 1);
}

void Table::LayExposedKong(rt::Integer slot, ClaimTiles& tiles) {
    Player& own = Players[0];
    setOwnTileSizes(kMeldWidth, kMeldHeight);
    // The claim sized these pictures already.
    placeOwnMeldGroup(false);
    const rt::Integer face = rt::CInt(facePicture(0, tiles[2]));
    for (int s = own.NextMeldSlot - 2; s <= own.NextMeldSlot; ++s) ShowTileImage(own.Tiles[s].Image, face);

    // The claimed discard is the fourth tile, raised over the middle one.
    raiseOwnFourthTile(face);
    setOwnTileSizes(kHandWidth, kHandHeight);

    // The tiles before the kong move up over it; those after it stay.
    for (int i = slot + 2; i >= own.FirstConcealed + 3; --i) moveOwnSlot(i - 3, i, 3);
}

void Table::LayConcealedKong(rt::Integer slot, ClaimTiles& tiles) {
    shell::MainForm& f = form();
    Player& own = Players[0];
    setOwnTileSizes(kMeldWidth, kMeldHeight);
    placeOwnMeldGroup(true);
    const rt::Integer face = rt::CInt(facePicture(0, tiles[2]));
    const int n = own.NextMeldSlot;
    ShowTileImage(own.Tiles[n - 2].Image, face);
    ShowTileImage(own.Tiles[n - 1].Image, kOwnBack);
    ShowTileImage(own.Tiles[n].Image, face);

    // The hand's fourth equal tile lies face down over the middle one.
    g_iLastDiscardImage = own.Tiles[slot + 3].Image;
    raiseOwnFourthTile(kOwnBack);
    setOwnTileSizes(kHandWidth, kHandHeight);

    // The records close over the four tiles; then the run is relaid slot by slot.
    const int first = own.FirstConcealed, count = own.ConcealedCount;
    for (int i = slot + 3; i >= first + 4; --i) own.Tiles[i] = own.Tiles[i - 4];
    for (int i = first + 3; i <= first + count - 2; ++i) {
        own.Tiles[i] = own.Tiles[i + 1];
        f.MJ_Image[own.Tiles[i].Image].Move(own.HandX + i * g_iTileWidth[0], own.HandY, g_iTileWidth[0],
                                            g_iTileHeight[0]);
    }
}

void Table::LayAddedKong(rt::Integer slot) {
    Player& own = Players[0];
    // The added tile goes onto its pung as if it were a discard.
    g_iLastDiscardImage = own.Tiles[own.NextMeldSlot - 2].Image;
    g_iLastDiscard = own.Tiles[slot].Tile;
    setOwnTileSizes(kHandWidth, kHandHeight);
    for (int i = slot; i <= own.FirstConcealed + own.ConcealedCount - 2; ++i) moveOwnSlot(i + 1, i, -1);
}

} // namespace table
