// The join window on a real desktop (Xvfb with the window manager), filled with a
// player's input through the X server: it checks the name as it is typed, joins
// the demo table with the real lobby and client, comes back with the table's
// reason when the table refuses the code or is full, and says within a few
// seconds that a host cannot be reached. Screenshots: join_*.png.
#include "lobby/invite_link.h"
#include "lobby/join_settings.h"
#include "lobby/join_window.h"
#include "protocol/command_catalogue.h"
#include "servers/game_server.h"
#include "servers/small_port.h"
#include "shell/x_desktop.h"
#include "support/frame_builder.h"
#include "support/screen.h"
#include "support/scripted_table.h"
#include "table_host/host_processes.h"

#include <QCheckBox>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QScreen>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <functional>
#include <memory>
#include <optional>

namespace {

using lobbyapp::JoinSession;
using lobbyapp::JoinSettings;
using lobbyapp::JoinWindow;

constexpr int kWaitMs = 30000;
const QString kLobbyTitle = QStringLiteral("Wexo山庄");
const QString kTableCaption = QStringLiteral("orvane");
const QString kRefusedCode =
    QStringLiteral("it is not one of this table's codes (mistyped, or one the host replaced by drawing new ones). "
                   "Ask the host for the table's link.");

class JoinOnX : public ::testing::Test {
protected:
    // Runs the case again as a child on a desktop with the window manager; true in
    // that child, where the case goes on.
    bool onDesktop(const xdesktop::Desktop& desktop = xdesktop::kDesktops[1]) {
        if (!xdesktop::isChild()) {
            xdesktop::runCaseOnVirtualDesktop(desktop);
            return false;
        }
        // The player's folders: the join window's settings, and the client's files
        // with video off (no test reaches a video port it did not open).
        EXPECT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("home"))));
        QFile video(dir.filePath(QStringLiteral("home/vidiosetting.ini")));
        EXPECT_TRUE(video.open(QIODevice::WriteOnly) && video.write("[vidiosetting]\r\nvidiovalue=0\r\n") > 0);
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir.filePath(QStringLiteral("config"))));
        qputenv("ORVANE_HOME", QFile::encodeName(dir.filePath(QStringLiteral("home"))));
        return x.connected();
    }

    QString settingsPath() const { return dir.filePath(QStringLiteral("config/orvane/join.ini")); }

    // The join window as orvane-join opens it, with what it remembers.
    void open() {
        window = std::make_unique<JoinWindow>(
            lobbyapp::JoinPrograms{QStringLiteral(ORVANE_LOBBY_PROGRAM), QStringLiteral(ORVANE_CLIENT_PROGRAM)},
            settingsPath());
        window->fill(JoinSettings::load(settingsPath()));
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        ASSERT_TRUE(QTest::qWaitFor([&] { return x.inFront(x.topLevelTitled(window->windowTitle())); }, kWaitMs));
    }

    // The player clicks into a field and types: the field then reads `result`.
    void typeInto(QWidget* field, const QString& keys, const QString& result) {
        click(field);
        ASSERT_TRUE(x.type(keys));
        auto* edit = qobject_cast<QLineEdit*>(field);
        ASSERT_TRUE(QTest::qWaitFor([&] { return edit->text() == result; }, kWaitMs))
            << edit->text().toStdString() << " instead of " << result.toStdString();
    }
    void click(QWidget* w) { clickAt(w, w->rect().center()); }
    void clickAt(QWidget* w, QPoint inside) {
        x.movePointer(w->mapToGlobal(inside));
        x.click();
    }
    // The field's text wiped with the backspace key (the pointer's click puts the cursor at its end).
    static QString wipe(const QLineEdit* field) { return QString(field->text().size(), u'\b'); }

    // The status line once it says `text`, or a failure naming what it says instead.
    bool statusSays(const QString& text, int withinMs = kWaitMs) {
        const bool said = QTest::qWaitFor([&] { return window->statusLine()->text().contains(text); }, withinMs);
        if (!said) ADD_FAILURE() << "the window says \"" << window->statusLine()->text().toStdString() << "\"";
        return said;
    }
    bool windowShown() { return x.inFront(x.topLevelTitled(window->windowTitle())); }
    // The table window is on the screen (the client's own windows, its bubbles among them, may stand above it).
    bool tableUp() { return x.viewable(x.topLevelTitled(kTableCaption)); }

    void screenshot(const char* name) {
        QTest::qWait(300); // the last paint on the screen
        EXPECT_TRUE(support::saveScreenshot(QGuiApplication::primaryScreen()->grabWindow(0).toImage(),
                                            QString::fromUtf8(name) + QStringLiteral(".png")));
    }

    void remember(const JoinSettings& settings) { ASSERT_TRUE(settings.save(settingsPath())); }

    void TearDown() override {
        window.reset(); // the join ends the lobby, and the lobby its client
    }

    QTemporaryDir dir;
    xdesktop::XServer x{qgetenv("DISPLAY")};
    std::unique_ptr<JoinWindow> window;
};

// A new player fills the window, is told while typing that the name is too long,
// joins and sits at the demo table; the window remembers host, port, name and the
// code (asked for), for the player alone.
TEST_F(JoinOnX, FilledByThePlayerItSeatsThePlayerAtTheDemoTable) {
    if (!onDesktop()) return;
    QProcess demo;
    const auto endDemo = qScopeGuard([&] {
        demo.terminate();
        demo.waitForFinished(kWaitMs);
    });
    demo.start(QStringLiteral(ORVANE_DEMO_SERVER_PROGRAM), {QStringLiteral("0")});
    QString log;
    static const QRegularExpression listening(QStringLiteral("demo game server on 127\\.0\\.0\\.1:(\\d+)"));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            log += QString::fromUtf8(demo.readAllStandardError());
            return listening.match(log).hasMatch();
        },
        kWaitMs))
        << log.toStdString();
    const QString port = listening.match(log).captured(1);

    open();
    EXPECT_FALSE(window->joinButton()->isEnabled());
    EXPECT_TRUE(statusSays(QStringLiteral("The host is required.")));
    typeInto(window->hostField(), QStringLiteral("127.0.0.1"), QStringLiteral("127.0.0.1"));
    typeInto(window->portField(), wipe(window->portField()) + port, port);
    typeInto(window->nameField(), QStringLiteral("annabellemariejoy"), QStringLiteral("annabellemariejoy"));
    EXPECT_TRUE(statusSays(QStringLiteral("Your name is longer than 16 characters")));
    EXPECT_FALSE(window->joinButton()->isEnabled());
    screenshot("join_name_too_long");
    typeInto(window->nameField(), QString(14, u'\b'), QStringLiteral("ann"));
    typeInto(window->codeField(), QStringLiteral("k7mp2qx9"), QStringLiteral("k7mp2qx9"));
    // On its box: the widget is as wide as the window, its text only as wide as it is.
    clickAt(window->rememberCodeBox(), {8, window->rememberCodeBox()->height() / 2});
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->rememberCodeBox()->isChecked(); }, kWaitMs));
    EXPECT_EQ(window->statusLine()->text(), QString());
    ASSERT_TRUE(window->joinButton()->isEnabled());
    screenshot("join_filled");

    click(window->joinButton());
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->isHidden(); }, kWaitMs))
        << window->statusLine()->text().toStdString();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            log += QString::fromUtf8(demo.readAllStandardError());
            return log.contains(QStringLiteral("seated ann at seat"));
        },
        kWaitMs))
        << log.toStdString();
    // The table is up, and the join's lobby shows no window of its own.
    EXPECT_TRUE(QTest::qWaitFor([&] { return tableUp(); }, kWaitMs));
    EXPECT_EQ(x.topLevelTitled(kLobbyTitle), 0u) << "the lobby showed a window";
    screenshot("join_seated_at_demo_table");
    EXPECT_FALSE(windowShown());

    QFile ini(settingsPath());
    ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
    EXPECT_EQ(ini.readAll(),
              QStringLiteral("[join]\nhost=127.0.0.1\nport=%1\nname=ann\nremember-code=1\ncode=k7mp2qx9\n")
                  .arg(port)
                  .toLatin1());
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(settingsPath()).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0600u);

    window.reset();
}

// A table that refuses the code, then one that is full: each time the window
// comes back with the table's reason; the right code then seats the player. The
// code is not remembered (not asked for).
TEST_F(JoinOnX, ARefusedJoinBringsTheWindowBackWithTheTablesReason) {
    if (!onDesktop()) return;
    loopback::GameServer table;
    ASSERT_NE(loopback::listenOnSmallPort([&](quint16 p) { return table.listen(p); }), 0);
    table.onFrame = [&](const QByteArray& frame) {
        if (frame[3] != protocol::CmdEnterTable) return;
        const QByteArray code(frame.constData() + protocol::layout::kLoginCredential);
        if (code == "goodcode")
            table.send(frames::toBytes(support::seatingFrames(
                {QStringLiteral("ann"), QStringLiteral("bob"), QStringLiteral("cat"), QStringLiteral("dan")}, 0)));
        else
            table.send(frames::toBytes(protocol::server::enterTableResult(code == "fulltable" ? 2 : 0)));
    };
    JoinSettings known;
    known.host = QStringLiteral("127.0.0.1");
    known.port = table.port();
    known.name = QStringLiteral("ann");
    remember(known);

    open();
    const struct {
        const char* code;
        const char* reason;
        const char* shot;
    } refusals[] = {
        {"wrongcode", "The table does not take the invite code \"wrongcode\": it is not one of this table's codes",
         "join_wrong_code"},
        {"fulltable", "The table did not seat you: it is full, or the name \"ann\" is at it already.",
         "join_full_table"},
    };
    for (const auto& r : refusals) {
        SCOPED_TRACE(r.code);
        typeInto(window->codeField(), wipe(window->codeField()) + QString::fromLatin1(r.code),
                 QString::fromLatin1(r.code));
        ASSERT_TRUE(x.type(QStringLiteral("\n"))); // Enter joins as the button does
        ASSERT_TRUE(QTest::qWaitFor([&] { return window->isHidden(); }, kWaitMs));
        ASSERT_TRUE(QTest::qWaitFor([&] { return windowShown(); }, kWaitMs));
        EXPECT_TRUE(statusSays(QString::fromUtf8(r.reason)));
        EXPECT_TRUE(window->joinButton()->isEnabled());
        screenshot(r.shot);
    }

    typeInto(window->codeField(), wipe(window->codeField()) + QStringLiteral("goodcode"), QStringLiteral("goodcode"));
    click(window->joinButton());
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->isHidden(); }, kWaitMs));
    const auto logins = [&] {
        int n = 0;
        for (const QByteArray& f : table.frames()) n += f[3] == protocol::CmdEnterTable;
        return n;
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return logins() == 3; }, kWaitMs)) << logins();
    // Seated, and nothing brings the window back.
    EXPECT_FALSE(QTest::qWaitFor([&] { return windowShown(); }, 3000)) << window->statusLine()->text().toStdString();
    screenshot("join_seated");

    QFile ini(settingsPath());
    ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
    EXPECT_FALSE(ini.readAll().contains("\ncode=")) << "the code was kept without being asked for";
}

// At a table of the host: a wrong code brings the window back with the table's
// refusal; the printed invite link, taken as orvane-join takes it, seats the player.
TEST_F(JoinOnX, AtAHostsTableAWrongCodeIsRefusedAndThePrintedLinkSeats) {
    if (!onDesktop()) return;
    QProcess host;
    const auto endHost = qScopeGuard([&] {
        host.terminate();
        host.waitForFinished(kWaitMs);
    });
    host.start(QStringLiteral(ORVANE_HOST_PROGRAM),
               {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--no-video"), QStringLiteral("--data"),
                dir.filePath(QStringLiteral("host"))});
    QString printed;
    QString log;
    static const QRegularExpression linkLine(QStringLiteral("^  (orvane://\\S+)$"),
                                             QRegularExpression::MultilineOption);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            printed += QString::fromUtf8(host.readAllStandardOutput());
            return linkLine.match(printed).hasMatch();
        },
        kWaitMs))
        << printed.toStdString() << QString::fromUtf8(host.readAllStandardError()).toStdString();
    QString why;
    const std::optional<lobbyapp::InviteLink> link =
        lobbyapp::readInviteLink(linkLine.match(printed).captured(1), &why);
    ASSERT_TRUE(link) << why.toStdString();
    JoinSettings known;
    known.host = link->host;
    known.port = link->port;
    known.name = QStringLiteral("ann");
    remember(known);

    open();
    typeInto(window->codeField(), QStringLiteral("wrongcode"), QStringLiteral("wrongcode"));
    ASSERT_TRUE(x.type(QStringLiteral("\n")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->isHidden(); }, kWaitMs));
    ASSERT_TRUE(QTest::qWaitFor([&] { return windowShown(); }, kWaitMs));
    EXPECT_TRUE(statusSays(kRefusedCode));
    screenshot("join_host_wrong_code");

    window->fill(*link);
    click(window->joinButton());
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->isHidden(); }, kWaitMs));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            log += QString::fromUtf8(host.readAllStandardError());
            return log.contains(QStringLiteral("seated ann at table 1"));
        },
        kWaitMs))
        << log.toStdString();
    EXPECT_FALSE(log.contains(link->code)) << "the host logged the code";
    EXPECT_FALSE(windowShown()) << window->statusLine()->text().toStdString();
    screenshot("join_host_seated");
}

// Nothing answers on the port: the window says so within a few seconds and starts nothing.
TEST_F(JoinOnX, AnUnreachableHostIsSaidWithinAFewSeconds) {
    if (!onDesktop()) return;
    QTcpServer closed; // a port of this test's, closed again
    const quint16 port =
        loopback::listenOnSmallPort([&](quint16 p) { return closed.listen(QHostAddress::LocalHost, p); });
    ASSERT_NE(port, 0);
    closed.close();
    JoinSettings known;
    known.host = QStringLiteral("127.0.0.1");
    known.port = port;
    known.name = QStringLiteral("ann");
    remember(known);

    open();
    typeInto(window->codeField(), QStringLiteral("k7mp2qx9"), QStringLiteral("k7mp2qx9"));
    QElapsedTimer clock;
    clock.start();
    click(window->joinButton());
    ASSERT_TRUE(statusSays(QStringLiteral("The host 127.0.0.1 cannot be reached on port %1").arg(port),
                           JoinSession::kReachMs + 2000));
    EXPECT_LT(clock.elapsed(), JoinSession::kReachMs + 2000);
    EXPECT_TRUE(windowShown());
    EXPECT_EQ(x.topLevelTitled(kLobbyTitle), 0u) << "a lobby started";
    screenshot("join_unreachable");
}

// On both desktops, at the host's table: however the play ends, the join's lobby
// never shows a window, the client and the lobby end, and the join window comes
// back in front with the reason and Join, which seats the player again.
class JoinOnXDesktops : public JoinOnX, public ::testing::WithParamInterface<xdesktop::Desktop> {
protected:
    QString linkOf(hosttest::HostProcess& host) const {
        return QStringLiteral("orvane://127.0.0.1:%1/%2").arg(host.port()).arg(host.codes().value(0));
    }
    std::unique_ptr<hosttest::HostProcess> startHost(const QString& data, quint16 port = 0,
                                                     const QStringList& extra = {}) {
        auto host =
            std::make_unique<hosttest::HostProcess>(QStringLiteral("127.0.0.1"), dir.filePath(data), extra, port);
        EXPECT_TRUE(host->started() && !host->codes().isEmpty()) << host->log().toStdString();
        return host;
    }
    // The player's table is up in front and no lobby window is anywhere.
    void seatedAt(hosttest::HostProcess& host, int times) {
        ASSERT_TRUE(host.waitForLog(QStringLiteral("seated ann at table 1"), kWaitMs, times))
            << host.log().toStdString();
        ASSERT_TRUE(QTest::qWaitFor([&] { return tableUp(); }, kWaitMs));
        EXPECT_EQ(x.topLevelTitled(kLobbyTitle), 0u) << "the join's lobby showed a window";
    }
    // The window is back in front with `reason` and Join; the table and the lobby are gone.
    void backWith(const QString& reason) {
        ASSERT_TRUE(QTest::qWaitFor([&] { return windowShown(); }, kWaitMs))
            << window->statusLine()->text().toStdString();
        EXPECT_TRUE(statusSays(reason));
        EXPECT_TRUE(window->joinButton()->isEnabled());
        EXPECT_EQ(x.topLevelTitled(kLobbyTitle), 0u) << "the join's lobby showed a window";
        EXPECT_TRUE(QTest::qWaitFor([&] { return x.topLevelTitled(kTableCaption) == 0; }, kWaitMs))
            << "the table stayed";
    }
    // The client's dialogs over the table (the leave dialog, the notice of the
    // table's end) are borderless, captioned 退出, with their 确定 at (68..138, 108..138).
    xcb_window_t tableDialog() {
        const xcb_window_t dialog = x.topLevelTitled(QStringLiteral("退出"));
        return dialog != 0 && x.inFront(dialog) ? dialog : 0;
    }
    void confirm(xcb_window_t dialog, const char* shot) {
        const std::optional<QPoint> origin = x.originOnScreen(dialog);
        ASSERT_TRUE(origin);
        screenshot(
            QStringLiteral("join_%1_%2").arg(QLatin1String(shot), QLatin1String(GetParam().shot)).toUtf8().constData());
        x.movePointer(*origin + QPoint(104, 123));
        x.click();
    }
    // Esc on the table opens the leave dialog; 确定 leaves.
    void leaveByTheExitDialog() {
        ASSERT_TRUE(QTest::qWaitFor([&] { return x.focusWithin(x.topLevelTitled(kTableCaption)); }, kWaitMs))
            << "the table never had the keyboard";
        ASSERT_TRUE(x.type(QStringLiteral("\x1b")));
        ASSERT_TRUE(QTest::qWaitFor([&] { return tableDialog() != 0; }, kWaitMs));
        confirm(tableDialog(), "leave_dialog");
    }
    // The host closes: the client shows its notice, and the player's 确定 on it ends
    // the stay, unless the client ended it on its own already.
    void hostCloses(hosttest::HostProcess& host) {
        ASSERT_TRUE(host.terminate());
        ASSERT_TRUE(QTest::qWaitFor([&] { return windowShown() || tableDialog() != 0; }, kWaitMs));
        if (const xcb_window_t notice = tableDialog()) confirm(notice, "host_closed_notice");
    }
};

TEST_P(JoinOnXDesktops, EachEndOfThePlayBringsTheJoinWindowBackAndJoinSeatsAgain) {
    if (!onDesktop(GetParam())) return;
    std::unique_ptr<hosttest::HostProcess> host = startHost(QStringLiteral("host"));
    ASSERT_FALSE(HasFailure());
    const quint16 port = host->port();
    JoinSettings known;
    known.name = QStringLiteral("ann");
    remember(known);
    open();
    QString why;
    window->fill(*lobbyapp::readInviteLink(linkOf(*host), &why));
    int seatings = 0;
    const auto join = [&] {
        click(window->joinButton());
        ASSERT_TRUE(QTest::qWaitFor([&] { return window->isHidden(); }, kWaitMs));
    };
    join();
    seatedAt(*host, ++seatings);

    const struct {
        const char* end;
        const char* shot;
        std::function<void()> ends;
        QString reason;
        std::function<void()> then;
    } cases[] = {
        {"the player left by 退出 and 确定", "left", [&] { leaveByTheExitDialog(); },
         QStringLiteral("You left the table."),
         [&] {
             join();
             seatedAt(*host, ++seatings);
         }},
        {"the host closed", "host_closed", [&] { hostCloses(*host); }, QStringLiteral("The host closed the table"),
         // The host again on its port, with codes of its own: the link the window
         // holds is no longer the table's.
         [&] {
             host = startHost(QStringLiteral("host_again"), port);
             seatings = 0;
         }},
        {"a code from before the host's restart", "old_code", [&] { join(); }, kRefusedCode,
         [&] {
             window->fill(*lobbyapp::readInviteLink(linkOf(*host), &why));
             join();
             seatedAt(*host, ++seatings);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.end);
        c.ends();
        ASSERT_FALSE(HasFatalFailure());
        backWith(c.reason);
        screenshot(QStringLiteral("join_back_%1_%2")
                       .arg(QLatin1String(c.shot), QLatin1String(GetParam().shot))
                       .toUtf8()
                       .constData());
        c.then();
        ASSERT_FALSE(HasFatalFailure());
    }
}

// However the stay ends, the window says why in the player's words: the watched
// person left (the real host's watch link), the table sent the player away as not
// ready (the host's notice), the host took the seat for lost (the connection
// dropped, the reconnection refused as the host refuses one whose seat it gave away).
TEST_P(JoinOnXDesktops, EachWayBackIsSaidInThePlayersWords) {
    if (!onDesktop(GetParam())) return;
    // A scripted table: it seats any login, and refuses any reconnection.
    loopback::GameServer table;
    ASSERT_NE(loopback::listenOnSmallPort([&](quint16 p) { return table.listen(p); }), 0);
    int logins = 0;
    table.onFrame = [&](const QByteArray& frame) {
        if (frame[3] == protocol::CmdEnterTable) {
            ++logins;
            table.send(frames::toBytes(support::seatingFrames(
                {QStringLiteral("ann"), QStringLiteral("bob"), QStringLiteral("cat"), QStringLiteral("dan")}, 0)));
        }
        if (frame[3] == protocol::CmdReconnect) table.send(frames::toBytes(protocol::server::reconnectResult(false)));
    };
    std::unique_ptr<hosttest::HostProcess> host = startHost(QStringLiteral("host"), 0, {QStringLiteral("--watchers")});
    ASSERT_FALSE(HasFailure());
    JoinSettings known;
    known.name = QStringLiteral("ann");
    remember(known);
    open();
    const auto joinAt = [&](const QString& link) {
        QString why;
        const std::optional<lobbyapp::InviteLink> read = lobbyapp::readInviteLink(link, &why);
        ASSERT_TRUE(read) << why.toStdString();
        window->fill(*read);
        click(window->joinButton());
        ASSERT_TRUE(QTest::qWaitFor([&] { return window->isHidden(); }, kWaitMs));
    };
    const auto seatedAtTable = [&](int times) {
        ASSERT_TRUE(QTest::qWaitFor([&] { return logins == times; }, kWaitMs)) << logins;
        ASSERT_TRUE(QTest::qWaitFor([&] { return tableUp(); }, kWaitMs));
    };
    const QString tableLink = QStringLiteral("orvane://127.0.0.1:%1/goodcode").arg(table.port());
    std::unique_ptr<hosttest::RawPerson> bob;

    const struct {
        const char* end;
        const char* shot;
        std::function<void()> ends;
        QString reason;
    } cases[] = {
        {"the watched person left", "watch_ended",
         [&] {
             // bob sits at the host, and ann watches him by his watch link.
             bob =
                 std::make_unique<hosttest::RawPerson>(QStringLiteral("127.0.0.1"), host->port(), QStringLiteral("bob"),
                                                       host->codes().value(0), QString(), false);
             ASSERT_TRUE(host->waitForLog(QStringLiteral("seated bob at table 1"), kWaitMs))
                 << host->log().toStdString();
             const QRegularExpression watchLink(QStringLiteral("table 1: watch bob: (orvane://\\S+)"));
             ASSERT_TRUE(QTest::qWaitFor([&] { return watchLink.match(host->output()).hasMatch(); }, kWaitMs))
                 << host->output().toStdString();
             joinAt(watchLink.match(host->output()).captured(1));
             ASSERT_TRUE(QTest::qWaitFor([&] { return tableUp(); }, kWaitMs));
             ASSERT_TRUE(host->waitForLog(QStringLiteral("ann watches table 1"), kWaitMs)) << host->log().toStdString();
             bob->socket.abort();
         },
         QStringLiteral("The watch ended: bob, whom you watched, left the table.")},
        {"not ready in time", "not_ready",
         [&] {
             joinAt(tableLink);
             seatedAtTable(1);
             // The host's notice to a person not ready in time, and the player's 确定 on it.
             table.send(frames::toBytes(protocol::server::notice(QStringLiteral("您60秒内没有准备，已离开本桌。"))));
             ASSERT_TRUE(QTest::qWaitFor([&] { return tableDialog() != 0; }, kWaitMs));
             confirm(tableDialog(), "not_ready_notice");
         },
         QStringLiteral("You were not ready in time: the table sent you away when the others had been ready for 60 "
                        "seconds.")},
        {"the host took the seat for lost", "seat_lost",
         [&] {
             joinAt(tableLink);
             seatedAtTable(2);
             table.dropClient();
             // The client's box on the refused reconnection takes the keyboard; Enter confirms it.
             const xcb_window_t tableWindow = x.topLevelTitled(kTableCaption);
             ASSERT_TRUE(QTest::qWaitFor(
                 [&] { return windowShown() || (x.focus() != 0 && !x.focusWithin(tableWindow)); }, kWaitMs));
             if (!windowShown()) ASSERT_TRUE(x.type(QStringLiteral("\n")));
         },
         QStringLiteral("The host took your seat for lost while your connection was down")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.end);
        c.ends();
        ASSERT_FALSE(HasFatalFailure());
        backWith(c.reason);
        screenshot(QStringLiteral("join_back_%1_%2")
                       .arg(QLatin1String(c.shot), QLatin1String(GetParam().shot))
                       .toUtf8()
                       .constData());
    }
}

// A second orvane-join while one runs hands its link over and ends. The first one,
// at its window, takes the link: the fields filled, the window in front with the
// keyboard in "Your name" (the player types without a click, with or without a
// window manager). At the table, the same link brings the table back over a window
// that covered it; no second lobby or client starts. Another table's link is
// followed: the player leaves this table and sits at that one.
TEST_P(JoinOnXDesktops, ASecondJoinHandsItsLinkToTheOneThatRuns) {
    if (!onDesktop(GetParam())) return;
    std::unique_ptr<hosttest::HostProcess> host =
        startHost(QStringLiteral("host"), 0, {QStringLiteral("--tables"), QStringLiteral("2")});
    ASSERT_FALSE(HasFailure());
    const QString link = linkOf(*host);
    QProcess first;
    first.setProcessChannelMode(QProcess::ForwardedChannels);
    const auto endFirst = qScopeGuard([&] {
        first.terminate();
        first.waitForFinished(kWaitMs);
    });
    first.start(QStringLiteral(ORVANE_JOIN_PROGRAM), QStringList{});
    const auto joinWindow = [&] { return x.topLevelTitled(QStringLiteral("orvane: join a table")); };
    ASSERT_TRUE(QTest::qWaitFor([&] { return x.inFront(joinWindow()); }, kWaitMs));
    const auto handOver = [&](const char* when, const QString& handed) {
        SCOPED_TRACE(when);
        QProcess later;
        later.setProcessChannelMode(QProcess::MergedChannels);
        later.start(QStringLiteral(ORVANE_JOIN_PROGRAM), {handed});
        ASSERT_TRUE(later.waitForFinished(kWaitMs));
        const QString said = QString::fromLocal8Bit(later.readAll());
        EXPECT_EQ(later.exitCode(), 0) << said.toStdString();
        EXPECT_TRUE(said.contains(QStringLiteral("an orvane-join runs already"))) << said.toStdString();
    };

    handOver("at the window", link);
    ASSERT_TRUE(QTest::qWaitFor([&] { return x.focusWithin(joinWindow()); }, kWaitMs))
        << "the join window did not get the keyboard";
    ASSERT_TRUE(x.type(QStringLiteral("ann\n")));
    seatedAt(*host, 1);

    QWidget cover;
    cover.setWindowTitle(QStringLiteral("cover"));
    cover.resize(QGuiApplication::primaryScreen()->size());
    cover.show();
    cover.raise();
    cover.activateWindow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return x.inFront(x.topLevelTitled(QStringLiteral("cover"))); }, kWaitMs));
    handOver("at the table", link);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return x.above(x.topLevelTitled(kTableCaption), x.topLevelTitled(QStringLiteral("cover"))); }, kWaitMs))
        << "the table stayed under the cover";
    screenshot(QStringLiteral("join_second_join_%1").arg(QLatin1String(GetParam().shot)).toUtf8().constData());
    EXPECT_FALSE(host->waitForLog(QStringLiteral("seated ann"), 1000, 2)) << host->log().toStdString();
    EXPECT_EQ(x.topLevelTitled(kLobbyTitle), 0u) << "a lobby showed a window";

    handOver("another table's link at the table",
             QStringLiteral("orvane://127.0.0.1:%1/%2").arg(host->port()).arg(host->codes().value(1)));
    ASSERT_TRUE(host->waitForLog(QStringLiteral("seated ann at table 2"), kWaitMs)) << host->log().toStdString();
    EXPECT_TRUE(host->waitForLog(QStringLiteral("left ann from table 1"), kWaitMs)) << host->log().toStdString();
    EXPECT_TRUE(QTest::qWaitFor([&] { return tableUp(); }, kWaitMs));
    EXPECT_FALSE(x.viewable(joinWindow())) << "the join window came back";
    EXPECT_EQ(x.topLevelTitled(kLobbyTitle), 0u) << "a lobby showed a window";
}

// A host that takes the connection and never answers the login: the join ends its
// lobby and client once the answer's time has run out, and the window says so; its
// Close button closes it, also where no window manager gives it a title bar.
TEST_P(JoinOnXDesktops, AHostThatNeverAnswersIsSaid) {
    if (!onDesktop(GetParam())) return;
    QTcpServer silent;
    ASSERT_NE(loopback::listenOnSmallPort([&](quint16 p) { return silent.listen(QHostAddress::LocalHost, p); }), 0);
    std::vector<QTcpSocket*> held; // kept open, never answered
    QObject::connect(&silent, &QTcpServer::newConnection, [&] {
        while (QTcpSocket* s = silent.nextPendingConnection()) held.push_back(s);
    });
    JoinSettings known;
    known.host = QStringLiteral("127.0.0.1");
    known.port = silent.serverPort();
    known.name = QStringLiteral("ann");
    known.code = QStringLiteral("k7mp2qx9");
    known.rememberCode = true;
    remember(known);

    open();
    QElapsedTimer clock;
    clock.start();
    click(window->joinButton());
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->isHidden(); }, kWaitMs));
    ASSERT_TRUE(statusSays(QStringLiteral("The host 127.0.0.1 did not answer"), JoinSession::kAnswerMs + 15000));
    EXPECT_GE(clock.elapsed(), JoinSession::kAnswerMs);
    EXPECT_LT(clock.elapsed(), JoinSession::kAnswerMs + 10000);
    EXPECT_TRUE(QTest::qWaitFor([&] { return windowShown(); }, kWaitMs));
    EXPECT_TRUE(window->joinButton()->isEnabled());
    EXPECT_TRUE(QTest::qWaitFor([&] { return x.topLevelTitled(kTableCaption) == 0; }, kWaitMs)) << "the table stayed";
    EXPECT_EQ(x.topLevelTitled(kLobbyTitle), 0u);
    screenshot(QStringLiteral("join_no_answer_%1").arg(QLatin1String(GetParam().shot)).toUtf8().constData());

    // The player who gives up closes the window by its own button, a title bar or not.
    click(window->closeButton());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !x.viewable(x.topLevelTitled(window->windowTitle())); }, kWaitMs));
}

INSTANTIATE_TEST_SUITE_P(Desktops, JoinOnXDesktops, ::testing::Values(xdesktop::kDesktops[0], xdesktop::kDesktops[1]),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
