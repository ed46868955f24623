// Where the join window puts the keyboard when it opens: in the first field the
// player still has to fill, not in one that the link or the remembered fields filled.
#include "lobby/invite_link.h"
#include "lobby/join_settings.h"
#include "lobby/join_window.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

namespace {

using lobbyapp::JoinWindow;

TEST(JoinWindowFocus, TheKeyboardGoesToTheFirstFieldLeftToFill) {
    const lobbyapp::InviteLink link{QStringLiteral("192.168.1.20"), 7601, QStringLiteral("K7M2X9QHTR")};
    lobbyapp::JoinSettings named;
    named.name = QStringLiteral("ann");
    const struct {
        const char* what;
        std::function<void(JoinWindow&)> fill;
        std::function<QWidget*(const JoinWindow&)> focused;
    } cases[] = {
        {"nothing filled", [](JoinWindow&) {}, [](const JoinWindow& w) { return w.hostField(); }},
        {"the link filled host, port and code", [&](JoinWindow& w) { w.fill(link); },
         [](const JoinWindow& w) { return w.nameField(); }},
        {"a remembered name and no code",
         [&](JoinWindow& w) {
             named.host = link.host;
             w.fill(named);
         },
         [](const JoinWindow& w) { return w.codeField(); }},
        {"everything filled",
         [&](JoinWindow& w) {
             w.fill(named);
             w.fill(link);
         },
         [](const JoinWindow& w) { return w.joinButton(); }},
    };
    QTemporaryDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        JoinWindow window({}, dir.filePath(QStringLiteral("join.ini")));
        c.fill(window);
        window.showInFront();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        EXPECT_EQ(QApplication::focusWidget(), c.focused(window))
            << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "nothing");
    }
}

} // namespace
