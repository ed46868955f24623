// The invite link, orvane://HOST:PORT/CODE: a good one gives its fields; each bad
// one is refused by the real orvane-join with its reason and status 2 before
// anything starts (no connection to the table's port, no file written, no window).
#include "lobby/invite_link.h"
#include "servers/small_port.h"
#include "support/case_name.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using lobbyapp::InviteLink;
using lobbyapp::readInviteLink;

constexpr int kWaitMs = 10000;

TEST(InviteLink, AGoodLinkGivesItsFields) {
    const struct {
        const char* link;
        InviteLink fields;
    } cases[] = {
        {"orvane://192.168.1.20:7600/K7MP2QX9", {QStringLiteral("192.168.1.20"), 7600, QStringLiteral("K7MP2QX9")}},
        {"ORVANE://host.example:1/a", {QStringLiteral("host.example"), 1, QStringLiteral("a")}},
        {"orvane://[::1]:65535/code-with:colon", {QStringLiteral("::1"), 65535, QStringLiteral("code-with:colon")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.link);
        QString why;
        const std::optional<InviteLink> link = readInviteLink(QString::fromUtf8(c.link), &why);
        ASSERT_TRUE(link) << why.toStdString();
        EXPECT_EQ(link->host, c.fields.host);
        EXPECT_EQ(link->port, c.fields.port);
        EXPECT_EQ(link->code, c.fields.code);
    }
}

struct BadLink {
    const char* name;
    QString link; // %1: a port nothing but this test listens on
    const char* says;
};

class BadInviteLink : public ::testing::TestWithParam<BadLink> {};

TEST_P(BadInviteLink, IsRefusedWithItsReasonBeforeAnythingStarts) {
    // The table's port, where a join that went on would knock first.
    QTcpServer table;
    ASSERT_NE(loopback::listenOnSmallPort([&](quint16 p) { return table.listen(QHostAddress::LocalHost, p); }), 0);
    // A remembered name: a good link would go straight to the table.
    QTemporaryDir config;
    ASSERT_TRUE(QDir().mkpath(config.filePath(QStringLiteral("orvane"))));
    const QString settings = config.filePath(QStringLiteral("orvane/join.ini"));
    QFile ini(settings);
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    const QByteArray remembered = "[join]\nhost=127.0.0.1\nport=7600\nname=ann\nremember-code=0\n";
    ini.write(remembered);
    ini.close();

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), config.path());
    // No display: a program that went on to its window would end on that instead.
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    QProcess join;
    join.setProcessEnvironment(env);
    const QString link =
        GetParam().link.contains(QStringLiteral("%1")) ? GetParam().link.arg(table.serverPort()) : GetParam().link;
    join.start(QStringLiteral(ORVANE_JOIN_PROGRAM), {link});
    ASSERT_TRUE(join.waitForFinished(kWaitMs));
    const QString err = QString::fromLocal8Bit(join.readAllStandardError());
    EXPECT_EQ(join.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(join.exitCode(), 2) << err.toStdString();
    EXPECT_TRUE(err.startsWith(QStringLiteral("orvane-join: the invite link \"%1\" cannot be used: ").arg(link)))
        << err.toStdString();
    EXPECT_TRUE(err.contains(QString::fromUtf8(GetParam().says))) << err.toStdString();
    EXPECT_FALSE(table.waitForNewConnection(200)) << "the join knocked at the table";
    ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
    EXPECT_EQ(ini.readAll(), remembered);
}

const QString kLongHost = QString(254, u'h');

INSTANTIATE_TEST_SUITE_P(
    Links, BadInviteLink,
    ::testing::Values(
        BadLink{"no port", QStringLiteral("orvane://127.0.0.1/CODE"), "the link names no port"},
        BadLink{"empty port", QStringLiteral("orvane://127.0.0.1:/CODE"), "the port \"\" must be 1 to 65535"},
        BadLink{"port 0", QStringLiteral("orvane://127.0.0.1:0/CODE"), "the port \"0\" must be 1 to 65535"},
        BadLink{"port 65536", QStringLiteral("orvane://127.0.0.1:65536/CODE"), "the port \"65536\" must be 1 to 65535"},
        BadLink{"port not a number", QStringLiteral("orvane://127.0.0.1:76x0/CODE"), "the port \"76x0\" must be"},
        BadLink{"no code", QStringLiteral("orvane://127.0.0.1:%1"), "the link has no invite code"},
        BadLink{"empty code", QStringLiteral("orvane://127.0.0.1:%1/"), "the invite code is empty"},
        BadLink{"code with dollar", QStringLiteral("orvane://127.0.0.1:%1/AB$CD"),
                "the invite code must not contain \"$\""},
        BadLink{"code of two-byte characters", QStringLiteral("orvane://127.0.0.1:%1/邀请码"),
                "the invite code takes printable ASCII characters only"},
        BadLink{"code with a control character", QStringLiteral("orvane://127.0.0.1:%1/AB\tCD"),
                "the invite code takes printable ASCII characters only"},
        BadLink{"code too long", QStringLiteral("orvane://127.0.0.1:%1/") + QString(241, u'C'),
                "the invite code is longer than 240 characters"},
        BadLink{"host name with spaces", QStringLiteral("orvane://my host:%1/CODE"),
                "the host must not contain blanks"},
        BadLink{"host name too long", QStringLiteral("orvane://%2:%1/CODE").arg(QStringLiteral("%1"), kLongHost),
                "the host is longer than 253 characters"},
        BadLink{"empty host", QStringLiteral("orvane://:%1/CODE"), "the host is required"},
        BadLink{"host with dollar", QStringLiteral("orvane://a$b:%1/CODE"), "the host must not contain \"$\""},
        BadLink{"a bracket never closed", QStringLiteral("orvane://[127.0.0.12:%1/CODE"),
                "the link's host \"[127.0.0.12:"},
        BadLink{"host with DEL", QStringLiteral("orvane://127.0.0.1\x7f:%1/CODE"),
                "the host must not contain control characters (U+007F)"},
        BadLink{"host with a C1 control", QStringLiteral("orvane://127.0.0.1\u009b:%1/CODE"),
                "the host must not contain control characters (U+009B)"},
        BadLink{"host with a right-to-left override", QStringLiteral("orvane://1.0.0.721\u202e:%1/CODE"),
                "the host must not contain control characters (U+202E)"},
        BadLink{"another scheme", QStringLiteral("https://127.0.0.1:%1/CODE"), "starts with \"orvane://\""}),
    [](const auto& info) { return support::caseName(info.param.name); });

} // namespace
