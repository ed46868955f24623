// The host closes mid-hand (SIGTERM, as Ctrl+C): it sends each person its notice and
// closes. A real client at its table takes the notice as the table's end: no hidden
// reconnection to the closed host runs after it, and nothing loops.
#include "host_processes.h"

#include "protocol/command_catalogue.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using namespace hosttest;
using namespace protocol;

const QString kHost = QStringLiteral("127.0.0.143");
const QString kPersons = QStringLiteral("127.0.0.144");
const QString kProxies = QStringLiteral("127.0.0.145");

TEST(HostCloses, ARealClientTakesTheNoticeAndTriesNoReconnection) {
    QTemporaryDir dir;
    HostProcess host(
        kHost, dir.filePath(QStringLiteral("data")),
        {QStringLiteral("--turn-seconds"), QStringLiteral("2"), QStringLiteral("--seed"), QStringLiteral("4")});
    ASSERT_TRUE(host.started()) << host.log().toStdString();
    std::vector<std::unique_ptr<RawPerson>> persons;
    for (const char* name : {"bob", "cid", "dan"}) {
        persons.push_back(std::make_unique<RawPerson>(kHost, host.port(), QString::fromLatin1(name), host.codes()[0],
                                                      kPersons, false));
        ASSERT_TRUE(host.waitForLog(QStringLiteral("seated %1 at table 1").arg(QLatin1String(name)), 20000));
        RawPerson& p = *persons.back();
        ASSERT_TRUE(waitFor([&] { return p.seatBit != 0; }, 10000));
    }
    RecordingProxy proxy(kProxies, kHost, host.port());
    RealClient ann(QStringLiteral("ann"), kProxies, proxy.port(), host.codes()[0]);
    const auto dump = [&] { return host.log().toStdString() + "\n--- ann\n" + ann.lines().toStdString(); };
    ASSERT_TRUE(waitFor([&] { return proxy.current() && proxy.current()->seatBit != 0; }, 30000)) << dump();
    for (auto& p : persons) p->ready();
    proxy.pressStart();
    ASSERT_TRUE(waitFor([&] { return proxy.current()->down.size() > 60; }, 30000)) << dump();
    const int loginsBefore = static_cast<int>(ann.lines().count(QLatin1String("received logging in")));
    ASSERT_TRUE(host.terminate()) << dump();
    ASSERT_TRUE(waitFor(
        [&] { return !proxy.current()->open || proxy.current()->client->state() != QAbstractSocket::ConnectedState; },
        5000));
    EXPECT_EQ(commandOf(proxy.current()->down.back()), CmdServerNotice) << dump();
    // A hidden reconnection makes its first attempt 4 s after the loss, then one each 3 s.
    waitFor([] { return false; }, 8000);
    EXPECT_EQ(ann.lines().count(QLatin1String("received logging in")), loginsBefore) << dump();
}

} // namespace
