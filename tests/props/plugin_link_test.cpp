// The props plug-in through the real loader: each variant of the tests' plug-in
// library installed in the program folder gives the plug-in's state at start-up;
// a plug-in stopped at the table starts again on the same object; a member that
// fails, whoever calls it; pictures handed over are decoded from memory within their limits.
#include "client/client.h"
#include "dispatch/dispatch_fixture.h"
#include "plugin_folder.h"
#include "props/loaded_plugin.h"
#include "protocol/command_catalogue.h"
#include "support/fakes.h"

#include <QBuffer>
#include <QImage>
#include <QTemporaryDir>

#include <algorithm>
#include <functional>
#include <tuple>

#include <gtest/gtest.h>

namespace {

using props_test::PluginHandles;

class PluginLink : public ::testing::Test {
protected:
    PluginLink() {
        client.shell.g_bInGame = -1;
        p.Prop_Account = QStringLiteral("demo");
        p.Prop_Credential = QStringLiteral("token");
    }
    QString folder() const { return platform.programFolder.path(); }
    void install(const char* library) { props_test::installPlugin(folder(), library); }

    fakes::FakePlatform platform;
    Client client{platform.services()};
    props::Props& p = client.props;
};

struct LoadCase {
    const char* name;
    const char* library; // null: none installed
    bool seated;
    rt::Integer launchArg;
    bool started;
    rt::Integer state;
    bool object;
};

class PluginLoading : public PluginLink, public ::testing::WithParamInterface<LoadCase> {};

TEST_P(PluginLoading, GivesThePlugInsState) {
    const LoadCase& c = GetParam();
    if (c.library) install(c.library);
    client.shell.g_bInGame = c.seated ? -1 : 0;
    p.Prop_LaunchArg = c.launchArg;
    EXPECT_EQ(p.InitProps(), c.started);
    EXPECT_EQ(p.Prop_GameDllState, c.state);
    EXPECT_EQ(p.Prop_Obj != nullptr, c.object);
    EXPECT_EQ(p.Prop_PumpOn, c.started ? -1 : 0);
    // The warehouse button shows whatever became of the plug-in.
    EXPECT_TRUE(client.MainForm.Bank.Visible());
    EXPECT_TRUE(client.MainForm.KeyPreview());
    EXPECT_EQ(client.MainForm.ImgProp.UBound(), c.started ? 14 : 0);
    if (c.started) {
        for (int i = 0; i <= 14; ++i) {
            EXPECT_FALSE(client.MainForm.ImgProp[i].Visible()) << i;
            EXPECT_FALSE(client.MainForm.ImgProp[i].Enabled()) << i;
        }
        EXPECT_EQ(p.Prop_BoxPlaces[14][0], 312 + 84 * 4);
        EXPECT_FALSE(p.Prop_ClosedPicture.isNull());
        EXPECT_EQ(p.Prop_EffectTiming[1], 10);
        const PluginHandles plugin(folder());
        EXPECT_EQ(plugin.callLines().mid(0, 3),
                  (QStringList{"create 1", QStringLiteral("Initdll demo token DLL newqxp 1 %1").arg(c.launchArg),
                               "GetBaoInfo"}));
    }
    // A plug-in that is not seated is never even loaded.
    if (!c.seated) { EXPECT_FALSE(PluginHandles(folder()).loaded()); }
}

INSTANTIATE_TEST_SUITE_P(
    Props, PluginLoading,
    ::testing::Values(LoadCase{"not_seated", ORVANE_TEST_PLUGIN_WORKING, false, 0, false, -1, false},
                      LoadCase{"absent", nullptr, true, 0, false, -1, false},
                      LoadCase{"wrong_version", ORVANE_TEST_PLUGIN_WRONG_VERSION, true, 0, false, -1, false},
                      LoadCase{"no_factory", ORVANE_TEST_PLUGIN_NO_FACTORY, true, 0, false, -1, false},
                      LoadCase{"no_object", ORVANE_TEST_PLUGIN_NO_OBJECT, true, 0, false, -1, false},
                      LoadCase{"initdll_false", ORVANE_TEST_PLUGIN_INITDLL_FALSE, true, 0, false, 0, false},
                      LoadCase{"initdll_fails", ORVANE_TEST_PLUGIN_FAILING, true, 0, false, -1, true},
                      LoadCase{"started", ORVANE_TEST_PLUGIN_WORKING, true, 0, true, 1, true},
                      LoadCase{"started_with_boxes", ORVANE_TEST_PLUGIN_WORKING, true, 2, true, 2, true}),
    [](const auto& info) { return std::string(info.param.name); });

// A plug-in in the current directory is not the program's.
TEST_F(PluginLink, APlugInInTheCurrentDirectoryIsNotLoaded) {
    QTemporaryDir elsewhere;
    props_test::installPlugin(elsewhere.path(), ORVANE_TEST_PLUGIN_WORKING);
    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(elsewhere.path()));
    const bool started = p.InitProps();
    QDir::setCurrent(before);
    EXPECT_FALSE(started);
    EXPECT_EQ(p.Prop_GameDllState, -1);
}

// Stopped at the table, the plug-in starts again at the next profile: the same
// object gets Initdll again and the boxes are loaded anew. Stopped again, nothing
// more is called.
TEST_F(PluginLink, AfterAnExitTheNextProfileStartsTheSameObjectAgain) {
    install(ORVANE_TEST_PLUGIN_WORKING);
    ASSERT_TRUE(p.InitProps());
    const props::Plugin* object = p.Prop_Obj.get();
    p.ExitProps(0);
    EXPECT_EQ(p.Prop_GameDllState, 0);
    EXPECT_EQ(p.Prop_PumpOn, 0);
    EXPECT_EQ(client.MainForm.ImgProp.UBound(), 0);
    p.ExitProps(0);

    p.Prop_swicth = 1;
    client.shell.Msg[protocol::layout::kNoProps] = 0;
    client.shell.Users[0].Gold = 100;
    client.dispatch.UpdatePropsUser(0);
    EXPECT_EQ(p.Prop_GameDllState, 1);
    EXPECT_EQ(p.Prop_Obj.get(), object);
    EXPECT_EQ(client.MainForm.ImgProp.UBound(), 14);
    const PluginHandles plugin(folder());
    const QStringList calls = plugin.callLines();
    EXPECT_EQ(calls.filter(QStringLiteral("create")).size(), 1);
    EXPECT_EQ(calls.filter(QStringLiteral("Initdll")).size(), 2);
    EXPECT_EQ(calls.filter(QStringLiteral("InitExit")), QStringList{"InitExit 0"});
    // The restarted plug-in is offered the profile.
    EXPECT_EQ(calls.filter(QStringLiteral("SetUserinfo")).size(), 1);
}

// A seated client on the fakes with the working test plug-in started by the real
// loader; server frames reach it through the receive ring and the scheduler's
// passes, as from the socket.
class PluginAtTheTable : public dispatch_test::DispatchFixture, public ::testing::Test {
public:
    // The cases of the tables below drive the client from outside.
    using DispatchFixture::client;
    using DispatchFixture::peers;
    using DispatchFixture::platform;

    explicit PluginAtTheTable(rt::Integer launchArg = 0) {
        client.props.Prop_Obj.reset();
        plugin = nullptr;
        props_test::installPlugin(platform.programFolder.path(), ORVANE_TEST_PLUGIN_WORKING);
        props::Props& p = client.props;
        client.shell.g_bInGame = -1;
        p.Prop_swicth = 1;
        p.Prop_LaunchArg = launchArg;
        p.Prop_Account = QStringLiteral("me");
        p.InitProps();
        for (int k = 0; k < 4; ++k) {
            client.dispatch.RoundNames[k] = {QStringLiteral("p%1").arg(k), QString::number(k)};
            client.MainForm.Nid[k].setCaption(QStringLiteral("nick"));
            client.shell.Users[k].Gold = 1000;
        }
        client.dispatch.g_iUserCount = 3;
        client.MainForm.TimerBong.setEnabled(true);
    }
    void passes(int n) { platform.timers.advance(static_cast<std::int64_t>(n) * 50); }
    // The frames arrive together; the passes take one every second pass.
    void receive(const std::vector<protocol::CommandFrame>& frames) {
        for (const protocol::CommandFrame& frame : frames)
            client.shell.AppendToReceiveRing(protocol::frameBytes(frame));
        passes(2 * static_cast<int>(frames.size()) + 2);
    }
    static protocol::CommandFrame propsFrame(rt::Byte command) {
        protocol::CommandFrame frame{};
        frame[protocol::frame_offset::kCmdLow] = command;
        return frame;
    }
    // A won hand's four result frames; the own seat wins ownGold coins.
    void wonHand(rt::Byte ownGold = 0) {
        std::vector<protocol::CommandFrame> frames;
        for (int t = 0; t < 4; ++t) {
            std::array<rt::Byte, 46> rows{};
            // The gold change: rows 22.. of the sheet, little-endian.
            if (1 << t == client.table.Players[0].SeatBit) rows[20] = ownGold;
            frames.push_back(protocol::server::handResult(static_cast<rt::Byte>(1 << t), 100, 1, 0, rows));
        }
        receive(frames);
    }
    // A hand of the treasure-box round: the plug-in's score frame, then the hand's
    // end. The member fails (failNow) once the player's boxes are shown; a pass later
    // the player clicks box 2, or leaves the choice to the countdown. With a
    // newcomer, a player without props sits down once the plug-in has dropped,
    // while the round still runs. Returns when the hand's sheet shows, or at its bound.
    void playBoxRound(bool click, bool newcomer = false) {
        const int sheets = sheetsShown();
        startBoxRound(click);
        if (newcomer) {
            for (int i = 0; i < 20 && client.props.Prop_GameDllState != -1; ++i) passes(1);
            if (client.props.Prop_GameDllState == -1 && client.props.sheetAwaitsBoxes() && sheetsShown() == sheets) {
                newcomerSatDown = true;
                profileOf(QStringLiteral("ann"), 2, false);
            }
        }
        for (int i = 0; i < 400 && sheetsShown() == sheets; ++i) passes(1);
    }
    // The hand's end and the round up to the moment the member fails, and the click.
    void startBoxRound(bool click) {
        client.input.g_bAnNiuLocked[2] = -1; // as during a hand
        receive({propsFrame(protocol::CmdPropsScore)});
        wonHand(kHandGold);
        failNow();
        passes(2);
        ui::ControlArray<ui::Image>& boxes = client.MainForm.ImgProp;
        if (click && boxes.exists(2) && boxes[2].Visible() && boxes[2].Enabled()) boxes[2].fireClick();
    }
    // The table ends for the client (exit) once the member has dropped out of the
    // round, the player's box clicked or not, before the round's sheet. The game
    // socket is up from then on, so that what goes out after the exit is seen.
    void boxRoundThenExit(bool click, const std::function<void(PluginAtTheTable&)>& exit) {
        startBoxRound(click);
        for (int i = 0; i < 40 && client.props.Prop_GameDllState != -1; ++i) passes(1);
        if (client.props.Prop_GameDllState != -1 || !client.props.sheetAwaitsBoxes()) return;
        exitedMidRound = true;
        platform.gameSocket.state = platform::TcpSocket::Connected;
        sentBeforeExit = platform.gameSocket.sent.size();
        exit(*this);
    }
    // The gold check with the own player short.
    static void goldShort(PluginAtTheTable& t) {
        protocol::server::ContinueFields stay;
        stay.seatBits = static_cast<rt::Byte>(15 - t.client.table.Players[0].SeatBit);
        t.receive({protocol::server::continueRequest(3, stay)});
    }
    // What went to the server from the exit on: the leave frame, if any, first.
    std::vector<protocol::CommandFrame> sentSinceExit() const {
        std::vector<protocol::CommandFrame> frames;
        const QByteArray bytes = platform.gameSocket.sent.mid(sentBeforeExit);
        for (qsizetype at = 0; at + protocol::kFrameSize <= bytes.size(); at += protocol::kFrameSize) {
            protocol::CommandFrame frame;
            std::copy_n(bytes.constData() + at, protocol::kFrameSize, frame.begin());
            frames.push_back(frame);
        }
        return frames;
    }
    void tableEndedWithTheRound(int sheets);
    void expectNothingOfTheTable(int sheets = 0);
    void handStarts() { receive({protocol::server::handStart(client.table.Players[0].SeatBit, {1, 2, 3, 4})}); }
    void roundWentToItsSheet(bool leaving);
    void roundClearedForTheNewcomer();
    // Nothing of a round on the table: the coin panel and every box hidden.
    void expectNothingOfTheRound() {
        const ui::Label& panel = client.MainForm.LbProp;
        EXPECT_FALSE(panel.Visible());
        EXPECT_TRUE(panel.Caption().isEmpty()) << panel.Caption().toStdString();
        for (int k = 0; k <= client.MainForm.ImgProp.UBound(); ++k)
            if (client.MainForm.ImgProp.exists(k)) { EXPECT_FALSE(client.MainForm.ImgProp[k].Visible()) << k; }
        EXPECT_FALSE(client.MainForm.TimerProp.Enabled());
    }
    static QStringList itemsOf(const ui::ListBox& list) {
        QStringList out;
        for (int i = 0; i < list.ListCount(); ++i) out << list.List(i);
        return out;
    }
    // A drawn hand's four hand-end frames.
    void drawnHand() {
        std::vector<protocol::CommandFrame> frames;
        for (int t = 0; t < 4; ++t) frames.push_back(protocol::server::handEnd(static_cast<rt::Byte>(1 << t), 0));
        receive(frames);
    }
    void profileOf(const QString& account, rt::Byte seatBit, bool props = true) {
        protocol::server::UserInfoFields user;
        user.account = account;
        user.nickname = account;
        user.avatar = QStringLiteral("m2");
        user.gold = 1000;
        user.noProps = !props;
        receive({protocol::server::userInfo(seatBit, user)});
    }
    int sheetsShown() { return client.results.Hero->Num.ListCount(); }
    QString folder() const { return platform.programFolder.path(); }

    // The table's gold for the own seat in a box round's hand; the test plug-in adds 20.
    static constexpr rt::Byte kHandGold = 200;
    // Makes the member under test fail, for the cases whose call chooses the moment.
    std::function<void()> failNow = [] {};
    // A player without props sat down in the middle of the round.
    bool newcomerSatDown = false;
    // The table ended for the client while the round waited for its sheet; the
    // bytes the socket had taken before.
    bool exitedMidRound = false;
    qsizetype sentBeforeExit = 0;
};

struct FailureCase {
    const char* name;
    // The member that fails, and how the client comes to call it.
    const char* member;
    std::function<void(PluginAtTheTable&)> call;
    // The hands that one call plays to their sheet.
    int hands = 0;
    // The plug-in in treasure-box mode.
    bool boxes = false;
    // The call leaves the table (the frames after it are not taken); for a box
    // round, the player leaves once its sheet shows.
    bool leaves = false;
    // The call plays a treasure-box round and makes the member fail in it.
    bool boxRound = false;
    // After the failure, a profile without props arrives while the round still runs.
    bool newcomer = false;
    // After the failure, the table ends for the client while the round still runs;
    // with `ends`, the program ends after a message box.
    bool exits = false;
    bool ends = false;
};

// A moment of the treasure-box round at which the member fails: during the choice
// (the pump), at the opening, after the sheet. The round is wound up by the next
// hand's start, or by leaving.
FailureCase boxRound(const char* name, const char* member, bool click, bool leaves) {
    return {name, member, [click](PluginAtTheTable& t) { t.playBoxRound(click); }, 1, true, leaves, true};
}

// The same, and then a player without props sits down while the round still runs.
FailureCase boxRoundNewcomer(const char* name, const char* member, bool click) {
    return {name, member, [click](PluginAtTheTable& t) { t.playBoxRound(click, true); }, 1, true, false, true, true};
}

// The member fails during the round (during the choice, or at the opening after the
// click), and then the table ends for the client by `exit`, showing the hand's
// sheet `hands` times.
FailureCase boxRoundExit(const char* name, const char* member, bool click, std::function<void(PluginAtTheTable&)> exit,
                         bool ends = false, int hands = 0) {
    FailureCase c{name, member, [click, exit](PluginAtTheTable& t) { t.boxRoundThenExit(click, exit); }, hands};
    c.boxes = c.leaves = c.boxRound = c.exits = true;
    c.ends = ends;
    return c;
}

class FailingMember : public PluginAtTheTable, public ::testing::WithParamInterface<std::tuple<FailureCase, bool>> {
protected:
    FailingMember() : PluginAtTheTable(std::get<0>(GetParam()).boxes ? 2 : 0) {}
};

// Any member of the plug-in that fails (a failure status, or missing from its
// table), whoever calls it: the program plays on as without a plug-in, one line
// on standard error names the member, no member is called again and no hand
// shows its sheet twice.
TEST_P(FailingMember, TurnsThePlugInOffForTheRun) {
    const FailureCase& c = std::get<0>(GetParam());
    const bool missing = std::get<1>(GetParam());
    ASSERT_EQ(client.props.Prop_GameDllState, c.boxes ? 2 : 1);
    passes(4); // the plug-in's greeting
    const PluginHandles plugin(folder());
    ASSERT_TRUE(plugin.loaded());
    const auto fail = [&] { (missing ? plugin.remove : plugin.fail)(c.member); };
    if (c.boxRound)
        failNow = fail;
    else
        fail();
    plugin.clearCalls();

    ::testing::internal::CaptureStderr();
    c.call(*this);
    if (!platform.terminator.ended) passes(10);
    const QStringList firstCalls = plugin.callLines();
    EXPECT_EQ(client.props.Prop_GameDllState, -1);
    EXPECT_EQ(sheetsShown(), c.hands);
    if (c.exits)
        tableEndedWithTheRound(c.hands);
    else if (c.newcomer)
        roundClearedForTheNewcomer();
    else if (c.boxRound)
        roundWentToItsSheet(c.leaves);

    EXPECT_EQ(platform.terminator.ended, c.ends);
    if (c.ends) {
        const QString err = QString::fromLocal8Bit(::testing::internal::GetCapturedStderr());
        EXPECT_EQ(err.count(u'\n'), 1) << err.toStdString();
        return;
    }

    // Everything again: nothing more reaches the plug-in.
    plugin.clearCalls();
    c.call(*this);
    client.MainForm.Bank_Click();
    client.MainForm.Chat_KeyDown(113, 0); // F2
    client.MainForm.Form_Resize();
    client.video.SetLocalVideo(0, 1);
    profileOf(QStringLiteral("bob"), 2);
    receive({propsFrame(protocol::CmdPropsInfo), propsFrame(protocol::CmdPropsScore)});
    wonHand();
    passes(10);
    const QString err = QString::fromLocal8Bit(::testing::internal::GetCapturedStderr());

    EXPECT_TRUE(plugin.callLines().isEmpty()) << plugin.callLines().join('\n').toStdString();
    // The failing call was the plug-in's last, and its only one.
    const QString failed = QLatin1String(c.member) + QStringLiteral(" failed");
    if (!missing) {
        EXPECT_EQ(firstCalls.count(failed), 1) << firstCalls.join('\n').toStdString();
        ASSERT_FALSE(firstCalls.isEmpty());
        EXPECT_EQ(firstCalls.last(), failed);
    }
    const QStringList lines = err.split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 1) << err.toStdString();
    EXPECT_TRUE(lines[0].contains(QStringLiteral("props plug-in: %1 failed").arg(QLatin1String(c.member))))
        << lines[0].toStdString();
    EXPECT_FALSE(platform.terminator.ended);
    // At the table the passes go on: the frames were all taken, every hand settled once.
    if (c.leaves) return;
    EXPECT_TRUE(client.MainForm.TimerBong.Enabled());
    EXPECT_EQ(client.shell.g_lRecvRead, client.shell.g_lRecvWrite);
    EXPECT_EQ(sheetsShown(), 2 * c.hands + 1);
    if (!c.boxRound) return;
    // Each later sheet adds its own hand's gold, without the round's props lines
    // (the newcomer's clearing dropped them from the round's own sheet too).
    const int roundGold = c.newcomer ? kHandGold : kHandGold + 20;
    EXPECT_EQ(itemsOf(client.results.Hero->Grade[0]),
              (QStringList{QString::number(roundGold).leftJustified(9) + QStringLiteral("金币"), "200      金币",
                           "0        金币"}));
    EXPECT_FALSE(itemsOf(client.results.Score->State[0]).join('\n').contains(QStringLiteral("测试金币")));
    EXPECT_EQ(client.shell.Users[0].Gold, 1000 + roundGold + 200);
}

// The round that the member dropped out of went on to its sheet: one sheet with
// the hand's gold (the table's and the props') added once, the ready countdown
// running and the ready button free. What the round put on the table goes at the
// next hand's start, or when the player leaves.
void PluginAtTheTable::roundWentToItsSheet(bool leaving) {
    EXPECT_EQ(sheetsShown(), 1);
    const QStringList own = itemsOf(client.results.Score->State[0]);
    EXPECT_TRUE(own.contains(QStringLiteral("测试金币 +20"))) << own.join('\n').toStdString();
    EXPECT_EQ(itemsOf(client.results.Score->State[4]), QStringList{"最终分：220金币"});
    EXPECT_EQ(client.shell.Users[0].Gold, 1000 + 220);
    EXPECT_EQ(client.MainForm.Cash[0].Caption(), QStringLiteral("1220金币"));
    EXPECT_TRUE(client.shell.g_vReadyCountOn);
    EXPECT_EQ(client.input.g_bAnNiuLocked[2], 0);
    // The coin panel for a second, the opened box at the player's seat.
    ui::ControlArray<ui::Image>& boxes = client.MainForm.ImgProp;
    EXPECT_TRUE(client.MainForm.LbProp.Visible());
    EXPECT_EQ(client.MainForm.LbProp.Caption(), QStringLiteral("金币20金币\n鲜花"));
    ASSERT_TRUE(boxes.exists(2));
    EXPECT_TRUE(boxes[2].Visible());
    if (leaving) {
        client.frmExit->pbCloseMe_Click();
    } else {
        passes(20);
        EXPECT_FALSE(client.MainForm.LbProp.Visible());
        EXPECT_TRUE(boxes[2].Visible());
        handStarts();
    }
    expectNothingOfTheRound();
    passes(40);
    expectNothingOfTheRound();
    EXPECT_EQ(sheetsShown(), leaving ? 0 : 1);
}

// The table ended for the client (the server's notice, the gold-short end, a
// refused reconnection) while the round that the member dropped out of waited for
// its sheet: the round is cleared there and then and never runs on. No sheet (the
// gold-short end shows the hand's one sheet, as with the plug-in running), no
// ready countdown, the ready button locked as during the hand, and nothing goes to
// the server after the leave frame, also once the round's countdown, effect,
// flights and pause would have run out. A program that ends does so after its
// message box, while which the same holds. A round whose result the end waited for
// (the plug-in still ran) shows its one sheet, then is cleared with the plug-in.
// The hand's gold comes with its sheet, once.
void PluginAtTheTable::tableEndedWithTheRound(int sheets) {
    EXPECT_TRUE(exitedMidRound) << "the round was over before the table ended";
    expectNothingOfTheTable(sheets);
    if (platform.terminator.ended) return;
    passes(400); // twenty seconds: past the round's countdown, effect, flights and pause and a ready countdown
    expectNothingOfTheTable(sheets);
}

void PluginAtTheTable::expectNothingOfTheTable(int sheets) {
    EXPECT_EQ(sheetsShown(), sheets);
    // The hand's gold, as its sheet gives it, added once; none without a sheet.
    const double handGold = sheets == 0 ? 0 : client.table.g_dHandGold[0];
    if (sheets != 0) EXPECT_GE(handGold, kHandGold);
    EXPECT_EQ(client.shell.Users[0].Gold, 1000 + handGold);
    EXPECT_FALSE(client.shell.g_vReadyCountOn);
    EXPECT_FALSE(client.MainForm.Number.Visible());
    EXPECT_NE(client.input.g_bAnNiuLocked[2], 0);
    EXPECT_FALSE(client.props.sheetAwaitsBoxes());
    expectNothingOfTheRound();
    const std::vector<protocol::CommandFrame> sent = sentSinceExit();
    const QByteArray leave = protocol::frameBytes(protocol::leaveFrame(client.table.Players[0].SeatBit));
    const bool leftWithAFrame = !sent.empty() && protocol::frameBytes(sent.front()) == leave;
    EXPECT_EQ(sent.size(), leftWithAFrame ? 1u : 0u) << "a frame went out after the table ended";
}

// A player without props sat down after the member dropped out of the round: the
// round was cleared there and then, as when the plug-in still runs. One sheet and
// one history line with the table's gold added once, without the round's props
// lines; nothing of the round on the table, and nothing more once its countdown,
// effect, flights and pause would have run out.
void PluginAtTheTable::roundClearedForTheNewcomer() {
    EXPECT_TRUE(newcomerSatDown) << "the round was over before the newcomer came";
    const auto oneSheet = [this] {
        EXPECT_EQ(sheetsShown(), 1);
        EXPECT_EQ(client.shell.Users[0].Gold, 1000 + kHandGold);
        EXPECT_EQ(client.MainForm.Cash[0].Caption(), QStringLiteral("1200金币"));
        EXPECT_FALSE(itemsOf(client.results.Score->State[0]).join('\n').contains(QStringLiteral("测试金币")));
        EXPECT_FALSE(client.props.sheetAwaitsBoxes());
        expectNothingOfTheRound();
    };
    oneSheet();
    EXPECT_TRUE(client.shell.g_vReadyCountOn);
    EXPECT_EQ(client.input.g_bAnNiuLocked[2], 0);
    passes(200); // ten seconds: past the countdown, the effect, the flights and the pause
    oneSheet();
}

const FailureCase kFailureCases[] = {
    {"frame_feed", "Rec_MSG", [](PluginAtTheTable& t) { t.receive({PluginAtTheTable::propsFrame(44)}); }},
    {"profile", "SetUserinfo", [](PluginAtTheTable& t) { t.profileOf(QStringLiteral("ann"), 2); }},
    {"profile_pane", "rec_state", [](PluginAtTheTable& t) { t.profileOf(QStringLiteral("ann"), 2); }},
    {"watchdog", "rec_state",
     [](PluginAtTheTable& t) {
         t.client.shell.g_vWatchdogOn = true;
         t.passes(2);
         t.client.shell.g_vWatchdogOn = false;
     }},
    {"reconnected", "rec_state", [](PluginAtTheTable& t) { t.receive({protocol::server::reconnectResult(true)}); }},
    {"own_pane", "rec_state", [](PluginAtTheTable& t) { t.client.video.SetLocalVideo(0, 1); }},
    {"peer_pane", "rec_state",
     [](PluginAtTheTable& t) {
         t.peers->ids[1] = t.client.table.Players[1].Name;
         t.peers->states[1] = 10;
         t.client.MainForm.P2PSocket1_DataArrival(1, QByteArray("frame"));
     }},
    {"sound_switch", "rec_state", [](PluginAtTheTable& t) { t.client.chat.VosSet->Command2_Click(2); }},
    {"user_left", "ClearUser",
     [](PluginAtTheTable& t) { t.receive({protocol::server::userLeft(QStringLiteral("ann"))}); }},
    {"seat_names", "ClearUser",
     [](PluginAtTheTable& t) {
         std::vector<protocol::CommandFrame> frames;
         for (int i = 0; i < 4; ++i)
             frames.push_back(protocol::server::seatName(static_cast<rt::Byte>(1 << i), QStringLiteral("u%1").arg(i)));
         t.client.table.g_bSeatNamesDone = -1;
         t.receive(frames);
     }},
    {"reinit", "Ainit",
     [](PluginAtTheTable& t) {
         t.client.dispatch.g_bHandSinceLogin = -1;
         t.client.dispatch.g_bPropsReinitDue = -1;
         t.receive({protocol::server::userLeft(QStringLiteral("bob"))});
     }},
    {"won_hand", "InitShowEnd", [](PluginAtTheTable& t) { t.wonHand(); }, 1},
    {"drawn_hand", "InitShowEnd", [](PluginAtTheTable& t) { t.drawnHand(); }, 1},
    {"pump_count", "CheckSendBuff", [](PluginAtTheTable& t) { t.passes(2); }},
    {"pump_item", "GetSendBuff",
     [](PluginAtTheTable& t) {
         const PluginHandles plugin(t.folder());
         plugin.push(0, "道具", nullptr, 0, nullptr, 0);
         t.passes(2);
     }},
    {"settlement", "GetScoreInfo",
     [](PluginAtTheTable& t) {
         t.receive({PluginAtTheTable::propsFrame(protocol::CmdPropsScore)});
         t.wonHand();
     },
     1},
    {"after_the_sheet", "InitShowNext", [](PluginAtTheTable& t) { t.wonHand(); }, 1},
    boxRound("box_choice_then_click_next_hand", "CheckSendBuff", true, false),
    boxRound("box_choice_then_click_leaving", "CheckSendBuff", true, true),
    boxRound("box_choice_no_click_next_hand", "CheckSendBuff", false, false),
    boxRound("box_choice_no_click_leaving", "CheckSendBuff", false, true),
    boxRound("box_opening_next_hand", "ShowGif", true, false),
    boxRound("box_opening_leaving", "ShowGif", true, true),
    boxRound("box_after_the_sheet_next_hand", "InitShowNext", true, false),
    boxRound("box_after_the_sheet_leaving", "InitShowNext", true, true),
    boxRoundNewcomer("box_choice_then_newcomer", "CheckSendBuff", false),
    boxRoundNewcomer("box_opening_then_newcomer", "ShowGif", true),
    boxRoundExit("box_choice_then_server_notice", "CheckSendBuff", false,
                 [](PluginAtTheTable& t) { t.receive({protocol::server::notice(QStringLiteral("本桌已关闭"))}); }),
    // As with the plug-in running, the gold-short end shows the hand's sheet.
    boxRoundExit("box_choice_then_gold_short", "CheckSendBuff", false, PluginAtTheTable::goldShort, false, 1),
    // The message box runs events: the opening effect's timer goes on under it.
    boxRoundExit(
        "box_opening_then_reconnection_refused", "ShowGif", true,
        [](PluginAtTheTable& t) {
            t.platform.dialogs.whileShown = [&t](const fakes::ShownMessage&) {
                t.passes(400);
                t.expectNothingOfTheTable();
            };
            try {
                t.receive({protocol::server::reconnectResult(false)});
            } catch (const platform::ProgramEnded&) {}
        },
        true),
    {"stopped", "InitExit",
     [](PluginAtTheTable& t) {
         const PluginHandles plugin(t.folder());
         plugin.refuseUsers(1);
         t.profileOf(QStringLiteral("ann"), 2);
     }},
    {"restarted", "Initdll",
     [](PluginAtTheTable& t) {
         t.client.props.ExitProps(0);
         t.profileOf(QStringLiteral("ann"), 2);
     }},
    {"restarted_boxes", "GetBaoInfo",
     [](PluginAtTheTable& t) {
         t.client.props.ExitProps(0);
         t.profileOf(QStringLiteral("ann"), 2);
     }},
    {"leaving", "UpdataMyProp", [](PluginAtTheTable& t) { t.client.frmExit->pbCloseMe_Click(); }, 0, false, true},
    {"restored", "FixBuffPos", [](PluginAtTheTable& t) { t.client.MainForm.Form_Resize(); }},
    {"function_key", "SetKeyDown", [](PluginAtTheTable& t) { t.client.MainForm.Chat_KeyDown(113, 0); }},
    {"warehouse", "setbankstate", [](PluginAtTheTable& t) { t.client.MainForm.Bank_Click(); }},
};

INSTANTIATE_TEST_SUITE_P(Props, FailingMember,
                         ::testing::Combine(::testing::ValuesIn(kFailureCases), ::testing::Bool()),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) +
                                    (std::get<1>(info.param) ? "_missing" : "_failing");
                         });

// A profile without props while the plug-in runs: the plug-in exits first, as on
// a refusal, and later profiles do not start it again.
TEST_F(PluginAtTheTable, AProfileWithoutPropsExitsThePlugInFirst) {
    ASSERT_EQ(client.props.Prop_GameDllState, 1);
    passes(4);
    const PluginHandles plugin(folder());
    plugin.clearCalls();
    profileOf(QStringLiteral("ann"), 2, false);
    EXPECT_EQ(plugin.callLines(), QStringList{"InitExit 0"});
    EXPECT_EQ(client.props.Prop_GameDllState, -1);
    EXPECT_EQ(client.props.Prop_PumpOn, 0);
    EXPECT_EQ(client.MainForm.ImgProp.UBound(), 0);
    profileOf(QStringLiteral("bob"), 2);
    passes(10);
    EXPECT_EQ(plugin.callLines(), QStringList{"InitExit 0"});
}

// The same profile in the middle of a treasure-box round: the hand still gets its
// one sheet, with the table's gold and without the round's props lines, the ready
// countdown runs and nothing of the round stays on the table.
class PluginBoxesAtTheTable : public PluginAtTheTable {
protected:
    PluginBoxesAtTheTable() : PluginAtTheTable(2) {}
};

TEST_F(PluginBoxesAtTheTable, AProfileWithoutPropsDuringTheRoundStillShowsTheSheet) {
    ASSERT_EQ(client.props.Prop_GameDllState, 2);
    passes(4);
    client.input.g_bAnNiuLocked[2] = -1; // as during a hand
    receive({propsFrame(protocol::CmdPropsScore)});
    wonHand(kHandGold);
    ASSERT_TRUE(client.MainForm.ImgProp.exists(2));
    ASSERT_TRUE(client.MainForm.ImgProp[2].Visible()) << "the round did not start";
    ASSERT_EQ(sheetsShown(), 0);

    profileOf(QStringLiteral("ann"), 2, false);
    passes(200);

    EXPECT_EQ(client.props.Prop_GameDllState, -1);
    EXPECT_EQ(sheetsShown(), 1);
    EXPECT_EQ(client.shell.Users[0].Gold, 1000 + kHandGold);
    EXPECT_FALSE(itemsOf(client.results.Score->State[0]).join('\n').contains(QStringLiteral("测试金币")));
    EXPECT_TRUE(client.shell.g_vReadyCountOn);
    EXPECT_EQ(client.input.g_bAnNiuLocked[2], 0);
    expectNothingOfTheRound();
}

// The gold-short end while the hand's props settlement still runs: in its treasure-box
// round, or before the plug-in has settled. The round ends at once, as the plug-in's
// exit ends it; the hand's filled sheet shows at once (once the plug-in's result is in,
// when the end waited for it), or a connect order that comes first books it before
// it takes the windows away. The hand's gold is booked once, and nothing of the round
// comes back later.
struct GoldShortCase {
    const char* name;
    bool settled;      // the plug-in's settlement came: the round is under way
    bool connectOrder; // the lobby's connect order follows the end
    double handGold;   // the sheet's total for the own seat: the table's, and the props' when its lines came
};

void PrintTo(const GoldShortCase& c, std::ostream* os) { *os << c.name; }

class GoldShortInTheBoxRound : public PluginBoxesAtTheTable, public ::testing::WithParamInterface<GoldShortCase> {};

TEST_P(GoldShortInTheBoxRound, ShowsTheFilledSheetAndBooksTheGoldOnce) {
    const GoldShortCase& c = GetParam();
    ASSERT_EQ(client.props.Prop_GameDllState, 2);
    passes(4);
    client.shell.HookLobbyWndProc();
    client.input.g_bAnNiuLocked[2] = -1; // as during a hand
    if (c.settled) {
        receive({propsFrame(protocol::CmdPropsScore)});
    } else {
        // The client took the score frame; the plug-in has not settled yet.
        client.props.Prop_ScoreArrived = -1;
    }
    wonHand(kHandGold);
    const bool roundUnderWay = client.MainForm.ImgProp.exists(2) && client.MainForm.ImgProp[2].Visible();
    ASSERT_EQ(roundUnderWay, c.settled);
    ASSERT_EQ(sheetsShown(), 0);

    goldShort(*this);
    ASSERT_EQ(client.shell.g_bGameOver, -1);
    if (!c.settled && !c.connectOrder) {
        // The plug-in's result comes: the sheet with its lines, and no round after the end.
        client.props.callPlugin([](props::Plugin& plugin) {
            protocol::CommandFrame score = propsFrame(protocol::CmdPropsScore);
            plugin.Rec_MSG(score);
        });
        passes(2);
    }
    if (c.connectOrder) {
        ASSERT_TRUE(client.shell.TableLeft());
        platform.lobby.deliver(shell::Shell::LobbyMsgConnect);
        EXPECT_FALSE(client.results.Score->Visible());
        EXPECT_EQ(sheetsShown(), 0) << "the old table's history stayed";
    } else {
        EXPECT_EQ(sheetsShown(), 1);
        EXPECT_TRUE(client.results.Score->Visible());
        EXPECT_EQ(itemsOf(client.results.Score->State[4]),
                  QStringList{QStringLiteral("最终分：%1金币").arg(c.handGold)});
        EXPECT_EQ(itemsOf(client.results.Score->State[0]).contains(QStringLiteral("测试金币 +20")),
                  c.handGold != kHandGold);
    }
    const auto bookedOnce = [&] {
        EXPECT_EQ(client.shell.Users[0].Gold, 1000 + c.handGold);
        EXPECT_FALSE(client.props.sheetAwaitsBoxes());
        EXPECT_EQ(client.props.Prop_ResultPending, 0);
        expectNothingOfTheRound();
    };
    bookedOnce();
    passes(400); // twenty seconds: past the round's countdown, effect, flights and pause
    bookedOnce();
    EXPECT_LE(sheetsShown(), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Props, GoldShortInTheBoxRound,
    ::testing::Values(GoldShortCase{"in_the_round", true, false, PluginAtTheTable::kHandGold},
                      GoldShortCase{"in_the_round_then_connect_order", true, true, PluginAtTheTable::kHandGold},
                      GoldShortCase{"settling", false, false, PluginAtTheTable::kHandGold + 20},
                      GoldShortCase{"settling_then_connect_order", false, true, PluginAtTheTable::kHandGold}),
    [](const ::testing::TestParamInfo<GoldShortCase>& info) { return std::string(info.param.name); });

QByteArray png(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

TEST(PluginPictures, AreDecodedFromMemoryWithinTheirLimits) {
    const struct {
        const char* name;
        QByteArray bytes;
        int width; // 0: refused
    } cases[] = {
        {"small", png(75, 35), 75},    {"largest", png(2048, 1), 2048},
        {"too_wide", png(2049, 1), 0}, {"not_a_picture", QByteArray("GIF89a but not really"), 0},
        {"empty", QByteArray(), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const PluvetPicture handed{reinterpret_cast<const uint8_t*>(c.bytes.constData()),
                                   static_cast<size_t>(c.bytes.size())};
        const ui::Picture picture = props::decodePluginPicture(handed);
        EXPECT_EQ(picture.isNull(), c.width == 0);
        if (c.width) { EXPECT_EQ(picture.width(), c.width); }
    }
}

} // namespace
