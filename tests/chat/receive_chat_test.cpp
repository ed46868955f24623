// The chat receiver: received chat frames taken by the shell's ReceiveFrame and
// shown in the history, the two-line box, bubbles and voices; props messages inside
// chat frames.
#include "client/client.h"
#include "support/fakes.h"
#include "support/frame_builder.h"

#include "runtime/gbk.h"

#include <QFile>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

using frames::FrameBuilder;
using protocol::kFrameSize;

class Receive : public ::testing::Test {
protected:
    Receive() { sh.g_bLinkReady = -1; }

    // Delivers one frame and takes it, as the scheduler's receive task would.
    void receive(const FrameBuilder& frame) {
        platform.gameSocket.deliver(frame.data());
        ASSERT_GE(protocol::ringBytesWaiting(sh.g_lRecvWrite, sh.g_lRecvRead), kFrameSize);
        sh.ReceiveFrame(sh.ReceiveRing);
    }

    fakes::FakePlatform platform;
    Client client{platform.services()};
    shell::Shell& sh = client.shell;
};

// --- Chat lines -----------------------------------------------------------------------------

class ChatReceive : public Receive {
protected:
    ChatReceive() {
        client.chat.InitSoundFiles();
        client.table.Players[0].SeatBit = 1;
        protocol::UserInfo& me = sh.Users[0];
        me.Nickname = QStringLiteral("小明");
        me.Title = QStringLiteral("高手");
        // The seat with bit 2 sits at display position 3 for a local player with bit 1.
        protocol::UserInfo& right = sh.Users[3];
        right.VoiceGroup = QStringLiteral("27");
        right.VoiceNo = QStringLiteral("20");
        right.Sex = 1;
        right.VoiceKind = 3;
        client.chat.huifu().List1.AddItem(QStringLiteral("你好"));
        client.chat.huifu().List1.AddItem(QStringLiteral("快点吧"));
        client.chat.huifu().List2.AddItem(QStringLiteral("再见"));
    }

    QString voice(const QString& name) const { return client.chat.g_sVoiceFolder + name; }
    QStringList history() { return client.chat.Talk().Text1.items(); }
    QString sysmsg(int i) const { return client.MainForm.Sysmsg[i].List(0); }
};

TEST_F(ChatReceive, OwnLineShowsTheOwnNameAsYouWithoutBubbleVoiceOrBlink) {
    receive(frames::chatFrame(1, QStringLiteral("[高手]小明说道: 小明来了")));
    EXPECT_EQ(sh.info.SeatBit, 0);
    EXPECT_EQ(history(), QStringList{QStringLiteral("你说道: 你来了 ")});
    EXPECT_EQ(sysmsg(0), QStringLiteral("你说道: 你来了"));
    EXPECT_TRUE(client.chat.openSpeakBoxes().empty());
    EXPECT_TRUE(platform.audio.played.isEmpty());
    EXPECT_EQ(sh.g_iChatBlink, 0);
}

// Before the own nickname is known, "[title]" alone is the own name; with neither
// title nor nickname nothing is replaced.
TEST_F(ChatReceive, WithoutANicknameOnlyTheBracketedTitleReadsAsYou) {
    const struct {
        const char* title;
        const char* line;
        const char* shown;
    } cases[] = {
        {"高手", "[高手]说道: 来了", "你说道: 来了"},
        {"", "[]说道: 来了", "[]说道: 来了"},
    };
    for (const auto& c : cases) {
        sh.Users[0].Nickname.clear();
        sh.Users[0].Title = QString::fromUtf8(c.title);
        receive(frames::chatFrame(1, QString::fromUtf8(c.line)));
        EXPECT_EQ(sysmsg(0), QString::fromUtf8(c.shown)) << c.line;
        client.MainForm.Sysmsg[0].Clear();
    }
}

TEST_F(ChatReceive, SystemLinesKeepTheBareNicknameAndLinesAreFiltered) {
    receive(frames::chatFrame(2, QStringLiteral("系统提示: 小明 和 [高手]小明 fuck好")));
    EXPECT_EQ(sysmsg(0), QStringLiteral("系统提示: 小明 和 你 好"));
    EXPECT_EQ(sh.g_iChatBlink, 8);
    EXPECT_EQ(sh.info.SeatBit, 3);
}

// The own name reads as "你" for a player only: a watcher's position 0 holds the
// watched player (小明 here), whose lines, phrases and private lines keep the name.
TEST_F(ChatReceive, OnlyAPlayerSeesItsOwnNameAsYouAndAWatcherNoneAtAll) {
    const struct {
        const char* name;
        int seatBit;
        int list;
        const char* line;
        const char* asPlayer;
    } cases[] = {
        {"own line", 1, 0, "[高手]小明说道: 小明来了", "你说道: 你来了"},
        {"own phrase", 1, 1, "小明说道: 运气来了挡不住。", "你说道: 运气来了挡不住。"},
        {"private line to the own seat", 2, 0, "阿强对小明说: 快点", "阿强对你说: 快点"},
        {"own private line", 1, 0, "小明对阿强说: 好的", "你对阿强说: 好的"},
        {"system line", 2, 0, "系统提示: 小明 和 [高手]小明", "系统提示: 小明 和 你"},
    };
    for (const bool watching : {false, true}) {
        sh.g_bOnlooker = watching ? -1 : 0;
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << c.name << (watching ? ", watching" : ""));
            client.chat.Talk().Text1.Clear();
            for (int i = 0; i < 2; ++i) client.MainForm.Sysmsg[i].Clear();
            receive(frames::chatFrame(c.seatBit, QString::fromUtf8(c.line), c.list, c.list));
            const QString shown = QString::fromUtf8(watching ? c.line : c.asPlayer);
            EXPECT_EQ(sysmsg(0), shown);
            EXPECT_EQ(history(), QStringList{shown + u' '});
        }
    }
}

TEST_F(ChatReceive, QuickPhraseOfAnotherSeatShowsABubbleAndSpeaksBothVoices) {
    receive(frames::chatFrame(2, QStringLiteral("阿强说道: 快点吧"), 1, 2).value(2, 'a'));
    ASSERT_EQ(client.chat.openSpeakBoxes().size(), 1u);
    const chat::SpeakBoxForm& box = *client.chat.openSpeakBoxes().front();
    EXPECT_EQ(box.Tag(), QStringLiteral("speak3"));
    EXPECT_EQ(box.labPhrase.Caption(), QStringLiteral("快点吧"));
    EXPECT_EQ(box.Left(), client.MainForm.Left() + 11400 * sh.g_fScaleX); // beside the right seat
    EXPECT_EQ(std::make_tuple(box.m_iPerc, box.m_iFadeIn, box.m_iFadeOut, box.m_iShowTime),
              std::make_tuple(210, 8, 4, 2000));
    EXPECT_EQ(platform.audio.played, QStringList({voice(QStringLiteral("v272013"
                                                                       "00102.wav")),
                                                  voice(QStringLiteral("v272013a2.wav"))}));
    EXPECT_TRUE(platform.audio.log.contains(QStringLiteral("volume %1 -800").arg(voice("v27201300102.wav"))));
    EXPECT_TRUE(platform.audio.log.contains(QStringLiteral("volume %1 0").arg(voice("v272013a2.wav"))));
    EXPECT_EQ(history(), QStringList{QStringLiteral("阿强说道: 快点吧 ")});
}

struct PhraseCase {
    const char* name;
    int list;
    int phrase;
    int secondVoiceLetter;
    bool soundOn;
    bool minimised;
    rt::Byte ownSeatBit;
    QString voiceGroup;
    bool bubble;
    QStringList played; // names under the voice folder
};

void PrintTo(const PhraseCase& c, std::ostream* os) { *os << c.name; }

class QuickPhrase : public ChatReceive, public ::testing::WithParamInterface<PhraseCase> {};

TEST_P(QuickPhrase, BubbleAndVoicesFollowTheirConditions) {
    const PhraseCase& c = GetParam();
    client.chat.g_bSoundOn = c.soundOn ? -1 : 0;
    client.MainForm.setWindowState(c.minimised ? 1 : 0);
    client.table.Players[0].SeatBit = c.ownSeatBit;
    sh.Users[3].VoiceGroup = c.voiceGroup;
    receive(frames::chatFrame(2, QStringLiteral("x"), c.list, c.phrase).value(2, c.secondVoiceLetter));
    EXPECT_EQ(!client.chat.openSpeakBoxes().empty(), c.bubble);
    QStringList expected;
    for (const QString& name : c.played) expected.append(voice(name));
    EXPECT_EQ(platform.audio.played, expected);
}

INSTANTIATE_TEST_SUITE_P(
    Conditions, QuickPhrase,
    ::testing::Values(
        PhraseCase{"list2_speaks_once", 2, 1, 'a', true, false, 1, "27", true, {"v27201300201.wav"}},
        PhraseCase{"sound_off_no_voice", 1, 1, 'b', false, false, 1, "27", true, {}},
        PhraseCase{"minimised_no_bubble", 2, 1, 'a', true, true, 1, "27", false, {}},
        PhraseCase{"missing_entry_is_empty", 1, 5, 'a', true, false, 1, "27", false, {"v272013a5.wav"}},
        PhraseCase{"own_seat_unknown", 2, 1, 'a', true, false, 0, "27", false, {}},
        PhraseCase{"letter_zero_names_no_file", 1, 1, 0, true, false, 1, "27", true, {"v27201300101.wav"}},
        PhraseCase{"letter_not_alphanumeric", 1, 1, '/', true, false, 1, "27", true, {"v27201300101.wav"}},
        PhraseCase{"voice_group_with_a_path_plays_nothing", 1, 1, 'a', true, false, 1, "../x", true, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// Only a second voice that plays cuts off the single sound: with the effects off or
// no letter to name the file, the background loop plays on.
TEST_F(ChatReceive, TheLoopPlaysOnUnlessTheSecondVoiceTakesTheSingleSound) {
    const struct {
        bool soundOn;
        int letter;
        bool stops;
    } cases[] = {{true, 'a', true}, {false, 'a', false}, {true, '/', false}, {true, 0, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "sound " << c.soundOn << " letter " << c.letter);
        client.chat.g_bSoundOn = -1;
        client.chat.PlaySoundFile(client.chat.g_sSoundFile[1], -1);
        client.chat.g_bSoundOn = c.soundOn ? -1 : 0;
        platform.audio.log.clear();
        receive(frames::chatFrame(2, QStringLiteral("x"), 1, 1).value(2, c.letter));
        EXPECT_EQ(!platform.audio.log.filter(QStringLiteral("stop ") + client.chat.g_sSoundFile[1]).isEmpty(), c.stops);
    }
}

TEST_F(ChatReceive, ControlCharactersBecomeBlanksSoALineStaysOneLine) {
    receive(frames::chatFrame(2, QStringLiteral("a\r\nb\tc")));
    EXPECT_EQ(sysmsg(0), QStringLiteral("a  b c"));
    EXPECT_EQ(history(), QStringList{QStringLiteral("a  b c ")});
}

// The phrase lists come from chat.ini in the program folder, read when the receiver
// first looks a phrase up.
TEST(ChatReceivePhraseFile, PhrasesOfAnotherSeatComeFromChatIni) {
    fakes::FakePlatform platform;
    QFile file(platform.programFolder.dir.filePath(QStringLiteral("chat.ini")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(gbk::encode(QStringLiteral("[Phrase1]\r\nnum=3\r\n1=你好\r\n3=快点吧\r\n"
                                          "[Phrase2]\r\nnum=1\r\n1=再见\r\n")));
    file.close();
    Client client(platform.services());
    client.shell.g_bLinkReady = -1;
    client.table.Players[0].SeatBit = 1;
    platform.gameSocket.deliver(frames::chatFrame(2, QStringLiteral("阿强说道: 快点吧"), 1, 3).data());
    client.shell.ReceiveFrame(client.shell.ReceiveRing);

    ASSERT_EQ(client.chat.openSpeakBoxes().size(), 1u);
    EXPECT_EQ(client.chat.openSpeakBoxes().front()->labPhrase.Caption(), QStringLiteral("快点吧"));
    // A key missing below num keeps the numbers in place as an empty phrase.
    EXPECT_EQ(client.chat.huifu().List1.items(),
              QStringList({QStringLiteral("你好"), QString(), QStringLiteral("快点吧")}));
    EXPECT_EQ(client.chat.huifu().List2.items(), QStringList{QStringLiteral("再见")});
}

TEST(ChatReceivePhraseFile, TheCountIsTheLeadingNumberOfNumRounded) {
    struct CountCase {
        const char* num; // nullptr: no num key
        int phrases;
    };
    const CountCase cases[] = {{"2", 2}, {" 2 ", 2}, {"2.5", 2},   {"3.5", 4}, {"1x", 1},
                               {"x", 0}, {"", 0},    {nullptr, 0}, {"-2", 0},  {"99999", 0}};
    for (const CountCase& c : cases) {
        SCOPED_TRACE(c.num ? c.num : "(missing)");
        fakes::FakePlatform platform;
        QFile file(platform.programFolder.dir.filePath(QStringLiteral("chat.ini")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("[Phrase2]\r\n");
        if (c.num) file.write(QByteArray("num=") + c.num + "\r\n");
        file.write("1=a\r\n2=b\r\n");
        file.close();
        Client client(platform.services());
        EXPECT_EQ(client.chat.huifu().List2.ListCount(), c.phrases);
        EXPECT_EQ(client.chat.huifu().List1.ListCount(), 0);
    }
}

TEST_F(ChatReceive, PropsMessagesGoToTheLoadedPlugInAndAreNotShown) {
    struct RecordingPlugin : props::Plugin {
        void Rec_MSG(protocol::CommandFrame& frame) override { frames.push_back(frames::toBytes(frame)); }
        std::vector<QByteArray> frames;
    };
    auto plugin = std::make_unique<RecordingPlugin>();
    RecordingPlugin* seen = plugin.get();
    client.props.Prop_Obj = std::move(plugin);

    struct MarkerCase {
        std::uint32_t marker;
        int dllState;
        bool handed;
        bool shown;
    };
    const MarkerCase cases[] = {{272, 1, true, false},   {260, 2, true, false}, {272, 0, false, false},
                                {260, -1, false, false}, {273, 1, false, true}, {0x01100000, 1, false, true}};
    for (const MarkerCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "marker " << c.marker << " state " << c.dllState);
        seen->frames.clear();
        client.chat.Talk().Text1.Clear();
        client.props.Prop_GameDllState = static_cast<rt::Integer>(c.dllState);
        const FrameBuilder frame = frames::chatFrame(2, QStringLiteral("item")).u32be(236, c.marker);
        receive(frame);
        EXPECT_EQ(seen->frames.size(), c.handed ? 1u : 0u);
        if (c.handed) { EXPECT_EQ(seen->frames.front(), frame.data()); }
        EXPECT_EQ(client.chat.Talk().Text1.ListCount() > 0, c.shown);
    }
}

TEST_F(ChatReceive, TextIsReadFromBytes16To215AndEndsAtItsFirstNul) {
    struct TextCase {
        QByteArray payload;
        QString expected;
    };
    const QByteArray ma("\xC2\xE9");
    const TextCase cases[] = {
        {ma.repeated(110), QString(100, QChar(0x9EBB))},
        // A double-byte character starting at byte 215 takes byte 216 too.
        {"a" + ma.repeated(100), "a" + QString(100, QChar(0x9EBB))},
        {QByteArray(200, 'q') + "tail", QString(200, u'q')},
        {QByteArray("ab\0cd", 5), QStringLiteral("ab")},
    };
    for (const TextCase& c : cases) {
        client.chat.Talk().Text1.Clear();
        receive(FrameBuilder(19).seatBit(1).bytes(16, c.payload.left(244)));
        QString joined;
        for (const QString& line : history()) joined += line.chopped(1);
        EXPECT_EQ(joined, c.expected);
    }
}

TEST_F(ChatReceive, LongLinesWrapInTheHistoryAndTheBoxKeepsTheLastTwoLinesOf45Characters) {
    receive(frames::chatFrame(2, QString(50, u'a')));
    EXPECT_EQ(history(), QStringList({QString(46, u'a') + u' ', QStringLiteral("aaaa ")}));
    EXPECT_EQ(client.chat.Talk().Text1.TopIndex(), 1);
    EXPECT_EQ(sysmsg(0), QString(45, u'a') + u'…');
    EXPECT_EQ(client.MainForm.Sysmsg[1].ListCount(), 0);

    receive(frames::chatFrame(2, QStringLiteral("second")));
    EXPECT_EQ(sysmsg(0), QString(45, u'a') + u'…');
    EXPECT_EQ(sysmsg(1), QStringLiteral("second"));

    receive(frames::chatFrame(2, QStringLiteral("third")));
    EXPECT_EQ(sysmsg(0), QStringLiteral("second"));
    EXPECT_EQ(sysmsg(1), QStringLiteral("third"));
    EXPECT_EQ(client.MainForm.Sysmsg[0].ListCount(), 1);
    EXPECT_EQ(client.MainForm.Sysmsg[1].ListCount(), 1);
}

// A line longer than the box's 45 characters shows its first 45 and ends in "…",
// whatever its script; a line of 45 is shown whole.
TEST_F(ChatReceive, TheSystemBoxCutsALongLineWithAnEllipsisInEveryScript) {
    const QString digits = QStringLiteral("0123456789").repeated(10);
    const QString latin = QStringLiteral("The quick brown fox jumps over the lazy dog. ").repeated(3);
    const QString chinese = QStringLiteral("玩家出牌太慢了请快一点").repeated(9);
    const QString mixed = QStringLiteral("玩家demo出了3万，").repeated(9);
    const struct {
        const char* name;
        QString line;
        QString shown;
    } cases[] = {
        {"digits", digits.left(92), digits.left(45) + u'…'},
        {"latin", latin.left(92), latin.left(45) + u'…'},
        {"chinese", chinese.left(92), chinese.left(45) + u'…'},
        {"mixed", mixed.left(92), mixed.left(45) + u'…'},
        {"at_the_limit", digits.left(45), digits.left(45)},
        {"one_over", chinese.left(46), chinese.left(45) + u'…'},
        {"short", QStringLiteral("欢迎 demo"), QStringLiteral("欢迎 demo")},
        // A character outside the basic plane stays whole: the cut counts it as one.
        {"pair_at_the_cut", QString(44, u'1') + QStringLiteral("😀😀"), QString(44, u'1') + QStringLiteral("😀…")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (int i = 0; i < 2; ++i) client.MainForm.Sysmsg[i].Clear();
        client.chat.PutSystemMessageLine(c.line);
        EXPECT_EQ(sysmsg(0), c.shown);
    }
}

// However lines arrive (received frames, wrapped long lines, system lines, the props
// lines), the history keeps its newest 100 lines, scrolled to the end.
TEST_F(ChatReceive, TheHistoryKeepsItsNewest100LinesHoweverTheyArrive) {
    const struct {
        const char* name;
        std::function<void(int)> add; // adds message n
        int linesEach;
    } cases[] = {
        {"received", [&](int n) { receive(frames::chatFrame(2, QStringLiteral("line %1").arg(n))); }, 1},
        {"wrapped", [&](int n) { receive(frames::chatFrame(2, QString::number(n).leftJustified(50, u'x'))); }, 2},
        {"system", [&](int n) { client.chat.AddSystemMessage(QStringLiteral("line %1").arg(n)); }, 1},
        {"props", [&](int n) { client.chat.AddHistoryLines(QStringLiteral("line %1").arg(n), 46); }, 1},
    };
    ui::ListBox& lines = client.chat.Talk().Text1;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        lines.Clear();
        for (int n = 1; n <= 150; ++n) {
            c.add(n);
            ASSERT_LE(lines.ListCount(), 100) << n;
        }
        EXPECT_EQ(lines.ListCount(), 100);
        EXPECT_EQ(lines.TopIndex(), 99);
        // The oldest went: the list starts with the first line of message 51, or of
        // message 101 when each takes two lines.
        const int first = 151 - 100 / c.linesEach;
        EXPECT_TRUE(lines.List(0).contains(QString::number(first))) << lines.List(0).toStdString();
        EXPECT_TRUE(lines.List(99 - (c.linesEach - 1)).contains(QStringLiteral("150")));
    }
}

} // namespace
