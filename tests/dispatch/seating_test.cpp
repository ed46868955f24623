// Seating: seat names, profiles, ready marks, and the video and props steps.
#include "dispatch_fixture.h"

#include "results/result_forms.h"
#include "results/results.h"

#include <gtest/gtest.h>
#include <string>

namespace {

using namespace dispatch_test;
namespace server = protocol::server;
using server::UserInfoFields;

const QString kAccounts[4] = {QStringLiteral("ann"), QStringLiteral("bob"), QStringLiteral("cat"),
                              QStringLiteral("dan")};

UserInfoFields profile(int seatIndex, bool ready = false) {
    UserInfoFields u;
    u.account = kAccounts[seatIndex];
    u.nickname = QStringLiteral("玩家") + QString::number(seatIndex + 1);
    u.title = seatIndex % 2 ? QStringLiteral("侠客") : QStringLiteral("新手");
    u.avatar = (seatIndex % 2 ? QStringLiteral("w") : QStringLiteral("m")) + QString::number(seatIndex + 2);
    u.sex = seatIndex % 2 ? 0 : 1;
    u.gold = 1000 * (seatIndex + 1);
    u.levelName = QStringLiteral("长工");
    u.ready = ready;
    return u;
}

class Seating : public DispatchFixture, public testing::Test {
protected:
    Seating() {
        // Start-up's state: only the own account known; no seats.
        for (int p = 0; p <= 3; ++p) {
            client.table.Players[p].SeatBit = 0;
            client.table.Players[p].Name.clear();
        }
        client.props.Prop_Obj.reset();
        plugin = nullptr;
    }

    // The server's seating for an own account at seat ownIndex: the own profile
    // (seat byte 15), four seat names, then four profiles with seat bits.
    void seatAt(int ownIndex) {
        ownProfileAt(ownIndex);
        seatsAfterOwnProfile(ownIndex);
    }
    void ownProfileAt(int ownIndex) {
        client.table.Players[0].Name = kAccounts[ownIndex];
        ASSERT_TRUE(dispatch(server::userInfo(15, profile(ownIndex))));
    }
    void seatsAfterOwnProfile(int ownIndex) {
        for (int i = 0; i < 4; ++i)
            ASSERT_TRUE(dispatch(server::seatName(static_cast<rt::Byte>(1 << i), kAccounts[i])));
        for (int i = 0; i < 4; ++i)
            ASSERT_TRUE(dispatch(server::userInfo(static_cast<rt::Byte>(1 << i), profile(i, i != ownIndex))));
    }
};

struct SeatCase {
    int ownIndex;
    std::array<int, 4> seatBits; // by display position
};

class SeatingBySeat : public Seating, public testing::WithParamInterface<SeatCase> {};

TEST_P(SeatingBySeat, EveryPositionGetsItsSeatNamePanelAndVoice) {
    const SeatCase& c = GetParam();
    platform.random.values = {0.1, 0.1, 0.5, 0.9};
    seatAt(c.ownIndex);
    const shell::MainForm& form = client.MainForm;
    table::Table& t = client.table;
    for (int k = 0; k <= 3; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(t.Players[k].SeatBit, c.seatBits[static_cast<std::size_t>(k)]);
        const int seatIndex = shell::SeatBitIndex(t.Players[k].SeatBit);
        EXPECT_EQ(t.Players[k].Name, kAccounts[seatIndex]);
        const UserInfoFields u = profile(seatIndex);
        EXPECT_EQ(form.Nid[k].Caption(), u'[' + u.title + QStringLiteral("] ") + u.nickname);
        EXPECT_EQ(form.Cash[k].Caption(), QString::number(u.gold) + QStringLiteral("金币"));
        EXPECT_EQ(form.Level[k].Caption(), u.levelName);
        // Ready marks for the others; the own seat's frame changes no panel.
        EXPECT_EQ(form.OK[k].Visible(), k != 0);
        EXPECT_EQ(client.dispatch.RoundNames[k].Name, u.nickname);
        EXPECT_EQ(client.dispatch.RoundNames[k].PicIndex, QString::number(dispatch::AvatarIndex(u.avatar)));
        EXPECT_FALSE(form.Tou[k].picture().isNull());
        // The result and history windows name the seat's player with the same avatar.
        const results::Results& res = client.results;
        ASSERT_TRUE(res.Score.isLoaded() && res.Hero.isLoaded());
        EXPECT_EQ(res.Score.peek()->Tou[k].Tag(), client.dispatch.RoundNames[k].PicIndex);
        EXPECT_EQ(res.Hero.peek()->ID[k].Caption(), u.nickname);
        EXPECT_EQ(res.Hero.peek()->Tou[k].picture().resourceId(), form.Tou[k].picture().resourceId());
        EXPECT_EQ(client.shell.Users[k].VoiceKind, u.sex == 0 ? 2 : 3);
        EXPECT_EQ(client.dispatch.g_sVoiceNoSaved[k], client.shell.Users[k].VoiceNo);
    }
    // The series ended: counter at 5, the ready button locked on its "continue" face.
    EXPECT_EQ(t.g_iFrameCount, 5);
    EXPECT_EQ(t.g_bSeatNamesDone, 0);
    EXPECT_EQ(client.input.g_bAnNiuLocked[2], -1);
    EXPECT_EQ(form.AnNiu[2].picture().resourceId(), rt::CIntText(client.shell.g_sPicAnNiu[6]));
    EXPECT_FALSE(form.TimerKeepAlive.Enabled());
}

INSTANTIATE_TEST_SUITE_P(OwnSeat, SeatingBySeat,
                         testing::Values(SeatCase{0, {1, 8, 4, 2}}, SeatCase{1, {2, 1, 8, 4}},
                                         SeatCase{2, {4, 2, 1, 8}}, SeatCase{3, {8, 4, 2, 1}}),
                         [](const testing::TestParamInfo<SeatCase>& info) {
                             return "own_seat_" + std::to_string(info.param.ownIndex);
                         });

// Voices: random numbers, collisions moved to the first free one, per sex.
TEST_F(Seating, VoicesAreDistinctWithinEachSex) {
    platform.random.values = {0.1, 0.1, 0.1, 0.1};
    for (int p = 0; p <= 3; ++p) client.shell.Users[p].Sex = 0;
    client.dispatch.AssignVoices();
    QStringList numbers;
    for (int p = 0; p <= 3; ++p) numbers << client.shell.Users[p].VoiceNo;
    EXPECT_EQ(numbers, (QStringList{"10", "20", "30", "40"}));
    for (int p = 0; p <= 3; ++p) EXPECT_EQ(client.shell.Users[p].VoiceGroup, QStringLiteral("27"));

    platform.random.values = {0.9, 0.9, 0.9, 0.9};
    client.shell.Users[0].Sex = 1;
    client.shell.Users[1].Sex = 1;
    client.shell.Users[2].Sex = 7; // another sex value keeps its fields
    client.shell.Users[2].VoiceNo = QStringLiteral("kept");
    client.dispatch.AssignVoices();
    EXPECT_EQ(client.shell.Users[0].VoiceNo, QStringLiteral("30"));
    EXPECT_EQ(client.shell.Users[1].VoiceNo, QStringLiteral("10"));
    EXPECT_EQ(client.shell.Users[2].VoiceNo, QStringLiteral("kept"));
    EXPECT_EQ(client.shell.Users[3].VoiceNo, QStringLiteral("30"));
}

TEST(AvatarIndex, FollowsTheCodesRule) {
    const std::pair<const char*, int> cases[] = {{"m1", 0}, {"w3", 12}, {"m10", 9}, {"m12", 0}, {"w12", 10},
                                                 {"W3", 2}, {"m0", 0},  {"mx", 0},  {"", 0}};
    for (const auto& [code, index] : cases) EXPECT_EQ(dispatch::AvatarIndex(QString::fromLatin1(code)), index) << code;
}

TEST_F(Seating, FewerThanFourSeatNamesAssignNothing) {
    client.table.Players[0].Name = kAccounts[2];
    client.MainForm.TimerKeepAlive.setEnabled(true);
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(dispatch(server::seatName(static_cast<rt::Byte>(1 << i), kAccounts[i])));
    EXPECT_EQ(client.table.Players[0].SeatBit, 0);
    EXPECT_EQ(client.table.g_iFrameCount, 3);
    EXPECT_FALSE(client.MainForm.TimerKeepAlive.Enabled());
    EXPECT_NE(client.MainForm.AnNiu[2].picture().resourceId(), rt::CIntText(client.shell.g_sPicAnNiu[6]));
}

TEST_F(Seating, SameNameAtTwoSeatsTakesTheHigherSeat) {
    client.table.Players[0].Name = QStringLiteral("twin");
    const QString names[4] = {"a", "twin", "b", "twin"};
    for (int i = 0; i < 4; ++i) ASSERT_TRUE(dispatch(server::seatName(static_cast<rt::Byte>(1 << i), names[i])));
    EXPECT_EQ(client.table.Players[0].SeatBit, 8);
}

// Seatless profiles take position 1 first, then the first empty nickname label;
// the third brings the table forward and clears it.
TEST_F(Seating, SeatlessProfilesFillTheFreePositions) {
    client.table.Players[0].Name = QStringLiteral("me");
    client.MainForm.Nid[1].setCaption(QStringLiteral("someone"));
    // After a first hand the third arrival does not bring the (hidden) window forward.
    client.dispatch.g_bHandSinceLogin = 1;
    client.video.g_bVideoReady = -1;
    auto transport = std::make_unique<FakeTransport>();
    FakeTransport* peerSlots = transport.get();
    client.video.P2PSocket1 = std::move(transport);
    peerSlots->states[1] = 10;
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(dispatch(server::userInfo(0, profile(i)))) << i << " " << platform.terminator.exitCode;
    EXPECT_EQ(client.table.Players[1].Name, kAccounts[0]);
    EXPECT_EQ(client.table.Players[2].Name, kAccounts[1]);
    EXPECT_EQ(client.table.Players[3].Name, kAccounts[2]);
    EXPECT_EQ(client.dispatch.g_iUserCount, 3);
    EXPECT_EQ(client.shell.g_bTableReady, -1);
    EXPECT_EQ(lines(0), QStringList{QStringLiteral("游戏将在15秒内开始")});
    // Video peerSlots: the last free slot (slot 1 is busy) for each arrival.
    EXPECT_EQ(peerSlots->calls, (QStringList{"Connect 3 ann", "Connect 3 bob", "Connect 3 cat"}));
}

// Before the first hand the third seatless arrival brings the shown table window
// forward: normal state, the lobby minimised, the focus on the table window; after a
// hand it leaves the windows alone.
TEST(SeatingWindow, ThirdArrivalBeforeTheFirstHandBringsTheTableForward) {
    for (const rt::Long handsSinceLogin : {0, 1}) {
        SCOPED_TRACE(handsSinceLogin);
        fakes::FakePlatform platform;
        platform.lobby.windows.insert(kLobbyTitle);
        Client client(platform.services());
        client.shell.Command = QStringLiteral("me$token$127.0.0.1$2000$table$3$");
        client.MainForm.Show();
        ASSERT_FALSE(platform.terminator.ended);
        client.shell.g_sLobbyTitle = kLobbyTitle;
        client.shell.g_bLinkReady = -1;
        client.dispatch.g_bHandSinceLogin = handsSinceLogin;
        client.MainForm.setWindowState(1);
        platform.lobby.calls.clear();
        const int focusBefore = client.MainForm.focusRequests();
        shell::Shell& s = client.shell;
        for (int i = 0; i < 3; ++i) {
            s.AppendToReceiveRing(protocol::frameBytes(server::userInfo(0, profile(i))));
            s.ReceiveFrame(s.ReceiveRing);
            client.dispatch.DispatchCommand(s.info);
        }
        ASSERT_FALSE(platform.terminator.ended);
        const bool forward = handsSinceLogin == 0;
        EXPECT_EQ(client.MainForm.WindowState() == 0, forward);
        EXPECT_EQ(client.MainForm.focusRequests() > focusBefore, forward);
        bool minimised = false;
        for (const auto& call : platform.lobby.calls) minimised |= call.kind == fakes::FakeLobbyLink::Call::Minimize;
        EXPECT_EQ(minimised, forward);
    }
}

struct SlotCase {
    const char* name;
    std::array<QString, 4> ids;
    std::array<rt::Integer, 4> states;
    rt::Integer count;
    QString expected; // the Connect call, empty for none
};

class VideoSlot : public Seating, public testing::WithParamInterface<SlotCase> {};

TEST_P(VideoSlot, ChoosesTheUsersSlotElseTheLastFreeElseItsPosition) {
    const SlotCase& c = GetParam();
    client.video.g_bVideoReady = -1;
    auto transport = std::make_unique<FakeTransport>();
    FakeTransport* peerSlots = transport.get();
    for (int i = 0; i < 4; ++i) {
        peerSlots->ids[i] = c.ids[static_cast<std::size_t>(i)];
        peerSlots->states[i] = c.states[static_cast<std::size_t>(i)];
    }
    peerSlots->count = c.count;
    client.video.P2PSocket1 = std::move(transport);
    client.table.Players[2].Name = QStringLiteral("bob");
    client.dispatch.AssignVideoSlot(2);
    EXPECT_EQ(peerSlots->calls, c.expected.isEmpty() ? QStringList() : QStringList{c.expected});
}

INSTANTIATE_TEST_SUITE_P(
    Choices, VideoSlot,
    testing::Values(SlotCase{"all_free", {}, {0, 0, 0, 0}, 3, "Connect 3 bob"},
                    SlotCase{"user_in_slot_2", {"", "x", "bob", ""}, {0, 0, 10, 0}, 3, ""},
                    SlotCase{"user_in_slot_2_not_linked", {"", "x", "bob", ""}, {0, 0, 5, 0}, 3, "Connect 2 bob"},
                    SlotCase{"only_slot_1_free", {"", "", "y", "z"}, {0, 0, 12, 12}, 3, "Connect 1 bob"},
                    SlotCase{"none_free_keeps_position", {"", "w", "y", "z"}, {0, 12, 5, 12}, 3, "Connect 2 bob"},
                    SlotCase{"count_below_channel", {}, {0, 12, 0, 0}, 1, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Seating, VideoNotReadyOrOwnPositionLinksNothing) {
    client.table.Players[2].Name = QStringLiteral("bob");
    client.dispatch.AssignVideoSlot(2);
    client.video.g_bVideoReady = -1;
    client.dispatch.AssignVideoSlot(0);
    EXPECT_TRUE(peers->calls.isEmpty());
}

// The own profile sets up the camera even with video off; without one the line says so.
TEST_F(Seating, OwnProfileWithoutCameraShowsTheCameraLine) {
    client.shell.g_bVideoOn = 0;
    client.MainForm.Sysmsg[0].AddItem(QStringLiteral("one"));
    client.MainForm.Sysmsg[1].AddItem(QStringLiteral("two"));
    ASSERT_TRUE(dispatch(server::userInfo(15, profile(0))));
    EXPECT_EQ(client.video.g_bCameraOn, 0);
    EXPECT_EQ(lines(0), QStringList{QStringLiteral("two")});
    EXPECT_EQ(lines(1), QStringList{QStringLiteral("您没有视频设备或您的视频源正在使用。")});
    EXPECT_EQ(client.input.g_bAnNiuLocked[2], 0);
}

// With video on, the own profile sets the camera up and the hand's camera step
// tries it again in the same frame: one failed start, told once. A later hand's
// start and the next seating's start are told again, once each.
TEST_F(Seating, AFailedCameraStartIsToldOnceAtEachStart) {
    const QString noCamera = QStringLiteral("您没有视频设备或您的视频源正在使用。");
    client.shell.g_bVideoOn = -1;
    auto owned = std::make_unique<fakes::RecordingCamera>();
    fakes::RecordingCamera& camera = *owned;
    camera.startResult = 1;
    client.video.ocumo1 = std::move(owned);
    const auto told = [&] { return lines(0).count(noCamera) + lines(1).count(noCamera); };
    const auto starts = [&] { return camera.calls.count(QStringLiteral("StartCapture")); };
    // The two lines the enter-table result leaves.
    const auto freshBox = [&] {
        for (int i = 0; i < 2; ++i) {
            client.MainForm.Sysmsg[i].Clear();
            client.MainForm.Sysmsg[i].AddItem(QStringLiteral("line %1").arg(i));
        }
    };

    freshBox();
    ownProfileAt(0);
    EXPECT_EQ(starts(), 2);
    EXPECT_EQ(told(), 1) << lines(0).join(u'|').toStdString() << " / " << lines(1).join(u'|').toStdString();
    // The seats' profiles that follow start nothing more.
    seatsAfterOwnProfile(0);
    EXPECT_EQ(starts(), 2);
    EXPECT_EQ(told(), 1);

    const auto deal = [&] {
        ASSERT_TRUE(dispatch(server::dealFour(client.table.Players[0].SeatBit, {0x11, 0x12, 0x13, 0x14})));
    };
    // The first deal: the hand's camera step ran at the seating.
    deal();
    EXPECT_EQ(starts(), 2);

    // The hand's end ends its video chat; the next hand's deal starts the camera again.
    client.video.StopVideoChat();
    freshBox();
    deal();
    EXPECT_EQ(starts(), 3);
    EXPECT_EQ(told(), 1);

    // That hand ends too; the seat change seats the player again.
    client.video.StopVideoChat();
    freshBox();
    ownProfileAt(0);
    EXPECT_EQ(starts(), 5);
    EXPECT_EQ(told(), 1) << lines(0).join(u'|').toStdString() << " / " << lines(1).join(u'|').toStdString();
    seatsAfterOwnProfile(0);
    EXPECT_EQ(told(), 1);
}

TEST_F(Seating, OwnProfileStartsAWorkingCameraOverTheAvatar) {
    client.video.ocumo1 = std::make_unique<fakes::RecordingCamera>();
    ASSERT_TRUE(dispatch(server::userInfo(15, profile(0))));
    EXPECT_EQ(client.video.g_bCameraOn, -1);
    EXPECT_TRUE(client.MainForm.ocumo1.Visible());
    EXPECT_DOUBLE_EQ(client.MainForm.ocumo1.Left(), client.MainForm.Tou[0].Left());
    EXPECT_EQ(client.video.ocumo1->rate(), 2);
    EXPECT_TRUE(lines(0).isEmpty());
}

// The plug-in gets each profile with positive gold; a refusal stops it for good.
TEST_F(Seating, PluginGetsProfilesAndARefusalStopsIt) {
    auto owned = std::make_unique<RecordingPlugin>();
    RecordingPlugin* props = owned.get();
    client.props.Prop_Obj = std::move(owned);
    client.props.Prop_GameDllState = 1;
    client.props.Prop_swicth = 1;
    seat(QStringLiteral("me"), 4, {QStringLiteral("ann"), QStringLiteral("bob"), QStringLiteral("cat")});
    UserInfoFields bob = profile(1);
    bob.credit = 0;
    ASSERT_TRUE(dispatch(server::userInfo(2, bob))); // seat bit 2 is position 1
    EXPECT_EQ(props->calls, (QStringList{"SetUserinfo 玩家2 bob 2 1 false 0 侠客 w3", "rec_state 2 true 1"}));
    // The plug-in has no window to draw the seat's picture in: the table keeps it.
    EXPECT_TRUE(client.MainForm.Tou[1].Visible());
    EXPECT_TRUE(client.MainForm.Tou[1].Enabled());
    EXPECT_FALSE(client.MainForm.Tou[1].picture().isNull());

    props->calls.clear();
    UserInfoFields poor = profile(2);
    poor.gold = 0;
    ASSERT_TRUE(dispatch(server::userInfo(1, poor)));
    EXPECT_TRUE(props->calls.isEmpty());

    props->accept = false;
    ASSERT_TRUE(dispatch(server::userInfo(8, profile(3))));
    EXPECT_EQ(client.props.Prop_GameDllState, -1);
    // A profile that forbids props marks the plug-in unavailable too.
    client.props.Prop_GameDllState = 0;
    UserInfoFields noProps = profile(3);
    noProps.noProps = true;
    ASSERT_TRUE(dispatch(server::userInfo(8, noProps)));
    EXPECT_EQ(client.props.Prop_GameDllState, -1);
}

// Only the own profile writes position 0: a profile that would land there without
// being the own is ignored, the own name, record and panel stay.
TEST_F(Seating, AProfileThatWouldLandOnTheOwnPanelIsIgnored) {
    const struct {
        const char* name;
        rt::Byte seat;
    } cases[] = {{"seatless_with_the_panels_full", 0},
                 {"seat_3", 3},
                 {"seat_5", 5},
                 {"seat_6", 6},
                 {"seat_7", 7},
                 {"seat_9", 9},
                 {"seat_12", 12},
                 {"seat_14", 14}};
    // The own profile, then three users without a seat fill the other panels.
    client.table.Players[0].Name = kAccounts[3];
    ASSERT_TRUE(dispatch(server::userInfo(15, profile(3))));
    // (After a hand, so the third does not bring the hidden window to the front.)
    client.dispatch.g_bHandSinceLogin = -1;
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(dispatch(server::userInfo(0, profile(i))));
    ASSERT_EQ(client.dispatch.g_iUserCount, 3);
    const shell::MainForm& form = client.MainForm;
    const QString ownName = client.table.Players[0].Name;
    QStringList panels;
    for (int k = 0; k <= 3; ++k) panels << form.Nid[k].Caption() + form.Cash[k].Caption();
    const double gold = client.shell.Users[0].Gold;
    const rt::Integer users = client.dispatch.g_iUserCount;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        UserInfoFields stranger = profile(1);
        stranger.account = QStringLiteral("eve");
        stranger.nickname = QStringLiteral("闯入者");
        stranger.gold = 5;
        ASSERT_TRUE(dispatch(server::userInfo(c.seat, stranger)));
        EXPECT_EQ(client.table.Players[0].Name, ownName);
        EXPECT_EQ(client.shell.Users[0].Gold, gold);
        EXPECT_EQ(client.dispatch.g_iUserCount, users);
        for (int k = 0; k <= 3; ++k) EXPECT_EQ(form.Nid[k].Caption() + form.Cash[k].Caption(), panels[k]) << k;
    }
    // The stranger's leaving later finds nobody of that name: the client plays on.
    ASSERT_TRUE(dispatch(server::userLeft(QStringLiteral("eve"))));
    EXPECT_EQ(client.table.Players[0].Name, ownName);
}

// While watching, profiles fill the four peerSlots; a seat-name frame empties them and a
// fifth profile is ignored.
TEST_F(Seating, WatchingClientStoresTheFourProfiles) {
    client.shell.g_bOnlooker = -1;
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(dispatch(server::userInfo(static_cast<rt::Byte>(1 << i), profile(i))));
    EXPECT_TRUE(client.MainForm.Nid[1].Caption().isEmpty());
    EXPECT_EQ(client.dispatch.g_byOnlookerUserFrames[2][3], protocol::CmdUserInfo);
    EXPECT_EQ(client.dispatch.g_byOnlookerUserFrames[3][3], 0);
    ASSERT_TRUE(dispatch(server::userInfo(8, profile(3))));
    EXPECT_EQ(client.dispatch.g_byOnlookerUserFrames[3][3], protocol::CmdUserInfo);
    const QString shown = client.MainForm.Nid[0].Caption();
    ASSERT_TRUE(dispatch(server::userInfo(8, profile(0))));
    EXPECT_EQ(client.MainForm.Nid[0].Caption(), shown);
    ASSERT_TRUE(dispatch(server::seatName(1, kAccounts[0])));
    for (int k = 0; k <= 3; ++k) EXPECT_EQ(client.dispatch.g_byOnlookerUserFrames[k][3], 0);
}

class PlayerReady : public DispatchFixture, public testing::Test {
protected:
    PlayerReady() {
        for (int p = 0; p <= 3; ++p) client.MainForm.Nid[p].setCaption(QStringLiteral("nick"));
    }
};

TEST_F(PlayerReady, MarksAndClearsTheTableOnceAllOthersAreReady) {
    client.dispatch.g_bHandSinceLogin = 1;
    ASSERT_TRUE(dispatch(server::playerReady(QStringLiteral("ann"))));
    ASSERT_TRUE(dispatch(server::playerReady(QStringLiteral("bob"))));
    EXPECT_TRUE(client.MainForm.OK[1].Visible());
    EXPECT_EQ(client.shell.g_bTableReady, 0);
    client.table.g_iFrameCount = 5;
    ASSERT_TRUE(dispatch(server::playerReady(QStringLiteral("cat"))));
    EXPECT_EQ(client.shell.g_bTableReady, -1);
    EXPECT_EQ(client.table.g_iFrameCount, 0);
    EXPECT_EQ(client.MainForm.AnNiu[2].picture().resourceId(), rt::CIntText(client.shell.g_sPicAnNiu[6]));
}

TEST_F(PlayerReady, NoMarkForNotReadyOrAnEmptyPanelAndNoClearingBeforeTheFirstHand) {
    ASSERT_TRUE(dispatch(server::playerReady(QStringLiteral("ann"), false)));
    EXPECT_FALSE(client.MainForm.OK[1].Visible());
    client.MainForm.Nid[2].setCaption(QString());
    ASSERT_TRUE(dispatch(server::playerReady(QStringLiteral("bob"))));
    EXPECT_FALSE(client.MainForm.OK[2].Visible());
    for (int p = 1; p <= 3; ++p) client.MainForm.OK[p].setVisible(true);
    ASSERT_TRUE(dispatch(server::playerReady(QStringLiteral("cat"))));
    EXPECT_EQ(client.shell.g_bTableReady, 0);
}

} // namespace
