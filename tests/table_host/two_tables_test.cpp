// Two tables at once on one orvane-host (--tables 2), four raw-socket persons at
// each, from an address of each table's own: no frame a person gets names an account
// of the other table, a chat line of one table never reaches the other,
// and both tables settle hands; no frame to a person names another seat's concealed
// tiles. A real client (orvane by its orvane-lobby --console)
// with a wrong code gets the enter-table result's refusal and ends saying so.
#include "concealed_tiles.h"
#include "host_processes.h"

#include "protocol/command_catalogue.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <array>
#include <memory>

namespace {

using namespace hosttest;
using namespace protocol;
namespace layout = protocol::layout;

const QString kHost = QStringLiteral("127.0.0.90");
const std::array<QString, 2> kFrom{QStringLiteral("127.0.0.91"), QStringLiteral("127.0.0.92")};
const std::array<QStringList, 2> kNames{
    QStringList{QStringLiteral("ann"), QStringLiteral("bob"), QStringLiteral("cid"), QStringLiteral("dan")},
    QStringList{QStringLiteral("eve"), QStringLiteral("fay"), QStringLiteral("gus"), QStringLiteral("hal")}};

// The account a frame names, for the frames that name one; empty for the rest.
QString accountNamed(const QByteArray& f) {
    switch (commandOf(f)) {
    case CmdSeatName:
    case CmdUserInfo:
    case CmdUserLeft:
    case CmdPlayerReady: {
        const QByteArray name = f.mid(layout::kAccount, layout::kAccountBytes);
        return QString::fromLatin1(name.left(name.indexOf('\0') < 0 ? name.size() : name.indexOf('\0')));
    }
    default: return QString();
    }
}

TEST(TwoTables, NoFrameOfOneReachesTheOtherAndAWrongCodeIsRefused) {
    QTemporaryDir dir;
    HostProcess host(kHost, dir.filePath(QStringLiteral("data")),
                     {QStringLiteral("--tables"), QStringLiteral("2"), QStringLiteral("--seed"), QStringLiteral("31")});
    ASSERT_TRUE(host.started()) << host.log().toStdString();
    ASSERT_EQ(host.codes().size(), 2);
    std::array<std::vector<std::unique_ptr<RawPerson>>, 2> persons;
    for (int t = 0; t < 2; ++t) {
        bool ok = false;
        persons[t] = seatPersons(host, kNames[t], kFrom[t], t + 1, &ok);
        ASSERT_TRUE(ok) << host.log().toStdString();
    }
    // A line at each table, during its play.
    ASSERT_TRUE(waitFor(
        [&] { return persons[0][0]->count(CmdHandStart) >= 1 && persons[1][0]->count(CmdHandStart) >= 1; }, 30000));
    for (int t = 0; t < 2; ++t) {
        RawPerson& speaker = *persons[t][0];
        speaker.socket.write(frameBytes(
            server::chat(speaker.seatBit, 0, 0, 0, QStringLiteral("%1: at table %2").arg(speaker.account).arg(t + 1))));
    }
    ASSERT_TRUE(waitFor([&] { return host.settled() >= 4; }, 120000)) << host.log().toStdString();
    EXPECT_TRUE(host.log().contains(QLatin1String("at table 1 settled"))) << host.log().toStdString();
    EXPECT_TRUE(host.log().contains(QLatin1String("at table 2 settled"))) << host.log().toStdString();

    for (int t = 0; t < 2; ++t) {
        const QByteArray otherLine = QStringLiteral("at table %1").arg(2 - t).toLatin1();
        const QByteArray ownLine = QStringLiteral("at table %1").arg(t + 1).toLatin1();
        for (const auto& p : persons[t]) {
            SCOPED_TRACE(p->account.toStdString());
            int ownLines = 0;
            for (const QByteArray& f : p->received) {
                const QString named = accountNamed(f);
                EXPECT_FALSE(kNames[1 - t].contains(named)) << named.toStdString();
                if (commandOf(f) == CmdChat) {
                    EXPECT_FALSE(f.contains(otherLine));
                    ownLines += f.contains(ownLine) ? 1 : 0;
                }
            }
            EXPECT_EQ(ownLines, 1);
            // Every frame of whole hands: no concealed tile of another seat before its reveal.
            EXPECT_EQ(concealedTileFault(p->received, p->account), "");
        }
    }

    // A real client with a wrong code: the refusal, and the client ends saying why.
    QString wrong = host.codes()[0];
    wrong.back() = wrong.back() == u'2' ? u'3' : u'2';
    RealClient mallory(QStringLiteral("mallory"), kHost, host.port(), wrong);
    EXPECT_TRUE(mallory.waitForLine(QStringLiteral("the game server refused the table (result 0)"), 60000))
        << mallory.lines().toStdString();
    EXPECT_TRUE(host.waitForLog(QStringLiteral(": a wrong code"), 10000)) << host.log().toStdString();
    for (const QString& code : host.codes()) EXPECT_FALSE(host.log().contains(code));
    EXPECT_TRUE(host.terminate());
}

} // namespace
