// Arbitrary table snapshot series (command 40) through the receive path and the
// dispatcher, playing or watching, with any own seat, wild tile, indicator and wall
// head. One Client is kept between inputs (rebuilt on the same fakes only after the
// program ended) and put back to a fresh hand before each.
//
// Input: byte 0 the own seat (bits 0-1) and watching (bit 2); byte 1 the wild tile,
// byte 2 the indicator tile, byte 3 the hand's first wall picture; then records of
// kRecordSize bytes, one snapshot frame each: seat byte, discards, value(1) and
// value(3) (big-endian), and the 24 entries (tag, code).
//
// Besides the sanitizers it checks what a reconnect relies on: the last series that
// reached its restore, sent again after an accepted reconnect, lays the same table.
#include "client/client.h"
#include "harness_platform.h"
#include "protocol/command_catalogue.h"
#include "shell/general.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <tuple>
#include <vector>

namespace {

constexpr std::size_t kHeaderSize = 4;
constexpr std::size_t kRecordSize = 6 + 2 * protocol::layout::kSnapshotEntries;

using Harness = fuzzing::FakesHarness;

// What a restore lays: every picture's place and visibility and every seat's slots.
// (Faces are left out: a face the picture table lacks keeps the picture it had.)
struct TableState {
    std::vector<std::tuple<bool, double, double, double, double>> pictures;
    std::vector<std::tuple<int, int, int>> tileSlots;
    std::vector<std::tuple<int, int, int, int, int, int, int>> seats;
    int head = 0, tail = 0, taken = 0;
    bool operator==(const TableState&) const = default;
};

TableState stateOf(const Client& client) {
    TableState s;
    s.pictures.reserve(112);
    for (int i = 0; i < 112; ++i) {
        const ui::Image& m = client.MainForm.MJ_Image[i];
        s.pictures.emplace_back(m.Visible(), m.Left(), m.Top(), m.Width(), m.Height());
    }
    for (const table::Player& p : client.table.Players) {
        for (const table::TileSlot& slot : p.Tiles) s.tileSlots.emplace_back(slot.State, slot.Tile, slot.Image);
        s.seats.emplace_back(p.FirstConcealed, p.ConcealedCount, p.NextMeldSlot, p.RowCountA, p.RowCountB, p.DiscardX,
                             p.DiscardY);
    }
    s.head = client.table.g_iWallHead;
    s.tail = client.table.g_iWallTail;
    s.taken = client.onlooker.g_iSnapshotTaken;
    return s;
}

void setUp(Client& client) {
    client.shell.g_sLobbyTitle = QStringLiteral("lobby");
    client.shell.BuildImageIdTables();
    client.table.LayoutPlayerPanels();
    client.table.LayoutTable();
}

// A fresh hand at the table: the seats around the own one, the wall from `head`.
void newHand(Client& client, int ownIndex, rt::Integer wild, rt::Integer indicator, rt::Integer head) {
    table::Table& t = client.table;
    for (int p = 0; p <= 3; ++p) t.Players[p].SeatBit = static_cast<rt::Byte>(1 << ((ownIndex + 4 - p) % 4));
    t.ClearTable();
    t.ResetTableDisplay();
    t.ResetHandData();
    t.g_iWildTile = wild;
    t.g_vWildInfo = indicator;
    t.g_iWallHead = head;
    t.g_iWallTail = static_cast<rt::Integer>((head + 110) % 112);
    client.onlooker.RememberHandStartWall();
    client.onlooker.snapshotSeriesSeats = 0;
    t.g_iFrameCount = 0;
}

protocol::CommandFrame snapshotFrame(const std::uint8_t* r) {
    std::vector<protocol::server::SnapshotEntry> entries;
    entries.reserve(protocol::layout::kSnapshotEntries);
    for (int i = 0; i < protocol::layout::kSnapshotEntries; ++i) entries.push_back({r[6 + 2 * i], r[7 + 2 * i]});
    return protocol::server::tableSnapshot(r[0], r[1], static_cast<rt::Integer>(r[2] << 8 | r[3]),
                                           static_cast<rt::Integer>(r[4] << 8 | r[5]), entries);
}

// Takes one frame through the receive ring into the dispatcher.
void receive(Client& client, const protocol::CommandFrame& frame) {
    shell::Shell& s = client.shell;
    s.AppendToReceiveRing(protocol::frameBytes(frame));
    s.ReceiveFrame(s.ReceiveRing);
    client.dispatch.DispatchCommand(s.info);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < kHeaderSize) return 0;
    static Harness* harness = [] {
        auto* made = new Harness;
        made->platform.lobby.windows.insert(QStringLiteral("lobby"));
        setUp(made->client());
        return made;
    }();
    harness->clearRecords();
    Client& client = harness->client();
    shell::Shell& s = client.shell;
    s.g_bOnlooker = (data[0] & 4) ? -1 : 0;
    s.g_bLinkReady = -1;
    s.ResetNetBuffers();
    newHand(client, data[0] & 3, data[1], data[2], static_cast<rt::Integer>(data[3] % 112));
    data += kHeaderSize;
    size -= kHeaderSize;

    std::vector<protocol::CommandFrame> open, lastSeries;
    TableState restored;
    bool replaying = false;
    try {
        for (std::size_t at = 0; at + kRecordSize <= size; at += kRecordSize) {
            const protocol::CommandFrame frame = snapshotFrame(data + at);
            const int pos = (shell::SeatBitIndex(client.table.Players[0].SeatBit) + 4 -
                             shell::SeatBitIndex(frame[protocol::frame_offset::kSeatBit] & 0x0F)) %
                            4;
            // The series the dispatcher keeps: a seat laid again starts a new one.
            const rt::Byte seats = client.onlooker.snapshotSeriesSeats;
            if (seats == 0 || (seats & (1 << pos)) != 0) open.clear();
            open.push_back(frame);
            receive(client, frame);
            if (client.onlooker.snapshotSeriesSeats == 0) {
                lastSeries = open;
                open.clear();
                restored = stateOf(client);
            }
        }
        if (!lastSeries.empty()) {
            // The connection dropped and came back: the server sends that series again.
            replaying = true;
            receive(client, protocol::server::reconnectResult(true));
            for (const protocol::CommandFrame& frame : lastSeries) receive(client, frame);
            if (!(stateOf(client) == restored)) std::abort();
        }
    } catch (const platform::ProgramEnded&) {
        // A replay that ends the program did not lay what the first laying did.
        if (replaying) std::abort();
        harness->rebuildClient();
        setUp(harness->client());
    }
    return 0;
}
