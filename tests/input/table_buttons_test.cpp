// The nine table buttons: each button's action and the frame it queues, the hover
// and normal pictures with their tooltips, the ready button's paths (locked, table
// already cleared, game over, watching, seat change) and the seat-change captions.
#include "input_fixture.h"

#include "protocol/command_catalogue.h"
#include "runtime/gbk.h"

namespace {

using input_test::Frame;
using input_test::InputFixture;
using input_test::kOwnSeat;

constexpr int kReady = 2;
// g_sPicAnNiu on the large screen: entry k is GIF resource 101 + k.
constexpr int picture(int entry) { return 101 + entry; }

class TableButtons : public InputFixture {
protected:
    shell::MainForm& form = client.MainForm;
    shell::Shell& s = client.shell;
    dispatch::Dispatcher& d = client.dispatch;
    input::Input& in = client.input;

    // The table between two hands: the result sheet unlocked the ready button.
    void betweenHands() {
        in.g_bAnNiuLocked[kReady] = 0;
        s.g_bTableReady = 0;
        d.juNum = 1;
        s.g_bAwaitFirstReady = 0;
        s.g_vReadyCountOn = true;
        form.Number.setVisible(true);
        form.Time_Img.setVisible(true);
        form.Label3.setVisible(true);
        form.MJ_Image[5].setVisible(true);
        client.results.Score->Show();
        client.results.Hero->Show();
    }
};

TEST_F(TableButtons, HoverShowsTheHoverPictureOnceAndTheSurfaceBringsTheNormalOneBack) {
    struct Case {
        int button;
        int juNum;
        bool awaitFirstReady;
        int hover;
        int normal; // -1: the picture stays as the hover left it
        const char* tip;
    };
    const Case cases[] = {
        {0, 0, true, 1, 0, "发送信息，快捷键为回车键"},
        {1, 0, true, 3, 2, "点击打开聊天窗口"},
        {2, 0, true, 5, -1, "点击开始新一局游戏"},
        {2, 0, false, 7, 6, "点击开始新一局游戏"},
        {2, 1, true, 7, 6, "点击开始新一局游戏"},
        {3, 1, false, 9, 8, "游戏的基本设置"},
        {4, 1, false, 11, 10, "最小化窗口，快捷键为F1"},
        {5, 1, false, 13, 12, "可以查看当前牌局详细结果"},
        {6, 1, false, 15, 14, "可以查看本次游戏的所有牌局详细结果"},
        {7, 1, false, 17, 16, "点击这里了解游戏规则"},
        {8, 1, false, 19, 18, "退出游戏"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "button " << c.button << " hand " << c.juNum);
        d.juNum = static_cast<rt::Integer>(c.juNum);
        s.g_bAwaitFirstReady = c.awaitFirstReady ? -1 : 0;
        ui::Image& button = form.AnNiu[c.button];
        button.setToolTipText(QString());

        button.fireMouseMove(0, 0, 3, 3);
        EXPECT_EQ(button.picture().resourceId(), picture(c.hover));
        EXPECT_EQ(button.ToolTipText(), QString::fromUtf8(c.tip));
        EXPECT_EQ(in.g_bAnNiuHover[c.button], -1);

        // Further moves load no picture again; the tooltip is set every time.
        button.setPicture(ui::Picture());
        button.setToolTipText(QString());
        button.fireMouseMove(0, 0, 4, 4);
        EXPECT_TRUE(button.picture().isNull());
        EXPECT_EQ(button.ToolTipText(), QString::fromUtf8(c.tip));

        s.LoadGifResource(picture(c.hover), QStringLiteral("GIF"), button);
        form.Pic1.fireMouseMove(0, 0, 1, 1);
        EXPECT_EQ(in.g_bAnNiuHover[c.button], 0);
        EXPECT_EQ(button.picture().resourceId(), picture(c.normal < 0 ? c.hover : c.normal));
    }
}

TEST_F(TableButtons, ReadyClickClearsTheTableOnceAndQueuesTheReadyFrame) {
    betweenHands();
    form.AnNiu[kReady].fireClick();

    const std::vector<Frame> frames = queued();
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].cmd, protocol::CmdContinue);
    EXPECT_EQ(frames[0].seatBit, kOwnSeat);
    EXPECT_EQ(frames[0].v[0] | frames[0].v[1] | frames[0].v[2], 0);
    EXPECT_EQ(frames[0].v[3], 1);

    EXPECT_FALSE(client.results.Score->Visible());
    EXPECT_FALSE(client.results.Hero->Visible());
    EXPECT_EQ(form.AnNiu[kReady].picture().resourceId(), picture(6));
    EXPECT_TRUE(form.OK[0].Visible());
    EXPECT_FALSE(form.Label3.Visible());
    EXPECT_FALSE(s.g_vReadyCountOn);
    EXPECT_FALSE(form.Number.Visible());
    EXPECT_FALSE(form.Time_Img.Visible());
    EXPECT_EQ(in.g_bAnNiuLocked[kReady], -1);
    EXPECT_EQ(s.g_bAwaitFirstReady, 0);
    EXPECT_EQ(s.g_bTableReady, -1);
    EXPECT_FALSE(form.MJ_Image[5].Visible()) << "the table was cleared";

    // The button is locked now: a second click only closes the result windows.
    client.results.Score->Show();
    form.AnNiu[kReady].fireClick();
    EXPECT_EQ(queued().size(), 1u);
    EXPECT_FALSE(client.results.Score->Visible());
}

TEST_F(TableButtons, ReadyClickOnATableAlreadyClearedOnlySendsTheReadyFrame) {
    betweenHands();
    s.g_bTableReady = -1;
    form.AnNiu[kReady].fireClick();
    EXPECT_EQ(queued().size(), 1u);
    EXPECT_TRUE(form.MJ_Image[5].Visible()) << "the table was not cleared again";
    EXPECT_EQ(in.g_bAnNiuLocked[kReady], -1);
}

TEST_F(TableButtons, ReadyClickWhileWatchingOnlyClosesTheResultWindows) {
    betweenHands();
    s.g_bOnlooker = -1;
    form.AnNiu[kReady].fireClick();
    EXPECT_TRUE(queued().empty());
    EXPECT_FALSE(client.results.Score->Visible());
    EXPECT_FALSE(client.results.Hero->Visible());
    EXPECT_EQ(in.g_bAnNiuLocked[kReady], 0);
    EXPECT_TRUE(form.MJ_Image[5].Visible());
}

TEST_F(TableButtons, ReadyClickAfterGameOverReturnsToTheLobbyEvenWhenLocked) {
    betweenHands();
    in.g_bAnNiuLocked[kReady] = -1;
    s.g_bGameOver = -1;
    s.g_bTableReady = -1;
    const int restoresBefore = lobbyCalls(fakes::FakeLobbyLink::Call::Restore);
    form.AnNiu[kReady].fireClick();
    EXPECT_TRUE(queued().empty());
    EXPECT_EQ(s.g_bTableReady, 0);
    EXPECT_EQ(platform.gameSocket.state, platform::TcpSocket::Closed);
    EXPECT_EQ(form.WindowState(), 1);
    EXPECT_EQ(lobbyCalls(fakes::FakeLobbyLink::Call::Restore), restoresBefore + 1);
    EXPECT_FALSE(platform.terminator.ended);
}

TEST_F(TableButtons, ReadyClickAfterGameOverWithoutTheLobbyEndsTheProgram) {
    betweenHands();
    s.g_bGameOver = -1;
    platform.lobby.windows.clear();
    EXPECT_THROW(form.AnNiu[kReady].fireClick(), platform::ProgramEnded);
    EXPECT_TRUE(queued().empty());
}

TEST_F(TableButtons, ReadyClickStartsTheSeatChangeOnlyWhenAnnouncedAtAShufflingTable) {
    struct Case {
        bool pending, shuffle, display;
    };
    for (const Case& c : {Case{true, true, true}, Case{true, false, false}, Case{false, true, false}}) {
        SCOPED_TRACE(testing::Message() << "pending " << c.pending << " shuffle " << c.shuffle);
        betweenHands();
        for (int p = 0; p < 4; ++p) client.table.Players[p].SeatBit = static_cast<rt::Byte>(1 << p);
        client.table.Players[0].SeatBit = kOwnSeat;
        d.g_bShufflePending = c.pending ? -1 : 0;
        d.g_bSeatShuffle = c.shuffle ? -1 : 0;
        d.g_bShuffleOn = 0;
        d.g_iShuffleStep = 2;
        form.TimerShuffle.setEnabled(false);
        form.ImgShuffle.setVisible(false);
        form.LblShuffle.setVisible(false);

        form.AnNiu[kReady].fireClick();
        ASSERT_FALSE(queued().empty());
        EXPECT_EQ(queued().back().seatBit, kOwnSeat) << "the ready frame carries the seat before the change";
        EXPECT_EQ(form.ImgShuffle.Visible(), c.display);
        EXPECT_EQ(form.LblShuffle.Visible(), c.display);
        EXPECT_EQ(form.TimerShuffle.Enabled(), c.display);
        EXPECT_EQ(form.WebBrowser2.Visible(), c.display);
        EXPECT_EQ(d.g_bShuffleOn, c.display ? -1 : 0);
        EXPECT_EQ(client.table.Players[2].SeatBit, c.display ? 0 : 4);
        if (c.display) {
            EXPECT_EQ(form.TimerShuffle.Interval(), 300);
            EXPECT_EQ(form.LblShuffle.Caption(), QStringLiteral("正在随机换座中.."));
            EXPECT_EQ(d.g_iShuffleStep, 0);
            EXPECT_EQ(d.g_bShufflePending, 0);
        }
        client.shell.g_lSendRead = client.shell.g_lSendWrite;
        form.WebBrowser2.setVisible(false);
    }
}

TEST_F(TableButtons, SeatChangeCaptionsCycleFromTheFirstAgain) {
    d.g_iShuffleStep = 0;
    QStringList shown;
    for (int tick = 0; tick < 6; ++tick) {
        form.TimerShuffle_Timer();
        shown << form.LblShuffle.Caption();
    }
    const QString base = QStringLiteral("正在随机换座中");
    EXPECT_EQ(shown,
              QStringList({base + "..", base + "...", base + "....", base + ".....", base + "..", base + "..."}));
}

TEST_F(TableButtons, SendButtonSendsPublicAndPrivateLinesAndRefusesEmptyOnes) {
    client.shell.Users[0].Nickname = QStringLiteral("阿丽");
    const QString prefix = QStringLiteral("你对小王说: ");
    struct Case {
        const char* name;
        QString box;
        QString prefix;
        bool sent;
        QString line;
        int addressee;
    };
    const Case cases[] = {
        {"empty", QString(), QString(), false, {}, 0},
        {"blanks", QStringLiteral("   "), QString(), false, {}, 0},
        {"only the prefix", prefix, prefix, false, {}, 0},
        {"only the prefix and blanks", QStringLiteral("  ") + prefix + QStringLiteral(" "), prefix, false, {}, 0},
        {"public", QStringLiteral("快点出牌"), QString(), true, QStringLiteral("阿丽说道: 快点出牌"), 0},
        {"private", prefix + QStringLiteral("你好"), prefix, true, QStringLiteral("阿丽对小王说: 你好"), 8},
        {"prefix typed away", QStringLiteral("大家好"), prefix, true, QStringLiteral("阿丽说道: 大家好"), 0},
    };
    // 小王 sits on the seat of bit 8.
    client.table.Players[3].SeatBit = 8;
    client.table.Players[3].Name = QStringLiteral("xiaowang");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        client.shell.g_lSendRead = client.shell.g_lSendWrite;
        client.chat.g_sPrivatePrefix = c.prefix;
        client.chat.g_sPrivatePartner = QStringLiteral("xiaowang");
        form.Chat.setText(c.box);
        // Sent text leaves the shell's chat line through the send path; watch it there.
        form.AnNiu[0].fireClick();
        const std::vector<Frame> frames = queued();
        if (!c.sent) {
            EXPECT_TRUE(frames.empty());
            EXPECT_EQ(form.Chat.Text(), c.box);
            EXPECT_EQ(client.chat.g_sPrivatePrefix, c.prefix);
            continue;
        }
        ASSERT_EQ(frames.size(), 1u);
        EXPECT_EQ(frames[0].cmd, protocol::CmdChat);
        EXPECT_EQ(frames[0].seatBit, kOwnSeat);
        EXPECT_EQ(frames[0].v[1], c.addressee);
        const long long at = client.shell.g_lSendWrite - protocol::kFrameSize;
        QByteArray text;
        for (int i = protocol::layout::kChatText; client.shell.SendRing[at + i] != 0; ++i)
            text.append(static_cast<char>(client.shell.SendRing[at + i]));
        EXPECT_EQ(gbk::decode(text), c.line);
        EXPECT_TRUE(form.Chat.Text().isEmpty());
        EXPECT_TRUE(client.chat.g_sPrivatePrefix.isEmpty());
        EXPECT_EQ(client.chat.g_sPrivatePartner, QStringLiteral("xiaowang"));
    }
}

TEST_F(TableButtons, SendButtonWhileWatchingSendsNothing) {
    client.shell.g_bOnlooker = -1;
    form.Chat.setText(QStringLiteral("hello"));
    form.AnNiu[0].fireClick();
    EXPECT_TRUE(queued().empty());
    EXPECT_EQ(form.Chat.Text(), QStringLiteral("hello"));
}

TEST_F(TableButtons, WindowButtonsToggleTheirWindowsAtTheirPlaces) {
    input_test::RecordingPlugin& plugin = loadPlugin();
    const double mainLeft = 300, mainTop = 450;
    form.Move(mainLeft, mainTop);
    const ui::PictureBox& p1 = form.Pic1;
    struct Case {
        int button;
        std::function<ui::Form&()> window;
        std::function<QPointF(const ui::Form&)> place;
        bool tellsProps;
        bool topMost;
    };
    const Case cases[] = {
        {1, [&]() -> ui::Form& { return client.chat.Talk(); },
         [&](const ui::Form&) {
             return QPointF(mainLeft + p1.Left() + 0.3 * p1.Width(), mainTop + p1.Top() + 0.66 * p1.Height());
         },
         false, true},
        {3, [&]() -> ui::Form& { return client.chat.VosSet(); },
         [&](const ui::Form& w) {
             return QPointF(mainLeft + p1.Left() + p1.Width() - 1.1 * w.Width(),
                            mainTop + p1.Top() + p1.Height() - 1.35 * w.Height());
         },
         true, false},
        {5, [&]() -> ui::Form& { return client.results.Score(); },
         [&](const ui::Form& w) {
             return QPointF(15 * rt::CLng((mainLeft + (form.Width() - w.Width()) / 2) / 15),
                            15 * rt::CLng((mainTop + (form.Height() - w.Height()) / 2) / 15));
         },
         true, true},
        {6, [&]() -> ui::Form& { return client.results.Hero(); },
         [&](const ui::Form& w) {
             return QPointF(mainLeft + p1.Left() + (p1.Width() - w.Width()) / 2,
                            mainTop + p1.Top() + (p1.Height() - w.Height()) / 2);
         },
         true, false},
        {8, [&]() -> ui::Form& { return client.frmExit(); },
         [&](const ui::Form& w) {
             return QPointF(mainLeft + (form.Width() - w.Width()) / 2, mainTop + (form.Height() - w.Height()) / 2);
         },
         true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "button " << c.button);
        plugin.calls.clear();
        ui::Form& window = c.window();
        window.Hide();
        form.AnNiu[c.button].fireClick();
        EXPECT_TRUE(window.Visible());
        EXPECT_EQ(QPointF(window.Left(), window.Top()), c.place(window));
        EXPECT_EQ(window.topMost(), c.topMost);
        form.AnNiu[c.button].fireClick();
        EXPECT_FALSE(window.Visible());
        EXPECT_EQ(plugin.calls, c.tellsProps ? QStringList({"setbankstate 2", "setbankstate 2"}) : QStringList());
    }
    EXPECT_TRUE(queued().empty());
}

TEST_F(TableButtons, ChatButtonOnASmallScreenPlacesTheChatWindowByTheMainWindow) {
    client.shell.g_fScaleY = 0.78125f;
    form.AnNiu[1].fireClick();
    const ui::Form& talk = client.chat.Talk();
    EXPECT_EQ(talk.Top(), form.Top() + form.Pic1.Top() + 0.6 * form.Height());
    EXPECT_EQ(talk.Left(), form.Left() + form.Pic1.Left() + 0.22 * form.Width());
}

TEST_F(TableButtons, LeaveButtonAndCloseButtonOpenTheLeaveDialogWithItsWarning) {
    struct Case {
        bool handRunning, watching, warning;
    };
    for (const Case& c : {Case{true, false, true}, Case{false, false, false}, Case{true, true, false}}) {
        SCOPED_TRACE(testing::Message() << "running " << c.handRunning << " watching " << c.watching);
        d.g_bHandRunning = c.handRunning ? -1 : 0;
        s.g_bOnlooker = c.watching ? -1 : 0;
        client.results.Score->Show();
        client.results.Hero->Show();
        form.ImgClose_Click(0);
        EXPECT_TRUE(client.frmExit->Visible());
        EXPECT_EQ(client.frmExit->Label2.Visible(), c.warning);
        EXPECT_FALSE(client.results.Score->Visible());
        EXPECT_FALSE(client.results.Hero->Visible());
        // The dialog's own button 8 closes it again.
        form.AnNiu[8].fireClick();
        EXPECT_FALSE(client.frmExit->Visible());
    }
}

TEST_F(TableButtons, ResultButtonShowsThePreviousHandDuringAHand) {
    results::ScoreForm& score = client.results.Score();
    for (int hand = 1; hand <= 2; ++hand) {
        d.RoundNames[0].Name = QStringLiteral("hand %1").arg(hand);
        client.results.SaveRoundRecord(static_cast<rt::Integer>(hand));
    }
    struct Case {
        int juNum;
        bool handRunning;
        QString shown;
    };
    const Case cases[] = {
        {2, false, QStringLiteral("hand 2")},
        {2, true, QStringLiteral("hand 1")},
        // Before the first hand ended the window shows what it last held.
        {1, true, QStringLiteral("last held")},
        {0, false, QStringLiteral("last held")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "hand " << c.juNum << " running " << c.handRunning);
        d.juNum = static_cast<rt::Integer>(c.juNum);
        d.g_bShowPrevResult = c.handRunning ? -1 : 0;
        score.Hide();
        score.ID[0].setCaption(QStringLiteral("last held"));
        form.AnNiu[5].fireClick();
        EXPECT_TRUE(score.Visible());
        EXPECT_EQ(score.ID[0].Caption(), c.shown);
    }
}

TEST_F(TableButtons, MinimiseButtonHidesTheWindowsAndTheLobbyButKeepsTurnAndSound) {
    client.chat.Talk->Show();
    client.chat.huifu->Show();
    client.chat.VosSet->Show();
    client.results.Score->Show();
    client.results.Hero->Show();
    s.g_iTurnSeconds = 8;
    const rt::Integer soundBefore = client.chat.g_bSoundOn;
    const int minimisesBefore = lobbyCalls(fakes::FakeLobbyLink::Call::Minimize);
    form.AnNiu[4].fireClick();
    EXPECT_EQ(form.WindowState(), 1);
    for (const ui::Form* w :
         {static_cast<ui::Form*>(&client.chat.Talk()), static_cast<ui::Form*>(&client.chat.huifu()),
          static_cast<ui::Form*>(&client.chat.VosSet()), static_cast<ui::Form*>(&client.results.Score()),
          static_cast<ui::Form*>(&client.results.Hero())})
        EXPECT_FALSE(w->Visible()) << w->Name().toStdString();
    // The main window's own F1: boss mode and the lobby minimised too.
    EXPECT_EQ(s.g_bBossMode, -1);
    EXPECT_EQ(lobbyCalls(fakes::FakeLobbyLink::Call::Minimize), minimisesBefore + 1);
    EXPECT_EQ(s.g_iTurnSeconds, 8);
    EXPECT_EQ(client.chat.g_bSoundOn, soundBefore);
}

TEST_F(TableButtons, RulesButtonOpensTheRulesPage) {
    form.AnNiu[7].fireClick();
    ASSERT_EQ(platform.launcher.urls.size(), 1);
    EXPECT_TRUE(platform.launcher.urls[0].startsWith(QStringLiteral("http://")));
    EXPECT_TRUE(platform.launcher.urls[0].endsWith(QStringLiteral("/gameinfo/orvane/index.php")));
    EXPECT_TRUE(queued().empty());
}

} // namespace
