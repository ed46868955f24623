// A Client on fakes with the table laid out, a hand dealt to the own seat and the
// local prompt opened as the turn prompt opens it; the frames it queues are read
// back from the send ring.
#pragma once

#include "client/client.h"
#include "protocol/command_catalogue.h"
#include "support/fakes.h"

#include <gtest/gtest.h>

#include <vector>

namespace inputtest {

struct Frame {
    int cmd, seatBit;
    rt::Integer v[4];
    bool operator==(const Frame&) const = default;
};

inline std::ostream& operator<<(std::ostream& os, const Frame& f) {
    return os << "{cmd " << f.cmd << " seat " << f.seatBit << " " << std::hex << f.v[0] << "," << f.v[1] << ","
              << f.v[2] << "," << f.v[3] << std::dec << "}";
}

constexpr rt::Byte kOwnSeat = 4;
inline Frame pass() { return {protocol::CmdOperation, kOwnSeat, {1, 0, 0, 0}}; }
inline Frame discard(rt::Integer code) {
    return {protocol::CmdDiscard, kOwnSeat, {0, 0, 0, static_cast<rt::Integer>(code | 0x4000)}};
}
inline Frame claim(rt::Integer op, rt::Integer a = 0, rt::Integer b = 0, rt::Integer c = 0) {
    const auto tile = [](rt::Integer t) { return static_cast<rt::Integer>(t ? (t | 0x2000) : 0); };
    return {protocol::CmdOperation, kOwnSeat, {op, tile(a), tile(b), tile(c)}};
}

class LocalPlayFixture {
public:
    // With a view factory the main window is shown as the lobby starts it (which lays
    // out the table); without one the table is laid out headless at the given scale.
    explicit LocalPlayFixture(float scale = 1.0f, ui::ViewFactory* views = nullptr)
        : client(servicesWith(platform, views)) {
        if (views) {
            s.Command = QStringLiteral("alice$token$127.0.0.1$2000$Room$3$");
            form.Show();
        } else {
            s.g_fScaleX = scale;
            s.g_fScaleY = scale;
            s.BuildImageIdTables();
            client.table.LayoutPlayerPanels();
            client.table.LayoutTable();
        }
        s.g_bInGame = -1;
        s.g_iTurnSeconds = 15;
        in.g_bAnNiuLocked[2] = -1;
        const rt::Byte bits[4] = {kOwnSeat, 2, 1, 8};
        for (int p = 0; p <= 3; ++p) t.Players[p].SeatBit = bits[p];
    }

    // The own concealed run from slot 0 as the deal leaves it: one picture per slot
    // (image 40 + k), standing in the hand row in the own hand size.
    void hand(std::initializer_list<rt::Integer> codes) {
        table::Player& own = t.Players[0];
        own.FirstConcealed = 0;
        own.NextMeldSlot = 2;
        own.ConcealedCount = static_cast<rt::Integer>(codes.size());
        // The origin the table's reset gives, or one of the test's own.
        if (own.HandX == 0 && own.HandY == 0) {
            own.HandX = 100;
            own.HandY = 600;
        }
        t.g_iTileWidth[0] = rt::CInt(48 * s.g_fScaleX);
        t.g_iTileHeight[0] = rt::CInt(78 * s.g_fScaleY);
        int k = 0;
        for (rt::Integer c : codes) {
            const rt::Integer image = static_cast<rt::Integer>(40 + k);
            own.Tiles[k] = {table::kSlotConcealed, c, image};
            t.ShowTileImage(image, static_cast<rt::Integer>(144 + table::facePicture(0, c)));
            form.MJ_Image[image].Move(own.HandX + k * t.g_iTileWidth[0], own.HandY, t.g_iTileWidth[0],
                                      t.g_iTileHeight[0]);
            ++k;
        }
    }

    // The local prompt as the turn prompt opens it: offered buttons from the mask, the
    // discard flag with 3n + 2 tiles, the countdown running.
    void prompt(rt::Integer mask) {
        dispatch::Dispatcher& d = client.dispatch;
        d.g_bOperationSent = 0;
        in.g_iActionState = 0;
        const int bitButton[8] = {4, -1, 0, 1, 2, 2, 2, 3};
        for (int i = 0; i <= 4; ++i) in.g_iOperationState[i] = 0;
        for (int k = 0; k < 8; ++k) {
            if (!(mask & (1 << k)) || bitButton[k] < 0) continue;
            const int b = bitButton[k];
            in.g_iOperationState[b] = 2;
            form.Operation[b].setEnabled(true);
            s.LoadGifResource(rt::CIntText(s.g_sPicOperation[3 * b + 1]), QStringLiteral("GIF"), form.Operation[b]);
            if (k >= 4 && k <= 6) d.g_byAllowedOps = mask;
        }
        for (int i = 0; i <= 4; ++i) form.Operation[i].setVisible(true);
        if (input::mustDiscard(t.Players[0].ConcealedCount)) d.g_bClaimPrompt = -1;
        s.g_iCountdown = 10;
        s.g_vTurnCountOn = true;
        s.g_vTurnCountTicks = 0;
        form.Number.setVisible(true);
        form.Time_Img.setVisible(true);
    }

    // The frames queued so far, in order.
    std::vector<Frame> queued() const {
        std::vector<Frame> out;
        for (long long at = 0; at + protocol::kFrameSize <= s.g_lSendWrite; at += protocol::kFrameSize) {
            const auto byte = [&](int i) { return static_cast<int>(s.SendRing[at + i]); };
            Frame f{byte(3), byte(6), {}};
            for (int i = 0; i < 4; ++i) f.v[i] = static_cast<rt::Integer>((byte(8 + 2 * i) << 8) | byte(9 + 2 * i));
            out.push_back(f);
        }
        return out;
    }
    void clearQueue() {
        s.g_lSendWrite = 0;
        s.g_lSendRead = 0;
    }

    // The codes of the own concealed run, and the Left of each of its pictures.
    std::vector<rt::Integer> runCodes() const {
        std::vector<rt::Integer> out;
        const table::Player& own = t.Players[0];
        for (int k = own.FirstConcealed; k < own.FirstConcealed + own.ConcealedCount; ++k)
            out.push_back(own.Tiles[k].Tile);
        return out;
    }

    void press(int image, int button = 1) { form.MJ_Image[image].fireMouseDown(button, 0, 5, 5); }

    static platform::Services servicesWith(fakes::FakePlatform& p, ui::ViewFactory* views) {
        platform::Services services = p.services();
        if (views) services.views = views;
        return services;
    }

    fakes::FakePlatform platform;
    Client client;
    shell::Shell& s = client.shell;
    shell::MainForm& form = client.MainForm;
    table::Table& t = client.table;
    input::Input& in = client.input;
};

} // namespace inputtest
