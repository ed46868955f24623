// The resets between hands: clearing the last hand's tiles (ClearTable), standing
// the wall again with everything of a hand hidden (ResetTableDisplay), and the
// per-hand reset of the seats and the hand's data (ResetHandData and its twin on
// the ready paths). Each clears exactly its own share; what one keeps, the next
// in the usual sequence clears.
#include "table/table.h"

#include "client/client.h"

namespace table {

namespace {

// Wall and discard sizes of views 0..3, design pixels.
constexpr double kWallTileWidth[4] = {36, 48, 30, 48};
constexpr double kWallTileHeight[4] = {50, 35, 36, 35};

// Where each side's wall begins and how its stacks follow one another.
struct WallSide {
    double left, top; // upper tile of stack 0
    double stepLeft;  // to the next stack's upper tile: a fixed step, unless it follows the width
    double stepTop;
    int followWidth; // -1: Left - width of the previous picture; 1: Left + width; 0: stepLeft
    double lowerTop; // the lower tile below its upper tile
};
constexpr WallSide kWallSides[4] = {
    {735, 476, 0, 0, -1, 22},
    {174, 440, 4, -15, 0, 20},
    {312, 192, 0, 0, 1, 16},
    {761, 229, 4, 15, 0, 20},
};

// Hand and discard origins of display positions 0..3, design pixels.
struct SeatOrigin {
    double handX, handY, discardX, discardY;
};
constexpr SeatOrigin kSeatOrigins[4] = {
    {19, 564, 358, 438},
    {163, 192, 287, 238},
    {842, 122, 635, 238},
    {942, 560, 758, 438},
};

} // namespace

void Table::SetWallTileSizes() {
    for (int v = 0; v <= 3; ++v) {
        g_iTileWidth[v] = scaledIntX(kWallTileWidth[v]);
        g_iTileHeight[v] = scaledIntY(kWallTileHeight[v]);
    }
}

void Table::ClearTable() {
    shell::MainForm& f = form();
    g_iLastDiscardImage = -1;
    g_iBlinkImage = -1;
    SetWallTileSizes();
    for (int i = 0; i < kTileCount; ++i) {
        f.MJ_Image[i].setVisible(false);
        f.MJ_Image[i].setPicture(ui::Picture());
    }
    for (Player& p : Players)
        for (TileSlot& slot : p.Tiles) slot.Tile = 0;
    for (int i = 0; i <= 4; ++i) {
        f.Operation[i].setEnabled(false);
        f.Operation[i].setVisible(false);
    }
    for (auto& entry : g_iMeldLog) entry.fill(0);
    g_iMeldLogTile.fill(0);
    g_iMeldLogCount = 0;
    for (QString& name : m_client.shell.g_sSeatName) name.clear();
    f.QX_Image.setVisible(false);
    // A watching client keeps the prevailing wind of the snapshot it was given.
    if (m_client.shell.g_bOnlooker == 0) f.Zhuang.setCaption(QString());
}

void Table::ResetTableDisplay() {
    shell::MainForm& f = form();
    for (int i = 0; i < kTileCount; ++i) f.MJ_Image[i].setVisible(false);
    f.Time_Img.setVisible(false);
    f.Number.setVisible(false);
    for (int i = 0; i <= 4; ++i) f.Operation[i].setVisible(false);
    f.ZhiNan.setVisible(false);
    f.Host.setVisible(false);
    f.Zhuang.setVisible(false);
    for (int i = 0; i <= 2; ++i) {
        f.Speak[i].setVisible(false);
        f.Words.setVisible(false);
    }
    for (int i = 0; i <= 5; ++i) f.Chi[i].setVisible(false);
    for (int i = 0; i <= 4; ++i) f.Gang[i].setVisible(false);
    m_client.chat.Talk().Hide();

    g_bDrawNoSettle = 0;

    SetWallTileSizes();
    for (int k = 0; k <= 3; ++k)
        for (int i = 28 * k; i <= 28 * k + 27; ++i) {
            f.MJ_Image[i].setWidth(g_iTileWidth[k]);
            f.MJ_Image[i].setHeight(g_iTileHeight[k]);
        }
    placeWall();

    for (int p = 0; p <= 3; ++p) {
        Player& player = Players[p];
        const SeatOrigin& o = kSeatOrigins[p];
        player.HandX = scaledIntX(o.handX);
        player.HandY = scaledIntY(o.handY);
        player.DiscardX = scaledIntX(o.discardX);
        player.DiscardY = scaledIntY(o.discardY);
        player.DiscardOriginX = player.DiscardX;
        player.DiscardOriginY = player.DiscardY;
    }

    m_client.dispatch.g_iCallStep = 0;
    props::Props& props = m_client.props;
    props.Prop_QuitAfterResult = 0;
    props.Prop_ResultStage = 0;
    props.Prop_DrawHand = 0;
    props.Prop_BoxRoundEnded = 0;

    f.Bank.setVisible(true);
    f.Bank.ZOrder(0);
    f.lblDifen.setCaption(QStringLiteral("1"));
    f.lblDifen.setVisible(false);
    f.imgsezi[0].setVisible(false);
    f.imgsezi[1].setVisible(false);
    f.imgBeishu.setVisible(false);
    for (int i = 0; i <= 2; ++i) f.lbfont[i].setVisible(false);
    if (m_client.dispatch.g_lWealthMultiple == 0) {
        f.lbwealth.setCaption(QStringLiteral("1"));
        f.lbwealth.setVisible(false);
        f.Imgwealth.setVisible(false);
    }
}

// The 112 pictures in their wall places, four sides of 14 stacks, and their stacking.
void Table::placeWall() {
    shell::MainForm& f = form();
    const auto single = [](double v) { return static_cast<double>(static_cast<float>(v)); };
    const auto placeLower = [&](int upper, const WallSide& side) {
        ui::Image& top = f.MJ_Image[upper];
        ui::Image& lower = f.MJ_Image[upper + 1];
        lower.setTop(single(top.Top() + scaleY(side.lowerTop)));
        lower.setLeft(top.Left());
    };

    // Stack 0 of every side.
    for (int k = 0; k <= 3; ++k) {
        const WallSide& side = kWallSides[k];
        ui::Image& upper = f.MJ_Image[28 * k];
        upper.setTop(scaleY(side.top));
        upper.setLeft(scaleX(side.left));
        if (k == 1 || k == 3) upper.ZOrder(0);
        placeLower(28 * k, side);
    }
    // Stacks 1..13, side by side.
    for (int s = 1; s <= 13; ++s)
        for (int k = 0; k <= 3; ++k) {
            const WallSide& side = kWallSides[k];
            const int i = 28 * k + 2 * s;
            const ui::Image& previous = f.MJ_Image[i - 2];
            ui::Image& upper = f.MJ_Image[i];
            ui::Image& lower = f.MJ_Image[i + 1];
            const double left = side.followWidth == 0 ? previous.Left() + scaleX(side.stepLeft)
                                                      : previous.Left() + side.followWidth * previous.Width();
            upper.setTop(single(previous.Top() + scaleY(side.stepTop)));
            upper.setLeft(single(left));
            placeLower(i, side);
            if (k == 0 || k == 2) {
                upper.ZOrder(0);
                lower.ZOrder(1);
            } else if (k == 3) {
                lower.ZOrder(0);
                upper.ZOrder(0);
            }
        }
    // The corners and the left side.
    f.MJ_Image[0].ZOrder(0);
    f.MJ_Image[2].ZOrder(0);
    for (int s = 0; s <= 13; ++s) {
        f.MJ_Image[55 - 2 * s].ZOrder(0);
        f.MJ_Image[56 - 2 * s].ZOrder(0);
    }
    f.MJ_Image[28].ZOrder(0);
    for (int i : {55, 57, 59}) f.MJ_Image[i].ZOrder(1);
}

void Table::resetHandDataCommon() {
    dispatch::Dispatcher& d = m_client.dispatch;
    for (int p = 0; p <= 3; ++p) {
        Player& player = Players[p];
        player.HandScore = 0;
        player.IsDealer = 0;
        // The codes stay until ClearTable.
        for (TileSlot& slot : player.Tiles) {
            slot.State = kSlotEmpty;
            slot.Image = -1;
        }
        player.FirstConcealed = 4;
        player.ConcealedCount = 0;
        player.WildCount = 0;
        player.RowCountA = 0;
        player.RowCountB = 0;
        player.NextMeldSlot = p == 0 ? 3 : 4;
        d.g_iHandResult[p][16] = 0;
        g_dHandGold[p] = 0;
        m_client.shell.g_sSeatName[p].clear();
    }
    g_iWildTile = -1;
    g_bDrawFromHead = -1;
    d.g_bClaimPrompt = 0;
    g_iFrameCount = 0;
    for (auto& row : g_iRevealedTiles) row.fill(0);
}

void Table::ResetHandData() {
    resetHandDataCommon();
    form().Label3.setCaption(QString());
    finishHandDataReset();
}

void Table::ResetHandDataOnReady() {
    // The dealer's-call line stays: the hand start clears it.
    resetHandDataCommon();
    finishHandDataReset();
}

void Table::finishHandDataReset() {
    g_iDiscardImages.fill(0);
    g_iDiscardCount = 0;
    rowDiscards.fill(0);
    lastDiscardOpen = false;
    snapshotPending = false;
    for (auto& row : g_iRowWallPos) row.fill(0);
    g_iWinnerPos = -1;
    g_iResultCount = 0;
    m_client.dispatch.g_bHandRunning = 0;
}

} // namespace table
