// The onlooker view and the table snapshot: watching a table from the watched
// player's seat (seating, draws, discards, claims), and the layout routines that the
// table snapshot after a reconnect uses in both modes.
//
// Files: watching.cpp (LoadTableUsers), snapshot_layout.cpp (SortTiles,
// PlaceWildIndicator, LayoutSnapshotDiscards and the discard-row rule),
// onlooker_draw.cpp, onlooker_discard.cpp, onlooker_claims.cpp, places.h (places
// the draw and claims share), onlooker.cpp (the small shared steps). The snapshot's
// frames themselves are the dispatcher's (Dispatcher::OnTableSnapshot).
#pragma once

#include "protocol/user_info.h"
#include "table/table.h"

#include <array>

#include <span>

class Client;

namespace onlooker {

class Onlooker {
public:
    explicit Onlooker(Client& client);

    // --- Table snapshot state (written by the snapshot frames, read here) -----------------
    // Discards of each display position, as the snapshot frames give them.
    rt::Array<rt::Integer, 0, 3> g_iSnapshotDiscards;
    // Wall images the hand has used counted from the wall head (largest of the series),
    // and the smallest tail value of the series.
    rt::Integer g_iSnapshotTotal = 0;
    rt::Integer g_iSnapshotMin = 0;
    // Wall images laid by the snapshot so far; the next is (head + taken) mod 112.
    rt::Integer g_iSnapshotTaken = 0;
    // The picture carrying the wild-tile indicator after the last restore.
    rt::Integer g_iRestoreWallPos = 0;
    // -1 once a snapshot has been restored; never cleared.
    rt::Integer g_bSnapshotLoaded = 0;
    // The last picture that the restore laid into each display position's discard row
    // (-1 none).
    rt::Array<rt::Integer, 0, 3> snapshotRowEnd;
    // The display positions (one bit each) laid by the snapshot series in progress; 0
    // while none is.
    rt::Byte snapshotSeriesSeats = 0;
    // The wall head where the running hand began (-1 unknown): a snapshot series lays
    // the hand again from there.
    rt::Integer handStartWallHead = -1;
    // Records the current wall head as the running hand's first image.
    void RememberHandStartWall();

    // --- Snapshot layout (snapshot_layout.cpp) ------------------------------------------
    // Sorts codes[0..count-1] by falling suit bit, then rising rank. A count beyond the
    // list restores the lobby window and ends the program.
    void SortTiles(std::span<rt::Integer> codes, rt::Byte count);
    // Lays the indicator tile face up on MJ_Image(wallIndex) over the wall tail's stack.
    // Shows nothing while no indicator tile is set.
    void PlaceWildIndicator(rt::Integer wallIndex);
    // Lays every seat's snapshot discards face down into its discard row.
    void LayoutSnapshotDiscards();

    // --- Watching (watching.cpp) ----------------------------------------------------------
    // Seats the four watched players from the four stored user-information frames.
    void LoadTableUsers();

    // --- The watching twins of the table's draw, discard and claim routines ---------------
    void OnlookerDraw(rt::Byte seatBit, rt::Byte mode, table::Values& values);
    void OnlookerDiscard(rt::Byte seatBit, rt::Integer tile);
    void OnlookerApplyClaim(rt::Integer operation, rt::Byte seatBit, table::ClaimTiles& tiles);

private:
    // The watched seat's claim buttons go once play moves on (a draw, a discard or a
    // claim): the watched player answered the prompt at the own table, and nothing
    // here ever withdraws them as a player's answer does.
    void closeWatchedPrompt();
    // Discard sizes of view v into g_iTileWidth/g_iTileHeight (v -1: all four views).
    void setDiscardSizes(int view);
    // A design length scaled to an Integer, halves to even.
    rt::Integer scaledX(double design) const;
    rt::Integer scaledY(double design) const;
    // The seat's next discard spot after one laid at it, by the discard-row rule.
    void advanceDiscardSpot(int view);
    // Keeps a picture laid into the right seat's row in the list and re-stacks the row.
    void restackRightRow(rt::Integer image);
    // The steps of OnlookerApplyClaim (onlooker_claims.cpp): the claim word in the
    // claimant's bubble with its call and pause; the meld of each kind of claim laid
    // in the claimant's record and meld area; the side seats' hands re-stacked.
    void announceWatchedClaim(rt::Integer operation, int view, const table::ClaimTiles& tiles);
    void watchedChowOrPung(rt::Integer operation, int view, const table::ClaimTiles& tiles);
    void watchedKong(bool concealed, int view, const table::ClaimTiles& tiles);
    void watchedAddedKong(int view, const table::ClaimTiles& tiles);
    void watchedWin(int view);
    void restackWatchedSide(rt::Integer operation, int view);
    // The claimed discard leaves its row: the discarder's next discard goes there.
    void takeClaimedDiscard();
    // Moves meld tile m of slot `slot` to its place in the meld row of view `view`
    // (order: the watched seat's tile is brought to the front).
    void placeWatchedMeldTile(int view, ui::Image& m, int slot, bool order);
    void seatPlayers(std::array<protocol::UserInfo, 4>& users);
    void placeDealerAndWall();
    void fillPanels();

    Client& m_client;
};

} // namespace onlooker
