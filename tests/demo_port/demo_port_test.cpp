// Nothing the tests run reaches 127.0.0.1:8888, where a running demo's video
// server listens: a test that deals a hand, run in a network namespace of its own
// with the watch's socket at that address, passes and sends nothing there. The
// watch's own case shows that it counts what a program sends there.
#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

namespace {

// The watch's status when the machine gives no network namespace.
constexpr int kNoNamespace = 77;
// A dealing case takes some seconds; under the sanitizers on a busy machine more.
constexpr int kWaitMs = 240000;

struct WatchCase {
    const char* name;
    QString program;
    QStringList arguments;
    // What reaches the watch's socket: nothing, or a datagram starting with this.
    QString sent;
};

class DemoPort : public ::testing::TestWithParam<WatchCase> {};

TEST_P(DemoPort, WhatTheProgramSendsToTheDemoVideoPort) {
    const WatchCase& c = GetParam();
    QProcess watch;
    watch.setProcessChannelMode(QProcess::MergedChannels);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    watch.setProcessEnvironment(env);
    watch.start(QCoreApplication::applicationDirPath() + QStringLiteral("/demo_port_watch"),
                QStringList{c.program} + c.arguments);
    ASSERT_TRUE(watch.waitForStarted(kWaitMs));
    if (!watch.waitForFinished(kWaitMs)) {
        watch.kill();
        watch.waitForFinished(kWaitMs);
        FAIL() << "the watched program did not end: " << watch.readAll().toStdString();
    }
    const QString out = QString::fromUtf8(watch.readAll());
    if (watch.exitCode() == kNoNamespace) GTEST_SKIP() << out.trimmed().toStdString();

    EXPECT_EQ(watch.exitCode(), 0) << out.toStdString();
    if (c.sent.isEmpty()) {
        EXPECT_TRUE(out.contains(QStringLiteral("\ndatagrams: 0\n"))) << out.toStdString();
        // The filter named a case that ran (a renamed case would pass with nothing run).
        EXPECT_TRUE(out.contains(QStringLiteral("[  PASSED  ] 1 test."))) << out.toStdString();
    } else {
        EXPECT_TRUE(out.contains(QStringLiteral("datagrams: 1\n  ") + c.sent)) << out.toStdString();
    }
}

// A case that deals at the demo table over loopback, with the client's own start-up.
const QString kDealingCase = QStringLiteral("--gtest_filter=WholeHand.WonHandEndsWithTheResultSheet");

INSTANTIATE_TEST_SUITE_P(Cases, DemoPort,
                         ::testing::Values(WatchCase{"AProgramThatSendsThereIsSeen",
                                                     QStringLiteral("bash"),
                                                     {QStringLiteral("-c"),
                                                      QStringLiteral("printf 'login demo' > /dev/udp/127.0.0.1/8888")},
                                                     QStringLiteral("login demo")},
                                           WatchCase{"TheDemoTableDealtOverLoopbackSendsNothing",
                                                     QStringLiteral(ORVANE_WHOLE_HAND_TESTS),
                                                     {kDealingCase},
                                                     {}}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
