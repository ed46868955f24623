// The transport control against scripted ends over loopback: a test socket
// plays the video server, others play peers. Timers run on virtual time.
#include "ocumo/p2p_socket_control.h"

#include "ocumo/control_classes.h"
#include "ocumo/datagram.h"
#include "ocumo/fragments.h"
#include "test_host.h"
#include "transport_support.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

namespace dg = ocumo::datagram;
using ocumo::P2PSocketControl;
using transport_test::ScriptedEnd;
using transport_test::settle;

// The number of the run-time error with which a member's call failed; 0 when it did not.
int callError(const std::function<void()>& call) {
    try {
        call();
    } catch (const OcumoShow::CallFailed& e) { return e.number(); }
    return 0;
}

QByteArray kindText(int kind, const QString& text) { return QByteArray(1, static_cast<char>(kind)) + text.toLatin1(); }

class P2PSocketTest : public ::testing::Test {
protected:
    P2PSocketTest() {
        socket.setServerHost(QStringLiteral("127.0.0.1"));
        socket.setServerPort(server.port());
        socket.StateChange = [this](rt::Integer s) { stateChanges.push_back(s); };
        socket.UserStateChange = [this](rt::Integer i, rt::Integer s) { userStates.emplace_back(i, s); };
        socket.DataArrival = [this](rt::Integer i, QByteArray& d) { frames.emplace_back(i, d); };
        socket.FormatChange = [this](rt::Integer i, QByteArray& d) { formats.emplace_back(i, d); };
        socket.RateChange = [this](rt::Integer i, rt::Integer r) { rates.emplace_back(i, r); };
    }

    P2PSocketControl::Environment environment() {
        return {&timers, [this](const QString& text) { messages.push_back(text); },
                [this](const QString& text) { notices.push_back(text); }};
    }
    bool pump(const std::function<bool()>& pred, int maxSteps = 10, int stepMs = 200) {
        return transport_test::pumpUntil(timers, pred, maxSteps, stepMs);
    }
    quint16 port() const { return static_cast<quint16>(socket.Port()); }

    void logIn() {
        socket.Login(QStringLiteral("alice"));
        settle();
        server.send("\x02K", port());
        ASSERT_TRUE(pump([&] { return socket.state(0) == P2PSocketControl::LinkLoggedIn; }));
    }
    // The server's incoming call (10) or call return (11) naming `end` as bob's address.
    void call(int kind, const ScriptedEnd& end, const char* id = "bob") {
        server.send(kindText(kind, QStringLiteral("%1@127.0.0.1:%2").arg(QLatin1String(id)).arg(end.port())), port());
        settle();
    }
    // Slot 1 linked to bob at `peer` both ways.
    void linkBob() {
        logIn();
        call(dg::MsgCall, peer);
        peer.send(dg::hello("bob"), port());
        peer.send(dg::answer("bob"), port());
        ASSERT_TRUE(pump([&] { return socket.state(1) == P2PSocketControl::LinkAnswered; }));
    }

    ocumo::VirtualTimerDriver timers;
    ScriptedEnd server;
    ScriptedEnd peer;
    ScriptedEnd stranger;
    std::vector<QString> messages;
    std::vector<QString> notices;
    P2PSocketControl socket{environment()};

    std::vector<rt::Integer> stateChanges;
    std::vector<std::pair<int, int>> userStates;
    std::vector<std::pair<int, QByteArray>> frames;
    std::vector<std::pair<int, QByteArray>> formats;
    std::vector<std::pair<int, int>> rates;
};

TEST_F(P2PSocketTest, ArgumentChecksShowTheirMessages) {
    socket.setUserCount(7);
    socket.setUserCount(0);
    EXPECT_EQ(socket.UserCount(), 6);
    socket.setUserCount(3);
    // Every peer slot's id reads without a message, also above UserCount.
    for (rt::Integer i = 1; i <= 6; ++i) EXPECT_EQ(socket.UserID(i), QString());
    socket.Connect(4, QStringLiteral("bob"));
    socket.Quit(0);
    socket.Connect(1, QString());
    socket.Login(QString());
    EXPECT_EQ(socket.UserID(0), QString());
    EXPECT_EQ(socket.UserID(7), QString());
    const std::vector<QString> expected{QStringLiteral("用户数目超过限制!!!"), QStringLiteral("用户数目超过限制!!!"),
                                        QStringLiteral("用户索引4异常!!!"),    QStringLiteral("用户索引0异常!!!"),
                                        QStringLiteral("异常: 用户名为空!!!"), QStringLiteral("异常: 用户名为空!!!"),
                                        QStringLiteral("用户索引0异常!!!"),    QStringLiteral("用户索引7异常!!!")};
    EXPECT_EQ(messages, expected);
    EXPECT_EQ(socket.state(1), P2PSocketControl::LinkFree);

    // Without the calls' message boxes: errors of the runtime.
    EXPECT_EQ(callError([&] { socket.state(7); }), rt::kSubscriptOutOfRange);
    EXPECT_EQ(callError([&] { socket.state(-1); }), rt::kSubscriptOutOfRange);
    EXPECT_EQ(callError([&] { socket.SendFrame(7, "x"); }), rt::kSubscriptOutOfRange);
    EXPECT_EQ(callError([&] { socket.MakeFormat(-1, "xy"); }), rt::kSubscriptOutOfRange);
}

TEST_F(P2PSocketTest, ServerPortAndLocalPort) {
    socket.setServerPort(8888);
    EXPECT_EQ(socket.ServerPort(), 8888);
    socket.setServerPort(0);
    socket.Login(QStringLiteral("alice"));
    EXPECT_EQ(messages, std::vector<QString>{QStringLiteral("异常: 请先设置远程服务器地址和端口!!!")});
    EXPECT_EQ(socket.state(0), P2PSocketControl::LinkFree);

    ScriptedEnd probe; // a port known to be free once its socket closes
    const quint16 free = probe.port();
    probe.socket.close();
    socket.setPort(free);
    EXPECT_EQ(socket.Port(), free);
    socket.setPort(0);
    EXPECT_EQ(socket.Port(), 0);
    EXPECT_FALSE(socket.localip().isEmpty());
}

TEST_F(P2PSocketTest, LoginRepeatsEvery400msAndIsGivenUpAfter100Repeats) {
    socket.Login(QStringLiteral("alice"));
    settle();
    ASSERT_EQ(server.received.size(), 2u);
    EXPECT_EQ(server.received[0], dg::bind());
    const QByteArray login = server.received[1];
    EXPECT_EQ(login.size(), dg::kLoginSize);
    EXPECT_EQ(login.mid(0, 6), QByteArray("\x02"
                                          "alice"));
    EXPECT_EQ(static_cast<unsigned char>(login[33]) | static_cast<unsigned char>(login[34]) << 8, port());
    EXPECT_EQ(socket.state(0), P2PSocketControl::LinkPending);
    // Not logged in yet: UserExit does nothing and the attempts go on.
    EXPECT_EQ(socket.UserExit(), 1);
    // A Connect now is never followed by a call.
    socket.Connect(1, QStringLiteral("bob"));

    ASSERT_TRUE(pump([&] { return !stateChanges.empty(); }, 150, 400));
    EXPECT_EQ(stateChanges, std::vector<rt::Integer>{0});
    EXPECT_EQ(socket.state(0), P2PSocketControl::LinkFree);
    EXPECT_EQ(server.ofKind(dg::MsgLogin).size(), 101u);
    pump([] { return false; }, 5, 400);
    EXPECT_EQ(server.ofKind(dg::MsgLogin).size(), 101u);
    EXPECT_TRUE(server.ofKind(dg::MsgCall).empty());
    EXPECT_EQ(socket.state(1), P2PSocketControl::LinkPending);
}

TEST_F(P2PSocketTest, AcknowledgementFromTheServerOnlyLogsIn) {
    socket.Login(QStringLiteral("alice"));
    settle();
    stranger.send("\x02K", port()); // not the video server: ignored
    settle();
    EXPECT_EQ(socket.state(0), P2PSocketControl::LinkPending);
    server.send("\x02K", port()); // one body byte is a valid acknowledgement
    settle();
    EXPECT_EQ(socket.state(0), P2PSocketControl::LinkLoggedIn);
    EXPECT_EQ(stateChanges, std::vector<rt::Integer>{2});
    EXPECT_EQ(socket.Time_Out(0).Interval(), 30000);

    server.received.clear();
    timers.advance(29999);
    settle();
    EXPECT_TRUE(server.received.empty());
    timers.advance(1);
    settle();
    ASSERT_EQ(server.ofKind(dg::MsgKeepAlive).size(), 1u);
    EXPECT_EQ(server.ofKind(dg::MsgKeepAlive)[0], dg::keepAlive("alice"));

    socket.Connect(2, QStringLiteral("bob"));
    settle();
    ASSERT_EQ(server.ofKind(dg::MsgCall).size(), 1u);
    EXPECT_EQ(server.ofKind(dg::MsgCall)[0], dg::call("alice", "bob"));
    EXPECT_EQ(socket.state(2), P2PSocketControl::LinkPending);
}

// A later login (the next hand's) repeats at 400 ms again, not at the keep-alive
// interval that the first acknowledgement left; its acknowledgement restores that.
TEST_F(P2PSocketTest, ASecondLoginRepeatsAt400msAgain) {
    logIn();
    timers.advance(10000);
    settle();
    socket.Login(QStringLiteral("alice"));
    settle();
    EXPECT_EQ(socket.state(0), P2PSocketControl::LinkPending);
    EXPECT_EQ(socket.Time_Out(0).Interval(), 400);
    server.received.clear();
    // The server stays silent: a repeat every 400 ms, no keep-alive.
    for (int n = 1; n <= 3; ++n) {
        timers.advance(399);
        settle();
        EXPECT_EQ(server.ofKind(dg::MsgLogin).size(), static_cast<size_t>(n - 1));
        timers.advance(1);
        settle();
        EXPECT_EQ(server.ofKind(dg::MsgLogin).size(), static_cast<size_t>(n));
    }
    EXPECT_TRUE(server.ofKind(dg::MsgKeepAlive).empty());

    server.send("\x02K", port());
    settle();
    EXPECT_EQ(socket.state(0), P2PSocketControl::LinkLoggedIn);
    EXPECT_EQ(socket.Time_Out(0).Interval(), 30000);
    server.received.clear();
    timers.advance(30000);
    settle();
    EXPECT_TRUE(server.ofKind(dg::MsgLogin).empty());
    EXPECT_EQ(server.ofKind(dg::MsgKeepAlive).size(), 1u);
}

TEST_F(P2PSocketTest, UserExitLogsOutTwiceAndResetsEverySlot) {
    linkBob();
    stateChanges.clear();
    EXPECT_EQ(socket.UserExit(), 0);
    settle();
    EXPECT_EQ(server.ofKind(dg::MsgLogout), (std::vector<QByteArray>{dg::logout("alice"), dg::logout("alice")}));
    EXPECT_EQ(stateChanges, std::vector<rt::Integer>{0});
    for (rt::Integer i = 0; i < 7; ++i) EXPECT_EQ(socket.state(i), P2PSocketControl::LinkFree);
    EXPECT_EQ(socket.userSlot(1).UserID, QString());
}

TEST_F(P2PSocketTest, HolePunchingFromAnIncomingCall) {
    logIn();
    call(dg::MsgCall, peer);
    EXPECT_EQ(socket.state(1), P2PSocketControl::LinkPending);
    EXPECT_EQ(socket.LinkStage(1), 1);
    EXPECT_EQ(peer.ofKind(dg::MsgHello), std::vector<QByteArray>{dg::hello("alice")});
    timers.advance(200);
    settle();
    EXPECT_EQ(peer.ofKind(dg::MsgHello).size(), 2u);

    // A hello naming bob from another address does not count.
    stranger.send(dg::hello("bob"), port());
    settle();
    EXPECT_EQ(socket.state(1), P2PSocketControl::LinkPending);

    peer.send(dg::hello("bob"), port());
    settle();
    EXPECT_EQ(socket.state(1), P2PSocketControl::LinkDirect);
    EXPECT_TRUE(userStates.empty());
    EXPECT_EQ(peer.ofKind(dg::MsgAnswer), std::vector<QByteArray>{dg::answer("alice")});
    EXPECT_EQ(server.ofKind(dg::MsgAnswer), std::vector<QByteArray>{dg::linkReport("alice", "bob")});

    peer.send(dg::answer("bob"), port());
    settle();
    EXPECT_EQ(socket.state(1), P2PSocketControl::LinkAnswered);
    EXPECT_EQ(userStates, (std::vector<std::pair<int, int>>{{1, 15}}));
    // The answered report goes out once and is repeated 10 times.
    pump([] { return false; }, 15);
    EXPECT_EQ(server.ofKind(dg::MsgAnswered).size(), 11u);
    EXPECT_EQ(server.ofKind(dg::MsgAnswered)[0], dg::answered("alice", "bob"));
    EXPECT_EQ(socket.Time_Out(1).Enabled(), 0);
    EXPECT_EQ(socket.userSlot(1).relayed, 0);
}

// The peer's hello came before our call return and was lost; ours reached it and it
// answered. Our answer back moves it from its direct state to the answered one.
TEST_F(P2PSocketTest, AnAnswerToAHelloWhoseSenderNeverSawOursIsAnsweredBack) {
    logIn();
    call(dg::MsgCallReturn, peer);
    peer.send(dg::answer("bob"), port());
    settle();
    EXPECT_EQ(socket.state(1), P2PSocketControl::LinkAnswered);
    EXPECT_EQ(peer.ofKind(dg::MsgAnswer), std::vector<QByteArray>{dg::answer("alice")});

    // Answered both ways now: a further answer, or one through the relay, is not answered.
    peer.send(dg::answer("bob"), port());
    server.send(dg::answer("bob"), port());
    settle();
    EXPECT_EQ(peer.ofKind(dg::MsgAnswer).size(), 1u);
}

TEST_F(P2PSocketTest, CallsCrossingShareOneSlot) {
    logIn();
    call(dg::MsgCall, peer);
    call(dg::MsgCallReturn, peer);
    EXPECT_EQ(socket.FindUser(QStringLiteral("bob")), 1);
    EXPECT_EQ(socket.state(2), P2PSocketControl::LinkFree);
    EXPECT_EQ(socket.LinkStage(1), 1); // the first call's stage stays
    EXPECT_EQ(socket.pendingSend(1).repeats, 0);
    EXPECT_EQ(peer.ofKind(dg::MsgHello).size(), 2u);
}

TEST_F(P2PSocketTest, UnansweredHelloFallsBackToTheRelay) {
    logIn();
    call(dg::MsgCallReturn, peer);
    ASSERT_TRUE(pump([&] { return socket.state(1) == P2PSocketControl::LinkRelayFallback; }, 120));
    EXPECT_EQ(peer.ofKind(dg::MsgHello).size(), 101u);
    EXPECT_TRUE(userStates.empty());
    EXPECT_EQ(socket.userSlot(1).relayName, dg::kServerRelayName);
    EXPECT_EQ(server.ofKind(dg::MsgRelay),
              std::vector<QByteArray>{dg::relay("bob", dg::relayProbe("alice", dg::kServerRelayName))});

    // A hello now changes nothing.
    peer.send(dg::hello("bob"), port());
    // The peer's probe, relayed by the server.
    server.send(dg::relayProbe("bob", dg::kServerRelayName), port());
    settle();
    EXPECT_EQ(socket.state(1), P2PSocketControl::LinkRelayed);
    EXPECT_EQ(userStates, (std::vector<std::pair<int, int>>{{1, 14}}));

    // Everything for bob now goes in envelopes to the server.
    server.received.clear();
    socket.SendFrame(1, QByteArray(3000, 'f'));
    socket.MakeRate(1, 2);
    settle();
    const std::vector<QByteArray> envelopes = server.ofKind(dg::MsgRelay);
    ASSERT_EQ(envelopes.size(), 4u);
    for (const QByteArray& e : envelopes) EXPECT_EQ(dg::parseRelay(e)->targetId, QStringLiteral("bob"));
    EXPECT_EQ(envelopes[3].size(), 37);
    EXPECT_EQ(envelopes[3].at(17), 17);

    // A relayed answer still raises 15 and the link stays relayed.
    server.send(dg::answer("bob"), port());
    settle();
    EXPECT_EQ(socket.state(1), P2PSocketControl::LinkAnswered);
    EXPECT_EQ(socket.userSlot(1).relayed, -1);
}

TEST_F(P2PSocketTest, FramesFormatAndRateFromALinkedPeer) {
    linkBob();
    QByteArray frame(3000, '\0');
    for (int i = 0; i < frame.size(); ++i) frame[i] = static_cast<char>(i % 253);
    const std::vector<QByteArray> parts = ocumo::cutFrame(1, "bob", frame);
    for (auto it = parts.rbegin(); it != parts.rend(); ++it) peer.send(*it, port());
    peer.send(dg::format("bob", QByteArray(44, 'F')), port());
    peer.send(dg::rate("bob", 2), port());
    // The same from an address that is not bob's: nothing.
    for (const QByteArray& d : ocumo::cutFrame(2, "bob", "forged")) stranger.send(d, port());
    stranger.send(dg::rate("bob", 9), port());
    settle();
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].first, 1);
    EXPECT_EQ(frames[0].second, frame);
    EXPECT_EQ(formats, (std::vector<std::pair<int, QByteArray>>{{1, QByteArray(44, 'F')}}));
    EXPECT_EQ(rates, (std::vector<std::pair<int, int>>{{1, 2}}));
}

TEST_F(P2PSocketTest, ShortAndIgnoredKindsChangeNothing) {
    logIn();
    call(dg::MsgCall, peer);
    const auto before = socket.userSlot(1).State;
    for (const QByteArray& d : {QByteArray("\x0f"),
                                QByteArray("\x00"
                                           "bob",
                                           4),
                                QByteArray("\x01"
                                           "bob"),
                                QByteArray("\x09"
                                           "bob"),
                                QByteArray("\x12"
                                           "bob"),
                                QByteArray("\x0c"
                                           "no"),
                                QByteArray("\x0a"
                                           "carol10.0.0.1:5")})
        server.send(d, port());
    peer.send(QByteArray("\x0f"), port());
    settle();
    EXPECT_EQ(socket.userSlot(1).State, before);
    EXPECT_EQ(socket.FindUser(QStringLiteral("carol")), -1);
    EXPECT_TRUE(userStates.empty());
}

TEST_F(P2PSocketTest, SendsFormatRateAndFramesToALinkedPeer) {
    linkBob();
    peer.received.clear();
    socket.MakeFormat(1, QByteArray(45, 'F'));
    socket.MakeRate(1, 2);
    socket.SendFrame(1, QByteArray()); // uses up frame number 1
    socket.SendFrame(1, QByteArray(1351, 'x'));
    settle();
    ASSERT_EQ(peer.received.size(), 4u);
    EXPECT_EQ(peer.received[0], dg::format("alice", QByteArray(44, 'F')));
    EXPECT_EQ(peer.received[0].size(), 63);
    EXPECT_EQ(peer.received[1], dg::rate("alice", 2));
    EXPECT_EQ(dg::parseFragment(peer.received[2])->frameNumber, 2);
    EXPECT_EQ(dg::parseFragment(peer.received[3])->payload.size(), 1);

    EXPECT_EQ(callError([&] { socket.MakeFormat(1, "F"); }), rt::kSubscriptOutOfRange);
    EXPECT_EQ(callError([&] { socket.MakeRate(1, 256); }), rt::kOverflow);
}

// The count goes round after 32767; a frame of more parts than a receiver joins
// is not sent and uses no number.
TEST_F(P2PSocketTest, FrameNumberGoesRoundAndAFrameOverTwentyPartsIsNotSent) {
    linkBob();
    for (int i = 0; i < 32766; ++i) socket.SendFrame(1, QByteArray());
    peer.received.clear();
    for (const int size : {1, 21 * 1350, 20 * 1350, 1}) socket.SendFrame(1, QByteArray(size, 'x'));
    settle();
    std::vector<std::pair<int, int>> numbersAndTotals;
    for (const QByteArray& d : peer.ofKind(dg::MsgFrame)) {
        const auto f = dg::parseFragment(d);
        if (f->partNumber == 1) numbersAndTotals.emplace_back(f->frameNumber, f->partTotal);
    }
    EXPECT_EQ(numbersAndTotals, (std::vector<std::pair<int, int>>{{32767, 1}, {1, 20}, {2, 1}}));
}

TEST_F(P2PSocketTest, WithoutTheOwnIdNothingIsSent) {
    socket.MakeFormat(1, "xy");
    socket.MakeRate(1, 2);
    socket.SendFrame(1, "frame");
    EXPECT_EQ(socket.userSlot(1).frameNumber, 0);
}

TEST_F(P2PSocketTest, EnvelopesArePassedOnOnlyFromTheServerToLinkedPeers) {
    linkBob();
    socket.Connect(2, QStringLiteral("carol")); // state 1: not linked
    peer.received.clear();
    const QByteArray frame = dg::fragment(1, 1, 1, "alice", "x", 1);
    const struct {
        const char* name;
        ScriptedEnd& from;
        QByteArray envelope;
        bool passedOn;
    } cases[] = {
        {"from the server to bob", server, dg::relay("bob", frame), true},
        {"to a peer not linked", server, dg::relay("carol", frame), false},
        {"to nobody", server, dg::relay("", frame), false},
        {"from a stranger", stranger, dg::relay("bob", frame), false},
        {"from bob himself", peer, dg::relay("bob", frame), false},
        {"an envelope in an envelope", server, dg::relay("bob", dg::relay("alice", frame)), false},
    };
    for (const auto& c : cases) {
        peer.received.clear();
        c.from.send(c.envelope, port());
        settle();
        EXPECT_EQ(peer.received.size(), c.passedOn ? 1u : 0u) << c.name;
        if (c.passedOn && !peer.received.empty()) { EXPECT_EQ(peer.received[0], frame) << c.name; }
    }
}

TEST_F(P2PSocketTest, DatagramsWithAnEmptyIdAreDropped) {
    logIn();
    // Sent by the server, the one sender that may speak for any slot.
    const QByteArray datagrams[] = {
        kindText(dg::MsgCall, QStringLiteral("@127.0.0.1:%1").arg(peer.port())),
        kindText(dg::MsgCallReturn, QStringLiteral("@127.0.0.1:%1").arg(peer.port())),
        kindText(dg::MsgRelayProbe, QStringLiteral("@SERVER")),
        dg::fragment(1, 1, 1, "", "x", 1),
        dg::format("", "F"),
        dg::rate("", 2),
        dg::hello(""),
        dg::answer(""),
    };
    for (const QByteArray& d : datagrams) server.send(d, port());
    settle();
    for (int i = 1; i < P2PSocketControl::kSlots; ++i) EXPECT_EQ(socket.state(static_cast<short>(i)), 0) << i;
    EXPECT_TRUE(peer.received.empty());
    EXPECT_TRUE(userStates.empty());
    EXPECT_TRUE(frames.empty());
    EXPECT_TRUE(formats.empty());
    EXPECT_TRUE(rates.empty());
}

TEST_F(P2PSocketTest, ACallWithAPortOutOfRangeIsDropped) {
    logIn();
    const struct {
        const char* port;
        bool taken;
    } cases[] = {
        {"99999999999", false}, {"65536", false}, {"-1", false}, {"1E+300", false}, {"65535", true}, {"0", true},
    };
    for (const auto& c : cases) {
        server.send(kindText(dg::MsgCall, QStringLiteral("carol@127.0.0.1:") + QLatin1String(c.port)), port());
        settle();
        const int slot = socket.FindUser(QStringLiteral("carol"));
        EXPECT_EQ(slot > 0, c.taken) << c.port;
        if (slot < 1) continue;
        EXPECT_EQ(socket.userSlot(slot).directPort, QString::fromLatin1(c.port).toFloat()) << c.port;
        socket.Quit(static_cast<short>(slot));
    }
}

TEST_F(P2PSocketTest, UserLeftResetsTheSlotWithoutAMessage) {
    logIn();
    socket.setUserCount(3);
    for (rt::Integer i = 1; i <= 3; ++i) socket.Connect(i, QStringLiteral("p%1").arg(i));
    call(dg::MsgCall, peer); // an incoming call may take slot 4 above UserCount
    ASSERT_EQ(socket.FindUser(QStringLiteral("bob")), 4);
    EXPECT_EQ(socket.state(4), P2PSocketControl::LinkPending);

    server.send(kindText(dg::MsgLogout, QStringLiteral("p2")), port());
    server.send(kindText(dg::MsgLogout, QStringLiteral("bob")), port());
    stranger.send(kindText(dg::MsgLogout, QStringLiteral("p3")), port()); // not the server
    settle();
    EXPECT_EQ(socket.state(2), P2PSocketControl::LinkFree);
    EXPECT_EQ(socket.FindUser(QStringLiteral("bob")), 4);
    EXPECT_EQ(socket.state(3), P2PSocketControl::LinkPending);
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(notices, std::vector<QString>{QStringLiteral("用户索引4异常!!!")});
}

TEST_F(P2PSocketTest, SlotRules) {
    socket.Connect(2, QStringLiteral("bob"));
    socket.Connect(5, QStringLiteral("bob"));
    EXPECT_EQ(socket.FindUser(QStringLiteral("bob")), 5);
    EXPECT_EQ(socket.FindUser(QStringLiteral("Bob")), -1);
    // UserCount 2 resets slots 1 and 2 only.
    socket.setUserCount(2);
    EXPECT_EQ(socket.state(2), P2PSocketControl::LinkFree);
    EXPECT_EQ(socket.state(5), P2PSocketControl::LinkPending);
    // With all six peer slots taken an incoming call finds none.
    for (rt::Integer i = 1; i <= 2; ++i) socket.Connect(i, QStringLiteral("x%1").arg(i));
    socket.setUserCount(6);
    for (rt::Integer i = 1; i <= 6; ++i) socket.Connect(i, QStringLiteral("x%1").arg(i));
    EXPECT_EQ(socket.FindOrAddUser(QStringLiteral("new")), 0);
    EXPECT_EQ(socket.FindOrAddUser(QStringLiteral("x3")), 3);
    // Quit frees a slot and sends nothing.
    socket.Quit(3);
    EXPECT_EQ(socket.state(3), P2PSocketControl::LinkFree);
    settle();
    EXPECT_TRUE(server.received.empty());
}

} // namespace

namespace {

TEST(P2PSocketOnHost, RunsOnTheHostsTimersAndMessageBoxes) {
    ocumo_test::TestHost host;
    std::unique_ptr<OcumoShow::Control> control(OcumoShow::createTransportControl(host));
    ASSERT_STREQ(control->progId(), "OcumoShow.P2PSocket");
    auto& socket = static_cast<OcumoShow::P2PSocket&>(*control);

    socket.setUserCount(9);
    EXPECT_EQ(host.boxes, std::vector<QString>{QStringLiteral("用户数目超过限制!!!")});
    EXPECT_EQ(callError([&] { socket.state(7); }), rt::kSubscriptOutOfRange);

    ScriptedEnd server;
    socket.setServerHost(QStringLiteral("127.0.0.1"));
    socket.setServerPort(server.port());
    socket.Login(QStringLiteral("alice"));
    settle();
    host.advance(399);
    settle();
    EXPECT_EQ(server.ofKind(dg::MsgLogin).size(), 1u);
    host.advance(1); // the login is sent again after 400 ms
    settle();
    EXPECT_EQ(server.ofKind(dg::MsgLogin).size(), 2u);
}

} // namespace
