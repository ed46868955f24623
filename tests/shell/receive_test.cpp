#include "client/client.h"
#include "support/fakes.h"
#include "support/frame_builder.h"

#include "runtime/gbk.h"

#include <QFile>

#include <gtest/gtest.h>

#include <vector>

namespace {

using frames::FrameBuilder;
using protocol::kFrameSize;
using protocol::kRingSize;

class Receive : public ::testing::Test {
protected:
    Receive() { sh.g_bLinkReady = -1; }

    int bytesWaiting() const { return protocol::ringBytesWaiting(sh.g_lRecvWrite, sh.g_lRecvRead); }

    // Delivers one frame and takes it, as the scheduler's receive task would.
    void receive(const FrameBuilder& frame) {
        platform.gameSocket.deliver(frame.data());
        ASSERT_GE(bytesWaiting(), kFrameSize);
        sh.ReceiveFrame(sh.ReceiveRing);
    }

    fakes::FakePlatform platform;
    Client client{platform.services()};
    shell::Shell& sh = client.shell;
};

// --- Arrivals and the ring ---------------------------------------------------------

struct ArrivalCase {
    const char* name;
    std::vector<int> pieces;
    int frames;
};

void PrintTo(const ArrivalCase& c, std::ostream* os) { *os << c.name; }

class Arrivals : public Receive, public ::testing::WithParamInterface<ArrivalCase> {};

TEST_P(Arrivals, StoreEveryByteAndYieldWholeFramesInOrder) {
    const ArrivalCase& c = GetParam();
    QByteArray stream;
    for (int f = 0; f < c.frames; ++f) stream += FrameBuilder(30 + f).byte(100, f + 1).echoTag(f, f + 7).data();

    qsizetype at = 0;
    for (int piece : c.pieces) {
        sh.g_vRecvOn = false;
        sh.g_vRecvTicks = 5;
        platform.gameSocket.deliver(stream.mid(at, piece));
        at += piece;
        EXPECT_EQ(bytesWaiting(), at);
        EXPECT_TRUE(sh.g_vRecvOn);
        EXPECT_EQ(sh.g_vRecvTicks, 0);
    }
    for (int f = 0; f < c.frames; ++f) {
        ASSERT_GE(bytesWaiting(), kFrameSize);
        sh.ReceiveFrame(sh.ReceiveRing);
        EXPECT_EQ(frames::toBytes(sh.Msg), stream.mid(f * kFrameSize, kFrameSize));
        EXPECT_EQ(sh.info.cmd, 30 + f);
        EXPECT_EQ(sh.g_byEchoTag[0], f);
        EXPECT_EQ(sh.g_byEchoTag[1], f + 7);
        EXPECT_EQ(sh.g_lRecvRead % kFrameSize, 0);
    }
    EXPECT_EQ(bytesWaiting(), 0);
}

INSTANTIATE_TEST_SUITE_P(Pieces, Arrivals,
                         ::testing::Values(ArrivalCase{"two_halves", {136, 136}, 1},
                                           ArrivalCase{"two_frames_at_once", {544}, 2},
                                           ArrivalCase{"odd_length_then_one", {271, 1}, 1},
                                           ArrivalCase{"frame_split_over_three", {100, 300, 144}, 2}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Receive, FramesWrapAroundTheEndOfTheRing) {
    sh.g_lRecvRead = sh.g_lRecvWrite = kRingSize - kFrameSize;
    receive(FrameBuilder(40).echoTag(1, 2));
    EXPECT_EQ(sh.g_lRecvRead, 0);
    receive(FrameBuilder(41).echoTag(3, 4));
    EXPECT_EQ(sh.info.cmd, 41);
    EXPECT_EQ(sh.g_lRecvRead, kFrameSize);
}

TEST_F(Receive, AFullRingEndsTheProgramAtTheByteThatWouldCatchUpWithTheReadIndex) {
    struct FullCase {
        int readAt;
        int first;
        int second;
        bool ends;
    };
    const FullCase cases[] = {
        {0, kRingSize - 1, 0, false},
        {0, kRingSize - 1, 1, true},
        // From the middle of the ring, wrapping around its end.
        {10 * kFrameSize, kRingSize - 2, 1, false},
        {10 * kFrameSize, 100, kRingSize, true},
    };
    for (const FullCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "read at " << c.readAt << ", " << c.first << " + " << c.second);
        fakes::FakePlatform fresh;
        Client other(fresh.services());
        other.shell.g_bLinkReady = -1;
        other.shell.g_lRecvRead = other.shell.g_lRecvWrite = c.readAt;
        fresh.gameSocket.deliver(QByteArray(c.first, 'x'));
        if (c.ends) {
            EXPECT_THROW(fresh.gameSocket.deliver(QByteArray(c.second, 'y')), platform::ProgramEnded);
        } else {
            fresh.gameSocket.deliver(QByteArray(c.second, 'y'));
            EXPECT_EQ(protocol::ringBytesWaiting(other.shell.g_lRecvWrite, other.shell.g_lRecvRead),
                      c.first + c.second);
        }
        EXPECT_EQ(fresh.terminator.ended, c.ends);
    }
}

TEST_F(Receive, DuringTheProxyHandshakeBytesGoToTheProxyRing) {
    sh.g_bLinkReady = 0;
    platform.gameSocket.deliver(QByteArray("\x05\x02", 2));
    EXPECT_EQ(bytesWaiting(), 0);
    EXPECT_FALSE(sh.g_vRecvOn);
    EXPECT_EQ(sh.g_vProxyWrite, 2);
    EXPECT_EQ(sh.g_byProxyRing[0], 5);
    EXPECT_EQ(sh.g_byProxyRing[1], 2);

    platform.gameSocket.deliver(QByteArray(1021, 'p'));
    EXPECT_EQ(sh.g_vProxyWrite, 1023);
    EXPECT_THROW(platform.gameSocket.deliver(QByteArray(1, 'p')), platform::ProgramEnded);
}

TEST_F(Receive, ResetNetBuffersEmptiesBothRings) {
    platform.gameSocket.deliver(QByteArray(300, 'x'));
    sh.SendCommand(protocol::CommandRecord{});
    sh.ResetNetBuffers();
    EXPECT_EQ(sh.g_lRecvRead, 0);
    EXPECT_EQ(sh.g_lRecvWrite, 0);
    EXPECT_EQ(sh.g_lSendRead, 0);
    EXPECT_EQ(sh.g_lSendWrite, 0);
}

TEST_F(Receive, TheServerClosingTheConnectionClosesTheSocket) {
    platform.gameSocket.state = platform::TcpSocket::Connected;
    platform.gameSocket.peerCloses();
    EXPECT_EQ(platform.gameSocket.closes, 1);
    EXPECT_EQ(platform.gameSocket.State(), platform::TcpSocket::Closed);
}

// --- Header decoding -------------------------------------------------------------------

struct ValueCase {
    int cmd;
    int hi;
    int lo;
    int expected;
};

void PrintTo(const ValueCase& c, std::ostream* os) {
    *os << "cmd " << c.cmd << " bytes " << c.hi << "," << c.lo;
}

class ValueDecoding : public Receive, public ::testing::WithParamInterface<ValueCase> {};

TEST_P(ValueDecoding, LowByteAloneExceptSignedValuesOfCommands15And17) {
    const ValueCase& c = GetParam();
    FrameBuilder frame(c.cmd);
    for (int i = 0; i < 4; ++i) frame.byte(8 + 2 * i, c.hi).byte(9 + 2 * i, c.lo);
    receive(frame);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(sh.info.value[i], c.expected) << "value " << i;
}

INSTANTIATE_TEST_SUITE_P(Values, ValueDecoding,
                         ::testing::Values(ValueCase{2, 1, 2, 2}, ValueCase{17, 1, 2, 258},
                                           ValueCase{2, 255, 254, 254}, ValueCase{15, 255, 254, -2},
                                           ValueCase{17, 0x80, 0, -32768}, ValueCase{15, 0x7F, 0xFF, 32767},
                                           ValueCase{1, 0x20, 0x13, 0x13}));

TEST_F(Receive, HeaderTakesByte3AsTheCommandAndTheLowNibbleOfTheSeat) {
    receive(FrameBuilder(0x0105).byteA(7).seatBit(0xF4).byteB(9));
    EXPECT_EQ(sh.info.cmd, 5);
    EXPECT_EQ(sh.info.ByteA, 7);
    EXPECT_EQ(sh.info.SeatBit, 4);
    EXPECT_EQ(sh.info.ByteB, 9);
}

TEST_F(Receive, SeatNamesAppendToTheEntryOfTheirSeat) {
    receive(FrameBuilder(3).seatBit(4).text(16, QStringLiteral("alice")));
    EXPECT_EQ(sh.g_sSeatName[2], QStringLiteral("alice"));
    receive(FrameBuilder(3).seatBit(4).text(16, QStringLiteral("bob")));
    EXPECT_EQ(sh.g_sSeatName[2], QStringLiteral("alicebob"));
    receive(FrameBuilder(3).seatBit(8).bytes(16, QByteArray(20, 'z')));
    EXPECT_EQ(sh.g_sSeatName[3], QString(16, u'z'));
}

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

TEST_F(ChatReceive, QuickPhraseOfAnotherSeatShowsABubbleAndSpeaksBothVoices) {
    receive(frames::chatFrame(2, QStringLiteral("阿强说道: 快点吧"), 1, 2).value(2, 'a'));
    ASSERT_EQ(client.chat.openSpeakBoxes().size(), 1u);
    const chat::SpeakBoxForm& box = *client.chat.openSpeakBoxes().front();
    EXPECT_EQ(box.Tag(), QStringLiteral("speak3"));
    EXPECT_EQ(box.labPhrase.Caption(), QStringLiteral("快点吧"));
    EXPECT_EQ(box.Left(), client.MainForm.Left() + 11400 * sh.g_fScaleX); // beside the right seat
    EXPECT_EQ(std::make_tuple(box.m_iPerc, box.m_iFadeIn, box.m_iFadeOut, box.m_iShowTime),
              std::make_tuple(210, 8, 4, 2000));
    EXPECT_EQ(platform.audio.played,
              QStringList({voice(QStringLiteral("v272013" "00102.wav")), voice(QStringLiteral("v272013a2.wav"))}));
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
    QStringList played;  // names under the voice folder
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
        PhraseCase{"sound_off_keeps_the_second_voice", 1, 1, 'b', false, false, 1, "27", true, {"v272013b1.wav"}},
        PhraseCase{"minimised_no_bubble", 2, 1, 'a', true, true, 1, "27", false, {}},
        PhraseCase{"missing_entry_is_empty", 1, 5, 'a', true, false, 1, "27", false, {"v272013a5.wav"}},
        PhraseCase{"own_seat_unknown", 2, 1, 'a', true, false, 0, "27", false, {}},
        PhraseCase{"letter_zero_names_no_file", 1, 1, 0, true, false, 1, "27", true, {"v27201300101.wav"}},
        PhraseCase{"letter_not_alphanumeric", 1, 1, '/', true, false, 1, "27", true, {"v27201300101.wav"}},
        PhraseCase{"voice_group_with_a_path_plays_nothing", 1, 1, 'a', true, false, 1, "../x", true, {}}),
    [](const auto& info) { return std::string(info.param.name); });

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
        const char* num;  // nullptr: no num key
        int phrases;
    };
    const CountCase cases[] = {{"2", 2},   {" 2 ", 2}, {"2.5", 2},  {"3.5", 4},   {"1x", 1},
                               {"x", 0},   {"", 0},    {nullptr, 0}, {"-2", 0},  {"99999", 0}};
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
    const MarkerCase cases[] = {{272, 1, true, false}, {260, 2, true, false}, {272, 0, false, false},
                                {260, -1, false, false}, {273, 1, false, true}, {0x01100000, 1, false, true}};
    for (const MarkerCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "marker " << c.marker << " state " << c.dllState);
        seen->frames.clear();
        client.chat.Talk().Text1.Clear();
        client.props.Prop_GameDllState = static_cast<rt::Integer>(c.dllState);
        const FrameBuilder frame = frames::chatFrame(2, QStringLiteral("item")).u32be(236, c.marker);
        receive(frame);
        EXPECT_EQ(seen->frames.size(), c.handed ? 1u : 0u);
        if (c.handed) {
            EXPECT_EQ(seen->frames.front(), frame.data());
        }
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
    EXPECT_EQ(sysmsg(0), QString(45, u'a'));
    EXPECT_EQ(client.MainForm.Sysmsg[1].ListCount(), 0);

    receive(frames::chatFrame(2, QStringLiteral("second")));
    EXPECT_EQ(sysmsg(0), QString(45, u'a'));
    EXPECT_EQ(sysmsg(1), QStringLiteral("second"));

    receive(frames::chatFrame(2, QStringLiteral("third")));
    EXPECT_EQ(sysmsg(0), QStringLiteral("second"));
    EXPECT_EQ(sysmsg(1), QStringLiteral("third"));
    EXPECT_EQ(client.MainForm.Sysmsg[0].ListCount(), 1);
    EXPECT_EQ(client.MainForm.Sysmsg[1].ListCount(), 1);
}

} // namespace

namespace {

TEST(ReceiveSocket, EventsStopReachingTheClientOnceItIsGone) {
    fakes::FakePlatform platform;
    {
        Client client(platform.services());
        client.shell.g_bLinkReady = -1;
        platform.gameSocket.deliver(QByteArray(10, 'x'));
        EXPECT_TRUE(client.shell.g_vRecvOn);
    }
    platform.gameSocket.deliver(QByteArray(10, 'x'));
    platform.gameSocket.peerCloses();
    EXPECT_EQ(platform.gameSocket.closes, 0);
}

} // namespace
