// The layout routines of the table snapshot, shared by the reconnect road and the
// onlooker view: sorting tile codes, the wild-tile indicator over the wall tail, the
// snapshot's face-down discards, and the rule by which a discard row advances.
#include "onlooker/onlooker.h"

#include "client/client.h"
#include "shell/general.h"

#include <utility>

namespace onlooker {

namespace {

constexpr int kWallSize = 112;
constexpr int kWallSide = 28;
// Discard (and wall) sizes of views 0..3, design pixels.
constexpr double kDiscardWidth[4] = {36, 48, 30, 48};
constexpr double kDiscardHeight[4] = {50, 35, 36, 35};
// How far the indicator lies above the tail picture, by wall side (not scaled).
constexpr double kIndicatorLift[4] = {22, 20, 16, 20};
constexpr int kRowLength = 8;

} // namespace

void Onlooker::SortTiles(std::span<rt::Integer> codes, rt::Byte count) {
    try {
        if (count > codes.size()) rt::raise(rt::kSubscriptOutOfRange);
        const auto suit = [](rt::Integer c) { return (c / 16) & 15; };
        const auto rank = [](rt::Integer c) { return c & 15; };
        for (std::size_t i = 0; i + 1 < count; ++i)
            for (std::size_t j = i + 1; j < count; ++j) {
                rt::Integer& a = codes[i];
                rt::Integer& b = codes[j];
                if (suit(a) < suit(b) || (suit(a) == suit(b) && rank(a) > rank(b))) std::swap(a, b);
            }
    } catch (const rt::RuntimeError&) { m_client.shell.RestoreLobbyAndEnd(); }
}

void Onlooker::PlaceWildIndicator(rt::Integer wallIndex) {
    table::Table& t = m_client.table;
    // Without an indicator tile there is no face to show.
    if (t.g_vWildInfo == 0) return;
    try {
        const rt::Integer tail = t.g_iWallTail;
        const int side = rt::intDiv(tail, kWallSide);
        ui::Image& tailPicture = m_client.MainForm.MJ_Image[tail];
        ui::Image& m = m_client.MainForm.MJ_Image[wallIndex];
        m.setWidth(m_client.shell.g_fScaleX * kDiscardWidth[side]);
        m.setHeight(m_client.shell.g_fScaleY * kDiscardHeight[side]);
        m.setTop(tailPicture.Top() - kIndicatorLift[side]);
        m.setLeft(tailPicture.Left());
        t.ShowTileImage(wallIndex, rt::CInt(table::facePicture(side, t.g_vWildInfo)));
        // The upper tile of a stack lies over its lower one.
        if (tail % 2 == 0) m.ZOrder(0);
        m.setVisible(true);
    } catch (const rt::RuntimeError&) { m_client.shell.RestoreLobbyAndEnd(); }
}

void Onlooker::setDiscardSizes(int view) {
    table::Table& t = m_client.table;
    for (int v = view < 0 ? 0 : view; v <= (view < 0 ? 3 : view); ++v) {
        t.g_iTileWidth[v] = scaledX(kDiscardWidth[v]);
        t.g_iTileHeight[v] = scaledY(kDiscardHeight[v]);
    }
}

void Onlooker::LayoutSnapshotDiscards() {
    table::Table& t = m_client.table;
    snapshotRowEnd.fill(-1);
    try {
        setDiscardSizes(-1);
        int lastView = -1;
        for (int v = 0; v <= 3; ++v) {
            table::Player& p = t.Players[v];
            for (int k = 0; k < g_iSnapshotDiscards[v]; ++k) {
                if (g_iSnapshotTaken > g_iSnapshotTotal) return;
                const auto i = static_cast<rt::Integer>(rt::mod(t.g_iWallHead + g_iSnapshotTaken, kWallSize));
                t.g_iLastDiscardImage = i;
                snapshotRowEnd[v] = i;
                g_iSnapshotTaken = rt::addInt(g_iSnapshotTaken, 1);
                ui::Image& m = m_client.MainForm.MJ_Image[i];
                m.setHeight(t.g_iTileHeight[v]);
                m.setWidth(t.g_iTileWidth[v]);
                m.setTop(p.DiscardY);
                m.setLeft(p.DiscardX);
                m.setVisible(true);
                m.ZOrder(0);
                t.ShowTileImage(i, static_cast<rt::Integer>(table::lyingBackPicture(v)));
                m.ZOrder(v == 0 || v == 3 ? 1 : 0);
                if (v == 3) restackRightRow(i);
                t.g_vLastDiscardX = p.DiscardX;
                t.g_iLastDiscardY = p.DiscardY;
                advanceDiscardSpot(v);
                lastView = v;
            }
        }
        // The readers of the discard view expect the seat of the last picture laid.
        if (lastView >= 0) t.g_byDiscardView = static_cast<rt::Byte>(lastView);
    } catch (const rt::RuntimeError&) { m_client.shell.RestoreLobbyAndEnd(); }
}

void Onlooker::advanceDiscardSpot(int view) {
    table::Table& t = m_client.table;
    table::Player& p = t.Players[view];
    const double sx = m_client.shell.g_fScaleX, sy = m_client.shell.g_fScaleY;
    const rt::Integer w = t.g_iTileWidth[view];
    const rt::Integer h = t.g_iTileHeight[view];
    switch (view) {
    case 0:
        p.DiscardX = rt::addInt(p.DiscardX, w);
        if (rt::intDiv(p.DiscardX - p.DiscardOriginX, w) == kRowLength) {
            p.DiscardX = p.DiscardOriginX;
            p.DiscardY = rt::CInt(p.DiscardY - h + 18 * sy);
        }
        break;
    case 1:
        p.DiscardY = rt::CInt(p.DiscardY + h - 17 * sy);
        p.DiscardX = rt::subInt(p.DiscardX, 5);
        if (rt::intDiv(p.DiscardY - p.DiscardOriginY, rt::CInt(h - 17 * sy)) == kRowLength) {
            p.DiscardY = p.DiscardOriginY;
            p.DiscardX = rt::CInt(p.DiscardX + 40 + w - 5 * sx);
        }
        break;
    case 2:
        p.DiscardX = rt::subInt(p.DiscardX, w);
        if (rt::intDiv(p.DiscardOriginX - p.DiscardX, w) == kRowLength) {
            p.DiscardX = p.DiscardOriginX;
            p.DiscardY = rt::CInt(p.DiscardY + h - 14 * sy);
        }
        break;
    case 3:
        p.DiscardY = rt::CInt(p.DiscardY - h + 17 * sy);
        p.DiscardX = rt::subInt(p.DiscardX, 5);
        if (rt::intDiv(p.DiscardOriginY - p.DiscardY, rt::CInt(h - 17 * sy)) == kRowLength) {
            p.DiscardY = p.DiscardOriginY;
            p.DiscardX = rt::CInt(p.DiscardX + 40 - w + 5 * sx);
        }
        break;
    default: rt::raise(rt::kSubscriptOutOfRange);
    }
}

void Onlooker::restackRightRow(rt::Integer image) {
    table::Table& t = m_client.table;
    // A 25th discard has no entry: a subscript error for the caller's trap.
    t.g_iDiscardImages[t.g_iDiscardCount] = image;
    t.g_iDiscardCount = rt::addInt(t.g_iDiscardCount, 1);
    const int n = t.g_iDiscardCount;
    const auto front = [&](int from, int to) {
        for (int e = from; e >= to; --e) m_client.MainForm.MJ_Image[t.g_iDiscardImages[e]].ZOrder(0);
    };
    // Within a row each earlier tile lies over the later ones; a newer row over the older.
    if (n <= kRowLength) {
        front(n - 1, 0);
    } else if (n <= 2 * kRowLength) {
        front(n - 1, kRowLength);
    } else {
        front(2 * kRowLength - 1, kRowLength);
        front(n - 1, 2 * kRowLength);
    }
}

} // namespace onlooker
