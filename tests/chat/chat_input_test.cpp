// The chat line under the table: Enter and the send button, the private prefix from
// the avatars, Backspace into the prefix, the 800 ms pause, the history's trim, the
// chat box's boss key, and real keys typed into the chat box's window.
#include "chat/sent_chat.h"
#include "input/input_fixture.h"

#include "ui/qt/qt_view.h"

#include <QLineEdit>
#include <QTest>

namespace {

using input_test::kOwnSeat;

constexpr int kEnter = 13, kBackspace = 8;
constexpr rt::Byte kLeftSeat = 8;

class ChatInput : public input_test::InputFixture {
protected:
    explicit ChatInput(ui::ViewFactory* views = nullptr) : InputFixture(views) {
        s.Users[0].Nickname = QStringLiteral("小明");
        s.Users[1].Nickname = QStringLiteral("阿强");
        s.Users[2].Nickname = QStringLiteral("老王");
        client.table.Players[1].SeatBit = kLeftSeat;
        client.table.Players[1].Name = QStringLiteral("aqiang");
        client.table.Players[2].SeatBit = 1;
        client.table.Players[2].Name = QStringLiteral("laowang");
        s.g_bInGame = -1;
    }

    std::vector<chat_test::ChatFrame> sent() const { return chat_test::sentChatFrames(s); }

    void press(int key) { form.Chat.fireKeyPress(key); }
    QStringList history() { return client.chat.Talk().Text1.items(); }

    shell::Shell& s = client.shell;
    shell::MainForm& form = client.MainForm;
    chat::Chat& chat = client.chat;
};

struct EnterCase {
    const char* name;
    int partner; // avatar clicked first (0: none)
    QString box; // "%p" stands for the prefix
    bool sends;
    int addressee;
    QString line;
};

void PrintTo(const EnterCase& c, std::ostream* os) { *os << c.name; }

class Enter : public ChatInput, public ::testing::WithParamInterface<EnterCase> {};

TEST_P(Enter, FormsTheLineOrSendsNothing) {
    const EnterCase& c = GetParam();
    chat.g_bChatAllowed = -1;
    if (c.partner) form.Tou_Click(c.partner);
    form.Chat.setText(QString(c.box).replace(QStringLiteral("%p"), chat.g_sPrivatePrefix));
    press(kEnter);

    const std::vector<chat_test::ChatFrame> frames = sent();
    ASSERT_EQ(frames.size(), c.sends ? 1u : 0u);
    if (c.sends) {
        EXPECT_EQ(frames[0].seatBit, kOwnSeat);
        EXPECT_EQ(frames[0].v[0], 0);
        EXPECT_EQ(frames[0].v[1], c.addressee);
        EXPECT_EQ(frames[0].v[2], 0);
        EXPECT_EQ(frames[0].v[3], 0);
        EXPECT_EQ(frames[0].text, c.line);
    }
    // Either way the box empties, the private chat ends and sending pauses.
    EXPECT_TRUE(form.Chat.Text().isEmpty());
    EXPECT_TRUE(chat.g_sPrivatePrefix.isEmpty());
    EXPECT_TRUE(s.g_sChatText.isEmpty());
    EXPECT_EQ(chat.g_bChatAllowed, 0);
    EXPECT_TRUE(form.TimerChat.Enabled());
}

const QString kLong = QString(100, u'a');

INSTANTIATE_TEST_SUITE_P(
    Cases, Enter,
    ::testing::Values(EnterCase{"empty", 0, "", false, 0, ""}, EnterCase{"blank", 0, "   ", false, 0, ""},
                      EnterCase{"prefix_only", 1, "%p  ", false, 0, ""},
                      EnterCase{"public", 0, "大家好", true, 0, "小明说道: 大家好"},
                      EnterCase{"private", 1, "%p快点", true, kLeftSeat, "小明对阿强说: 快点"},
                      EnterCase{"prefix_not_at_the_front", 1, "嗨%p", true, 0, "小明说道: 嗨你对阿强说: "},
                      // The send path cuts the whole line to 100 characters.
                      EnterCase{"over_100_characters", 0, kLong, true, 0, ("小明说道: " + kLong).left(100)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ChatInput, AWatchingClientsEnterSendsNothingAndKeepsTheText) {
    s.g_bOnlooker = -1;
    chat.g_bChatAllowed = -1;
    form.Chat.setText(QStringLiteral("hi"));
    press(kEnter);
    form.AnNiu_Click(0);
    EXPECT_TRUE(sent().empty());
    EXPECT_EQ(form.Chat.Text(), QStringLiteral("hi"));
}

TEST_F(ChatInput, SendingPausesFor800MillisecondsAfterEachEnter) {
    chat.g_bChatAllowed = -1;
    form.Chat.setText(QStringLiteral("one"));
    press(kEnter);
    form.Chat.setText(QStringLiteral("two"));
    platform.timers.advance(799);
    press(kEnter);
    // Too fast: a warning in the history, the text stays.
    EXPECT_EQ(sent().size(), 1u);
    EXPECT_EQ(form.Chat.Text(), QStringLiteral("two"));
    EXPECT_EQ(history().last(), QStringLiteral("（发送消息太快！）"));
    EXPECT_EQ(chat.Talk().Text1.TopIndex(), chat.Talk().Text1.ListCount() - 1);

    platform.timers.advance(1);
    EXPECT_EQ(chat.g_bChatAllowed, -1);
    EXPECT_FALSE(form.TimerChat.Enabled());
    press(kEnter);
    ASSERT_EQ(sent().size(), 2u);
    EXPECT_EQ(sent()[1].text, QStringLiteral("小明说道: two"));
}

TEST_F(ChatInput, AnEmptyBoxWithinThePauseAddsNoWarning) {
    chat.g_bChatAllowed = 0;
    press(kEnter);
    EXPECT_TRUE(history().isEmpty());
}

TEST_F(ChatInput, SendButtonSendsTheSameLinesButKeepsABlankBox) {
    chat.g_bChatAllowed = 0; // the pause is the Enter key's only
    form.Tou_Click(2);
    form.Chat.setText(chat.g_sPrivatePrefix + QStringLiteral("走了"));
    form.AnNiu_Click(0);
    form.Chat.setText(QStringLiteral("  "));
    form.AnNiu_Click(0);
    const std::vector<chat_test::ChatFrame> frames = sent();
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].v[1], 1);
    EXPECT_EQ(frames[0].text, QStringLiteral("小明对老王说: 走了"));
    EXPECT_EQ(form.Chat.Text(), QStringLiteral("  "));
}

TEST_F(ChatInput, AvatarClicksSwapThePrefixAndKeepTheTypedText) {
    form.Chat.setText(QStringLiteral("hello"));
    form.Tou_Click(1);
    EXPECT_EQ(form.Chat.Text(), QStringLiteral("你对阿强说: hello"));
    EXPECT_EQ(chat.g_sPrivatePartner, QStringLiteral("aqiang"));
    form.Tou_Click(2);
    EXPECT_EQ(form.Chat.Text(), QStringLiteral("你对老王说: hello"));
    EXPECT_EQ(chat.g_sPrivatePartner, QStringLiteral("laowang"));
    EXPECT_EQ(form.Chat.SelStart(), form.Chat.Text().size());
}

TEST_F(ChatInput, AvatarClicksThatChangeNothing) {
    const struct {
        const char* name;
        int index;
        bool inGame;
    } cases[] = {{"own seat", 0, true}, {"empty seat", 3, true}, {"not in a game", 1, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        s.g_bInGame = c.inGame ? -1 : 0;
        form.Chat.setText(QStringLiteral("x"));
        form.Tou_Click(c.index);
        EXPECT_EQ(form.Chat.Text(), QStringLiteral("x"));
        EXPECT_TRUE(chat.g_sPrivatePrefix.isEmpty());
    }
}

// Backspace as the box does it: the key press, then the box's own edit.
TEST_F(ChatInput, BackspaceIntoThePrefixRemovesItWholeAndKeepsTheRest) {
    form.Chat.setText(QStringLiteral("abc"));
    form.Tou_Click(1);
    const int prefix = static_cast<int>(chat.g_sPrivatePrefix.size());
    // The caret after the typed text: one character goes as usual.
    form.Chat.setSelStart(prefix + 3);
    press(kBackspace);
    form.Chat.userEdited(chat.g_sPrivatePrefix + QStringLiteral("ab"), prefix + 2);
    EXPECT_EQ(form.Chat.Text(), chat.g_sPrivatePrefix + QStringLiteral("ab"));
    // The caret right after the prefix: the prefix goes, the line is public again.
    form.Chat.setSelStart(prefix);
    press(kBackspace);
    form.Chat.userEdited(chat.g_sPrivatePrefix.chopped(1) + QStringLiteral("ab"), prefix - 1);
    EXPECT_EQ(form.Chat.Text(), QStringLiteral("ab"));
    EXPECT_EQ(form.Chat.SelStart(), 2);
    EXPECT_TRUE(chat.g_sPrivatePrefix.isEmpty());
    EXPECT_TRUE(chat.g_sPrivatePartner.isEmpty());
}

TEST_F(ChatInput, AnyKeyDropsTheOldestLinesAbove100) {
    ui::ListBox& lines = chat.Talk().Text1;
    for (int i = 0; i < 100; ++i) lines.AddItem(QStringLiteral("line %1").arg(i));
    press('a');
    EXPECT_EQ(lines.ListCount(), 100);
    lines.AddItem(QStringLiteral("line 100"));
    lines.AddItem(QStringLiteral("line 101"));
    press('a');
    EXPECT_EQ(lines.ListCount(), 100);
    EXPECT_EQ(lines.List(0), QStringLiteral("line 2"));
    EXPECT_EQ(lines.List(99), QStringLiteral("line 101"));

    // The too-fast warning is added under the same rule.
    form.Chat.setText(QStringLiteral("hi"));
    chat.g_bChatAllowed = 0;
    press(kEnter);
    EXPECT_EQ(lines.ListCount(), 100);
    EXPECT_EQ(lines.List(0), QStringLiteral("line 3"));
    EXPECT_EQ(lines.List(99), QStringLiteral("（发送消息太快！）"));
}

TEST_F(ChatInput, F1InTheChatBoxIsTheBossKeyAndF3GoesToThePlugIn) {
    input_test::RecordingPlugin& plugin = loadPlugin();
    form.Chat.fireKeyDown(114, 0);
    EXPECT_EQ(plugin.calls, QStringList{"SetKeyDown 114"});
    for (ui::Form* w : {static_cast<ui::Form*>(&chat.Talk()), static_cast<ui::Form*>(&chat.huifu()),
                        static_cast<ui::Form*>(&chat.VosSet()), static_cast<ui::Form*>(&client.results.Score())})
        w->Show();
    s.g_iTurnSeconds = 8;
    chat.g_bSoundOn = -1;
    form.Chat.fireKeyDown(112, 0);
    EXPECT_EQ(plugin.calls, QStringList({"SetKeyDown 114", "SetKeyDown 112"}));
    EXPECT_EQ(s.g_bBossMode, -1);
    EXPECT_EQ(s.g_iTurnSeconds, 0);
    EXPECT_EQ(chat.g_bSoundOn, 0);
    EXPECT_EQ(form.WindowState(), 1);
    EXPECT_FALSE(chat.Talk().Visible());
    EXPECT_FALSE(chat.huifu().Visible());
    EXPECT_FALSE(chat.VosSet().Visible());
    EXPECT_FALSE(client.results.Score().Visible());
}

// --- Real input --------------------------------------------------------------------------

class ChatRealInput : private input_test::RealViews, public ChatInput {
protected:
    ChatRealInput() : ChatInput(&views) {}
    QLineEdit* box() { return qobject_cast<QLineEdit*>(ui::qt::widgetOf(form.Chat)); }
};

TEST_F(ChatRealInput, TypedLineAndEnterQueueTheChatFrame) {
    ASSERT_NE(box(), nullptr);
    chat.g_bChatAllowed = -1;
    form.Tou_Click(1);
    EXPECT_EQ(chat.Prop_ChatFocused(), -1);
    QTest::keyClicks(box(), QStringLiteral("hi all"));
    EXPECT_EQ(form.Chat.Text(), chat.g_sPrivatePrefix + QStringLiteral("hi all"));
    QTest::keyClick(box(), Qt::Key_Return);
    const std::vector<chat_test::ChatFrame> frames = sent();
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].v[1], kLeftSeat);
    EXPECT_EQ(frames[0].text, QStringLiteral("小明对阿强说: hi all"));
    EXPECT_TRUE(box()->text().isEmpty());
}

TEST_F(ChatRealInput, BackspaceRightAfterThePrefixMakesTheLinePublic) {
    ASSERT_NE(box(), nullptr);
    form.Tou_Click(1);
    QTest::keyClicks(box(), QStringLiteral("ok"));
    box()->setCursorPosition(static_cast<int>(chat.g_sPrivatePrefix.size()));
    QTest::keyClick(box(), Qt::Key_Backspace);
    EXPECT_EQ(form.Chat.Text(), QStringLiteral("ok"));
    EXPECT_TRUE(chat.g_sPrivatePrefix.isEmpty());
}

} // namespace
