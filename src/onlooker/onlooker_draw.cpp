// The watched table's deal and draws: pictures taken off the wall head (or the tail
// after a kong) and laid face down at the end of the drawing seat's hand, the
// watched seat included, whose codes are still kept.
#include "onlooker/onlooker.h"

#include "client/client.h"
#include "onlooker/places.h"

namespace onlooker {

namespace {

constexpr int kWallSize = 112;
// Hand sizes of views 0..3, design pixels.
constexpr double kHandWidth[4] = {48, 35, 36, 35};
constexpr double kHandHeight[4] = {78, 66, 50, 66};

// The tail runs both tiles of a stack, the even one first, stack by stack backwards.
rt::Integer stepTail(rt::Integer tail) {
    return static_cast<rt::Integer>((tail + (tail % 2 != 0 ? 109 : 1)) % kWallSize);
}

} // namespace

void placeConcealed(Client& client, int view, int slot, ui::Image& m) {
    const table::Player& p = client.table.Players[view];
    const double sx = client.shell.g_fScaleX;
    const double w = rt::CInt(kHandWidth[view] * sx);
    switch (view) {
    case 0: m.Move(p.HandX + slot * w, p.HandY); break;
    case 1: m.Move(p.HandX - 5 * slot * sx, p.HandY + slot * w / 2); break;
    case 2: m.Move(p.HandX - slot * w, p.HandY); break;
    default: m.Move(p.HandX - 5 * (slot + 1) * sx, p.HandY - (slot + 1) * w / 2); break;
    }
}

void Onlooker::OnlookerDraw(rt::Byte seatBit, rt::Byte mode, table::Values& values) {
    table::Table& t = m_client.table;
    closeWatchedPrompt();
    const int v = m_client.table.viewOfSeat(seatBit);
    for (int k = 0; k <= 3; ++k) {
        t.g_iTileWidth[k] = scaledX(kHandWidth[k]);
        t.g_iTileHeight[k] = scaledY(kHandHeight[k]);
    }
    try {
        shell::MainForm& f = m_client.MainForm;
        table::Player& p = t.Players[v];
        const rt::Integer w = t.g_iTileWidth[v];
        const rt::Integer h = t.g_iTileHeight[v];
        int s = p.FirstConcealed + p.ConcealedCount;
        p.ConcealedCount = rt::addInt(p.ConcealedCount, mode);
        const bool fromTail = mode != 4 && t.g_bDrawFromHead == 0;
        const int count = fromTail ? 1 : mode;
        // Takes the next picture off the wall and lays it face down at slot s.
        const auto take = [&] {
            const rt::Integer img = fromTail ? t.g_iWallTail : t.g_iWallHead;
            ui::Image& m = f.MJ_Image[img];
            m.setWidth(w);
            m.setHeight(h);
            placeConcealed(m_client, v, s, m);
            t.ShowTileImage(img, static_cast<rt::Integer>(table::standingBackPicture(v)));
            if (fromTail)
                t.g_iWallTail = stepTail(t.g_iWallTail);
            else
                t.g_iWallHead = static_cast<rt::Integer>((t.g_iWallHead + 1) % kWallSize);
            table::TileSlot& slot = p.Tiles[s];
            slot.Image = img;
            slot.State = table::kSlotConcealed;
            return img;
        };
        // The watched seat's codes are kept; the caller's value becomes the face's offset.
        const auto record = [&](int j) {
            values[j] = static_cast<rt::Integer>(values[j] & 0xFF);
            p.Tiles[s].Tile = values[j];
            values[j] = rt::CInt(table::facePicture(0, values[j]));
        };
        if (v == 0 && mode == 4) {
            for (int j = 0; j <= 3; ++j, ++s) {
                record(j);
                take();
            }
        } else if (v == 0) {
            // A tile drawn earlier stood apart: the held tiles stand in line again.
            if (t.g_iWildTile > 0)
                for (int k = p.FirstConcealed; k <= s - 1; ++k)
                    f.MJ_Image[p.Tiles[k].Image].Move(p.HandX + k * w, p.HandY);
            record(3);
            const rt::Integer img = take();
            if (fromTail || t.g_iWildTile > 0) f.MJ_Image[img].setLeft(f.MJ_Image[img].Left() + w / 2.0);
        } else {
            for (int j = 0; j < count; ++j, ++s) {
                const rt::Integer img = take();
                if (v == 1) f.MJ_Image[img].ZOrder(0);
                if (v == 3) f.MJ_Image[img].ZOrder(1);
            }
            // The watched seat's wild-tile row stays over the left seat's hand.
            if (v == 1)
                for (int j = 0; j < t.Players[0].RowCountB; ++j) f.MJ_Image[t.g_iRowWallPos[0][4 + j]].ZOrder(0);
        }
        t.g_bDrawFromHead = -1;
    } catch (const rt::RuntimeError&) { m_client.shell.RestoreLobbyAndEnd(); }
}

} // namespace onlooker
