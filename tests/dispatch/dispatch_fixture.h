// A fresh Client on fakes seated at a table, with a recording props plug-in and
// a helper that takes a server frame through the receive ring into the dispatcher.
#pragma once

#include "client/client.h"
#include "protocol/command_catalogue.h"
#include "shell/general.h"
#include "support/dispatch_frames.h"
#include "support/fakes.h"
#include "support/laid_out_table.h"
#include "support/video_fakes.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace dispatch_test {

const QString kLobbyTitle = QStringLiteral("Lobby of the dispatcher tests");

// Records every call the table makes on the props plug-in.
class RecordingPlugin : public props::Plugin {
public:
    void Rec_MSG(protocol::CommandFrame& frame) override { frames.push_back(frame); }
    void rec_state(rt::Integer kind, bool state, rt::Integer pos) override {
        calls << QStringLiteral("rec_state %1 %2 %3").arg(kind).arg(state ? "true" : "false").arg(pos);
    }
    void ClearUser(rt::Integer pos) override { calls << QStringLiteral("ClearUser %1").arg(pos); }
    void Ainit(const QString& xmlName) override { calls << QStringLiteral("Ainit ") + xmlName; }
    bool SetUserinfo(const QString& nickname, const QString& account, rt::Byte seatBit, rt::Integer pos, bool credit,
                     rt::Byte sex, const QString& title, const QString& avatar) override {
        calls << QStringLiteral("SetUserinfo %1 %2 %3 %4 %5 %6 %7 %8")
                     .arg(nickname, account)
                     .arg(seatBit)
                     .arg(pos)
                     .arg(credit ? "true" : "false")
                     .arg(sex)
                     .arg(title, avatar);
        return accept;
    }
    std::vector<protocol::CommandFrame> frames;
    QStringList calls;
    bool accept = true;
};

// Records the peer transport's slots and calls.
using FakeTransport = fakes::RecordingTransport;

class DispatchFixture {
protected:
    DispatchFixture() {
        platform.lobby.windows.insert(kLobbyTitle);
        client.shell.g_sLobbyTitle = kLobbyTitle;
        client.shell.g_bLinkReady = -1;
        // The player panels as the start-up layout leaves them.
        support::layOutTable(client);
        support::loadOtherSeatPanels(client);
        auto owned = std::make_unique<RecordingPlugin>();
        plugin = owned.get();
        client.props.Prop_Obj = std::move(owned);
        auto transport = std::make_unique<FakeTransport>();
        peers = transport.get();
        client.video.P2PSocket1 = std::move(transport);
        seat(QStringLiteral("me"), 4, {QStringLiteral("ann"), QStringLiteral("bob"), QStringLiteral("cat")});
    }

    // The own account at seat bit own; the others' accounts at positions 1..3.
    void seat(const QString& own, rt::Byte ownSeatBit, const std::array<QString, 3>& others) {
        table::Table& t = client.table;
        t.Players[0].Name = own;
        t.Players[0].SeatBit = ownSeatBit;
        const int ownIndex = shell::SeatBitIndex(ownSeatBit);
        for (int p = 1; p <= 3; ++p) {
            t.Players[p].Name = others[static_cast<std::size_t>(p - 1)];
            t.Players[p].SeatBit = static_cast<rt::Byte>(shell::PowerOfTwo((ownIndex + 4 - p) % 4));
        }
    }

    // Takes frame off the receive ring and dispatches it. False when the program ended.
    bool dispatch(const protocol::CommandFrame& frame) { return support::receiveFrameUnlessEnded(client, frame); }

    // The frames queued for sending, as the shell's send ring holds them.
    std::vector<protocol::CommandFrame> sentFrames() const {
        std::vector<protocol::CommandFrame> out;
        const shell::Shell& s = client.shell;
        for (rt::Long at = s.g_lSendRead; at != s.g_lSendWrite;
             at = (at + protocol::kFrameSize) % protocol::kRingSize) {
            protocol::CommandFrame frame;
            for (int i = 0; i < protocol::kFrameSize; ++i) frame[i] = s.SendRing[at + i];
            out.push_back(frame);
        }
        return out;
    }

    // Whether the lobby window was restored.
    bool lobbyRestored() const {
        for (const auto& call : platform.lobby.calls)
            if (call.kind == fakes::FakeLobbyLink::Call::Restore) return true;
        return false;
    }

    QStringList lines(int i) {
        QStringList out;
        for (int k = 0; k < client.MainForm.Sysmsg[i].ListCount(); ++k) out << client.MainForm.Sysmsg[i].List(k);
        return out;
    }

    fakes::FakePlatform platform;
    Client client{platform.services()};
    RecordingPlugin* plugin = nullptr;
    FakeTransport* peers = nullptr;
};

} // namespace dispatch_test
