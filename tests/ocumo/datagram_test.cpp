// The transport's datagrams byte for byte against the layouts, and the parsers
// against malformed datagrams.
#include "ocumo/datagram.h"

#include "support/runtime_errors.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace {

namespace dg = ocumo::datagram;

QByteArray b(std::initializer_list<int> bytes) {
    QByteArray out;
    for (int v : bytes) out.append(static_cast<char>(v));
    return out;
}
QByteArray zeros(int n) { return QByteArray(n, '\0'); }
QByteArray field(const char* text) {
    QByteArray f(text);
    return f + zeros(16 - static_cast<int>(f.size()));
}

struct BuildCase {
    const char* name;
    std::function<QByteArray()> build;
    QByteArray expected;
};

class DatagramBuild : public ::testing::TestWithParam<BuildCase> {};

TEST_P(DatagramBuild, MatchesTheLayoutByteForByte) {
    const QByteArray built = GetParam().build();
    EXPECT_EQ(built.toHex(' '), GetParam().expected.toHex(' '));
}

const QByteArray kFormat44 = QByteArray(44, '\x5a');
const QByteArray kInner40 = b({22}) + QByteArray(39, '\x11');

INSTANTIATE_TEST_SUITE_P(
    Kinds, DatagramBuild,
    ::testing::Values(
        BuildCase{"Bind", [] { return dg::bind(); }, b({1})},
        BuildCase{"Login", [] { return dg::login("alice", "192.168.1.5", 8000); },
                  b({2}) + field("alice") + field("192.168.1.5") + b({0x40, 0x1f})},
        BuildCase{"Logout", [] { return dg::logout("alice"); }, b({3}) + field("alice") + zeros(18)},
        BuildCase{"KeepAlive", [] { return dg::keepAlive("alice"); }, b({9}) + field("alice")},
        BuildCase{"Call", [] { return dg::call("alice", "bob"); }, b({10}) + field("alice") + field("bob")},
        BuildCase{"Hello", [] { return dg::hello("alice"); }, b({15}) + "alice"},
        BuildCase{"Answer", [] { return dg::answer("alice"); }, b({16}) + "alice"},
        BuildCase{"LinkReport", [] { return dg::linkReport("alice", "bob"); }, b({16}) + field("alice") + field("bob")},
        BuildCase{"Answered", [] { return dg::answered("alice", "bob"); }, b({18}) + field("alice") + field("bob")},
        BuildCase{"RelayProbe", [] { return dg::relayProbe("alice", dg::kServerRelayName); }, b({14}) + "alice@SERVER"},
        BuildCase{"RelayedHello", [] { return dg::relayedHello("alice"); }, b({0}) + "alice"},
        // An envelope around 40 bytes: 39 in its length field, 59 bytes long.
        BuildCase{"Relay", [] { return dg::relay("bob", kInner40); }, b({100}) + field("bob") + b({39, 0}) + kInner40},
        BuildCase{"Fragment", [] { return dg::fragment(0x0102, 3, 2, "alice", "xyz", 3); },
                  b({22, 0x02, 0x01, 3, 2, 3, 0}) + field("alice") + "xyz"},
        // 44 format bytes: 43 in the length field, 63 bytes long.
        BuildCase{"Format", [] { return dg::format("alice", kFormat44); },
                  b({24}) + field("alice") + b({43, 0}) + kFormat44},
        BuildCase{"Rate", [] { return dg::rate("alice", 2); }, b({25}) + field("alice") + b({2})},
        // A 16-character id fills its field with no zero byte.
        BuildCase{"FullId", [] { return dg::keepAlive("abcdefghijklmnop"); }, b({9}) + "abcdefghijklmnop"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DatagramBuild, Sizes) {
    EXPECT_EQ(dg::login("a", "1.2.3.4", 1).size(), dg::kLoginSize);
    EXPECT_EQ(dg::relay("bob", kInner40).size(), 59);
    EXPECT_EQ(dg::format("alice", kFormat44).size(), 63);
    EXPECT_EQ(dg::rate("alice", 255).size(), 18);
    EXPECT_EQ(dg::relay("bob", dg::rate("alice", 1)).size(), 37);
}

TEST(DatagramBuild, ValuesThatDoNotFitFailWithOverflow) {
    // A character that takes two bytes in the code page, a rate beyond a byte.
    EXPECT_EQ(fakes::errorOf([] { dg::hello(QStringLiteral("张三")); }), rt::kOverflow);
    EXPECT_EQ(fakes::errorOf([] { dg::rate("alice", 256); }), rt::kOverflow);
    EXPECT_EQ(fakes::errorOf([] { dg::rate("alice", -1); }), rt::kOverflow);
}

TEST(DatagramParse, IdsAndTexts) {
    EXPECT_EQ(dg::idAt(dg::keepAlive("abcdefghijklmnop"), 1), QStringLiteral("abcdefghijklmnop"));
    EXPECT_EQ(dg::idAt(dg::keepAlive("bob"), 1), QStringLiteral("bob"));
    EXPECT_FALSE(dg::idAt(dg::keepAlive("bob").left(16), 1));
    EXPECT_EQ(dg::bodyText(b({15}) + "  bob  "), QStringLiteral("bob"));

    const auto address = dg::parseAddressText(QStringLiteral("bob@10.0.0.7:4321"));
    ASSERT_TRUE(address);
    EXPECT_EQ(address->id, QStringLiteral("bob"));
    EXPECT_EQ(address->address, QStringLiteral("10.0.0.7"));
    EXPECT_EQ(address->port, 4321);
    EXPECT_EQ(dg::parseAddressText(QStringLiteral("bob@10.0.0.7:65535"))->port, 65535);
    EXPECT_EQ(dg::parseAddressText(QStringLiteral("bob@10.0.0.7:0"))->port, 0);
    for (const char* bad : {"bob10.0.0.7:4321", "bob@10.0.0.7", "bob@10.0.0.7:port", "bob@10.0.0.7:", "@10.0.0.7:4321",
                            "bob@10.0.0.7:99999999999", "bob@10.0.0.7:65536", "bob@10.0.0.7:-1", "bob@10.0.0.7:1E+300"})
        EXPECT_FALSE(dg::parseAddressText(QString::fromLatin1(bad))) << bad;

    const auto probe = dg::parseProbeText(QStringLiteral("alice@SERVER"));
    ASSERT_TRUE(probe);
    EXPECT_EQ(probe->id, QStringLiteral("alice"));
    EXPECT_EQ(probe->relayName, QStringLiteral("SERVER"));
    EXPECT_FALSE(dg::parseProbeText(QStringLiteral("alice")));
    EXPECT_FALSE(dg::parseProbeText(QStringLiteral("@SERVER")));
}

TEST(DatagramParse, SenderOfARelayedMessage) {
    const struct {
        const char* name;
        QByteArray inner;
        std::optional<QString> sender;
    } cases[] = {
        {"probe", dg::relayProbe("alice", "SERVER"), QStringLiteral("alice")},
        {"relayed hello", dg::relayedHello("alice"), QStringLiteral("alice")},
        {"hello", dg::hello("alice"), QStringLiteral("alice")},
        {"answer", dg::answer("alice"), QStringLiteral("alice")},
        {"frame", dg::fragment(1, 1, 1, "alice", "x", 1), QStringLiteral("alice")},
        {"format", dg::format("alice", "F"), QStringLiteral("alice")},
        {"rate", dg::rate("alice", 2), QStringLiteral("alice")},
        {"envelope", dg::relay("bob", dg::rate("alice", 2)), std::nullopt},
        {"login", dg::login("alice", "127.0.0.1", 5000), std::nullopt},
        {"keep-alive", dg::keepAlive("alice"), std::nullopt},
        {"short frame", dg::fragment(1, 1, 1, "alice", "x", 1).left(20), std::nullopt},
        {"empty id", dg::hello(""), std::nullopt},
        {"kind only", b({22}), std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(dg::relayedSender(c.inner), c.sender) << c.name;
}

TEST(DatagramParse, WellFormedRoundTrips) {
    const auto fragment = dg::parseFragment(dg::fragment(300, 4, 3, "alice", "payload", 7));
    ASSERT_TRUE(fragment);
    EXPECT_EQ(fragment->frameNumber, 300);
    EXPECT_EQ(fragment->partTotal, 4);
    EXPECT_EQ(fragment->partNumber, 3);
    EXPECT_EQ(fragment->senderId, QStringLiteral("alice"));
    EXPECT_EQ(fragment->payload, QByteArray("payload"));

    const auto format = dg::parseFormat(dg::format("alice", kFormat44));
    ASSERT_TRUE(format);
    EXPECT_EQ(format->bytes, kFormat44);
    const auto rate = dg::parseRate(dg::rate("alice", 200));
    ASSERT_TRUE(rate);
    EXPECT_EQ(rate->rate, 200);
    const auto envelope = dg::parseRelay(dg::relay("bob", kInner40));
    ASSERT_TRUE(envelope);
    EXPECT_EQ(envelope->targetId, QStringLiteral("bob"));
    EXPECT_EQ(envelope->inner, kInner40);
}

struct MalformedCase {
    const char* name;
    QByteArray datagram;
};

class DatagramMalformed : public ::testing::TestWithParam<MalformedCase> {};

TEST_P(DatagramMalformed, GivesNothing) {
    const QByteArray& d = GetParam().datagram;
    switch (static_cast<unsigned char>(d.isEmpty() ? 0 : d[0])) {
    case dg::MsgFrame: EXPECT_FALSE(dg::parseFragment(d)); break;
    case dg::MsgFormat: EXPECT_FALSE(dg::parseFormat(d)); break;
    case dg::MsgRate: EXPECT_FALSE(dg::parseRate(d)); break;
    case dg::MsgRelay: EXPECT_FALSE(dg::parseRelay(d)); break;
    default: FAIL() << "no parser for this kind";
    }
}

const QByteArray kFragment = dg::fragment(7, 2, 1, "alice", "abcdef", 6);

INSTANTIATE_TEST_SUITE_P(
    Table, DatagramMalformed,
    ::testing::Values(
        MalformedCase{"FragmentKindOnly", b({22})}, MalformedCase{"FragmentShortHeader", kFragment.left(20)},
        MalformedCase{"FragmentLengthBeyondDatagram", kFragment.left(kFragment.size() - 1)},
        MalformedCase{"FragmentFrameNumberAbove32767", b({22, 0x00, 0x80, 1, 1, 1, 0}) + field("alice") + "x"},
        MalformedCase{"FormatShortIdField", b({24}) + "alice"},
        MalformedCase{"FormatLengthBeyondDatagram", b({24}) + field("alice") + b({10, 0}) + "abc"},
        MalformedCase{"FormatLengthAbove32767", b({24}) + field("alice") + b({0xff, 0xff}) + QByteArray(70000, 'x')},
        MalformedCase{"RateWithoutRate", b({25}) + field("alice")},
        MalformedCase{"RelayNoLength", b({100}) + field("bob")},
        MalformedCase{"RelayInnerBeyondDatagram", b({100}) + field("bob") + b({5, 0}) + "abc"},
        MalformedCase{"RelayCarryingARelay", dg::relay("bob", dg::relay("alice", "\x16x"))},
        MalformedCase{"FragmentEmptySender", dg::fragment(7, 1, 1, "", "x", 1)},
        MalformedCase{"FormatEmptySender", dg::format("", "F")}, MalformedCase{"RateEmptySender", dg::rate("", 2)}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
