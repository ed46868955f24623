// Which paths of the client hide the zoom windows and which unload them: the end
// of a hand, a user leaving, the gold check, new user information, leaving the
// table, minimising and the shutdown. A hidden window keeps its size.
#include "dispatch/dispatch_fixture.h"
#include "video/zoom_window.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>

namespace {

namespace server = protocol::server;

enum class Zoom { Unloaded, Hidden, Visible };

class ZoomPathsFixture : public dispatch_test::DispatchFixture {
public:
    // What the table's paths below reach.
    using DispatchFixture::client;
    using DispatchFixture::dispatch;
    using DispatchFixture::platform;

    ZoomPathsFixture() {
        client.shell.g_bVideoOn = -1;
        client.MainForm.Move(1500, 1500, 15600, 11940);
        platform.gameSocket.state = platform::TcpSocket::Connected;
        // Every window open; the first remote one at large size.
        for (int k = 0; k <= 3; ++k) client.video.ToggleZoomWindow(k);
        client.video.ZoomWindow(1).peek()->ImgCmd[1].fireClick();
    }
    Zoom state(int k) {
        const video::ZoomWindowForm* w = client.video.ZoomWindow(k).peek();
        return !w ? Zoom::Unloaded : w->Visible() ? Zoom::Visible : Zoom::Hidden;
    }
    // The gold check with the own player (seat bit 4) and the player of seat bit 2 short.
    bool goldCheckOwnShort() {
        server::ContinueFields fields;
        fields.seatBits = 15 - 4 - 2;
        return dispatch(server::continueRequest(3 + fields.seatBits * 16, fields));
    }
};

struct PathCase {
    const char* name;
    std::function<void(ZoomPathsFixture&)> run;
    std::array<Zoom, 4> after;
};

class ZoomPaths : public ZoomPathsFixture, public testing::TestWithParam<PathCase> {};

TEST_P(ZoomPaths, HideOrUnloadTheirWindows) {
    const PathCase& c = GetParam();
    c.run(*this);
    for (int k = 0; k <= 3; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(state(k), c.after[k]);
    }
    if (state(1) == Zoom::Hidden) { EXPECT_EQ(client.video.ZoomWindow(1).peek()->size(), video::ZoomSize::Large); }
}

constexpr Zoom U = Zoom::Unloaded, H = Zoom::Hidden, V = Zoom::Visible;

INSTANTIATE_TEST_SUITE_P(
    Table, ZoomPaths,
    testing::Values(
        // The hand's teardown hides the remote windows; the own camera's stays.
        PathCase{"HandEnd", [](ZoomPathsFixture& f) { f.client.video.StopVideoChat(); }, {V, H, H, H}},
        // bob sits at position 2: only his pane's window goes, hidden.
        PathCase{
            "UserLeft", [](ZoomPathsFixture& f) { ASSERT_TRUE(f.dispatch(server::userLeft("bob"))); }, {V, V, H, V}},
        // The own player short of gold: every other seat's pane goes, its window hidden;
        // leaving the table then unloads them when video is on.
        PathCase{"GoldCheckWithVideoOff",
                 [](ZoomPathsFixture& f) {
                     f.client.shell.g_bVideoOn = 0;
                     ASSERT_TRUE(f.goldCheckOwnShort());
                 },
                 {V, H, H, H}},
        PathCase{"GoldCheckWithVideoOn", [](ZoomPathsFixture& f) { ASSERT_TRUE(f.goldCheckOwnShort()); }, {V, U, U, U}},
        // A profile for a seat resets the three remote panes: their windows unload.
        PathCase{"UserInformation",
                 [](ZoomPathsFixture& f) {
                     server::UserInfoFields ann;
                     ann.nickname = QStringLiteral("Ann");
                     ann.avatar = QStringLiteral("w2");
                     ann.account = QStringLiteral("ann");
                     ASSERT_TRUE(f.dispatch(server::userInfo(2, ann)));
                 },
                 {V, U, U, U}},
        PathCase{"LeaveTable", [](ZoomPathsFixture& f) { f.client.shell.LeaveTable(); }, {V, U, U, U}},
        // Minimising unloads the visible windows only; restoring opens none again.
        // (The main window is not loaded here: its resize handler runs as the view's would.)
        PathCase{"MinimiseAndRestore",
                 [](ZoomPathsFixture& f) {
                     f.client.video.HideZoomWindow(3);
                     for (int state : {1, 0}) {
                         f.client.MainForm.setWindowState(state);
                         f.client.MainForm.Form_Resize();
                     }
                 },
                 {U, U, U, H}},
        // The shutdown unloads every window, hidden ones too.
        PathCase{"Shutdown",
                 [](ZoomPathsFixture& f) {
                     f.client.video.HideZoomWindow(3);
                     try {
                         int cancel = 0;
                         f.client.MainForm.Form_Unload(cancel);
                     } catch (const platform::ProgramEnded&) {}
                     EXPECT_TRUE(f.platform.terminator.ended);
                 },
                 {U, U, U, U}}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
