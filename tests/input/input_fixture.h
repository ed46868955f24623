// A client started from the lobby on fakes, as a player sits at the table: the
// window loaded and laid out, the own seat known, a lobby window to talk to. Frames
// that the table queues are read back from the send ring.
#pragma once

#include "client/client.h"
#include "support/fakes.h"
#include "ui/qt/qt_view.h"

#include <gtest/gtest.h>

#include <functional>

#include <QStringList>

#include <vector>

namespace input_test {

// The lobby's title when it gives none of its own.
const QString kLobbyTitle = QStringLiteral("Wexo山庄");
const QString kCommandLine = QStringLiteral("alice$token$127.0.0.1$2000$雀友大厅一号桌$3$");
constexpr rt::Byte kOwnSeat = 4;

// Records the calls that the table makes on the props plug-in.
class RecordingPlugin : public props::Plugin {
public:
    void Rec_MSG(protocol::CommandFrame&) override {}
    void SetKeyDown(rt::Integer keyCode) override {
        calls << QStringLiteral("SetKeyDown %1").arg(keyCode);
        if (onSetKeyDown) onSetKeyDown();
    }
    // Runs at each SetKeyDown: what the table looks like when the plug-in hears the key.
    std::function<void()> onSetKeyDown;
    void setbankstate(rt::Integer state) override { calls << QStringLiteral("setbankstate %1").arg(state); }
    QStringList calls;
};

// One queued frame: its command number, seat bit and four values.
struct Frame {
    int cmd = 0;
    int seatBit = 0;
    rt::Integer v[4] = {};
};

// The Qt view, built before the fixture that realises its windows with it.
struct RealViews {
    ui::qt::QtViewFactory views;
};

class InputFixture : public ::testing::Test {
protected:
    // Forms are realised as windows when `views` is given.
    explicit InputFixture(ui::ViewFactory* views = nullptr, int screenWidth = 1280, int screenHeight = 1024)
        : client(servicesWith(platform, views, screenWidth, screenHeight)) {
        platform.lobby.windows.insert(kLobbyTitle);
        client.shell.Command = kCommandLine;
        client.MainForm.Show();
        if (platform.terminator.ended) ADD_FAILURE() << "the client did not start";
        client.table.Players[0].SeatBit = kOwnSeat;
        client.shell.g_lSendWrite = client.shell.g_lSendRead = 0;
    }

    RecordingPlugin& loadPlugin() {
        auto plugin = std::make_unique<RecordingPlugin>();
        RecordingPlugin& ref = *plugin;
        client.props.Prop_Obj = std::move(plugin);
        client.props.Prop_GameDllState = 1;
        return ref;
    }

    // The frames queued since the fixture started, in order.
    std::vector<Frame> queued() const {
        std::vector<Frame> out;
        const shell::Shell& sh = client.shell;
        for (long long at = sh.g_lSendRead; at + protocol::kFrameSize <= sh.g_lSendWrite; at += protocol::kFrameSize) {
            const auto byte = [&](int i) { return sh.SendRing[at + i]; };
            Frame f;
            f.cmd = byte(3);
            f.seatBit = byte(6);
            for (int i = 0; i < 4; ++i) f.v[i] = static_cast<rt::Integer>((byte(8 + 2 * i) << 8) | byte(9 + 2 * i));
            out.push_back(f);
        }
        return out;
    }

    // The lobby calls of one kind made so far.
    int lobbyCalls(fakes::FakeLobbyLink::Call::Kind kind) const {
        int n = 0;
        for (const auto& call : platform.lobby.calls) n += call.kind == kind ? 1 : 0;
        return n;
    }

    fakes::FakePlatform platform;
    Client client;

private:
    static platform::Services servicesWith(fakes::FakePlatform& platform, ui::ViewFactory* views, int width,
                                           int height) {
        platform.screen.width = width;
        platform.screen.height = height;
        platform.lobby.windows.insert(kLobbyTitle);
        platform::Services services = platform.services();
        services.views = views;
        return services;
    }
};

} // namespace input_test
