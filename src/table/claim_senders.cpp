// The local player's claims: the senders book the own tiles into the next meld
// group and send one claim to the server; the choosers find the chows and kongs
// the hand allows, sending at once when there is one and offering choice
// pictures with a halved countdown when there are several. A claim never names
// tile code 0: a sender that does not find its tiles sends and books nothing.
#include "table/table.h"

#include "client/client.h"
#include "protocol/command_catalogue.h"
#include "shell/general.h"

#include <vector>

namespace table {

namespace {

// Hand sizes for the choosers (design pixels; the opposite seat's is 37 wide here).
constexpr double kChooserWidth[4] = {48, 35, 37, 35};
constexpr double kChooserHeight[4] = {78, 66, 50, 66};

} // namespace

void Table::bookSlot(int from, int to, rt::Integer state) {
    Player& own = Players[0];
    own.Tiles[to] = own.Tiles[from];
    own.Tiles[to].State = state;
}

void Table::sendClaim(rt::Integer op, rt::Integer code1, rt::Integer code2, rt::Integer code3) {
    m_client.shell.SendCommand(protocol::operationRecord(Players[0].SeatBit, op, code1, code2, code3));
    bookedClaim = op;
}

int Table::findOwnRun(rt::Integer tile, int run) const {
    const Player& own = Players[0];
    if (tile == 0) return -1;
    for (int i = own.FirstConcealed; i <= own.FirstConcealed + own.ConcealedCount - run; ++i)
        if (own.Tiles[i].Tile == tile && own.Tiles[i + run - 1].Tile == tile) return i;
    return -1;
}

int Table::lastOwnSlotOf(rt::Integer tile) const {
    const Player& own = Players[0];
    for (int i = own.FirstConcealed + own.ConcealedCount - 1; i >= own.FirstConcealed; --i)
        if (own.Tiles[i].Tile == tile) return i;
    return -1;
}

// The claim's three tiles less the discard are the two the hand gives, booked as the
// chow chooser books its pair.
bool Table::bookAnnouncedChow(const ClaimTiles& tiles) {
    std::vector<rt::Integer> codes;
    bool discardTaken = false;
    for (const rt::Integer value : tiles) {
        const rt::Integer code = value & 0xFF;
        if (!discardTaken && code == g_iLastDiscard) {
            discardTaken = true;
            continue;
        }
        codes.push_back(code);
    }
    if (!discardTaken || codes.size() != 2) return false;
    int slotA = lastOwnSlotOf(codes[0]), slotB = lastOwnSlotOf(codes[1]);
    if (slotA < 0 || slotB < 0 || slotA == slotB) return false;
    if (slotA > slotB) std::swap(slotA, slotB);
    g_iChiCandidate[0] = static_cast<rt::Integer>(slotA);
    g_iChiCandidate[1] = static_cast<rt::Integer>(slotB);
    const int n = Players[0].NextMeldSlot;
    bookSlot(slotA, n - 2, kSlotChow);
    bookSlot(slotB, n - 1, kSlotChow);
    Players[0].Tiles[n] = {kSlotChow, g_iLastDiscard, g_iLastDiscardImage};
    return true;
}

bool Table::bookAnnouncedClaim(rt::Integer operation, const ClaimTiles& tiles) {
    Player& own = Players[0];
    const rt::Integer tile = tiles[2] & 0xFF;
    const int n = own.NextMeldSlot;
    // The kongs are found as the kong chooser finds them, in the sorted run.
    SortAndShowHand(0, own.ConcealedCount);
    switch (operation) {
    case protocol::OpChow: return bookAnnouncedChow(tiles);
    case protocol::OpPung: {
        const int pair = findPungPair(tile);
        if (pair < 0) return false;
        bookSlot(pair, n - 2, kSlotPung);
        bookSlot(pair + 1, n - 1, kSlotPung);
        own.Tiles[n] = {kSlotPung, tile, g_iLastDiscardImage};
        return true;
    }
    case protocol::OpExposedKong:
    case protocol::OpConcealedKong: {
        const bool concealed = operation == protocol::OpConcealedKong;
        const int slot = findOwnRun(tile, concealed ? 4 : 3);
        if (slot < 0) return false;
        g_iKongCandidate[0] = static_cast<rt::Integer>(slot);
        for (int k = 0; k <= 2; ++k) bookSlot(slot + k, n - 2 + k, concealed ? kSlotConcealedKong : kSlotExposedKong);
        return true;
    }
    case protocol::OpAddedKong: {
        const int slot = lastOwnSlotOf(tile);
        if (slot < 0) return false;
        g_iKongCandidate[0] = static_cast<rt::Integer>(slot);
        bookSlot(slot, n - 2, kSlotAddedKong);
        return true;
    }
    default: return true;
    }
}

// A claim never names tile code 0: a sender that does not find its tiles sends
// nothing and books nothing, and the prompt stays unanswered.
void Table::SendChi(rt::Integer slotA, rt::Integer slotB) {
    Player& own = Players[0];
    if (own.Tiles[slotA].Tile == 0 || own.Tiles[slotB].Tile == 0 || g_iLastDiscard == 0) return;
    const int n = own.NextMeldSlot;
    bookSlot(slotA, n - 2, kSlotChow);
    bookSlot(slotB, n - 1, kSlotChow);
    own.Tiles[n] = {kSlotChow, g_iLastDiscard, g_iLastDiscardImage};
    sendClaim(protocol::OpChow, protocol::claimTileValue(own.Tiles[n - 2].Tile),
              protocol::claimTileValue(own.Tiles[n - 1].Tile), protocol::claimTileValue(own.Tiles[n].Tile));
    m_client.dispatch.g_bOperationSent = -1;
}

int Table::findPungPair(rt::Integer tile) const {
    const Player& own = Players[0];
    if (tile == 0) return -1;
    for (int i = own.FirstConcealed; i <= own.FirstConcealed + own.ConcealedCount - 2; ++i)
        if (own.Tiles[i].Tile == tile && own.Tiles[i + 1].Tile == tile) return i;
    return -1;
}

void Table::SendPeng(rt::Byte tile) {
    Player& own = Players[0];
    const int pair = findPungPair(tile);
    if (pair < 0) return;
    const int n = own.NextMeldSlot;
    bookSlot(pair, n - 2, kSlotPung);
    bookSlot(pair + 1, n - 1, kSlotPung);
    own.Tiles[n] = {kSlotPung, tile, g_iLastDiscardImage};
    const rt::Integer code = protocol::claimTileValue(own.Tiles[n - 2].Tile);
    sendClaim(protocol::OpPung, code, code, code);
    m_client.dispatch.g_bOperationSent = -1;
}

void Table::SendExposedKong(rt::Integer slot) {
    if (Players[0].Tiles[slot].Tile == 0) return;
    const int n = Players[0].NextMeldSlot;
    for (int k = 0; k <= 2; ++k) bookSlot(slot + k, n - 2 + k, kSlotExposedKong);
    const rt::Integer code = protocol::claimTileValue(Players[0].Tiles[slot].Tile);
    sendClaim(protocol::OpExposedKong, code, code, code);
    m_client.dispatch.g_bOperationSent = -1;
}

void Table::SendConcealedKong(rt::Integer slot) {
    if (Players[0].Tiles[slot].Tile == 0) return;
    const int n = Players[0].NextMeldSlot;
    for (int k = 0; k <= 2; ++k) bookSlot(slot + k, n - 2 + k, kSlotConcealedKong);
    const rt::Integer code = protocol::claimTileValue(Players[0].Tiles[slot].Tile);
    sendClaim(protocol::OpConcealedKong, code, code, code);
    m_client.dispatch.g_bOperationSent = -1;
}

void Table::SendAddedKong(rt::Integer slot) {
    if (Players[0].Tiles[slot].Tile == 0) return;
    bookSlot(slot, Players[0].NextMeldSlot - 2, kSlotAddedKong);
    sendClaim(protocol::OpAddedKong, 0, 0, protocol::claimTileValue(Players[0].Tiles[slot].Tile));
    m_client.dispatch.g_bOperationSent = -1;
}

void Table::SendHu() { sendClaim(protocol::OpWin, 0, 0, 0); }

void Table::showChoiceFace(ui::Image& choice, int slot) {
    shell::Shell& shell = m_client.shell;
    const int picture = 144 + facePicture(0, Players[0].Tiles[slot].Tile);
    shell.LoadGifResource(rt::CIntText(shell.g_sPicTile[picture]), QStringLiteral("GIF"), choice);
}

void Table::startClaimCountdown() {
    shell::Shell& shell = m_client.shell;
    shell::MainForm& f = form();
    shell.g_iCountdown = static_cast<rt::Integer>(rt::intDiv(shell.g_iTurnSeconds, 2));
    shell.StartTurnCountdownTask();
    f.Number.setCaption(QString::number(shell.g_iCountdown));
    f.Number.setForeColor(ui::rgb(0, 255, 0));
    f.Number.setVisible(true);
    f.Time_Img.setVisible(true);
    f.Time_Img.ZOrder(0);
    f.Number.ZOrder(0);
}

int Table::ListChiCandidates(rt::Integer tile) {
    Player& own = Players[0];
    for (int v = 0; v <= 3; ++v) {
        g_iTileWidth[v] = scaledIntX(kChooserWidth[v]);
        g_iTileHeight[v] = scaledIntY(kChooserHeight[v]);
    }
    SortAndShowHand(0, own.ConcealedCount);

    const int first = own.FirstConcealed;
    const int last = own.FirstConcealed + own.ConcealedCount - 1;
    own.WildCount = 0;
    while (first + own.WildCount <= last && own.Tiles[first + own.WildCount].Tile == g_iWildTile)
        own.WildCount = rt::addInt(own.WildCount, 1);

    // The stretch of the discard's suit in the sorted run (no discard known: none).
    if (tile == 0) return 0;
    int start = -1;
    for (int i = first + own.WildCount; i <= last; ++i)
        if (suitOf(own.Tiles[i].Tile) == suitOf(tile)) {
            start = i;
            break;
        }
    if (start < 0) return 0;
    int end = start;
    while (end + 1 <= last && suitOf(own.Tiles[end + 1].Tile) == suitOf(tile)) ++end;

    std::array<int, 11> count{}; // ranks 1..9 (0 and 10 stay empty)
    for (int i = start; i <= end; ++i) {
        const int r = rankOf(own.Tiles[i].Tile);
        if (r >= 1 && r <= 9) ++count[static_cast<std::size_t>(r)];
    }
    const auto lastSlotOf = [&](int rank) {
        int cum = 0;
        for (int k = 1; k <= rank; ++k) cum += count[static_cast<std::size_t>(k)];
        return start + cum - 1;
    };
    const auto has = [&](int rank) { return rank >= 1 && rank <= 9 && count[static_cast<std::size_t>(rank)] > 0; };

    const int r = rankOf(tile);
    int combinations = 0;
    const auto list = [&](int low, int high) {
        g_iChiCandidate[2 * combinations] = static_cast<rt::Integer>(lastSlotOf(low));
        g_iChiCandidate[2 * combinations + 1] = static_cast<rt::Integer>(lastSlotOf(high));
        ++combinations;
    };
    if (r > 2 && has(r - 2) && has(r - 1)) list(r - 2, r - 1);
    if (r > 1 && r < 9 && has(r - 1) && has(r + 1)) list(r - 1, r + 1);
    if (r < 8 && has(r + 1) && has(r + 2)) list(r + 1, r + 2);
    return combinations;
}

void Table::OfferChi(rt::Integer tile) {
    shell::MainForm& f = form();
    const int combinations = ListChiCandidates(tile);
    if (combinations == 1) {
        f.Operation[0].setVisible(false);
        SendChi(g_iChiCandidate[0], g_iChiCandidate[1]);
        return;
    }
    if (combinations == 0) return;

    for (int i = 1; i <= 4; ++i) {
        f.Operation[i].setVisible(false);
        f.Operation[i].setEnabled(false);
    }
    for (int i = 0; i < 2 * combinations; ++i) {
        ui::Image& choice = f.Chi[i];
        showChoiceFace(choice, g_iChiCandidate[i]);
        choice.setHeight(0.8 * g_iTileHeight[0]);
        choice.setWidth(0.8 * g_iTileWidth[0]);
        choice.setTop(f.Operation[0].Top() - (i / 2) * 0.8 * choice.Height());
        choice.setLeft(f.Operation[1].Left() + (i % 2) * choice.Width());
        choice.setVisible(true);
        choice.ZOrder(0);
        choice.setEnabled(true);
    }
    startClaimCountdown();
}

void Table::OfferKong() {
    shell::MainForm& f = form();
    try {
        Player& own = Players[0];
        const rt::Integer allowed = m_client.dispatch.g_byAllowedOps;
        enum Kind { Added, Exposed, Concealed };
        std::vector<Kind> kinds;
        const auto add = [&](int slot, Kind kind) {
            const int count = static_cast<int>(kinds.size());
            g_iKongCandidate[count] = static_cast<rt::Integer>(slot);
            showChoiceFace(f.Gang[count], slot);
            kinds.push_back(kind);
        };
        const int first = own.FirstConcealed;
        const int last = own.FirstConcealed + own.ConcealedCount - 1;
        if (allowed & protocol::OpAddedKong)
            for (int g = 1; g <= own.NextMeldSlot - 5; g += 3) {
                if (own.Tiles[g].State != kSlotPung) continue;
                for (int j = first; j <= last; ++j)
                    if (own.Tiles[j].Tile == own.Tiles[g].Tile) {
                        add(j, Added);
                        break;
                    }
            }
        if (allowed & protocol::OpExposedKong)
            for (int i = first; i <= last - 2; ++i)
                if (own.Tiles[i].Tile == g_iLastDiscard && own.Tiles[i + 2].Tile == g_iLastDiscard) {
                    add(i, Exposed);
                    break;
                }
        if (allowed & protocol::OpConcealedKong)
            for (int i = first; i <= last - 3; ++i)
                if (own.Tiles[i].Tile == own.Tiles[i + 3].Tile) add(i, Concealed);

        if (kinds.size() == 1) {
            f.Operation[2].setVisible(false);
            switch (kinds[0]) {
            case Added: SendAddedKong(g_iKongCandidate[0]); break;
            case Exposed: SendExposedKong(g_iKongCandidate[0]); break;
            case Concealed: SendConcealedKong(g_iKongCandidate[0]); break;
            }
            return;
        }
        for (int i : {0, 1, 3, 4}) f.Operation[i].setVisible(false);
        for (int i = 0; i < static_cast<int>(kinds.size()); ++i) {
            ui::Image& choice = f.Gang[i];
            choice.setHeight(0.8 * g_iTileHeight[0]);
            choice.setWidth(0.8 * g_iTileWidth[0]);
            choice.setTop(f.Operation[0].Top() - i * 0.8 * choice.Height());
            choice.setLeft(f.Operation[3].Left());
            choice.setVisible(true);
            choice.ZOrder(0);
            choice.setEnabled(true);
        }
        startClaimCountdown();
    } catch (const rt::RuntimeError&) { m_client.shell.RestoreLobbyAndEnd(); }
}

} // namespace table
