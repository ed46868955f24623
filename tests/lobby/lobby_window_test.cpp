#include "lobby/lobby_window.h"

#include "platform/lobby_link.h"
#include "support/other_thread.h"

#include <QListWidget>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

constexpr int kWaitMs = 2000;

bool logShows(const QListWidget* log, const QString& text) {
    for (int i = 0; i < log->count(); ++i)
        if (log->item(i)->text().endsWith(text)) return true;
    return false;
}

} // namespace

TEST(LobbyWindow, TheClientRestoresMinimisesAndMessagesIt) {
    QTemporaryDir dir;
    const QString folder = dir.path() + QStringLiteral("/link");
    const QString title = QStringLiteral("测试大厅");
    lobbyapp::LobbyWindow window(title, folder);
    QString error;
    ASSERT_TRUE(window.openEndpoint(&error)) << error.toStdString();
    window.show();
    EXPECT_EQ(window.windowTitle(), title);

    // The client's calls come from another thread, as they come from another process.
    platform::QtLobbyLink client(folder, kWaitMs);
    ASSERT_TRUE(support::callFromOtherThread([&] { return client.minimize(title); }));
    EXPECT_TRUE(window.isMinimized());
    ASSERT_TRUE(support::callFromOtherThread([&] { return client.restore(title); }));
    EXPECT_FALSE(window.isMinimized());
    ASSERT_TRUE(client.post(title, {0x455, 0, 0}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return logShows(window.log(), QStringLiteral("hand start (0x455)")); }, kWaitMs));
    EXPECT_TRUE(logShows(window.log(), QStringLiteral("minimise")));
    EXPECT_TRUE(logShows(window.log(), QStringLiteral("restore")));

    // A second lobby of the same title cannot open its window.
    lobbyapp::LobbyWindow second(title, folder);
    EXPECT_FALSE(second.openEndpoint(&error));

    // Without a running client the orders go nowhere and say so, each by what it
    // asks (the client's own messages of the same numbers say other things).
    const struct {
        const char* word;
        const char* line;
    } orders[] = {
        {"status", "no client to send the status query (0x465) to"},
        {"release", "no client to send the release request (0x303) to"},
        {"leave", "no client to send the leave order (0x400) to"},
        {"connect", "no client to send the connect order (0x16) to"},
    };
    for (const auto& o : orders) {
        EXPECT_TRUE(window.order(QString::fromLatin1(o.word)));
        EXPECT_TRUE(logShows(window.log(), QString::fromLatin1(o.line))) << o.line;
    }
}
