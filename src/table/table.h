// The table model and the flow of a hand: the tile codes, the four seats with
// their tile slots, the wall of 112 tile pictures, and the routines that move
// those pictures for the start of a hand, every draw, discard and claim, and the
// reveal at the end. The layout of the table at start-up lives here too.
//
// The routines are split by what they do: tiles.cpp (tile codes and pictures,
// sorting, slot searches), resets.cpp (the per-hand resets), layout_panels.cpp
// and layout_table.cpp (the start-up layout), hand_start.cpp, draw.cpp, discard.cpp,
// apply_claim.cpp with claim_layout.cpp and own_melds.cpp (the server's claims),
// claim_senders.cpp (the own claims), reveal.cpp and seats.cpp (who sits where).
//
// Layout values are design pixels times the shell's g_fScaleX/g_fScaleY, held as
// single-precision numbers; sizes and origins kept in Integers round half to even.
// The routines wait through Shell::SleepSeconds or Shell::WaitAtTable, draw random
// numbers from the random seam and play sounds through chat::Chat::PlaySoundFile.
// The wire values of tiles are the protocol's (protocol::claimTileValue, discardTileValue).
#pragma once

#include "runtime/runtime.h"

#include <QString>

#include <array>

namespace ui {
class Image;
}

class Client;

namespace shell {
class MainForm;
}

namespace table {

// --- Tile codes ------------------------------------------------------------------------
// A tile code is one byte: the suit bit in the high nibble (1 honours, 2 bamboo,
// 4 characters, 8 circles), the rank 1..9 in the low nibble; 0 is no tile.
constexpr rt::Integer kSuitHonours = 1;
constexpr rt::Integer kSuitBamboo = 2;
constexpr rt::Integer kSuitCharacters = 4;
constexpr rt::Integer kSuitCircles = 8;
// The one honour in play: 發.
constexpr rt::Integer kTileGreenDragon = 0x16;

// The suit bit of a code: (code \ 16) And 15.
constexpr rt::Integer suitOf(rt::Integer code) { return static_cast<rt::Integer>((code / 16) & 15); }
// The rank of a code: code And 15.
constexpr rt::Integer rankOf(rt::Integer code) { return static_cast<rt::Integer>(code & 15); }

// --- Views and pictures ----------------------------------------------------------------
// Views 0..3 are the display positions; view 4 is the own hand in large faces.
constexpr int kOwnHandView = 4;
constexpr int kTileCount = 112;
constexpr int kTilePictureCount = 180;

// Picture index of a face: view v (0..4) × 36 + suit index × 9 + rank − 1.
int facePicture(int view, rt::Integer code);
// Picture index of the back of a standing concealed tile in view v (0..3): v × 36 + 7.
constexpr int standingBackPicture(int view) { return view * 36 + 7; }
// Picture index of the back of a tile lying face down in view v (0..3): v × 36 + 8.
constexpr int lyingBackPicture(int view) { return view * 36 + 8; }

// --- Seats -----------------------------------------------------------------------------

// Slot states.
enum SlotState : rt::Integer {
    kSlotEmpty = 0,
    kSlotConcealed = 1,
    kSlotChow = 2,
    kSlotPung = 3,
    kSlotExposedKong = 4,
    kSlotConcealedKong = 5,
    kSlotAddedKong = 6,
};

// One tile place of a seat.
struct TileSlot {
    rt::Integer State = kSlotEmpty;
    // Tile code, 0 none.
    rt::Integer Tile = 0;
    // Index of the MJ_Image picture that shows this tile; -1 none.
    rt::Integer Image = -1;
};

// One seat of the table, by display position (0 = the local or watched player).
struct Player {
    // The seat's account name (the local player's from the lobby command line).
    QString Name;
    // The seat's score in the current hand.
    rt::Long HandScore = 0;
    // The seat as a seat bit 1, 2, 4 or 8; 0 while unknown.
    rt::Byte SeatBit = 0;
    // -1 when this seat deals the current hand.
    rt::Integer IsDealer = 0;
    // Where the next discard is laid, and where the discard rows begin.
    rt::Integer DiscardX = 0;
    rt::Integer DiscardY = 0;
    rt::Integer DiscardOriginX = 0;
    rt::Integer DiscardOriginY = 0;
    // Origin of the row of hand and meld tiles.
    rt::Integer HandX = 0;
    rt::Integer HandY = 0;
    // Meld groups below FirstConcealed, then the concealed run.
    rt::Array<TileSlot, 0, 20> Tiles;
    // Index of the last slot of the next meld group.
    rt::Integer NextMeldSlot = 0;
    // The concealed run: slots FirstConcealed .. FirstConcealed + ConcealedCount - 1.
    rt::Integer FirstConcealed = 0;
    rt::Integer ConcealedCount = 0;
    // Wild tiles at the start of the sorted own run (counted by the chow chooser).
    rt::Integer WildCount = 0;
    // Entries of g_iRowWallPos kept for the seat (elements 0..3 and 4..7).
    rt::Integer RowCountA = 0;
    rt::Integer RowCountB = 0;
};

// The four 16-bit values of a command, passed by reference as the hand routines take them.
using Values = rt::Array<rt::Integer, 0, 3>;
// The three tile codes of a claim (values 1 to 3 of command 7).
using ClaimTiles = rt::Array<rt::Integer, 0, 2>;

class Table {
public:
    explicit Table(Client& client);

    // --- The seats and the wall ------------------------------------------------------
    rt::Array<Player, 0, 3> Players;
    // Wall pictures of the next draw from the head and of the next replacement from the tail.
    rt::Integer g_iWallHead = 0;
    rt::Integer g_iWallTail = 0;
    // -1 when the next single draw takes the wall head; 0 after a kong (the tail).
    rt::Integer g_bDrawFromHead = -1;
    // The size in which the tiles of each view are being laid (pixels, scale applied).
    rt::Array<rt::Integer, 0, 3> g_iTileWidth;
    rt::Array<rt::Integer, 0, 3> g_iTileHeight;
    // The hand's wild tile; -1 (or 0) none. g_vWildInfo: the indicator tile code.
    rt::Integer g_iWildTile = 0;
    rt::Integer g_vWildInfo = 0;

    // --- The last discard and the discard rows ----------------------------------------
    rt::Integer g_iLastDiscard = 0;
    // Tile picture of the last discard, and the picture the blink showed last; -1 none.
    rt::Integer g_iLastDiscardImage = -1;
    rt::Integer g_iBlinkImage = -1;
    // Blinks left of a discard just laid into its row (the scheduler's blink task).
    rt::Integer g_iBlinkCount = 0;
    // The discarder's view.
    rt::Byte g_byDiscardView = 0;
    // The spot where the last discard was laid.
    rt::Integer g_vLastDiscardX = 0;
    rt::Integer g_iLastDiscardY = 0;
    // -1 when the last discard was claimed: the next draw leaves it out of the rows.
    rt::Integer g_bDiscardClaimed = 0;
    // -1 when a draw frame said so: the draw leaves the last discard where it is.
    rt::Integer g_bDrawNoSettle = 0;
    // The right seat's discards in laying order, kept for re-stacking its row.
    rt::Array<rt::Integer, 0, 23> g_iDiscardImages;
    rt::Integer g_iDiscardCount = 0;
    // The hand's discards of each display position that lie in its row or wait in the
    // middle (claimed ones leave), and whether the last discard still waits in the
    // middle (no draw and no claim since): what a snapshot restore compares with.
    rt::Array<rt::Integer, 0, 3> rowDiscards;
    bool lastDiscardOpen = false;
    // Per display position the pictures of the side rows: 0..3 row A, 4..7 row B.
    rt::Array<rt::Array<rt::Integer, 0, 7>, 0, 3> g_iRowWallPos;

    // --- Claims -----------------------------------------------------------------------
    // Chow choices as pairs of own hand slots (0 and 1: the chow being sent).
    rt::Array<rt::Integer, 0, 5> g_iChiCandidate;
    // Own hand slot of each kong choice (0: the kong being sent).
    rt::Array<rt::Integer, 0, 9> g_iKongCandidate;
    // The own claim a sender booked and sent for the open prompt (0: none). An own claim
    // the server announces that no sender booked was played for the player by the table.
    rt::Integer bookedClaim = 0;
    // The kong log: per entry the claim's tile value and a mark in the claimer's column
    // (1 exposed, 3 concealed, 2 added).
    rt::Array<rt::Array<rt::Integer, 0, 3>, 0, 15> g_iMeldLog;
    rt::Array<rt::Integer, 0, 15> g_iMeldLogTile;
    rt::Integer g_iMeldLogCount = 0;
    // Display position of the winner of the current hand; -1 nobody.
    rt::Integer g_iWinnerPos = -1;
    // The face-down tiles of other seats' concealed kongs.
    rt::Byte g_byHiddenKongCount = 0;
    rt::Array<rt::Integer, 0, 15> g_iHiddenKongImage;
    rt::Array<rt::Integer, 0, 15> g_iHiddenKongTile;
    rt::Array<rt::Byte, 0, 15> g_byHiddenKongView;
    // The wall tiles that would have come next, recorded at the end of a hand.
    rt::Byte g_byHiddenWallCount = 0;
    rt::Array<rt::Integer, 0, 4> g_iHiddenWallTile;
    rt::Array<rt::Integer, 0, 4> g_iHiddenWallImage;
    // The tiles revealed at the end of the last hand: a row per display position 1..3
    // (row = position - 1), in arrival order, 0 marking the end. Row 3 holds the watched
    // seat's (position 0) while watching.
    rt::Array<rt::Array<rt::Integer, 0, 20>, 0, 3> g_iRevealedTiles;
    // -1 while a claim speech bubble is shown (the scheduler hides it after 40 ticks),
    // and the bubble's place (display position − 1).
    rt::Integer g_bBubbleShown = 0;
    rt::Integer g_iBubbleView = 0;

    // --- Per-hand series and results that the per-hand reset owns ---------------------
    // Frames received of a four-frame series (commands 3, 20, 40).
    rt::Integer g_iFrameCount = 0;
    // Frames received of the hand-end series, and of the hand-result series.
    rt::Integer g_iResultCount = 0;
    rt::Integer g_iResultFrames = 0;
    // Gold of the hand per display position.
    rt::Array<double, 0, 3> g_dHandGold;

    // --- What is kept once per table -------------------------------------------------------
    // -1 while the table is fresh: the first continue request lays out the ready plaque
    // and the seat change's set-up (and clears it); the next-table message sets it again.
    rt::Integer g_bTableFresh = 0;
    // -1 once the four seat names of command 3 have arrived.
    rt::Integer g_bSeatNamesDone = 0;
    // A new table starts afresh (the start-up layout, every connect order): it is fresh,
    // and no seat-name series is under way. So each stay shows its own seat change.
    void StartAfresh();

    // --- Tiles and pictures (tiles.cpp) -------------------------------------------------
    // Gives MJ_Image(imageIndex) the picture g_sPicTile(pictureIndex) and shows it.
    // An index outside the tables, negatives included, changes nothing.
    void ShowTileImage(rt::Integer imageIndex, rt::Integer pictureIndex);
    // Sorts the first count tiles of the concealed run of Players(seatView) and repaints them.
    void SortAndShowHand(rt::Byte seatView, rt::Integer count);
    // Whether an own concealed slot shows imageIndex, and the first such slot (-1 none).
    bool HandHasControl(rt::Integer imageIndex);
    rt::Integer FindHandSlot(rt::Integer imageIndex);
    // The tile's name on the scoring breakdown ("5条", "发财"); "" for other honours.
    static QString GetTileName(rt::Integer rank, rt::Integer suitBit);

    // --- The per-hand resets (resets.cpp) -----------------------------------------------
    // Forgets the tiles of the last hand: pictures, codes, last discard, kong log, buttons.
    void ClearTable();
    // Hides everything of a hand, stands the 112 pictures in their wall places and sizes,
    // and sets every seat's hand and discard origins.
    void ResetTableDisplay();
    // The per-hand reset of the seats and the hand's data.
    void ResetHandData();
    // The same on the ready paths; leaves the dealer's-call line alone.
    void ResetHandDataOnReady();

    // --- Start of a hand (hand_start.cpp) -------------------------------------------------
    // Shuffle sound, the wall face down growing on all sides, the lobby told, the per-hand
    // lists emptied. A run-time error restores the lobby window and ends the program.
    // Its pauses let events run: false, at once, when the table was left meanwhile
    // (Shell::WaitAtTable).
    bool StartHandDisplay();
    // The two dice rolls of the hand start; a 0 in dice becomes 1 in the caller's array.
    // False, at once, when the table was left during a roll.
    bool RollDice(Values& dice);
    // The seat-wind draw: four backs, one turned to the own seat's wind.
    void ShowSeatDraw(rt::Integer ownSeatIndex);
    // The compass turned to the own seat (a seat bit of 0 counts as seat 1).
    void ShowCompass();

    // --- Draws and discards (draw.cpp, discard.cpp) -----------------------------------------
    // A seat draws: mode 4 the deal of values(0..3), mode 1 one tile in values(3). Settles
    // the previous discard into its row first. The local seat's used values are rewritten
    // to their low byte and then to the face's picture number.
    void JiePai(rt::Byte seatBit, rt::Byte mode, Values& values);
    // A seat discarded tile: the claimable last discard, its spoken name, and for another
    // seat the last face-down tile of its hand turned into it in the middle of the table.
    void DaPai(rt::Byte seatBit, rt::Integer tile);

    // --- Claims on the table and the reveal (apply_claim.cpp, reveal.cpp) -------------------
    // Applies one claim the server announced (command 7) to the claiming seat: counters and
    // slots, the meld laid out, the kong log, the hidden kongs, the winner; another seat's
    // claim is also announced with a speech bubble and its spoken call. A run-time error
    // after the announcement restores the lobby window and ends the program.
    void ApplyClaim(rt::Integer operation, rt::Byte seatBit, ClaimTiles& tiles);
    // Collects one reveal frame (command 15) and lays the hands open once all are in.
    void RevealHands(rt::Integer seatBit, Values& values);

    // --- Own melds after a claim (own_melds.cpp) -------------------------------------------
    // Relay the own meld row and concealed run after the server confirmed an own claim whose
    // tiles the sender booked into the next meld group. Counters are left to the caller.
    void LayChi(rt::Integer slotA, rt::Integer slotB, ClaimTiles& tiles);
    void LayPeng(ClaimTiles& tiles);
    void LayExposedKong(rt::Integer slot, ClaimTiles& tiles);
    void LayConcealedKong(rt::Integer slot, ClaimTiles& tiles);
    void LayAddedKong(rt::Integer slot);

    // --- Claim senders and choosers (claim_senders.cpp) --------------------------------------
    // Each books the own tiles into the next meld group and sends one claim (command 7).
    void SendChi(rt::Integer slotA, rt::Integer slotB);
    void SendPeng(rt::Byte tile);
    void SendExposedKong(rt::Integer slot);
    void SendConcealedKong(rt::Integer slot);
    void SendAddedKong(rt::Integer slot);
    void SendHu();
    // The first slot of a pair of `tile` in the own concealed run; -1 without one.
    int findPungPair(rt::Integer tile) const;
    // Lists the chows of `tile` with the own (sorted) hand in g_iChiCandidate; how many.
    int ListChiCandidates(rt::Integer tile);
    // The chows of the last discard with the own hand: one is sent at once, several are
    // offered as choice pictures with a halved countdown.
    void OfferChi(rt::Integer tile);
    // The kong candidates the prompt allows, likewise.
    void OfferKong();

    // The display position of a seat bit: (own seat index + 4 - its index) And 3.
    int viewOfSeat(rt::Byte seatBit) const;

    // --- Who sits where (seats.cpp) ---------------------------------------------------------
    // The seat change: every seat bit is cleared until the next seating (what the client
    // sends meanwhile carries seat bit 0); the own seat is kept for what the table shows.
    void ClearSeatBitsForSeatChange();
    // Every seat bit goes and nothing of the seating is kept: the table is left, or a
    // seat emptied and the table is seated anew.
    void ForgetSeating();
    // The own seat bit for what the table shows: Players(0).SeatBit, or while the seat
    // change has cleared it, the seat held before the change; 0 when neither is known.
    rt::Byte OwnSeatShown() const;
    // The display position of a seat bit as the table shows it: viewOfSeat counted
    // from OwnSeatShown.
    int shownViewOfSeat(rt::Byte seatBit) const;
    // The display position (1..3) of the player of `account` at the table; 0 when
    // nobody of that account sits at another seat.
    int viewOfPlayer(const QString& account) const;

    // The last discard as play left it when a snapshot series began. A series begun
    // again (after one cut short) keeps what the first found: the table was reset since.
    struct OpenDiscard {
        bool open = false;
        rt::Integer tile = 0;
        rt::Byte view = 0;
        rt::Integer discards = 0;
    };
    OpenDiscard discardBeforeSnapshot;
    bool snapshotPending = false;
    void RememberOpenDiscard();
    // After a snapshot restore: the last discard known before the drop stays the
    // claimable one when the restored row of its seat (last picture rowEnd, -1 none)
    // holds as many discards as the seat had, the last being that tile; it is shown
    // face up and the row's spot goes back under it, as if just discarded. Otherwise no
    // discard is claimable until the next one.
    void ReopenLastDiscard(rt::Integer rowEnd, rt::Integer restoredDiscards);

    // --- Start-up layout (layout_panels.cpp, layout_table.cpp) --------------------------
    void LayoutPlayerPanels();
    void LayoutInfoPanels();
    void LayoutTable();

    // Sets the tile sizes of views 0..3 to the wall and discard sizes.
    void SetWallTileSizes();
    // Stands the 112 pictures in their wall places and stacking (sizes as they are).
    void placeWall();

private:
    shell::MainForm& form() const;
    // A Left or Width, and a Top or Height, in design pixels scaled as the layouts
    // scale them (the product held as a single-precision number).
    double scaleX(double design) const;
    double scaleY(double design) const;
    // The same rounded to an Integer, halves to even (tile sizes and seat origins).
    rt::Integer scaledIntX(double design) const;
    rt::Integer scaledIntY(double design) const;
    void resetHandDataCommon();
    void finishHandDataReset();
    // Plays effect `entry` of the sound table once when sound is on.
    void playEffect(int entry);
    // An integer 0..n-1 from the random seam.
    int randomBelow(int n);
    // Sets the tile sizes of all four views to their hand sizes.
    void setHandTileSizes();
    // Lays the last discard into its discarder's row, as the next draw does.
    void settleLastDiscard(rt::Byte seatBit, rt::Byte mode);
    // Takes a wall position from the head or the tail, keeping the ends apart.
    rt::Integer takeFromHead();
    rt::Integer takeFromTail();
    void drawForOwnSeat(rt::Byte mode, bool fromTail, Values& values);
    // The own single draw that completes the deal (13 tiles, the dealer's 14).
    bool ownDealComplete() const;
    void drawForOtherSeat(int pos, rt::Byte mode, bool fromTail);
    // Copies own slot `from` into slot `to` and sets its state.
    void bookSlot(int from, int to, rt::Integer state);
    // Books an own claim from the server's announcement, as its sender books it; false
    // when the own hand does not hold its tiles.
    bool bookAnnouncedClaim(rt::Integer operation, const ClaimTiles& tiles);
    bool bookAnnouncedChow(const ClaimTiles& tiles);
    // The first own concealed slot where `run` tiles of `tile` stand in a row; -1 none.
    int findOwnRun(rt::Integer tile, int run) const;
    // The last own concealed slot holding `tile`; -1 none.
    int lastOwnSlotOf(rt::Integer tile) const;
    void sendClaim(rt::Integer op, rt::Integer code1, rt::Integer code2, rt::Integer code3);
    // Shows a choice picture with the own large face of a slot's tile.
    void showChoiceFace(ui::Image& choice, int slot);
    void startClaimCountdown();
    // Claims on the table (apply_claim.cpp).
    void setMeldTileSizes();
    void announceClaim(rt::Integer operation, int view, const ClaimTiles& tiles);
    // A claim on the last discard takes it out of its seat's discards.
    void takeClaimedDiscard(rt::Integer operation);
    void applyClaimToSeat(rt::Integer operation, int view, ClaimTiles& tiles);
    void applyChowOrPung(rt::Integer operation, int view, ClaimTiles& tiles);
    void applyKong(rt::Integer operation, int view, ClaimTiles& tiles);
    void applyAddedKong(int view, ClaimTiles& tiles);
    void applyWin(int view);
    void logKong(int view, rt::Integer mark, rt::Integer tile);
    // The claim layout of another seat's melds and of added tiles (claim_layout.cpp).
    void placeOtherMeldTile(int view, int slot);
    void layOtherMeld(int view, const ClaimTiles& tiles);
    void layOtherKong(int view, bool concealed, const ClaimTiles& tiles);
    void layAddedTile(int view, const ClaimTiles& tiles);
    void layWinningDiscard();
    void restackSideRun(int view);
    // The own meld group's three pictures in the meld row (own_melds.cpp).
    void placeOwnMeldGroup(bool resize);
    void setOwnTileSizes(double width, double height);
    // Copies own slot `from` into `to` and shifts its picture by `steps` hand widths.
    void moveOwnSlot(int from, int to, int steps);
    // Lays a claimed chow or pung: the group's three pictures at meld size, showing the
    // server's faces in order, brought to the front.
    void layOwnMeldFaces(const ClaimTiles& tiles);
    // Raises the kong's fourth tile (g_iLastDiscardImage) over the group's middle one,
    // showing `face`; the meld sizes are in force.
    void raiseOwnFourthTile(rt::Integer face);
    // Lying sizes of all four views (reveal.cpp).
    void setLyingTileSizes();
    void showRevealedHands();

    // The own seat bit that the last seat change cleared; read only while Players(0)'s is 0.
    rt::Byte m_ownSeatBeforeChange = 0;

    Client& m_client;
};

} // namespace table
