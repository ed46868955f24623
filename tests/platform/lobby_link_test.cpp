#include "platform/lobby_link.h"
#include "support/other_thread.h"
#include "support/scoped_variable.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <optional>
#include <vector>

using platform::LobbyEndpoint;
using platform::QtLobbyLink;
using platform::WindowMessage;
namespace lobby = platform::lobby;

namespace {

constexpr int kWaitMs = 2000;

struct Received {
    WindowMessage message;
    bool sent;
};

// A lobby window endpoint in a private folder, recording what reaches it.
class LobbyLinkTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    bool openWindow(const QString& title, std::int32_t answer = 0) {
        endpoint.handler = [this, answer](const WindowMessage& m, bool sent) {
            received.push_back({m, sent});
            return answer;
        };
        return endpoint.open(lobby::windowEndpointName(title));
    }

    QTemporaryDir dir;
    QString folder = dir.path() + QStringLiteral("/link");
    LobbyEndpoint endpoint{folder};
    QtLobbyLink link{folder, kWaitMs};
    std::vector<Received> received;
};

mode_t modeOf(const QString& path) {
    struct stat st {};
    ::lstat(QFile::encodeName(path).constData(), &st);
    return st.st_mode & 07777;
}

} // namespace

// The lobby window lives on this thread; the client's calls come from another,
// as they come from another process.
TEST_F(LobbyLinkTest, RestoreMinimiseAndPostReachTheWindowOfThatTitle) {
    const QString title = QStringLiteral("Wexo山庄");
    ASSERT_TRUE(openWindow(title));
    EXPECT_TRUE(link.findWindow(title));

    // Restore and minimise are handled before the call returns.
    ASSERT_TRUE(support::callFromOtherThread([&] { return link.restore(title); }));
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].message, (WindowMessage{0x112, 0xF120, 0}));
    EXPECT_TRUE(received[0].sent);
    ASSERT_TRUE(support::callFromOtherThread([&] { return link.minimize(title); }));
    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(received[1].message, (WindowMessage{0x112, 0xF020, 0}));

    // A post does not wait; it arrives with its parameters unchanged.
    ASSERT_TRUE(link.post(title, {0x455, 7, 0xFFFFFFFFu}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return received.size() == 3; }, kWaitMs));
    EXPECT_EQ(received[2].message, (WindowMessage{0x455, 7, 0xFFFFFFFFu}));
    EXPECT_FALSE(received[2].sent);

    // Another title is another window.
    EXPECT_FALSE(link.findWindow(QStringLiteral("Wexo山庄 ")));
}

// Talking to the lobby never lets the caller's other events run: a post returns
// at once, a restore waits for its answer, and meanwhile no timer, socket or
// lobby message of the caller is handled. A window that answers late is still
// a window; only a missing one is missing.
TEST_F(LobbyLinkTest, NoEventOfTheCallerRunsWhileItTalksToTheLobby) {
    const QString title = QStringLiteral("大厅");
    ASSERT_TRUE(openWindow(title));
    bool timerRan = false;
    QTimer::singleShot(0, [&] { timerRan = true; });

    ASSERT_TRUE(link.post(title, {0x16, 0, 0}));
    EXPECT_FALSE(timerRan);
    EXPECT_TRUE(received.empty());

    // The window lives on this same thread, so it cannot answer while the caller
    // waits: the restore returns when the wait runs out, and reports the window.
    platform::QtLobbyLink impatient(folder, 300);
    QElapsedTimer waited;
    waited.start();
    EXPECT_TRUE(impatient.restore(title));
    EXPECT_GE(waited.elapsed(), 250);
    EXPECT_FALSE(timerRan);
    EXPECT_TRUE(received.empty());

    // Afterwards the events run in their order: the timer, the post, the late restore.
    ASSERT_TRUE(QTest::qWaitFor([&] { return received.size() == 2; }, kWaitMs));
    EXPECT_TRUE(timerRan);
    EXPECT_EQ(received[0].message.msg, 0x16u);
    EXPECT_EQ(received[1].message, (WindowMessage{0x112, 0xF120, 0}));

    // Nothing listening under a title: missing at once, whatever the wait allowed.
    waited.restart();
    EXPECT_FALSE(link.restore(QStringLiteral("no such lobby")));
    EXPECT_LT(waited.elapsed(), 300);
}

TEST_F(LobbyLinkTest, NoWindowOfThatTitleAnswersNothing) {
    const QString title = QStringLiteral("大厅");
    EXPECT_FALSE(link.findWindow(title));
    EXPECT_FALSE(link.restore(title));
    EXPECT_FALSE(link.minimize(title));
    EXPECT_FALSE(link.post(title, {0x16, 0, 0}));

    // Once the window closes it is gone again.
    ASSERT_TRUE(openWindow(title));
    EXPECT_TRUE(support::callFromOtherThread([&] { return link.restore(title); }));
    endpoint.close();
    EXPECT_FALSE(link.restore(title));
    EXPECT_EQ(received.size(), 1u);
}

TEST_F(LobbyLinkTest, TheClientsOwnWindowTakesSentAndPostedMessages) {
    std::vector<WindowMessage> got;
    link.onMessage = [&](const WindowMessage& m) {
        got.push_back(m);
        return std::int32_t{-5};
    };
    ASSERT_TRUE(link.listen());
    const QString own = lobby::clientEndpointName(::getpid());

    std::int32_t result = 0;
    EXPECT_EQ(support::callFromOtherThread([&] {
                  return lobby::deliver(folder, own, lobby::Kind::Send, {0x465, 0, 0}, kWaitMs, &result);
              }),
              lobby::Delivery::Answered);
    EXPECT_EQ(result, -5);
    EXPECT_EQ(lobby::deliver(folder, own, lobby::Kind::Post, {0x400, 1, 2}, kWaitMs), lobby::Delivery::Delivered);
    ASSERT_TRUE(QTest::qWaitFor([&] { return got.size() == 2; }, kWaitMs));
    EXPECT_EQ(got[0], (WindowMessage{0x465, 0, 0}));
    EXPECT_EQ(got[1], (WindowMessage{0x400, 1, 2}));
    EXPECT_EQ(lobby::deliver(folder, lobby::clientEndpointName(1), lobby::Kind::Post, {0x400, 0, 0}),
              lobby::Delivery::NoEndpoint);
}

TEST_F(LobbyLinkTest, EndpointNamesNeverCarryTheTitle) {
    const QRegularExpression hashed(QStringLiteral("^w-[0-9a-f]{40}$"));
    for (const QString& title : {QStringLiteral(""), QStringLiteral("../../etc/passwd"), QStringLiteral("a/b\\c"),
                                 QStringLiteral("Wexo山庄"), QString(300, u'x')}) {
        const QString name = lobby::windowEndpointName(title);
        EXPECT_TRUE(hashed.match(name).hasMatch()) << name.toStdString();
    }
    EXPECT_NE(lobby::windowEndpointName(QStringLiteral("A")), lobby::windowEndpointName(QStringLiteral("a")));
    EXPECT_EQ(lobby::clientEndpointName(4242), QStringLiteral("c-4242"));
}

TEST_F(LobbyLinkTest, ALiveEndpointKeepsItsNameButALeftoverFileIsReplaced) {
    const QString title = QStringLiteral("lobby");
    ASSERT_TRUE(openWindow(title));
    LobbyEndpoint second(folder);
    QString error;
    EXPECT_FALSE(second.open(lobby::windowEndpointName(title), &error));
    EXPECT_FALSE(error.isEmpty());
    endpoint.close();

    // A socket file whose owner is gone, as a crashed lobby leaves it.
    const QByteArray path = QFile::encodeName(folder + u'/' + lobby::windowEndpointName(title));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, path.constData(), sizeof addr.sun_path - 1);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ::close(fd);
    ASSERT_TRUE(QFile::exists(QString::fromLocal8Bit(path)));

    EXPECT_TRUE(second.open(lobby::windowEndpointName(title), &error)) << error.toStdString();
    second.handler = [&](const WindowMessage& m, bool sent) {
        received.push_back({m, sent});
        return 0;
    };
    EXPECT_TRUE(link.post(title, {0x400, 0, 0}));
    EXPECT_TRUE(QTest::qWaitFor([&] { return received.size() == 1; }, kWaitMs));
}

TEST(LobbyLinkFolder, OnlyAPrivateFolderOfTheUserIsUsed) {
    QTemporaryDir dir;
    const uid_t me = ::geteuid();
    QString error;

    // Missing: created with mode 0700 whatever the umask.
    const QString fresh = dir.path() + QStringLiteral("/fresh");
    const mode_t oldMask = ::umask(0077 | 0700);
    const bool created = lobby::prepareFolder(fresh, me, &error);
    ::umask(oldMask);
    EXPECT_TRUE(created) << error.toStdString();
    EXPECT_EQ(modeOf(fresh), 0700u);

    // Refused: another owner, a wider mode, a link to a good folder, a file.
    EXPECT_FALSE(lobby::prepareFolder(fresh, me + 1, &error));
    const QString wide = dir.path() + QStringLiteral("/wide");
    ASSERT_EQ(::mkdir(QFile::encodeName(wide).constData(), 0755), 0);
    ::chmod(QFile::encodeName(wide).constData(), 0755);
    EXPECT_FALSE(lobby::prepareFolder(wide, me, &error));
    EXPECT_EQ(modeOf(wide), 0755u) << "a folder found is never changed";
    const QString link = dir.path() + QStringLiteral("/link");
    ASSERT_TRUE(QFile::link(fresh, link));
    EXPECT_FALSE(lobby::prepareFolder(link, me, &error));
    const QString file = dir.path() + QStringLiteral("/file");
    QFile(file).open(QIODevice::WriteOnly);
    EXPECT_FALSE(lobby::prepareFolder(file, me, &error));

    // An endpoint and a sender refuse to use a folder that is not private.
    LobbyEndpoint endpoint(wide);
    EXPECT_FALSE(endpoint.open(lobby::windowEndpointName(QStringLiteral("t"))));
    QtLobbyLink senderLink(wide, kWaitMs);
    EXPECT_FALSE(senderLink.findWindow(QStringLiteral("t")));
}

// A runtime folder whose path leaves no room for an endpoint's name in a local
// socket's address, or none at all: the link's endpoints go to the run's private
// folder under /tmp (a random name, 0700, the user's, handed down in the
// environment), never to a fixed name another user could make first; a note says
// why the runtime folder was passed over; an endpoint in a folder that deep says so.
TEST(LobbyLinkFolder, WithoutAUsableRuntimeFolderTheRunsOwnPrivateFolderIsUsed) {
    QTemporaryDir dir;
    const QString deep = dir.path() + u'/' + QString(80, u'r');
    // A name anybody can make first.
    const QString fixed = QStringLiteral("/tmp/orvane-lobby-%1").arg(::getuid());
    const struct {
        const char* name;
        std::optional<QByteArray> runtime;
        bool own; // the runtime folder's orvane-lobby
        bool noted;
    } cases[] = {
        {"a runtime folder", QFile::encodeName(dir.path()), true, false},
        {"a runtime folder too deep", QFile::encodeName(deep), false, true},
        {"no runtime folder", std::nullopt, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        support::ScopedVariable runtime("XDG_RUNTIME_DIR", c.runtime);
        const QString folder = lobby::defaultFolder();
        const QString note = lobby::defaultFolderNote();
        EXPECT_EQ(note.contains(QStringLiteral("too long for a local socket")), c.noted) << note.toStdString();
        if (c.own) {
            EXPECT_EQ(folder, dir.path() + QStringLiteral("/orvane-lobby"));
            continue;
        }
        EXPECT_NE(folder, fixed);
        EXPECT_TRUE(folder.startsWith(QStringLiteral("/tmp/orvane-lobby-"))) << folder.toStdString();
        EXPECT_EQ(modeOf(folder), 0700u);
        QString error;
        EXPECT_TRUE(lobby::prepareFolder(folder, ::geteuid(), &error)) << error.toStdString();
        // The programs this one starts take the same folder.
        EXPECT_EQ(qEnvironmentVariable(lobby::kFolderVariable), folder);
        LobbyEndpoint endpoint(folder);
        EXPECT_TRUE(endpoint.open(lobby::windowEndpointName(QStringLiteral("t")), &error)) << error.toStdString();
    }

    LobbyEndpoint endpoint(deep + QStringLiteral("/orvane-lobby"));
    QString error;
    EXPECT_FALSE(endpoint.open(lobby::windowEndpointName(QStringLiteral("t")), &error));
    EXPECT_TRUE(error.contains(QStringLiteral("too long for a local socket"))) << error.toStdString();
}

// The longest folder that the check lets through takes a listening endpoint of the
// longest name; one byte more is refused by the check, not by a failed listen.
TEST(LobbyLinkFolder, TheFolderCheckCountsTheBytesTheListenerTakes) {
    QTemporaryDir dir;
    const auto folderOf = [&](qsizetype bytes) {
        const QString base = dir.path() + u'/';
        return base + QString(bytes - QFile::encodeName(base).size(), u'f');
    };
    qsizetype longest = 0;
    for (qsizetype bytes = 40; bytes <= 100; ++bytes)
        if (lobby::folderFitsEndpoints(folderOf(bytes))) longest = bytes;
    ASSERT_GT(longest, 40);
    const struct {
        qsizetype bytes;
        bool opens;
    } cases[] = {{longest, true}, {longest + 1, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        LobbyEndpoint endpoint(folderOf(c.bytes));
        QString error;
        EXPECT_EQ(endpoint.open(lobby::windowEndpointName(QStringLiteral("t")), &error), c.opens)
            << error.toStdString();
        if (!c.opens) EXPECT_TRUE(error.contains(QStringLiteral("too long for a local socket"))) << error.toStdString();
    }
}

TEST(LobbyLinkPeer, APeerOfAnotherUserIsRefused) {
    int fds[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
    EXPECT_TRUE(lobby::peerHasUid(fds[0], ::geteuid()));
    EXPECT_FALSE(lobby::peerHasUid(fds[0], ::geteuid() + 1));
    EXPECT_FALSE(lobby::peerHasUid(fds[1], 0xFFFFFFFEu));
    ::close(fds[0]);
    ::close(fds[1]);
    // Not a socket at all.
    EXPECT_FALSE(lobby::peerHasUid(-1, ::geteuid()));
}
