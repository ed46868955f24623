// Claims announced by the server (command 7), applied to the claiming seat: its
// counters and tile slots, the meld laid out, the kong log and the hidden kongs,
// the winner. Another seat's claim is announced with a speech bubble, the claim
// word and the seat's spoken call; the own claims were booked by the senders and
// are relaid by the own meld routines.
#include "table/table.h"

#include "client/client.h"
#include "protocol/command_catalogue.h"
#include "shell/general.h"

namespace table {

namespace {

// Meld sizes of views 0..3 (design pixels).
constexpr double kMeldWidth[4] = {45, 45, 34, 45};
constexpr double kMeldHeight[4] = {60, 35, 40, 35};
// The own hand size, which an own win restores for view 0.
constexpr double kOwnHandWidth = 48;
constexpr double kOwnHandHeight = 78;

// Kong log marks.
constexpr rt::Integer kMarkExposed = 1;
constexpr rt::Integer kMarkAdded = 2;
constexpr rt::Integer kMarkConcealed = 3;

// The claim word (entry of the claim-word pictures) and the voice suffix of a claim.
struct ClaimCall {
    rt::Integer operation;
    int wordEntry;
    const char* voiceSuffix;
};
constexpr ClaimCall kClaimCalls[] = {
    {protocol::OpChow, 0, "01.wav"},          // 吃
    {protocol::OpPung, 1, "02.wav"},          // 对
    {protocol::OpExposedKong, 2, "03.wav"},   // 杠
    {protocol::OpConcealedKong, 3, "03.wav"}, // 暗杠
    {protocol::OpAddedKong, 6, "03.wav"},     // 开杠
    {protocol::OpWin, 7, "09.wav"},           // 胡
};

const ClaimCall* claimCallOf(rt::Integer operation) {
    for (const ClaimCall& call : kClaimCalls)
        if (call.operation == operation) return &call;
    return nullptr;
}

} // namespace

void Table::setMeldTileSizes() {
    for (int v = 0; v <= 3; ++v) {
        g_iTileWidth[v] = scaledIntX(kMeldWidth[v]);
        g_iTileHeight[v] = scaledIntY(kMeldHeight[v]);
    }
}

void Table::ApplyClaim(rt::Integer operation, rt::Byte seatBit, ClaimTiles& tiles) {
    setMeldTileSizes();
    const int view = viewOfSeat(seatBit);
    // Errors of the announcement reach the dispatcher's trap.
    if (view != 0) announceClaim(operation, view, tiles);
    try {
        // An own claim that no sender booked was played for the player by the table (its
        // countdown ran out while the client was away): booked from the announcement.
        const bool booked = view != 0 || bookedClaim == operation || bookAnnouncedClaim(operation, tiles);
        bookedClaim = 0;
        takeClaimedDiscard(operation);
        if (booked) return applyClaimToSeat(operation, view, tiles);
    } catch (const rt::RuntimeError&) { m_client.shell.RestoreLobbyAndEnd(); }
    // The own hand does not hold the claim's tiles: no later move of this hand could be followed.
    (void)m_client.shell.EndOutOfStep(
        QStringLiteral("the table played a claim for the player with tiles the hand does not hold"));
}

void Table::announceClaim(rt::Integer operation, int view, const ClaimTiles& tiles) {
    shell::MainForm& f = form();
    shell::Shell& shell = m_client.shell;
    const double sx = shell.g_fScaleX, sy = shell.g_fScaleY;
    ui::Image& bubble = f.Speak[view - 1];
    if (operation > 1) {
        switch (view) {
        case 1: bubble.Move(8 * sx, 280 * sy); break;
        case 2: {
            const ui::Image& avatar = f.Tou[2];
            bubble.Move(avatar.Left() + 0.8 * avatar.Width() - 60 * sy, avatar.Top() + 0.8 * avatar.Height() + 65 * sy);
            break;
        }
        case 3: bubble.Move(936 * sx, 280 * sy); break;
        }
        f.Words.Move(bubble.Left() + 0.17 * bubble.Width(), bubble.Top() + 0.24 * bubble.Height());
        bubble.setVisible(true);
        f.Words.setVisible(true);
        bubble.ZOrder(0);
        f.Words.ZOrder(0);
    }

    // An added kong of the wild tile has no word and no call of its own: the bubble keeps
    // the word it last held and only the playing effect stops.
    const ClaimCall* call = claimCallOf(operation);
    if (call && operation == protocol::OpAddedKong && tiles[2] == g_iWildTile) call = nullptr;
    if (call)
        shell.LoadGifResource(rt::CIntText(shell.g_sPicClaimWord[call->wordEntry]), QStringLiteral("GIF"), f.Words);
    chat::Chat& chat = m_client.chat;
    if (chat.g_bSoundOn != 0) {
        const QString file =
            call ? chat.VoiceFileName(shell.Users[view], QString::fromLatin1(call->voiceSuffix)) : QString();
        chat.PlaySoundFile(file, 0);
        chat.SetSoundVolume(3000);
    }

    g_bBubbleShown = -1;
    shell.g_vBubbleTicks = 0;
    g_iBubbleView = static_cast<rt::Integer>(view - 1);
    for (int k = 1; k <= 3; ++k)
        if (k != view) f.Speak[k - 1].setVisible(false);
}

void Table::takeClaimedDiscard(rt::Integer operation) {
    const bool onDiscard =
        operation == protocol::OpChow || operation == protocol::OpPung || operation == protocol::OpExposedKong;
    if (onDiscard && lastDiscardOpen && rowDiscards[g_byDiscardView] > 0)
        rowDiscards[g_byDiscardView] = rt::subInt(rowDiscards[g_byDiscardView], 1);
    lastDiscardOpen = false;
}

void Table::applyClaimToSeat(rt::Integer operation, int view, ClaimTiles& tiles) {
    switch (operation) {
    case protocol::OpChow:
    case protocol::OpPung: applyChowOrPung(operation, view, tiles); break;
    case protocol::OpExposedKong:
    case protocol::OpConcealedKong: applyKong(operation, view, tiles); break;
    case protocol::OpAddedKong: applyAddedKong(view, tiles); break;
    case protocol::OpWin: applyWin(view); break;
    default: break;
    }
    if (view == 1 || view == 3) restackSideRun(view);
}

void Table::applyChowOrPung(rt::Integer operation, int view, ClaimTiles& tiles) {
    Player& p = Players[view];
    if (view == 0) {
        if (operation == protocol::OpChow)
            LayChi(g_iChiCandidate[0], g_iChiCandidate[1], tiles);
        else
            LayPeng(tiles);
        p.ConcealedCount = rt::subInt(p.ConcealedCount, 2);
        p.FirstConcealed = rt::addInt(p.FirstConcealed, 3);
        p.NextMeldSlot = rt::addInt(p.NextMeldSlot, 3);
        return;
    }
    // Another seat's run lies face down: its first two tiles join the claimed discard.
    const int n = p.NextMeldSlot, first = p.FirstConcealed;
    p.Tiles[n - 2] = p.Tiles[first];
    p.Tiles[n - 1] = p.Tiles[first + 1];
    p.Tiles[n].Image = g_iLastDiscardImage;
    if (operation == protocol::OpPung)
        for (int k = 0; k <= 2; ++k) {
            p.Tiles[n - 2 + k].State = kSlotPung;
            p.Tiles[n - 2 + k].Tile = tiles[k];
        }
    // The third tile of the run moves to its end.
    p.Tiles[first + p.ConcealedCount] = p.Tiles[first + 2];
    p.ConcealedCount = rt::subInt(p.ConcealedCount, 2);
    p.FirstConcealed = rt::addInt(p.FirstConcealed, 3);
    layOtherMeld(view, tiles);
}

void Table::applyKong(rt::Integer operation, int view, ClaimTiles& tiles) {
    const bool concealed = operation == protocol::OpConcealedKong;
    shell::MainForm& f = form();
    Player& p = Players[view];
    g_bDrawFromHead = 0;
    g_bDiscardClaimed = -1;
    if (view != 0) {
        const int n = p.NextMeldSlot, first = p.FirstConcealed;
        p.Tiles[n] = p.Tiles[first];
        p.Tiles[n - 1] = p.Tiles[first + 1];
        p.Tiles[n - 2] = p.Tiles[first + 2];
        if (concealed) {
            // The last tile of the run is the hidden fourth tile.
            g_iLastDiscardImage = p.Tiles[first + p.ConcealedCount - 1].Image;
            const int e = g_byHiddenKongCount;
            g_iHiddenKongImage[e] = g_iLastDiscardImage;
            g_iHiddenKongTile[e] = tiles[2];
            g_byHiddenKongView[e] = static_cast<rt::Byte>(view);
            g_byHiddenKongCount = rt::CByte(g_byHiddenKongCount + 1);
        }
        if (g_iLastDiscardImage >= 0) f.MJ_Image[g_iLastDiscardImage].ZOrder(0);
        p.ConcealedCount = rt::subInt(p.ConcealedCount, 3);
        p.FirstConcealed = rt::addInt(p.FirstConcealed, 3);
    }
    logKong(view, concealed ? kMarkConcealed : kMarkExposed, tiles[2]);
    for (int s = p.NextMeldSlot - 2; s <= p.NextMeldSlot; ++s) {
        ui::Image& picture = f.MJ_Image[p.Tiles[s].Image];
        picture.setHeight(g_iTileHeight[view]);
        picture.setWidth(g_iTileWidth[view]);
    }
    if (view != 0) {
        layOtherKong(view, concealed, tiles);
        return;
    }
    if (concealed)
        LayConcealedKong(g_iKongCandidate[0], tiles);
    else
        LayExposedKong(g_iKongCandidate[0], tiles);
    p.ConcealedCount = rt::subInt(p.ConcealedCount, concealed ? 4 : 3);
    p.FirstConcealed = rt::addInt(p.FirstConcealed, 3);
    p.NextMeldSlot = rt::addInt(p.NextMeldSlot, 3);
}

void Table::applyAddedKong(int view, ClaimTiles& tiles) {
    shell::MainForm& f = form();
    Player& p = Players[view];
    const int added = p.NextMeldSlot - 2;
    g_bDrawFromHead = 0;
    g_bDiscardClaimed = -1;
    if (view != 0) {
        // The last tile of the run is the added one; it waits, hidden, in the next meld's
        // first slot until it is laid onto its pung.
        p.Tiles[added] = p.Tiles[p.FirstConcealed + p.ConcealedCount - 1];
        f.MJ_Image[p.Tiles[added].Image].setVisible(false);
        g_iLastDiscardImage = p.Tiles[added].Image;
        g_iLastDiscard = tiles[2];
        p.ConcealedCount = rt::subInt(p.ConcealedCount, 1);
    }
    ui::Image& picture = f.MJ_Image[p.Tiles[added].Image];
    picture.ZOrder(0);
    picture.setHeight(g_iTileHeight[view]);
    picture.setWidth(g_iTileWidth[view]);
    logKong(view, kMarkAdded, tiles[2]);
    if (view == 0) {
        LayAddedKong(g_iKongCandidate[0]);
        p.ConcealedCount = rt::subInt(p.ConcealedCount, 1);
    }
    layAddedTile(view, tiles);
}

void Table::applyWin(int view) {
    if (g_iWinnerPos >= 0) return;
    results::ScoreForm& sheet = m_client.results.Score.get();
    for (int k = 0; k <= 3; ++k) sheet.ID[k].setForeColor(ui::rgb(0, 255, 0));
    g_iWinnerPos = static_cast<rt::Integer>(view);
    sheet.ID[view].setForeColor(ui::rgb(255, 0, 0));
    if (view != 0) return;
    g_iTileWidth[0] = scaledIntX(kOwnHandWidth);
    g_iTileHeight[0] = scaledIntY(kOwnHandHeight);
    // 3n + 1 concealed tiles: the win is on the discard, which joins the hand.
    if (rt::mod(Players[0].ConcealedCount - 2, 3) != 0) layWinningDiscard();
}

void Table::logKong(int view, rt::Integer mark, rt::Integer tile) {
    const int e = g_iMeldLogCount;
    for (int k = 0; k <= 3; ++k) g_iMeldLog[e][k] = k == view ? mark : 0;
    g_iMeldLogTile[e] = tile;
    g_iMeldLogCount = rt::addInt(g_iMeldLogCount, 1);
}

} // namespace table
