// A Client on fakes with the table laid out and a hand begun, seated with the own
// (or watched) seat at a chosen seat bit, and a helper that takes a server frame
// through the receive ring into the dispatcher.
#pragma once

#include "client/client.h"
#include "protocol/command_catalogue.h"
#include "shell/general.h"
#include "support/dispatch_frames.h"
#include "support/fakes.h"
#include "support/laid_out_table.h"

#include <QString>

#include <algorithm>

namespace onlooker_test {

class OnlookerFixture {
protected:
    OnlookerFixture() {
        platform.lobby.windows.insert(kLobbyTitle);
        client.shell.g_sLobbyTitle = kLobbyTitle;
        support::layOutTable(client);
        seatAt(1);
        newHand(0);
    }

    // The own seat at seatBit; the others around it by display position.
    void seatAt(rt::Byte ownSeatBit) {
        const int own = shell::SeatBitIndex(ownSeatBit);
        for (int p = 0; p <= 3; ++p) table.Players[p].SeatBit = static_cast<rt::Byte>(1 << ((own + 4 - p) % 4));
    }
    rt::Byte seatOf(int pos) const { return table.Players[pos].SeatBit; }

    // The table cleared and reset for a hand whose wall head is `head`.
    void newHand(rt::Integer head) {
        table.ClearTable();
        table.ResetTableDisplay();
        table.ResetHandData();
        table.g_iWallHead = head;
        table.g_iWallTail = static_cast<rt::Integer>((head + 110) % 112);
        client.onlooker.handStartWallHead = head;
    }

    // Dispatches one server frame. False when the program ended.
    bool receive(const protocol::CommandFrame& frame) { return support::receiveFrameUnlessEnded(client, frame); }

    // Runs a routine that may end the program. False when it did.
    template <typename F> bool runs(F f) {
        try {
            f();
        } catch (const platform::ProgramEnded&) { return false; }
        return true;
    }

    bool lobbyRestored() const {
        return std::any_of(platform.lobby.calls.begin(), platform.lobby.calls.end(),
                           [](const auto& call) { return call.kind == fakes::FakeLobbyLink::Call::Restore; });
    }

    // The resource id a tile picture shows, and the id of picture-table entry p.
    int shownId(int image) const { return form.MJ_Image[image].picture().resourceId(); }
    static int tileId(int picture) { return 201 + picture; }
    // Stacking place among the container's children (higher is in front).
    int stackIndex(const ui::Control& c) const {
        const auto children = form.children(c.Container());
        return static_cast<int>(std::find(children.begin(), children.end(), &c) - children.begin());
    }
    bool inFront(int a, int b) const { return stackIndex(form.MJ_Image[a]) > stackIndex(form.MJ_Image[b]); }

    const QString kLobbyTitle = QStringLiteral("Lobby of the onlooker tests");
    fakes::FakePlatform platform;
    Client client{platform.services()};
    shell::MainForm& form = client.MainForm;
    table::Table& table = client.table;
    onlooker::Onlooker& onlooker = client.onlooker;
};

} // namespace onlooker_test
