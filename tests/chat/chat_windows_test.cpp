// The chat's floating windows: the quick phrases huifu, the history Talk and the
// sound settings VosSet; their buttons on the table; a real double-click on a phrase;
// and pictures of each window over the table.
#include "chat/sent_chat.h"
#include "input/input_fixture.h"

#include "support/screen.h"
#include "ui/qt/qt_view.h"

#include <QFontMetrics>
#include <QListWidget>
#include <QTest>

namespace {

using input_test::kOwnSeat;

constexpr rt::Byte kLeftSeat = 8;
constexpr int kAlt = 18, kC = 67, kA = 65;
constexpr int kSettingsButton = 3;

struct PropsState : props::Plugin {
    void Rec_MSG(protocol::CommandFrame&) override {}
    void rec_state(rt::Integer kind, bool state, rt::Integer) override {
        calls << QStringLiteral("rec_state %1 %2").arg(kind).arg(state);
    }
    QStringList calls;
};

class ChatWindows : public input_test::InputFixture {
protected:
    explicit ChatWindows(ui::ViewFactory* views = nullptr) : InputFixture(views) {
        s.Users[0].Nickname = QStringLiteral("小明");
        s.Users[0].VoiceGroup = QStringLiteral("27");
        s.Users[0].VoiceNo = QStringLiteral("20");
        s.Users[0].Sex = 1;
        s.Users[0].VoiceKind = 3;
        s.Users[1].Nickname = QStringLiteral("阿强");
        client.table.Players[1].SeatBit = kLeftSeat;
        client.table.Players[1].Name = QStringLiteral("aqiang");
        s.g_bInGame = -1;
        chat::HuifuForm& phrases = chat.huifu();
        for (const char* p : {"你好", "快点吧", "再见"}) phrases.List1.AddItem(QString::fromUtf8(p));
        for (const char* p : {"打得好", "不要走"}) phrases.List2.AddItem(QString::fromUtf8(p));
        // What the start-up played (the loop) is not the chat's.
        platform.audio.played.clear();
        platform.audio.log.clear();
    }

    std::vector<chat_test::ChatFrame> sent() const { return chat_test::sentChatFrames(s); }

    void doubleClick(int list, int entry) {
        chat::HuifuForm& phrases = chat.huifu();
        ui::ListBox& box = list == 1 ? phrases.List1 : phrases.List2;
        box.setListIndex(entry);
        box.fireDblClick();
    }
    QString ownVoice(const QString& suffix) const { return chat.g_sVoiceFolder + QStringLiteral("v272013") + suffix; }

    shell::Shell& s = client.shell;
    shell::MainForm& form = client.MainForm;
    chat::Chat& chat = client.chat;
};

// --- Quick phrases --------------------------------------------------------------------

struct PhraseSendCase {
    const char* name;
    int list;
    int entry;
    bool privateLine;
    rt::Integer addressee;
    const char* text;
    bool ownVoice;
};

void PrintTo(const PhraseSendCase& c, std::ostream* os) { *os << c.name; }

class PhraseSend : public ChatWindows, public ::testing::WithParamInterface<PhraseSendCase> {};

TEST_P(PhraseSend, SendsListAndNumberAndDiscardsTheTypedText) {
    const PhraseSendCase& c = GetParam();
    chat.g_bSoundOn = 0; // the own voice plays all the same
    if (c.privateLine) form.Tou_Click(1);
    form.Chat.setText(form.Chat.Text() + QStringLiteral("typed"));
    chat.huifu().Show();
    doubleClick(c.list, c.entry);

    const std::vector<chat_test::ChatFrame> frames = sent();
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].v[0], c.list);
    EXPECT_EQ(frames[0].v[1], c.addressee);
    EXPECT_EQ(frames[0].v[2], 0);
    EXPECT_EQ(frames[0].v[3], c.entry + 1);
    EXPECT_EQ(frames[0].text, QString::fromUtf8(c.text));
    EXPECT_TRUE(form.Chat.Text().isEmpty());
    EXPECT_TRUE(chat.g_sPrivatePrefix.isEmpty());
    EXPECT_FALSE(chat.huifu().Visible());
    EXPECT_EQ(platform.audio.played,
              c.ownVoice ? QStringList{ownVoice(QStringLiteral("a%1.wav").arg(c.entry + 1))} : QStringList{});
}

INSTANTIATE_TEST_SUITE_P(Cases, PhraseSend,
                         ::testing::Values(PhraseSendCase{"list1_public", 1, 1, false, 0, "小明说道: 快点吧", false},
                                           PhraseSendCase{"list2_private_own_voice", 2, 0, true, kLeftSeat,
                                                          "小明对阿强说: 打得好", true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ChatWindows, TheOwnVoiceCutsOffTheLoopAndTwoQuickPhrasesBothGo) {
    chat.PlaySoundFile(chat.g_sSoundFile[1], -1);
    doubleClick(2, 1);
    doubleClick(2, 1);
    EXPECT_EQ(sent().size(), 2u);
    EXPECT_TRUE(platform.audio.log.contains(QStringLiteral("stop ") + chat.g_sSoundFile[1]));
    EXPECT_TRUE(platform.audio.log.contains(QStringLiteral("volume %1 0").arg(ownVoice("a2.wav"))));
}

TEST_F(ChatWindows, NoPhraseFromAWatchingClientOrAnEmptyList) {
    s.g_bOnlooker = -1;
    doubleClick(1, 0);
    s.g_bOnlooker = 0;
    chat.huifu().List2.Clear();
    chat.huifu().List2.fireDblClick();
    EXPECT_TRUE(sent().empty());
    EXPECT_TRUE(platform.audio.played.isEmpty());
}

// A double-click on a phrase ends as for a player whether or not anything is sent:
// the phrase window goes and the chat box has the focus. A watcher sends nothing,
// speaks nothing and keeps the typed text.
TEST_F(ChatWindows, APhraseClickHidesThePhrasesAndFocusesTheChatBoxForAWatcherToo) {
    const struct {
        const char* name;
        rt::Integer onlooker;
        size_t frames;
        const char* boxAfter;
    } cases[] = {{"player", 0, 1, ""}, {"watcher", -1, 0, "typed"}};
    ASSERT_TRUE(form.Visible());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const size_t before = sent().size();
        platform.audio.played.clear();
        s.g_bOnlooker = c.onlooker;
        form.Chat.setText(QStringLiteral("typed"));
        form.Pic1.SetFocus();
        chat.huifu().Show();
        doubleClick(2, 1);
        EXPECT_EQ(sent().size() - before, c.frames);
        EXPECT_EQ(platform.audio.played.isEmpty(), c.frames == 0);
        EXPECT_EQ(form.Chat.Text(), QString::fromUtf8(c.boxAfter));
        EXPECT_FALSE(chat.huifu().Visible());
        EXPECT_TRUE(form.Chat.hasFocus());
    }
}

TEST_F(ChatWindows, PhraseButtonsOpenSwitchAndClose) {
    chat.Talk().Show();
    chat::HuifuForm& phrases = chat.huifu();
    form.imgword1.fireClick();
    EXPECT_FALSE(chat.Talk().Visible());
    EXPECT_TRUE(phrases.Visible());
    EXPECT_TRUE(phrases.List1.Visible());
    EXPECT_FALSE(phrases.List2.Visible());
    form.imgword2.fireClick();
    EXPECT_TRUE(phrases.Visible());
    EXPECT_TRUE(phrases.List2.Visible());
    EXPECT_FALSE(phrases.List1.Visible());
    form.imgword2.fireClick();
    EXPECT_FALSE(phrases.Visible());
    form.imgword1.fireClick();
    phrases.Label1.fireClick();
    EXPECT_FALSE(phrases.Visible());
}

// --- History window ------------------------------------------------------------------

TEST_F(ChatWindows, TheClickAreaOpensAndClosesTheHistoryWithAClickEvenWithSoundOff) {
    chat.g_bSoundOn = 0;
    const QString click = platform.programFolder.installedPath(QStringLiteral("1.wav"));
    form.Lbchat.fireClick();
    EXPECT_TRUE(chat.Talk().Visible());
    EXPECT_EQ(chat.Talk().Top(), form.Top() + form.Pic1.Top() + 0.66 * form.Pic1.Height());
    form.Lbchat.fireClick();
    EXPECT_FALSE(chat.Talk().Visible());
    EXPECT_EQ(platform.audio.played, QStringList({click, click}));
}

TEST_F(ChatWindows, AltThenCInTheHistoryClosesIt) {
    const struct {
        std::vector<int> keys;
        bool closes;
    } cases[] = {{{kAlt, kC}, true}, {{kC, kAlt}, true}, {{kAlt, kA, kC}, false}};
    for (const auto& c : cases) {
        chat::TalkForm& talk = chat.Talk();
        talk.Show();
        for (int key : c.keys) talk.Text1.fireKeyDown(key, 0);
        EXPECT_EQ(talk.Visible(), !c.closes);
        talk.Text1.fireKeyDown(kA, 0);
    }
    chat.Talk().Label1.fireClick();
    EXPECT_FALSE(chat.Talk().Visible());
}

// --- Sound settings ------------------------------------------------------------------

class SoundSettings : public ChatWindows {
protected:
    SoundSettings() {
        client.props.Prop_Obj = std::make_unique<PropsState>();
        client.props.Prop_GameDllState = 1;
    }
    PropsState& plugin() { return static_cast<PropsState&>(*client.props.Prop_Obj); }
    int shown(int row) { return chat.VosSet().Command2[row].picture().resourceId(); }
};

TEST_F(SoundSettings, LaidOutWithItsButtonsAndTheSwitchesAsTheyStand) {
    chat.g_bSoundToggle2 = 0;
    chat::VosSetForm& dialog = chat.VosSet();
    EXPECT_EQ(dialog.Command1[0].picture().resourceId(), 130);
    EXPECT_EQ(dialog.Command1[1].picture().resourceId(), 132);
    EXPECT_EQ(dialog.Command1[1].Left(), 28 + 1.4 * 65);
    for (int row = 0; row < 4; ++row) {
        EXPECT_TRUE(dialog.Command2[row].Visible());
        EXPECT_EQ(dialog.Command2[row].Left(), dialog.Image1[row].Left() + dialog.Image1[row].Width() + 20);
    }
    EXPECT_EQ(shown(0), 134);
    EXPECT_EQ(shown(1), 135);
    EXPECT_EQ(shown(3), 137);
    // The boss key switched the effects off behind the dialog's back; opening it shows that.
    chat.g_bSoundOn = 0;
    form.AnNiu_Click(kSettingsButton);
    EXPECT_TRUE(dialog.Visible());
    EXPECT_EQ(shown(2), 135);
}

TEST_F(SoundSettings, CancelSwitchesBackTheRowsChangedAnOddNumberOfTimes) {
    chat::VosSetForm& dialog = chat.VosSet();
    dialog.Show();
    dialog.Command2[2].fireClick(); // effects off
    dialog.Command2[1].fireClick();
    dialog.Command2[1].fireClick(); // twice: unchanged
    EXPECT_EQ(chat.g_bSoundOn, 0);
    EXPECT_EQ(shown(2), 135);
    dialog.Command1[1].fireClick();
    EXPECT_FALSE(dialog.Visible());
    EXPECT_EQ(chat.g_bSoundOn, -1);
    EXPECT_EQ(shown(2), 134);
    EXPECT_EQ(chat.g_bSoundToggle2, -1);
    // The plug-in hears the switch and the restored value.
    EXPECT_EQ(plugin().calls, QStringList({"rec_state 1 0", "rec_state 1 1"}));
    // OK keeps a change; the next Cancel has nothing to undo.
    dialog.Command2[2].fireClick();
    dialog.Command1[0].fireClick();
    dialog.Command1[1].fireClick();
    EXPECT_EQ(chat.g_bSoundOn, 0);
}

TEST_F(SoundSettings, TheMusicRowStopsTheSoundAndRestartsTheLoopWithEffectsOff) {
    chat::VosSetForm& dialog = chat.VosSet();
    chat.g_bSoundOn = 0;
    platform.audio.log.clear();
    dialog.Command2[0].fireClick();
    EXPECT_EQ(chat.g_bLoopMusicOn, 0);
    EXPECT_EQ(shown(0), 135);
    EXPECT_FALSE(platform.audio.log.filter(QStringLiteral("stop ")).isEmpty());
    platform.audio.played.clear();
    dialog.Command2[0].fireClick();
    EXPECT_EQ(chat.g_bLoopMusicOn, -1);
    EXPECT_EQ(platform.audio.played, QStringList{chat.g_sSoundFile[1]});
    EXPECT_TRUE(platform.audio.log.contains(QStringLiteral("volume %1 0").arg(chat.g_sSoundFile[1])));
}

TEST_F(SoundSettings, TheDialectRowKeepsTheOneVoiceSet) {
    s.Users[2].VoiceGroup = QStringLiteral("00");
    chat.VosSet().Command2[3].fireClick();
    for (int i = 0; i < 4; ++i) EXPECT_EQ(s.Users[i].VoiceGroup, QStringLiteral("27"));
    EXPECT_EQ(shown(3), 137);
    EXPECT_TRUE(chat.g_sVoiceFolder.endsWith(QStringLiteral("pelloramj/")));
}

// --- Real input and pictures --------------------------------------------------------

class ChatWindowsReal : private input_test::RealViews, public ChatWindows {
protected:
    ChatWindowsReal() : ChatWindows(&views) {}
};

TEST_F(ChatWindowsReal, ADoubleClickOnAPhraseSendsIt) {
    form.imgword1.fireClick();
    auto* list = qobject_cast<QListWidget*>(ui::qt::widgetOf(chat.huifu().List1));
    ASSERT_NE(list, nullptr);
    const QRect item = list->visualItemRect(list->item(2));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, item.center());
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, item.center());
    const std::vector<chat_test::ChatFrame> frames = sent();
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].v[3], 3);
    EXPECT_EQ(frames[0].text, QStringLiteral("小明说道: 再见"));
}

// The history wraps a long line into rows as wide as its list, counting characters
// (a wide one as two narrow ones); in this font a row of narrow characters (capital
// letters here; digits where the fonts are hinted to whole pixels) comes out a little
// wider than the list and still shows to its last character: two rows that differ
// only in their last characters look different.
TEST_F(ChatWindowsReal, AWrappedHistoryRowShowsToItsLastCharacter) {
    ui::ListBox& history = chat.Talk().Text1;
    auto* list = qobject_cast<QListWidget*>(ui::qt::widgetOf(history));
    ASSERT_NE(list, nullptr);
    const auto rowEndingWith = [&](const QString& end) {
        history.Clear();
        QString row;
        for (int i = 0; row.size() + end.size() < 44; ++i) row += QChar(u'A' + i % 26);
        chat.AddHistoryLines(row + end, 44);
        EXPECT_EQ(history.ListCount(), 1) << "the row is as wide as the history wraps";
        EXPECT_GT(QFontMetrics(list->font()).horizontalAdvance(list->item(0)->text()), list->viewport()->width())
            << "the row is wider than the list in this font";
        return list->viewport()->grab(list->visualItemRect(list->item(0)) & list->viewport()->rect()).toImage();
    };
    EXPECT_NE(rowEndingWith(QStringLiteral("XYZ")), rowEndingWith(QStringLiteral("QRS")));
}

class ChatWindowsScreen : public support::ScreenTest {};

TEST_F(ChatWindowsScreen, TheChatWindowsOverTheTable) {
    platform.lobby.windows.insert(QStringLiteral("雀友大厅一号桌"));
    start(support::sampleCommandLine(QStringLiteral("alice")));
    platform.gameSocket.state = platform::TcpSocket::Connected;
    seatThroughFrames(support::sampleProfiles());
    ASSERT_FALSE(platform.terminator.ended);
    Client& c = *client;
    c.shell.g_bInGame = -1;
    c.MainForm.Tou_Click(1);
    c.MainForm.Chat.setText(c.MainForm.Chat.Text() + QStringLiteral("出牌快一点"));
    for (const char* line : {"系统提示: 欢迎来到雀友大厅", "阿强说道: 大家好", "你说道: 你好"})
        c.chat.AddSystemMessage(QString::fromUtf8(line));
    save(tableWith({}), QStringLiteral("chat_line.png"));

    c.MainForm.Lbchat_Click();
    save(tableWith({&c.chat.Talk()}), QStringLiteral("chat_talk.png"));
    c.MainForm.imgword1_Click();
    for (const char* p : {"你好，很高兴见到你", "快点吧，等得花儿都谢了", "再见了，我会想念大家的"})
        c.chat.huifu().List1.AddItem(QString::fromUtf8(p));
    save(tableWith({&c.chat.huifu()}), QStringLiteral("chat_huifu.png"));
    c.chat.huifu().Hide();
    c.MainForm.AnNiu_Click(kSettingsButton);
    save(tableWith({&c.chat.VosSet()}), QStringLiteral("chat_vosset.png"));
}

} // namespace
