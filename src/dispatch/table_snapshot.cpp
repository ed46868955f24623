// The table snapshot (command 40): four frames, one per seat, each laying that
// seat's side rows, melds and face-down concealed tiles on pictures taken one after
// another from the wall head; after the fourth, the restore of the wall, the
// wild-tile indicator and the discards, so that play goes on.
//
// A series always starts from a clean hand: its first frame puts the seats, the
// wall and the snapshot counters back where the running hand began, so a series
// after any reconnect lays exactly the table the frames describe, however often the
// connection dropped.
#include "dispatch/dispatch.h"

#include "client/client.h"
#include "protocol/command_catalogue.h"
#include "shell/general.h"

namespace dispatch {

namespace layout = protocol::layout;

namespace {

constexpr int kWallSize = 112;
constexpr int kWallSide = 28;
constexpr int kEntries = layout::kSnapshotEntries;
constexpr rt::Integer kRedDragon = 0x15;
// Meld and concealed sizes of display positions 0..3, design pixels.
constexpr double kOpenWidth[4] = {45, 45, 34, 45};
constexpr double kOpenHeight[4] = {56, 35, 40, 35};
constexpr double kConcealedWidth[4] = {48, 35, 36, 35};
constexpr double kConcealedHeight[4] = {78, 66, 50, 66};
// The red dragon's face in views 0..3 (view 3 has none: the picture is missing).
constexpr rt::Integer kRedDragonFace[4] = {4, 40, 76, 112};

// The snapshot's work on one Client.
class Snapshot {
public:
    explicit Snapshot(Client& client)
        : c(client), t(client.table), o(client.onlooker), f(client.MainForm), sx(client.shell.g_fScaleX),
          sy(client.shell.g_fScaleY) {}

    void beginSeries();
    void applyFrame(protocol::CommandRecord& rec, int pos);
    void restore();

private:
    void setSizes(const double (&w)[4], const double (&h)[4]) {
        for (int v = 0; v <= 3; ++v) {
            t.g_iTileWidth[v] = rt::CInt(w[v] * sx);
            t.g_iTileHeight[v] = rt::CInt(h[v] * sy);
        }
    }
    // The next wall picture for the snapshot; counted as taken.
    rt::Integer takeImage() {
        const auto img = static_cast<rt::Integer>(rt::mod(t.g_iWallHead + o.g_iSnapshotTaken, kWallSize));
        o.g_iSnapshotTaken = rt::addInt(o.g_iSnapshotTaken, 1);
        return img;
    }
    void laySideRows(int pos, rt::Array<rt::Integer, 0, kEntries - 1>& open, int& k);
    void layOpenTiles(int pos, rt::Array<rt::Integer, 0, kEntries - 1>& open, int k);
    void layConcealed(int pos, const rt::Array<rt::Integer, 0, 13>& concealed, int n);
    void stackSideSeat(int pos);

    Client& c;
    table::Table& t;
    onlooker::Onlooker& o;
    shell::MainForm& f;
    double sx, sy;
};

void Snapshot::beginSeries() {
    t.RememberOpenDiscard();
    t.g_iFrameCount = 0;
    o.g_iSnapshotTaken = 0;
    o.g_iSnapshotDiscards.fill(0);
    if (o.handStartWallHead >= 0) {
        t.g_iWallHead = o.handStartWallHead;
        t.g_iWallTail = static_cast<rt::Integer>((o.handStartWallHead + 110) % kWallSize);
    }
    // Nothing of the table before the drop stays: every picture back in the wall.
    t.SetWallTileSizes();
    for (int i = 0; i < kWallSize; ++i) {
        ui::Image& m = f.MJ_Image[i];
        m.setVisible(false);
        m.setWidth(t.g_iTileWidth[i / kWallSide]);
        m.setHeight(t.g_iTileHeight[i / kWallSide]);
    }
    t.placeWall();
    for (int p = 0; p <= 3; ++p) {
        table::Player& player = t.Players[p];
        for (table::TileSlot& slot : player.Tiles) slot = table::TileSlot{};
        player.NextMeldSlot = p == 0 ? 3 : 4;
        player.FirstConcealed = 4;
        player.ConcealedCount = 0;
        player.WildCount = 0;
        player.RowCountA = 0;
        player.RowCountB = 0;
        player.DiscardX = player.DiscardOriginX;
        player.DiscardY = player.DiscardOriginY;
    }
    for (auto& row : t.g_iRowWallPos) row.fill(0);
    t.g_iDiscardImages.fill(0);
    t.g_iDiscardCount = 0;
    t.rowDiscards.fill(0);
    t.lastDiscardOpen = false;
    t.g_iLastDiscard = 0;
    t.g_iLastDiscardImage = -1;
    t.g_iBlinkImage = -1;
    t.g_iBlinkCount = 0;
    t.g_bDiscardClaimed = 0;
    t.g_bDrawNoSettle = 0;
    t.g_bDrawFromHead = -1;
    t.g_byHiddenKongCount = 0;
}

void Snapshot::applyFrame(protocol::CommandRecord& rec, int pos) {
    const protocol::CommandFrame& msg = c.shell.Msg;
    // 1. The seat's display position, written back into the record.
    rec.SeatBit = static_cast<rt::Byte>(pos);
    if (pos == 0) c.shell.Users[0].ShowHand = 0;
    // 2, 3. The seat's discards and the series' wall values (low bytes).
    o.g_iSnapshotDiscards[pos] = rec.ByteB;
    t.g_iFrameCount = rt::addInt(t.g_iFrameCount, 1);
    const auto used = static_cast<rt::Integer>(rec.value[1] & 0xFF);
    const auto tailValue = static_cast<rt::Integer>(rec.value[3] & 0xFF);
    if (t.g_iFrameCount == 1) {
        o.g_iSnapshotTotal = used;
        o.g_iSnapshotMin = tailValue;
    }
    o.g_iSnapshotTotal = std::max(o.g_iSnapshotTotal, used);
    o.g_iSnapshotMin = std::min(o.g_iSnapshotMin, tailValue);

    // 4. The entries: open tiles and concealed tiles in frame order. A fifteenth
    // concealed tile has no place in the list: a subscript error for the dispatcher.
    rt::Array<rt::Integer, 0, kEntries - 1> open;
    rt::Array<rt::Integer, 0, 13> concealed;
    int k = 0, n = 0;
    for (int i = 0; i < kEntries; ++i) {
        const rt::Byte tag = msg[layout::kSnapshotTiles + 2 * i] & 0xF0;
        const rt::Integer code = msg[layout::kSnapshotTiles + 2 * i + 1];
        if (tag == layout::kSnapshotOpenTag)
            open[k++] = code;
        else if (tag == layout::kSnapshotConcealedTag)
            concealed[n++] = code;
    }

    setSizes(kOpenWidth, kOpenHeight);
    laySideRows(pos, open, k);
    layOpenTiles(pos, open, k);
    // The own run is kept sorted (its tiles lie face down, so nothing shows it): the
    // claim senders find their tiles in it as in a dealt hand.
    if (pos == 0) o.SortTiles(std::span<rt::Integer>(concealed.begin(), concealed.end()), static_cast<rt::Byte>(n));
    layConcealed(pos, concealed, n);
    if (pos == 1 || pos == 3) stackSideSeat(pos);
}

// 6. Red dragons go to side row A, wild tiles to row B, each on the next wall picture.
void Snapshot::laySideRows(int pos, rt::Array<rt::Integer, 0, kEntries - 1>& open, int& k) {
    table::Player& p = t.Players[pos];
    const rt::Integer w = t.g_iTileWidth[pos];
    const rt::Integer h = t.g_iTileHeight[pos];
    int i = 0;
    while (i < k) {
        const bool rowA = open[i] == kRedDragon;
        if (!rowA && open[i] != t.g_iWildTile) {
            ++i;
            continue;
        }
        const rt::Integer img = takeImage();
        ui::Image& m = f.MJ_Image[img];
        m.setWidth(w);
        m.setHeight(h);
        if (rowA) {
            const rt::Integer a = p.RowCountA;
            m.setLeft(p.HandX - (pos == 3 ? 10 : 0));
            m.setTop(p.HandY - 18 * a);
            t.ShowTileImage(img, kRedDragonFace[pos]);
            t.g_iRowWallPos[pos][a] = img;
            p.RowCountA = rt::addInt(a, 1);
            if (pos == 1)
                m.ZOrder(p.RowCountA > 1 ? 0 : 1);
            else
                m.ZOrder(0);
        } else {
            const rt::Integer b = p.RowCountB;
            switch (pos) {
            case 0: m.Move(p.HandX + w - 2, p.HandY - 18 * b); break;
            case 1: m.Move(p.HandX - 5, p.HandY + (h - 17) - 18 * b); break;
            case 2: m.Move(p.HandX - w, p.HandY - 18 * b); break;
            default: m.Move(p.HandX - 15, p.HandY - (h - 17) - 18 * b); break;
            }
            t.ShowTileImage(img, rt::CInt(table::facePicture(pos, t.g_iWildTile)));
            t.g_iRowWallPos[pos][b + 4] = img;
            p.RowCountB = rt::addInt(b, 1);
            m.ZOrder(pos == 1 ? 1 : 0);
        }
        m.setVisible(true);
        for (int j = i; j < k - 1; ++j) open[j] = open[j + 1];
        --k;
    }
}

// 7 to 9. The melds, sorted, pungs and kongs marked; a kong's fourth tile lies on the
// middle one of its three.
void Snapshot::layOpenTiles(int pos, rt::Array<rt::Integer, 0, kEntries - 1>& open, int k) {
    table::Player& p = t.Players[pos];
    o.SortTiles(std::span<rt::Integer>(open.begin(), open.end()), static_cast<rt::Byte>(k));
    // A kong's fourth tile takes no slot of its own (as a claimed kong takes none), so
    // a seat with four kongs and a pair still fits its 21 slots.
    int fourthTiles = 0;
    for (int i = 3; i < k; ++i)
        if (open[i] == open[i - 3]) ++fourthTiles;
    p.FirstConcealed = rt::addInt(p.FirstConcealed, static_cast<rt::Integer>(k - fourthTiles));

    const rt::Integer w = t.g_iTileWidth[pos];
    const rt::Integer h = t.g_iTileHeight[pos];
    for (int i = 0; i < k; ++i) {
        const rt::Integer img = takeImage();
        const rt::Integer n = p.NextMeldSlot;
        // The melds sit on the claims' slot grid: each group's last slot is NextMeldSlot
        // once its three tiles are in (the own groups 1-3, 4-6, ..., the others' 2-4, ...).
        table::TileSlot& slot = p.Tiles[n - 2];
        slot.Image = img;
        slot.Tile = open[i];
        ui::Image& m = f.MJ_Image[img];
        m.setHeight(h);
        m.setWidth(w);
        const rt::Integer face = rt::CInt(table::facePicture(pos, open[i]));
        switch (pos) {
        case 0:
            m.Move(p.HandX + (w - 2) * (n - 2), p.HandY);
            t.ShowTileImage(img, face);
            m.ZOrder(0);
            break;
        case 1:
            m.setTop(p.HandY + (h - 17) * (n - 2));
            t.ShowTileImage(img, face);
            m.setLeft(p.HandX - 5 * n + 10);
            m.ZOrder(0);
            break;
        case 2:
            m.setLeft(p.HandX - w * (n - 2));
            t.ShowTileImage(img, face);
            m.setTop(p.HandY);
            break;
        default:
            m.setTop(p.HandY - (h - 17) * (n - 2));
            t.ShowTileImage(img, face);
            m.setLeft(p.HandX - 5 * n);
            m.ZOrder(1);
            break;
        }
        m.setVisible(true);
        if (i >= 3 && open[i] == open[i - 3]) {
            const ui::Image& middle = f.MJ_Image[(img + kWallSize - 2) % kWallSize];
            m.Move(middle.Left(), middle.Top() - 17);
            m.ZOrder(0);
            continue;
        }
        p.NextMeldSlot = rt::addInt(p.NextMeldSlot, 1);
        // A group of three equal tiles is a pung (the three of a kong too).
        const int last = n - 2, gridStart = pos == 0 ? 1 : 2;
        if ((last - gridStart) % 3 == 2 && p.Tiles[last].Tile == p.Tiles[last - 1].Tile &&
            p.Tiles[last].Tile == p.Tiles[last - 2].Tile)
            for (int j = last - 2; j <= last; ++j) p.Tiles[j].State = table::kSlotPung;
    }
}

// 10. The concealed tiles, face down for every seat; their codes stay in the slots.
void Snapshot::layConcealed(int pos, const rt::Array<rt::Integer, 0, 13>& concealed, int n) {
    table::Player& p = t.Players[pos];
    for (int i = 0; i < n; ++i) {
        setSizes(kConcealedWidth, kConcealedHeight);
        p.ConcealedCount = rt::addInt(p.ConcealedCount, 1);
        const int s = p.FirstConcealed + p.ConcealedCount;
        const rt::Integer img = takeImage();
        table::TileSlot& slot = p.Tiles[s - 1];
        slot.Image = img;
        slot.Tile = concealed[i];
        ui::Image& m = f.MJ_Image[img];
        m.setVisible(true);
        const rt::Integer w = t.g_iTileWidth[pos];
        m.setWidth(w);
        m.setHeight(t.g_iTileHeight[pos]);
        switch (pos) {
        case 0: m.Move(p.HandX + (s - 1) * w, p.HandY); break;
        case 1: m.Move(p.HandX - 5 * (s - 1), p.HandY + (s - 1) * w / 2.0); break;
        case 2: m.Move(p.HandX - (s - 1) * w, p.HandY); break;
        default: m.Move(p.HandX - 5 * s, p.HandY - s * w / 2.0); break;
        }
        t.ShowTileImage(img, static_cast<rt::Integer>(table::standingBackPicture(pos)));
        if (pos == 1) m.ZOrder(0);
        if (pos == 3) m.ZOrder(1);
    }
}

// 11. The side seats' lying tiles overlap the right way.
void Snapshot::stackSideSeat(int pos) {
    table::Player& p = t.Players[pos];
    const auto order = [&](rt::Integer img, int z) {
        if (img >= 0) f.MJ_Image[img].ZOrder(z);
    };
    const auto rowA = [&](int from, int to, int z) {
        for (int e = from; e <= to; ++e) order(t.g_iRowWallPos[pos][e], z);
    };
    const int last = p.FirstConcealed + p.ConcealedCount - 1;
    if (pos == 1) {
        for (int s = p.FirstConcealed; s <= last; ++s) order(p.Tiles[s].Image, 0);
        order(p.Tiles[1].Image, 1);
        if (p.RowCountB > 1) rowA(5, p.RowCountB + 3, 0);
        if (p.Tiles[0].Image >= 0) {
            rowA(0, p.RowCountA - 1, 1);
            if (p.RowCountB < p.RowCountA) rowA(p.RowCountB, p.RowCountA - 1, 0);
        }
        return;
    }
    for (int s = p.FirstConcealed; s <= last; ++s) order(p.Tiles[s].Image, 1);
    rowA(4, 3 + p.RowCountB, 0);
    rowA(0, p.RowCountA - 1, 0);
}

void Snapshot::restore() {
    shell::Shell& s = c.shell;
    t.g_iFrameCount = 0;
    o.snapshotSeriesSeats = 0;
    dispatch::Dispatcher& d = c.dispatch;
    // A client that joins a hand under way (watching, or started into it) has not seen
    // it dealt: the series opens it.
    const bool joining = d.juNum == 0;
    // The wild tile in large on the board for a client that joins; without a wild tile
    // the board stays empty. A player back from a hidden reconnection keeps the board
    // its hand showed: the deal never puts a tile there.
    if (joining && t.g_iWildTile > 0) {
        f.QX_Image.setVisible(true);
        s.LoadGifResource(rt::CIntText(s.g_sPicTile[144 + table::facePicture(0, t.g_iWildTile)]), QStringLiteral("GIF"),
                          f.QX_Image);
    }
    // The tail moves past the replacement tiles the hand has drawn.
    const rt::Integer min = o.g_iSnapshotMin;
    const bool odd = min % 2 != 0;
    t.g_iWallTail = static_cast<rt::Integer>(rt::mod(t.g_iWallTail + min + (odd ? 1 : -3), kWallSize));
    if (t.g_iWallTail < 0) t.g_iWallTail = static_cast<rt::Integer>(t.g_iWallTail + kWallSize);
    const auto layBack = [&](int img) {
        f.MJ_Image[img].setVisible(true);
        t.ShowTileImage(static_cast<rt::Integer>(img),
                        static_cast<rt::Integer>(table::lyingBackPicture(img / kWallSide)));
    };
    // The remaining wall from the first unused picture to the tail, face down.
    const int start = static_cast<int>(rt::mod(t.g_iWallHead + o.g_iSnapshotTotal, kWallSize));
    const int tail = t.g_iWallTail;
    if (start <= tail) {
        for (int i = start; i <= tail; ++i) layBack(i);
    } else {
        for (int i = start; i < kWallSize; ++i) layBack(i);
        for (int i = 0; i <= tail; ++i) layBack(i);
    }
    // The tail's stack: its lower tile still stands, or the upper one is gone.
    if (odd)
        layBack((tail + 1) % kWallSize);
    else
        f.MJ_Image[(tail + kWallSize - 1) % kWallSize].setVisible(false);

    const rt::Integer indicator = takeImage();
    o.PlaceWildIndicator(indicator);
    o.g_iRestoreWallPos = indicator;
    o.LayoutSnapshotDiscards();
    for (int v = 0; v <= 3; ++v) t.rowDiscards[v] = o.g_iSnapshotDiscards[v];
    const rt::Byte view = t.discardBeforeSnapshot.view;
    t.ReopenLastDiscard(o.snapshotRowEnd[view], o.g_iSnapshotDiscards[view]);
    t.g_iWallHead = static_cast<rt::Integer>(rt::mod(t.g_iWallHead + o.g_iSnapshotTotal, kWallSize));
    o.g_bSnapshotLoaded = -1;
    if (joining) d.JoinHandUnderWay();
}

} // namespace

void Dispatcher::OnTableSnapshot(protocol::CommandRecord& rec) {
    onlooker::Onlooker& o = m_client.onlooker;
    Snapshot snapshot(m_client);
    const rt::Byte seat = rec.SeatBit & 0x0F;
    const int pos = m_client.table.viewOfSeat(seat);
    // A series starts with its first frame, or with a seat that the open series has
    // laid already (a series cut short by a drop is laid again from the start).
    const auto seatMark = static_cast<rt::Byte>(1 << pos);
    if (o.snapshotSeriesSeats == 0 || (o.snapshotSeriesSeats & seatMark) != 0) {
        snapshot.beginSeries();
        o.snapshotSeriesSeats = 0;
    }
    o.snapshotSeriesSeats |= seatMark;
    snapshot.applyFrame(rec, pos);
    if (m_client.table.g_iFrameCount == 4) snapshot.restore();
}

} // namespace dispatch
