// The watched table's claims: chow, pung, the kongs and the win, with the claim word
// in the seat's bubble and its spoken call once a snapshot has been loaded, the meld
// bookkeeping in the claimant's record, the pictures moved to its meld area, and the
// side seats' hands re-stacked. OnlookerApplyClaim reads as its steps, as the
// table's ApplyClaim does.
#include "onlooker/onlooker.h"

#include "client/client.h"
#include "onlooker/places.h"
#include "protocol/command_catalogue.h"
#include "shell/general.h"

namespace onlooker {

namespace {

// Meld sizes of views 0..3, design pixels.
constexpr double kMeldWidth[4] = {45, 45, 34, 45};
constexpr double kMeldHeight[4] = {56, 35, 40, 35};
constexpr rt::Long kGreen = 0x00FF00;
constexpr rt::Long kRed = 0x0000FF;
// The red dragon's code: its added kongs go to side row A.
constexpr rt::Integer kRedDragon = 0x15;

// The claim word (entry of the claim-word pictures, -1 none) and the voice suffix.
struct ClaimWord {
    int picture;
    const char* voiceSuffix;
};

// The claimed or konged tile is the red dragon (only its two nibbles count).
bool isRedDragon(const table::ClaimTiles& tiles) {
    return ((tiles[2] / 16) & 15) == table::kSuitHonours && (tiles[2] & 15) == 5;
}

ClaimWord claimWordOf(rt::Integer operation, const table::ClaimTiles& tiles, rt::Integer wildTile) {
    switch (operation) {
    case protocol::OpChow: return {0, "01.wav"};
    case protocol::OpPung: return {1, "02.wav"};
    case protocol::OpExposedKong: return {2, "03.wav"};
    case protocol::OpConcealedKong: return {3, "03.wav"};
    case protocol::OpAddedKong:
        if (isRedDragon(tiles)) return {4, "04.wav"};
        if (tiles[2] == wildTile) return {5, "05.wav"};
        return {6, "03.wav"};
    case protocol::OpWin: return {7, "09.wav"};
    default: return {-1, ""};
    }
}

// The claimant's record with its hand origin, its counters (NextMeldSlot,
// FirstConcealed, ConcealedCount) and the meld size, as the claim finds them.
struct Claimant {
    table::Player& p;
    rt::Integer X, Y, n, fc, r, w, h;
};

Claimant claimantOf(table::Table& t, int view) {
    table::Player& p = t.Players[view];
    return {p,
            p.HandX,
            p.HandY,
            p.NextMeldSlot,
            p.FirstConcealed,
            p.ConcealedCount,
            t.g_iTileWidth[view],
            t.g_iTileHeight[view]};
}

} // namespace

void Onlooker::OnlookerApplyClaim(rt::Integer operation, rt::Byte seatBit, table::ClaimTiles& tiles) {
    table::Table& t = m_client.table;
    closeWatchedPrompt();
    for (int v = 0; v <= 3; ++v) {
        t.g_iTileWidth[v] = scaledX(kMeldWidth[v]);
        t.g_iTileHeight[v] = scaledY(kMeldHeight[v]);
    }
    try {
        const int view = t.viewOfSeat(seatBit);
        // Never for the watched seat.
        if (view != 0 && g_bSnapshotLoaded != 0) announceWatchedClaim(operation, view, tiles);
        switch (operation) {
        case protocol::OpChow:
        case protocol::OpPung: watchedChowOrPung(operation, view, tiles); break;
        case protocol::OpExposedKong:
        case protocol::OpConcealedKong: watchedKong(operation == protocol::OpConcealedKong, view, tiles); break;
        case protocol::OpAddedKong: watchedAddedKong(view, tiles); break;
        case protocol::OpWin: watchedWin(view); break;
        default: break;
        }
        if (view == 1 || view == 3) restackWatchedSide(operation, view);
    } catch (const rt::RuntimeError&) { m_client.shell.RestoreLobbyAndEnd(); }
}

void Onlooker::announceWatchedClaim(rt::Integer operation, int view, const table::ClaimTiles& tiles) {
    shell::Shell& sh = m_client.shell;
    shell::MainForm& f = m_client.MainForm;
    const double sx = sh.g_fScaleX, sy = sh.g_fScaleY;
    ui::Image& b = f.Speak[view - 1];
    if (operation > 1) {
        switch (view) {
        case 1: b.Move(8 * sx, 280 * sy); break;
        case 2: {
            const ui::Image& tou = f.Tou[2];
            b.Move(tou.Left() + 0.8 * tou.Width(), tou.Top() + tou.Height() + 35 * sy);
            break;
        }
        default: b.Move(936 * sx, 280 * sy); break;
        }
        f.Words.Move(b.Left() + 0.17 * b.Width(), b.Top() + 0.24 * b.Height());
        b.setVisible(true);
        f.Words.setVisible(true);
        b.ZOrder(0);
        f.Words.ZOrder(0);
    }
    const ClaimWord word = claimWordOf(operation, tiles, m_client.table.g_iWildTile);
    chat::Chat& chat = m_client.chat;
    QString voice;
    if (word.picture >= 0) {
        sh.LoadGifResource(rt::CIntText(sh.g_sPicClaimWord[word.picture]), QStringLiteral("GIF"), f.Words);
        if (chat.g_bSoundOn != 0) voice = chat.VoiceFileName(sh.Users[view], QString::fromLatin1(word.voiceSuffix));
    }
    if (chat.g_bSoundOn != 0) {
        chat.PlaySoundFile(voice, 0);
        chat.SetSoundVolume(3000);
    }
    sh.SleepSeconds(2);
    b.setVisible(false);
    f.Words.setVisible(false);
}

void Onlooker::takeClaimedDiscard() {
    table::Table& t = m_client.table;
    // The discarder's next discard goes where the claimed one lay. After a snapshot
    // restore the claimed discard may be unknown: no row moves and it has no picture.
    if (t.g_iLastDiscardImage < 0) return;
    table::Player& discarder = t.Players[t.g_byDiscardView];
    discarder.DiscardX = t.g_vLastDiscardX;
    discarder.DiscardY = t.g_iLastDiscardY;
    if (t.g_byDiscardView == 3) t.g_iDiscardCount = rt::subInt(t.g_iDiscardCount, 1);
}

void Onlooker::placeWatchedMeldTile(int view, ui::Image& m, int slot, bool order) {
    const table::Table& t = m_client.table;
    const table::Player& p = t.Players[view];
    const rt::Integer X = p.HandX, Y = p.HandY;
    const rt::Integer w = t.g_iTileWidth[view], h = t.g_iTileHeight[view];
    const double sx = m_client.shell.g_fScaleX, sy = m_client.shell.g_fScaleY;
    switch (view) {
    case 0:
        m.Move(X + slot * (w - 2 * sx), Y);
        if (order) m.ZOrder(0);
        break;
    case 1:
        m.Move(X - 5 * sx * slot, Y + slot * (h - 17 * sy));
        m.ZOrder(0);
        break;
    case 2: m.Move(X - slot * w, Y); break;
    default:
        m.Move(X - 5 * sx * slot - 10 * sx, Y - slot * (h - 17 * sy));
        m.ZOrder(1);
        break;
    }
}

void Onlooker::watchedChowOrPung(rt::Integer operation, int view, const table::ClaimTiles& tiles) {
    table::Table& t = m_client.table;
    shell::MainForm& f = m_client.MainForm;
    const auto [p, X, Y, n, fc, r, w, h] = claimantOf(t, view);
    takeClaimedDiscard();
    p.Tiles[n - 2] = p.Tiles[fc];
    p.Tiles[n - 1] = p.Tiles[fc + 1];
    p.Tiles[n].Image = t.g_iLastDiscardImage;
    if (operation == protocol::OpPung)
        for (int k = 0; k <= 2; ++k) {
            p.Tiles[n - 2 + k].State = table::kSlotPung;
            p.Tiles[n - 2 + k].Tile = tiles[k];
        }
    p.Tiles[fc + r] = p.Tiles[fc + 2];
    p.ConcealedCount = rt::subInt(r, 2);
    p.FirstConcealed = rt::addInt(fc, 3);
    for (int k = 2; k >= 0; --k) {
        const int s = n - k;
        const rt::Integer img = p.Tiles[s].Image;
        if (img < 0) continue;
        ui::Image& m = f.MJ_Image[img];
        m.setHeight(h);
        m.setWidth(w);
        placeWatchedMeldTile(view, m, s, true);
        t.ShowTileImage(img, rt::CInt(table::facePicture(view, tiles[2 - k])));
    }
    p.NextMeldSlot = rt::addInt(n, 3);
    // The tile moved to the end of the run stands at the end of the hand.
    if (view != 0) {
        const int last = p.FirstConcealed + p.ConcealedCount - 1;
        placeConcealed(m_client, view, last, f.MJ_Image[p.Tiles[last].Image]);
    }
}

void Onlooker::watchedKong(bool concealed, int view, const table::ClaimTiles& tiles) {
    table::Table& t = m_client.table;
    shell::MainForm& f = m_client.MainForm;
    const auto [p, X, Y, n, fc, r, w, h] = claimantOf(t, view);
    const double sy = m_client.shell.g_fScaleY;
    const auto face = [&](int i) { return rt::CInt(table::facePicture(view, tiles[i])); };
    t.g_bDrawFromHead = 0;
    if (!concealed) takeClaimedDiscard();
    p.Tiles[n] = p.Tiles[fc];
    p.Tiles[n - 1] = p.Tiles[fc + 1];
    p.Tiles[n - 2] = p.Tiles[fc + 2];
    if (concealed) t.g_iLastDiscardImage = p.Tiles[fc + r - 1].Image;
    // An exposed kong of an unknown discard (after a snapshot restore) has no fourth picture.
    ui::Image* fourth = t.g_iLastDiscardImage >= 0 ? &f.MJ_Image[t.g_iLastDiscardImage] : nullptr;
    if (fourth) fourth->ZOrder(0);
    p.ConcealedCount = rt::subInt(r, 3);
    p.FirstConcealed = rt::addInt(fc, 3);
    for (int k = 2; k >= 0; --k) {
        ui::Image& m = f.MJ_Image[p.Tiles[n - k].Image];
        m.setHeight(h);
        m.setWidth(w);
    }
    if (fourth) {
        fourth->setHeight(h);
        fourth->setWidth(w);
    }
    const rt::Integer back = static_cast<rt::Integer>(table::lyingBackPicture(view));
    for (int k = 2; k >= 0; --k) {
        const int s = n - k;
        const rt::Integer img = p.Tiles[s].Image;
        placeWatchedMeldTile(view, f.MJ_Image[img], s, false);
        // The watched seat shows its kongs face up; a concealed kong of the others
        // lies face down.
        t.ShowTileImage(img, view == 0 ? face(2) : concealed ? back : face(2 - k));
    }
    const ui::Image& middle = f.MJ_Image[p.Tiles[n - 1].Image];
    if (fourth && view == 2)
        fourth->Move(X - (n - 1) * w, Y - 18 * sy);
    else if (fourth)
        fourth->Move(middle.Left(), (view == 0 ? Y : middle.Top()) - 18 * sy);
    if (fourth && (view == 1 || view == 3)) fourth->ZOrder(0);
    t.ShowTileImage(t.g_iLastDiscardImage, view != 0 && concealed ? back : face(2));
    if (concealed) p.ConcealedCount = rt::subInt(p.ConcealedCount, 1);
    p.NextMeldSlot = rt::addInt(n, 3);
}

void Onlooker::watchedAddedKong(int view, const table::ClaimTiles& tiles) {
    table::Table& t = m_client.table;
    shell::MainForm& f = m_client.MainForm;
    const auto [p, X, Y, n, fc, r, w, h] = claimantOf(t, view);
    const double sx = m_client.shell.g_fScaleX, sy = m_client.shell.g_fScaleY;
    t.g_bDrawFromHead = 0;
    p.Tiles[n - 2] = p.Tiles[fc + r - 1];
    const rt::Integer img = p.Tiles[n - 2].Image;
    ui::Image& m = f.MJ_Image[img];
    m.ZOrder(0);
    m.setHeight(h);
    m.setWidth(w);
    p.ConcealedCount = rt::subInt(r, 1);
    if (tiles[2] == kRedDragon && p.RowCountA == 0) p.Tiles[0] = p.Tiles[n - 2];
    const rt::Integer face = rt::CInt(table::facePicture(view, tiles[2]));
    if (isRedDragon(tiles)) {
        // Side row A.
        const rt::Integer a = p.RowCountA;
        m.Move(X - (view == 3 ? 10 * sx : 0), Y - 18 * a * sy);
        if (view != 2) t.g_iRowWallPos[view][a] = img;
        p.RowCountA = rt::addInt(a, 1);
        t.ShowTileImage(img, face);
        if (view == 1) m.ZOrder(1);
        if (view == 3) m.ZOrder(0);
    } else if (tiles[2] == t.g_iWildTile) {
        // Side row B.
        const rt::Integer b = p.RowCountB;
        switch (view) {
        case 0: m.Move(X + w - 2, Y - 18 * b * sy); break;
        case 1: m.Move(X - 5 * sx, Y + h - 17 * sy - 18 * b * sy); break;
        case 2: m.Move(X - w, Y - 18 * b * sy); break;
        default: m.Move(X - 15 * sx, Y - (h - 17) - 18 * b * sy); break;
        }
        if (view != 2) t.g_iRowWallPos[view][4 + b] = img;
        p.RowCountB = rt::addInt(b, 1);
        t.ShowTileImage(img, face);
        if (view == 1) m.ZOrder(1);
        if (view == 3) m.ZOrder(0);
    } else {
        // A kong on one of the seat's pungs: the tile lies on the pung's middle.
        for (int k = view == 0 ? 1 : 2; k <= n - 5; k += 3) {
            if (p.Tiles[k].Tile != tiles[2] || p.Tiles[k].State != table::kSlotPung) continue;
            const int mid = k + 1;
            switch (view) {
            case 0: m.Move(X + mid * (w - 2 * sx), Y - 18 * sy); break;
            case 1: m.Move(X - 5 * sx * mid, Y + mid * (h - 17 * sy) - 17 * sy); break;
            case 2: m.Move(X - mid * w, Y - 18 * sy); break;
            default: m.Move(f.MJ_Image[p.Tiles[mid].Image].Left(), Y - mid * (h - 17 * sy) - 17 * sy); break;
            }
            t.ShowTileImage(img, face);
            break;
        }
    }
}

void Onlooker::watchedWin(int view) {
    table::Table& t = m_client.table;
    if (t.g_iWinnerPos >= 0) return;
    results::ScoreForm& score = m_client.results.Score.get();
    for (int k = 0; k <= 3; ++k) score.ID[k].setForeColor(kGreen);
    t.g_iWinnerPos = static_cast<rt::Integer>(view);
    score.ID[view].setForeColor(kRed);
}

void Onlooker::restackWatchedSide(rt::Integer operation, int view) {
    table::Table& t = m_client.table;
    shell::MainForm& f = m_client.MainForm;
    const table::Player& p = t.Players[view];
    const auto image = [&](rt::Integer index) -> ui::Image& { return f.MJ_Image[index]; };
    // The side seats' lying hands overlap the right way again.
    const int z = view == 1 ? 0 : 1;
    const int first = p.FirstConcealed, last = p.FirstConcealed + p.ConcealedCount - 1;
    for (int s = first; s <= last; ++s) image(p.Tiles[s].Image).setVisible(false);
    for (int s = first; s <= last; ++s) {
        image(p.Tiles[s].Image).setVisible(true);
        image(p.Tiles[s].Image).ZOrder(z);
    }
    if (operation != protocol::OpAddedKong) return;
    // After an added kong the side rows go over (or under) the hand again.
    const auto row = [&](int from, int to, int order) {
        for (int e = from; e <= to; ++e) image(t.g_iRowWallPos[view][e]).ZOrder(order);
    };
    if (view == 1) {
        if (p.Tiles[1].Image >= 0) image(p.Tiles[1].Image).ZOrder(1);
        if (p.RowCountB > 1) row(5, 4 + p.RowCountB - 1, 0);
        if (p.Tiles[0].Image >= 0) {
            row(0, p.RowCountA - 1, 1);
            if (p.RowCountA > p.RowCountB) row(p.RowCountB, p.RowCountA - 1, 0);
        }
    } else {
        if (p.RowCountB > 0) row(4, 3 + p.RowCountB, 0);
        if (p.RowCountA > 0) row(0, p.RowCountA - 1, 0);
    }
}

} // namespace onlooker
