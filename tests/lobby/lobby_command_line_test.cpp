#include "lobby/lobby_command_line.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>

using lobbyapp::buildClientCommandLine;
using lobbyapp::LobbyOptions;
using lobbyapp::parseLobbyArguments;

namespace {

LobbyOptions basic() {
    LobbyOptions o;
    o.account = QStringLiteral("alice");
    o.token = QStringLiteral("tk123");
    o.serverHost = QStringLiteral("127.0.0.1");
    o.serverPort = 2000;
    o.location = QStringLiteral("一楼大厅");
    return o;
}

struct LineCase {
    const char* name;
    std::function<void(LobbyOptions&)> change;
    const char* line; // nullptr: refused
};

void PrintTo(const LineCase& c, std::ostream* os) { *os << c.name; }

class ClientCommandLine : public ::testing::TestWithParam<LineCase> {};

} // namespace

TEST_P(ClientCommandLine, IsBuiltExactlyFromTheOptions) {
    LobbyOptions o = basic();
    GetParam().change(o);
    QString error;
    const std::optional<QString> line = buildClientCommandLine(o, &error);
    if (!GetParam().line) {
        EXPECT_FALSE(line) << line->toStdString();
        EXPECT_FALSE(error.isEmpty());
        return;
    }
    ASSERT_TRUE(line) << error.toStdString();
    EXPECT_EQ(*line, QString::fromUtf8(GetParam().line));
}

INSTANTIATE_TEST_SUITE_P(
    Lobby, ClientCommandLine,
    ::testing::Values(
        LineCase{"direct", [](LobbyOptions&) {}, "alice$tk123$127.0.0.1$2000$一楼大厅$0$$0$$$0$Wexo山庄$$0$0$"},
        LineCase{"proxy_with_own_title",
                 [](LobbyOptions& o) {
                     o.connMode = 5;
                     o.proxyHost = QStringLiteral("127.0.0.2");
                     o.proxyPort = 1080;
                     o.proxyUser = QStringLiteral("pu");
                     o.proxyPassword = QStringLiteral("p w;'\"");
                     o.title = QStringLiteral("我的大厅");
                 },
                 "alice$tk123$127.0.0.1$2000$一楼大厅$5$127.0.0.2$1080$pu$p w;'\"$1$我的大厅$我的大厅$0$0$"},
        LineCase{"caption_and_props",
                 [](LobbyOptions& o) {
                     o.caption = QStringLiteral("麻将");
                     o.propsEnabled = 1;
                     o.propsValue = -3;
                     o.connMode = 3;
                 },
                 "alice$tk123$127.0.0.1$2000$一楼大厅$3$$0$$$1$Wexo山庄$麻将$1$-3$"},
        LineCase{"empty_texts",
                 [](LobbyOptions& o) {
                     o.account.clear();
                     o.token.clear();
                     o.location.clear();
                 },
                 "$$127.0.0.1$2000$$0$$0$$$0$Wexo山庄$$0$0$"},
        LineCase{"watching", [](LobbyOptions& o) { o.watchUserId = QStringLiteral("77"); },
                 "alice$tk123$127.0.0.1$2000$一楼大厅$77"},
        LineCase{"highest_port", [](LobbyOptions& o) { o.serverPort = 65535; },
                 "alice$tk123$127.0.0.1$65535$一楼大厅$0$$0$$$0$Wexo山庄$$0$0$"},
        // Refused: what the client cannot take ends it at start-up.
        LineCase{"dollar_in_a_field", [](LobbyOptions& o) { o.location = QStringLiteral("a$b"); }, nullptr},
        LineCase{"dollar_in_the_password", [](LobbyOptions& o) { o.proxyPassword = QStringLiteral("$"); }, nullptr},
        LineCase{"double_byte_account", [](LobbyOptions& o) { o.account = QStringLiteral("张三"); }, nullptr},
        LineCase{"double_byte_token", [](LobbyOptions& o) { o.token = QStringLiteral("é"); }, nullptr},
        LineCase{"long_account", [](LobbyOptions& o) { o.account = QString(257, u'a'); }, nullptr},
        LineCase{"long_token", [](LobbyOptions& o) { o.token = QString(241, u't'); }, nullptr},
        LineCase{"account_leading_blank", [](LobbyOptions& o) { o.account = QStringLiteral(" bob"); }, nullptr},
        LineCase{"no_host", [](LobbyOptions& o) { o.serverHost.clear(); }, nullptr},
        LineCase{"port_zero", [](LobbyOptions& o) { o.serverPort = 0; }, nullptr},
        LineCase{"port_beyond_16_bits", [](LobbyOptions& o) { o.serverPort = 65536; }, nullptr},
        LineCase{"proxy_mode_without_proxy", [](LobbyOptions& o) { o.connMode = 5; }, nullptr},
        LineCase{"long_proxy_user", [](LobbyOptions& o) { o.proxyUser = QString(256, u'u'); }, nullptr},
        LineCase{"props_beyond_16_bits", [](LobbyOptions& o) { o.propsValue = 40000; }, nullptr},
        LineCase{"blank_title", [](LobbyOptions& o) { o.title = QStringLiteral("  "); }, nullptr},
        LineCase{"watch_not_a_number", [](LobbyOptions& o) { o.watchUserId = QStringLiteral("7a"); }, nullptr},
        // A watching line has no title fields: the client could not find a lobby of its own title.
        LineCase{"watch_with_own_title",
                 [](LobbyOptions& o) {
                     o.watchUserId = QStringLiteral("77");
                     o.title = QStringLiteral("我的大厅");
                 },
                 nullptr},
        LineCase{"watch_with_caption",
                 [](LobbyOptions& o) {
                     o.watchUserId = QStringLiteral("77");
                     o.caption = QStringLiteral("麻将");
                 },
                 nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LobbyArguments, OptionsBecomeTheClientLine) {
    const auto parsed = parseLobbyArguments({QStringLiteral("orvane-lobby"),
                                             QStringLiteral("--account"),
                                             QStringLiteral("bob"),
                                             QStringLiteral("--token=t0k"),
                                             QStringLiteral("--host"),
                                             QStringLiteral("127.0.0.1"),
                                             QStringLiteral("--port"),
                                             QStringLiteral("5000"),
                                             QStringLiteral("--location"),
                                             QStringLiteral("二楼"),
                                             QStringLiteral("--mode"),
                                             QStringLiteral("5"),
                                             QStringLiteral("--proxy-host"),
                                             QStringLiteral("127.0.0.3"),
                                             QStringLiteral("--proxy-port"),
                                             QStringLiteral("1080"),
                                             QStringLiteral("--proxy-user"),
                                             QStringLiteral("u"),
                                             QStringLiteral("--proxy-password"),
                                             QStringLiteral("pw"),
                                             QStringLiteral("--title"),
                                             QStringLiteral("厅"),
                                             QStringLiteral("--client"),
                                             QStringLiteral("/opt/x/orvane")});
    ASSERT_TRUE(parsed.error.isEmpty()) << parsed.error.toStdString();
    EXPECT_FALSE(parsed.help);
    EXPECT_EQ(parsed.clientPath, QStringLiteral("/opt/x/orvane"));
    EXPECT_EQ(buildClientCommandLine(parsed.options, nullptr).value_or(QString()),
              QStringLiteral("bob$t0k$127.0.0.1$5000$二楼$5$127.0.0.3$1080$u$pw$1$厅$厅$0$0$"));
}

TEST(LobbyArguments, HelpAndBadOptions) {
    const QString program = QStringLiteral("orvane-lobby");
    const auto help = parseLobbyArguments({program, QStringLiteral("--help")});
    EXPECT_TRUE(help.help);
    EXPECT_TRUE(help.usage.contains(QStringLiteral("--proxy-password")));
    // The console's orders read as one list on one line, wherever the text wraps.
    EXPECT_TRUE(help.usage.contains(QStringLiteral("status, release, leave, connect, start or front")))
        << help.usage.toStdString();

    const QStringList base{program, QStringLiteral("--host"), QStringLiteral("h"), QStringLiteral("--port"),
                           QStringLiteral("1")};
    ASSERT_TRUE(parseLobbyArguments(base).error.isEmpty());
    const struct {
        QStringList extra;
        const char* mentions;
    } bad[] = {
        {{QStringLiteral("--colour"), QStringLiteral("red")}, "colour"},
        {{QStringLiteral("--mode"), QStringLiteral("fast")}, "--mode"},
        {{QStringLiteral("--mode"), QStringLiteral("1.5")}, "--mode"},
        {{QStringLiteral("--port"), QStringLiteral("99999999999")}, "--port"},
        {{QStringLiteral("--port")}, "port"},
        {{QStringLiteral("stray")}, "stray"},
        {{QStringLiteral("--location"), QStringLiteral("x$y")}, "--location"},
        {{QStringLiteral("--host"), QStringLiteral("my host")}, "--host must not contain blanks"},
        {{QStringLiteral("--host"), QStringLiteral("1.0.0.721\u202e")},
         "--host must not contain control characters (U+202E)"},
        {{QStringLiteral("--host"), QStringLiteral("127.0.0.1\x7f")}, "--host must not contain control characters"},
        {{QStringLiteral("--account"), QStringLiteral("a\nb")}, "--account takes printable ASCII characters only"},
    };
    for (const auto& c : bad) {
        const auto parsed = parseLobbyArguments(base + c.extra);
        EXPECT_TRUE(parsed.error.contains(QString::fromUtf8(c.mentions))) << parsed.error.toStdString();
        EXPECT_FALSE(parsed.help);
    }
    EXPECT_TRUE(parseLobbyArguments({program}).error.contains(QStringLiteral("--host")));
}

// The name a join sits down with: what the table takes, said before anything starts.
TEST(SeatedName, ProblemsAreSaidBeforeTheTableRefusesThem) {
    const struct {
        const char* name;
        const char* problem; // empty: taken
    } cases[] = {
        {"ann", ""},
        {"sixteen_chars_ab", ""},
        {"", "is required"},
        {" ann", "must not start with a blank"},
        {"ann ", "must not end with a blank"},
        {"an$n", "must not contain \"$\""},
        {"seventeen_chars_a", "is longer than 16 characters, more than the table reads"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(lobbyapp::seatedNameProblem(QString::fromLatin1(c.name)), QString::fromLatin1(c.problem)) << c.name;
}
