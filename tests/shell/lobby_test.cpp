#include "client/client.h"
#include "support/fakes.h"
#include "support/laid_out_table.h"

#include <QFile>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <vector>

using Call = fakes::FakeLobbyLink::Call;
using shell::Shell;

namespace {

const QString kTitle = QStringLiteral("Wexo山庄");

// A fresh Client on fakes, seated at a table with its lobby window present and
// the lobby's messages hooked.
class LobbyFixture {
protected:
    LobbyFixture() {
        platform.lobby.windows.insert(kTitle);
        client.shell.g_sLobbyTitle = kTitle;
        client.table.Players[0].SeatBit = 4;
        platform.gameSocket.state = platform::TcpSocket::Connected;
        // A hand's tasks are running in the scheduler, and the keep-alive is on.
        for (bool* on : taskFlags()) *on = true;
        client.MainForm.TimerKeepAlive.setEnabled(true);
        client.table.g_bBubbleShown = -1;
        support::layOutTable(client);
        client.shell.HookLobbyWndProc();
    }
    std::vector<bool*> taskFlags() {
        Shell& s = client.shell;
        return {&s.g_vSendOn,     &s.g_vRecvOn,      &s.g_vLoginOn,      &s.g_vBlinkOn,
                &s.g_vWatchdogOn, &s.g_vTurnCountOn, &s.g_vReadyCountOn, &s.g_vClockOn};
    }
    fakes::FakePlatform platform;
    Client client{platform.services()};
};

// --- Restoring, minimising and posting to the lobby window ----------------------

enum class Op { Restore, Minimize, Post };
enum class Lobby { Blank, Present, Missing };

struct LinkCase {
    const char* name;
    Op op;
    QString title;
    Lobby lobby;
    bool ends; // the program ends
};

void PrintTo(const LinkCase& c, std::ostream* os) { *os << c.name; }

class LobbyLinkRoutines : public LobbyFixture, public ::testing::TestWithParam<LinkCase> {};

TEST_P(LobbyLinkRoutines, ReachTheWindowOfTheTitleOrEndTheProgram) {
    const LinkCase& c = GetParam();
    client.shell.g_sLobbyTitle = c.title;
    if (c.lobby != Lobby::Present) platform.lobby.windows.clear();
    auto run = [&] {
        switch (c.op) {
        case Op::Restore: client.shell.RestoreLobbyWindow(); break;
        case Op::Minimize: client.shell.MinimizeLobbyWindow(); break;
        case Op::Post: client.shell.PostToLobby(Shell::LobbyMsgHandStart); break;
        }
    };
    if (c.ends) {
        // An end not asked for: status 1 and the line saying why.
        EXPECT_THROW(run(), platform::ProgramEnded);
        EXPECT_EQ(platform.terminator.exitCode, 1);
        EXPECT_EQ(platform.terminator.reason, QStringLiteral("the lobby window \"%1\" cannot be found").arg(c.title));
        EXPECT_TRUE(platform.lobby.calls.empty());
        return;
    }
    run();
    EXPECT_FALSE(platform.terminator.ended);
    if (c.lobby == Lobby::Blank && c.op != Op::Post) { EXPECT_EQ(platform.lobby.lookups, 0); }
    std::vector<Call> expected;
    if (c.lobby == Lobby::Present) {
        const Call::Kind kind = c.op == Op::Restore    ? Call::Restore
                                : c.op == Op::Minimize ? Call::Minimize
                                                       : Call::Post;
        expected.push_back(
            {kind, c.title, c.op == Op::Post ? platform::WindowMessage{0x455, 0, 0} : platform::WindowMessage{}});
    }
    EXPECT_EQ(platform.lobby.calls, expected);
}

INSTANTIATE_TEST_SUITE_P(
    Lobby, LobbyLinkRoutines,
    ::testing::Values(LinkCase{"restore", Op::Restore, kTitle, Lobby::Present, false},
                      LinkCase{"restore_blank", Op::Restore, QStringLiteral("   "), Lobby::Blank, false},
                      LinkCase{"restore_empty", Op::Restore, QString(), Lobby::Blank, false},
                      LinkCase{"restore_missing", Op::Restore, kTitle, Lobby::Missing, true},
                      LinkCase{"minimise", Op::Minimize, kTitle, Lobby::Present, false},
                      LinkCase{"minimise_blank", Op::Minimize, QStringLiteral(" "), Lobby::Blank, false},
                      LinkCase{"minimise_missing", Op::Minimize, kTitle, Lobby::Missing, true},
                      LinkCase{"post", Op::Post, kTitle, Lobby::Present, false},
                      LinkCase{"post_missing", Op::Post, kTitle, Lobby::Missing, false},
                      LinkCase{"post_blank", Op::Post, QString(), Lobby::Blank, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LobbyLinkRoutines, WithoutAnyLinkATitledLobbyIsMissing) {
    fakes::FakePlatform platform;
    platform::Services services = platform.services();
    services.lobby = nullptr;
    Client client(services);
    client.shell.PostToLobby(Shell::LobbyMsgConnect);
    EXPECT_EQ(client.shell.FindLobbyWindow(), 0);
    client.shell.g_sLobbyTitle = kTitle;
    EXPECT_THROW(client.shell.RestoreLobbyWindow(), platform::ProgramEnded);
}

// --- The lobby's messages to the client window ------------------------------------

struct MessageCase {
    const char* name;
    rt::Long msg;
    std::function<void(Client&, fakes::FakePlatform&)> before;
    std::vector<std::uint32_t> posted; // answers posted to the lobby, in order
    bool leaveFrame;                   // a leave frame went to the server
    bool leftTable;                    // socket closed, table idle, window minimised
    std::function<void(Client&, fakes::FakePlatform&)> check;
};

void PrintTo(const MessageCase& c, std::ostream* os) { *os << c.name; }

class LobbyMessages : public LobbyFixture, public ::testing::TestWithParam<MessageCase> {};

TEST_P(LobbyMessages, ActAndAnswerAsTheLobbyExpects) {
    const MessageCase& c = GetParam();
    if (c.before) c.before(client, platform);

    EXPECT_EQ(platform.lobby.deliver(static_cast<std::uint32_t>(c.msg)), 0);

    EXPECT_EQ(platform.lobby.posted(), c.posted);
    EXPECT_FALSE(platform.terminator.ended);
    if (c.leaveFrame) {
        ASSERT_EQ(platform.gameSocket.sent.size(), 272);
        QByteArray expected(272, '\0');
        expected[3] = 16;
        expected[6] = 4;
        EXPECT_EQ(platform.gameSocket.sent, expected);
    } else {
        // A connect order through the proxy starts the handshake with its greeting.
        const bool viaProxy = c.msg == Shell::LobbyMsgConnect && client.shell.ConnMode == 5;
        EXPECT_EQ(platform.gameSocket.sent.toHex(), viaProxy ? QByteArray("05020002") : QByteArray());
    }
    if (c.leftTable) {
        EXPECT_EQ(platform.gameSocket.state, platform::TcpSocket::Closed);
        EXPECT_EQ(client.dispatch.g_bHandRunning, 0);
        EXPECT_EQ(client.shell.g_bLoginPending, 0);
        for (bool* on : taskFlags()) EXPECT_FALSE(*on);
        EXPECT_EQ(client.table.g_bBubbleShown, 0);
        EXPECT_FALSE(client.MainForm.TimerBong.Enabled());
        EXPECT_FALSE(client.MainForm.TimerKeepAlive.Enabled());
        EXPECT_EQ(client.table.Players[0].SeatBit, 0);
        EXPECT_EQ(client.MainForm.WindowState(), 1);
    } else if (c.msg != Shell::LobbyMsgConnect) {
        EXPECT_EQ(platform.gameSocket.closes, 0);
        EXPECT_EQ(client.MainForm.WindowState(), 0);
        EXPECT_TRUE(client.MainForm.TimerKeepAlive.Enabled());
    }
    if (c.msg == Shell::LobbyMsgConnect) {
        // In every mode the ready button is free, shows "start", and the countdown goes.
        EXPECT_EQ(client.input.g_bAnNiuLocked[2], 0);
        EXPECT_EQ(client.MainForm.AnNiu[2].picture().resourceId(), rt::CIntText(client.shell.g_sPicAnNiu[4]));
        EXPECT_FALSE(client.MainForm.Time_Img.Visible());
        EXPECT_FALSE(client.MainForm.Number.Visible());
    }
    if (c.check) c.check(client, platform);
}

const auto handRunning = [](Client& client, fakes::FakePlatform&) { client.dispatch.g_bHandRunning = -1; };
const auto lobbyGone = [](Client&, fakes::FakePlatform& platform) { platform.lobby.windows.clear(); };
const auto socketClosed = [](Client&, fakes::FakePlatform& platform) {
    platform.gameSocket.state = platform::TcpSocket::Closed;
};
// Seated after a reconnection, the login frame holds command 28; the task flags run.
const auto afterReconnect = [](Client& client, fakes::FakePlatform&) {
    client.shell.g_sServerHost = QStringLiteral("127.0.0.1");
    client.shell.GameServerPort = 2000;
    client.shell.ProxyHost = QStringLiteral("127.0.0.9");
    client.shell.ProxyPort = 1080;
    client.shell.LoginFrame[3] = 28;
    client.shell.g_bLinkReady = 0;
    client.shell.g_vLoginTicks = 3;
    client.shell.g_lRecvWrite = 272;
    client.shell.g_lSendWrite = 544;
    client.MainForm.Time_Img.setVisible(true);
    client.MainForm.Number.setVisible(true);
    client.input.g_bAnNiuLocked[2] = -1;
};
auto inMode(rt::Integer mode) {
    return [mode](Client& client, fakes::FakePlatform& platform) {
        afterReconnect(client, platform);
        client.shell.ConnMode = mode;
    };
}

INSTANTIATE_TEST_SUITE_P(
    Lobby, LobbyMessages,
    ::testing::Values(
        // Status query.
        MessageCase{"status_in_a_hand", Shell::LobbyMsgPlaying, handRunning, {0x465}, false, false, nullptr},
        MessageCase{"status_between_hands", Shell::LobbyMsgPlaying, nullptr, {0x400}, false, false, nullptr},
        MessageCase{"status_lobby_gone", Shell::LobbyMsgPlaying, lobbyGone, {}, false, false, nullptr},
        // Release request.
        MessageCase{"release_while_logging_in",
                    Shell::LobbyMsgConnected,
                    [](Client& client, fakes::FakePlatform&) { client.shell.g_bLoginPending = -1; },
                    {0x466},
                    false,
                    false,
                    nullptr},
        MessageCase{"release_in_a_hand", Shell::LobbyMsgConnected, handRunning, {0x465}, false, false, nullptr},
        MessageCase{"release_between_hands", Shell::LobbyMsgConnected, nullptr, {0x400}, true, true, nullptr},
        MessageCase{"release_socket_closed", Shell::LobbyMsgConnected, socketClosed, {0x400}, false, true, nullptr},
        MessageCase{"release_lobby_gone", Shell::LobbyMsgConnected, lobbyGone, {}, false, false, nullptr},
        // Leave order: obeyed in any state, even without a lobby to answer.
        MessageCase{"leave_in_a_hand", Shell::LobbyMsgLeft, handRunning, {0x400}, true, true, nullptr},
        MessageCase{"leave_socket_closed", Shell::LobbyMsgLeft, socketClosed, {0x400}, false, true, nullptr},
        MessageCase{"leave_lobby_gone", Shell::LobbyMsgLeft, lobbyGone, {}, true, true, nullptr},
        // Connect order.
        MessageCase{"connect_direct",
                    Shell::LobbyMsgConnect,
                    inMode(0),
                    {},
                    false,
                    false,
                    [](Client& client, fakes::FakePlatform& platform) {
                        EXPECT_EQ(client.shell.g_lRecvWrite, 0);
                        EXPECT_EQ(client.shell.g_lSendWrite, 0);
                        // The open socket is closed and connected again to the game server.
                        EXPECT_EQ(platform.gameSocket.closes, 1);
                        EXPECT_EQ(platform.gameSocket.connects, 1);
                        EXPECT_EQ(platform.gameSocket.host, QStringLiteral("127.0.0.1"));
                        EXPECT_EQ(platform.gameSocket.port, 2000);
                        // The enter-table request (18) goes out from the login task.
                        EXPECT_EQ(client.shell.LoginFrame[3], 18);
                        EXPECT_TRUE(client.MainForm.TimerBong.Enabled());
                        EXPECT_TRUE(client.shell.g_vLoginOn);
                        EXPECT_EQ(client.shell.g_vLoginTicks, 0);
                        EXPECT_EQ(client.shell.g_bLinkReady, -1);
                        EXPECT_EQ(client.shell.g_bLoginPending, -1);
                    }},
        MessageCase{"connect_direct_socket_closed",
                    Shell::LobbyMsgConnect,
                    [](Client& client, fakes::FakePlatform& platform) {
                        inMode(0)(client, platform);
                        socketClosed(client, platform);
                    },
                    {},
                    false,
                    false,
                    [](Client&, fakes::FakePlatform& platform) {
                        EXPECT_EQ(platform.gameSocket.closes, 0);
                        EXPECT_EQ(platform.gameSocket.connects, 1);
                    }},
        MessageCase{"connect_proxy",
                    Shell::LobbyMsgConnect,
                    [](Client& client, fakes::FakePlatform& platform) {
                        inMode(5)(client, platform);
                        client.shell.g_vLoginOn = true;
                    },
                    {},
                    false,
                    false,
                    [](Client& client, fakes::FakePlatform& platform) {
                        EXPECT_FALSE(client.shell.g_vLoginOn);
                        EXPECT_EQ(platform.gameSocket.host, QStringLiteral("127.0.0.9"));
                        EXPECT_EQ(platform.gameSocket.port, 1080);
                        EXPECT_EQ(client.shell.g_lRecvWrite, 0);
                        // The handshake sends the enter-table request, not the reconnection's frame.
                        EXPECT_EQ(client.shell.LoginFrame[3], 18);
                        EXPECT_EQ(client.shell.g_bLinkReady, 0);
                        EXPECT_EQ(client.shell.g_bLoginPending, -1);
                    }},
        MessageCase{"connect_other_mode",
                    Shell::LobbyMsgConnect,
                    inMode(3),
                    {},
                    false,
                    false,
                    [](Client& client, fakes::FakePlatform& platform) {
                        EXPECT_EQ(platform.gameSocket.connects, 0);
                        EXPECT_EQ(platform.gameSocket.closes, 0);
                        EXPECT_EQ(client.shell.g_lRecvWrite, 272);
                        EXPECT_FALSE(client.MainForm.TimerBong.Enabled());
                        EXPECT_EQ(client.shell.LoginFrame[3], 18);
                        EXPECT_EQ(client.shell.g_bLinkReady, -1);
                        EXPECT_EQ(client.shell.g_bLoginPending, -1);
                    }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LobbyLeave, TheLeaveFrameGoesOutBeforeTheWaitAndTheClose) {
    for (const bool reconnected : {false, true}) {
        fakes::FakePlatform platform;
        Client client(platform.services());
        // The table as start-up lays it out before it takes the lobby's messages.
        support::layOutTable(client);
        client.shell.HookLobbyWndProc();
        client.shell.g_bReconnected = reconnected ? -1 : 0;
        client.shell.g_bCanRecon = -1;
        client.table.Players[0].SeatBit = 4;
        platform.gameSocket.state = platform::TcpSocket::Connected;
        std::int64_t sentAt = -1;
        std::int64_t closedAt = -1;
        platform.pacer.onProcessEvents = [&] {
            if (sentAt < 0 && !platform.gameSocket.sent.isEmpty()) sentAt = platform.clock.now;
            if (closedAt < 0 && platform.gameSocket.closes > 0) closedAt = platform.clock.now;
        };
        platform.lobby.deliver(Shell::LobbyMsgLeft);
        ASSERT_GE(sentAt, 0);
        EXPECT_LT(closedAt, 0) << "closed during the wait";
        const std::int64_t waited = platform.clock.now - sentAt;
        EXPECT_GE(waited, reconnected ? 800 - 10 : 400 - 10);
        EXPECT_LT(waited, reconnected ? 850 : 450);
        EXPECT_EQ(platform.gameSocket.closes, 1);
        EXPECT_EQ(client.shell.g_bCanRecon, 0);
    }
}

class LobbyLeaveReset : public LobbyFixture, public ::testing::Test {};

TEST_F(LobbyLeaveReset, TheTableComesBackEmptyAndTheProfilesKeepWhatTheNextTableNeeds) {
    shell::MainForm& form = client.MainForm;
    // The player panels as the start-up layout leaves them, filled by a table.
    for (int i = 0; i <= 3; ++i) {
        client.shell.LoadGifResource(rt::CIntText(client.shell.g_sPicAvatar[i]), QStringLiteral("GIF"), form.Tou[i]);
        form.Nid[i].setCaption(QStringLiteral("玩家%1").arg(i));
        form.Cash[i].setCaption(QStringLiteral("100金币"));
        form.Level[i].setCaption(QStringLiteral("新手"));
        form.OK[i].setVisible(true);
        form.PicLocal[i].setVisible(true);
        client.shell.g_lSeatWealth[i] = 5;
        protocol::UserInfo& user = client.shell.Users[i];
        user.Nickname = QStringLiteral("昵称");
        user.Avatar = QStringLiteral("m2");
        user.Sex = 1;
        user.Location = QStringLiteral("北京");
        user.Gold = 100;
        user.LevelName = QStringLiteral("新手");
        user.Wins = 3;
        user.Account = QStringLiteral("acct%1").arg(i);
        user.Title = QStringLiteral("大侠");
        user.VoiceGroup = QStringLiteral("g1");
        user.VoiceNo = QStringLiteral("n2");
        user.VoiceKind = 3;
        user.UserId = 4000000000.0 + i;
    }
    for (int i = 1; i <= 3; ++i) {
        form.vshow1[i].setVisible(true);
        form.ImgKuang[i].setVisible(true);
    }
    for (int i = 0; i <= 2; ++i) {
        form.Speak[i].setVisible(true);
        form.tsSpeak[i].setVisible(true);
    }
    form.Words.setVisible(true);
    form.Sysmsg[0].AddItem(QStringLiteral("older line"));
    form.Sysmsg[1].AddItem(QStringLiteral("newer line"));
    client.chat.Talk().Text1.AddItem(QStringLiteral("聊天"));
    form.QX_Image.setVisible(true);
    form.imgKoupai[0].setVisible(true);
    form.imgKoupai[1].setVisible(true);
    form.Label3.setCaption(QStringLiteral("3"));
    form.lbwealth.setCaption(QStringLiteral("5"));
    form.lbwealth.setVisible(true);
    form.Imgwealth.setVisible(true);
    // A seat shuffle is on screen with its advert page.
    form.LblShuffle.setVisible(true);
    form.ImgShuffle.setVisible(true);
    form.TimerShuffle.setEnabled(true);
    form.WebBrowser2.setVisible(true);
    // Table flags of a table in play, with the props plug-in loaded.
    client.table.Players[0].Name = QStringLiteral("alice");
    client.table.Players[2].Name = QStringLiteral("bob");
    client.dispatch.g_bHoldLeave = -1;
    client.dispatch.g_iUserCount = 4;
    client.dispatch.juNum = 7;
    client.dispatch.g_bShufflePending = -1;
    client.dispatch.g_bShuffleOn = -1;
    client.shell.g_bAwaitFirstReady = 0;
    client.shell.g_bTableReady = -1;
    client.input.g_bAnNiuLocked[2] = 0;
    struct Plugin : props::Plugin {
        void Rec_MSG(protocol::CommandFrame&) override {}
    };
    client.props.Prop_Obj = std::make_unique<Plugin>();
    client.props.Prop_GameDllState = 1;
    const QString history = platform.programFolder.playerPath(QStringLiteral("\\info.qx"));
    {
        QFile file(history);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("rounds");
    }

    platform.lobby.deliver(Shell::LobbyMsgLeft);

    EXPECT_FALSE(platform.terminator.ended);
    EXPECT_EQ(platform.lobby.posted(), std::vector<std::uint32_t>{0x400});
    EXPECT_EQ(client.input.g_bAnNiuLocked[2], -1);
    for (int i = 0; i <= 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(form.Tou[i].picture().isNull());
        EXPECT_EQ(form.Nid[i].Caption(), QString());
        EXPECT_EQ(form.Cash[i].Caption(), QString());
        EXPECT_EQ(form.Level[i].Caption(), QString());
        EXPECT_FALSE(form.OK[i].Visible());
        EXPECT_FALSE(form.PicLocal[i].Visible());
        EXPECT_EQ(client.shell.g_lSeatWealth[i], 0);
        const protocol::UserInfo& user = client.shell.Users[i];
        EXPECT_EQ(user.Nickname, QString());
        EXPECT_EQ(user.Avatar, QString());
        EXPECT_EQ(user.Sex, 0);
        EXPECT_EQ(user.Location, QString());
        EXPECT_EQ(user.Gold, 0);
        EXPECT_EQ(user.LevelName, QString());
        EXPECT_EQ(user.Wins, 0);
        EXPECT_EQ(user.Account, QStringLiteral("acct%1").arg(i));
        EXPECT_EQ(user.Title, QStringLiteral("大侠"));
        EXPECT_EQ(user.VoiceGroup, QStringLiteral("g1"));
        EXPECT_EQ(user.VoiceNo, QStringLiteral("n2"));
        EXPECT_EQ(user.VoiceKind, 3);
        EXPECT_EQ(user.UserId, 4000000000.0 + i);
    }
    EXPECT_EQ(form.Sysmsg[0].ListCount(), 0);
    EXPECT_EQ(form.Sysmsg[1].ListCount(), 0);
    for (int i = 1; i <= 3; ++i) {
        EXPECT_FALSE(form.vshow1[i].Visible());
        EXPECT_FALSE(form.ImgKuang[i].Visible());
    }
    for (int i = 0; i <= 2; ++i) {
        EXPECT_FALSE(form.Speak[i].Visible());
        EXPECT_FALSE(form.tsSpeak[i].Visible());
    }
    EXPECT_FALSE(form.Words.Visible());
    EXPECT_EQ(client.chat.Talk().Text1.ListCount(), 0);
    EXPECT_FALSE(form.QX_Image.Visible());
    EXPECT_FALSE(form.imgKoupai[0].Visible());
    EXPECT_FALSE(form.imgKoupai[1].Visible());
    EXPECT_EQ(form.Label3.Caption(), QString());
    // The table display's reset, as after a release request: the multiple back to 1, hidden.
    EXPECT_EQ(form.lbwealth.Caption(), QStringLiteral("1"));
    EXPECT_FALSE(form.lbwealth.Visible());
    EXPECT_FALSE(form.Imgwealth.Visible());
    EXPECT_FALSE(form.LblShuffle.Visible());
    EXPECT_FALSE(form.ImgShuffle.Visible());
    EXPECT_FALSE(form.TimerShuffle.Enabled());
    EXPECT_FALSE(form.WebBrowser2.Visible());
    EXPECT_FALSE(QFile::exists(history));
    EXPECT_EQ(form.WindowState(), 1);
    // The own account name stays: the next table's seating finds the own seat by it.
    EXPECT_EQ(client.table.Players[0].Name, QStringLiteral("alice"));
    for (int i = 1; i <= 3; ++i) EXPECT_EQ(client.table.Players[i].Name, QString()) << i;
    EXPECT_EQ(client.dispatch.g_bHoldLeave, 0);
    EXPECT_EQ(client.dispatch.g_iUserCount, 0);
    EXPECT_EQ(client.dispatch.juNum, 0);
    EXPECT_EQ(client.dispatch.g_bShufflePending, 0);
    EXPECT_EQ(client.dispatch.g_bShuffleOn, 0);
    EXPECT_EQ(client.shell.g_bAwaitFirstReady, -1);
    EXPECT_EQ(client.shell.g_bTableReady, 0);
    // The plug-in is told to exit; its object stays until the client ends.
    EXPECT_EQ(client.props.Prop_GameDllState, 0);
    EXPECT_NE(client.props.Prop_Obj, nullptr);
}

TEST_F(LobbyLeaveReset, VideoChatEndsWithTheLeaveOnlyWhenItIsOn) {
    for (const bool videoOn : {false, true}) {
        SCOPED_TRACE(videoOn);
        shell::MainForm& form = client.MainForm;
        client.shell.g_bVideoOn = videoOn ? -1 : 0;
        for (int i = 0; i <= 3; ++i) client.table.Players[i].Name = QStringLiteral("p%1").arg(i);
        for (int i = 1; i <= 3; ++i) {
            form.PicLocal[i].setVisible(true);
            form.ImgShow[i].setVisible(true);
            form.ImgKuang[i].setVisible(true);
            form.vshow1[i].setVisible(true);
        }

        client.shell.LeaveTable();

        // The own name stays for the next table; the others go with their panes.
        EXPECT_EQ(client.table.Players[0].Name, QStringLiteral("p0"));
        for (int i = 1; i <= 3; ++i) {
            EXPECT_EQ(client.table.Players[i].Name.isEmpty(), videoOn);
            EXPECT_EQ(form.PicLocal[i].Visible(), !videoOn);
            EXPECT_EQ(form.ImgShow[i].Visible(), !videoOn);
            EXPECT_EQ(form.ImgKuang[i].Visible(), !videoOn);
            EXPECT_EQ(form.vshow1[i].Visible(), !videoOn);
        }
    }
}

TEST(LobbyHook, OtherMessagesReachThePreviousHandlerUnchanged) {
    fakes::FakePlatform platform;
    Client client(platform.services());
    std::vector<platform::WindowMessage> previous;
    platform.lobby.onMessage = [&](const platform::WindowMessage& m) {
        previous.push_back(m);
        return std::int32_t{77};
    };
    client.shell.HookLobbyWndProc();
    EXPECT_TRUE(platform.lobby.listening);

    EXPECT_EQ(platform.lobby.deliver(0x0F, 1, 0xFFFFFFFFu), 77);
    EXPECT_EQ(platform.lobby.deliver(0x201, 0x0001, 0x00320010), 77);
    EXPECT_EQ(platform.lobby.deliver(0x465), 0); // handled: not passed on
    ASSERT_EQ(previous.size(), 2u);
    EXPECT_EQ(previous[0], (platform::WindowMessage{0x0F, 1, 0xFFFFFFFFu}));
    EXPECT_EQ(previous[1], (platform::WindowMessage{0x201, 0x0001, 0x00320010}));

    // Unhooked, the previous handler has every message again.
    client.shell.UnhookLobbyWndProc();
    EXPECT_EQ(platform.lobby.deliver(0x465), 77);
    EXPECT_EQ(previous.size(), 3u);
}

// The link outlives the client: a message after the client is gone reaches the
// previous handler, not the destroyed client.
TEST(LobbyHook, AGoneClientNoLongerTakesTheLobbysMessages) {
    fakes::FakePlatform platform;
    int previous = 0;
    platform.lobby.onMessage = [&](const platform::WindowMessage&) { return std::int32_t{++previous}; };
    {
        Client client(platform.services());
        support::layOutTable(client);
        client.shell.HookLobbyWndProc();
        EXPECT_EQ(platform.lobby.deliver(0x400), 0);
    }
    EXPECT_EQ(platform.lobby.deliver(0x400), 1);
}

} // namespace
