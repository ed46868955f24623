// The table's keys on Pic1 and Pic2: F1 the boss key, Esc the leave dialog, Alt
// and C the chat window; and the ready button, F1 and Esc as real input delivered
// to the table's window under the offscreen platform.
#include "input_fixture.h"

#include "protocol/command_catalogue.h"
#include "ui/qt/qt_view.h"

#include <QApplication>
#include <QTest>
#include <QToolTip>
#include <QWidget>
#include <QWindow>

namespace {

using input_test::InputFixture;
using input_test::kOwnSeat;

constexpr int kF1 = 112, kF2 = 113, kF6 = 117, kEsc = 27, kAlt = 18, kC = 67, kA = 65;

class TableKeys : public InputFixture {
protected:
    explicit TableKeys(ui::ViewFactory* views = nullptr) : InputFixture(views) {}
    shell::MainForm& form = client.MainForm;
    shell::Shell& s = client.shell;

    std::vector<ui::Form*> bossWindows() {
        return {&client.results.Information(), &client.chat.Talk(),    &client.chat.VosSet(), &client.frmExit(),
                &client.results.Hero(),        &client.results.Score()};
    }
    int minimises() const { return lobbyCalls(fakes::FakeLobbyLink::Call::Minimize); }
};

// The plug-in hears F1 once the windows are hidden and the turn length is 0, but
// before the table and the lobby are minimised: on both surfaces and in the chat box.
TEST_F(TableKeys, BossKeyHidesTheGameAndLetsItPlayOnByItself) {
    struct Case {
        const char* name;
        std::function<void()> press;
        bool silences;
    };
    const Case cases[] = {
        {"Pic1", [&] { form.Pic1.fireKeyDown(kF1, 0); }, true},
        {"Pic2", [&] { form.Pic2.fireKeyDown(kF1, 0); }, false},
        {"chat box", [&] { form.Chat_KeyDown(kF1, 0); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        input_test::RecordingPlugin& plugin = loadPlugin();
        for (ui::Form* w : bossWindows()) w->Show();
        form.setWindowState(0);
        s.g_bBossMode = 0;
        s.g_iTurnSeconds = 8;
        client.chat.g_bSoundOn = -1;
        platform.audio.log.clear();
        const int before = minimises();
        bool windowsHidden = false;
        rt::Integer turnSeconds = -1;
        int windowState = -1;
        int minimisesThen = -1;
        plugin.onSetKeyDown = [&] {
            windowsHidden = true;
            for (ui::Form* w : bossWindows()) windowsHidden = windowsHidden && !w->Visible();
            turnSeconds = s.g_iTurnSeconds;
            windowState = form.WindowState();
            minimisesThen = minimises();
        };

        c.press();

        EXPECT_EQ(s.g_bBossMode, -1);
        for (ui::Form* w : bossWindows()) EXPECT_FALSE(w->Visible()) << w->Name().toStdString();
        EXPECT_EQ(s.g_iTurnSeconds, 0);
        EXPECT_EQ(plugin.calls, QStringList{"SetKeyDown 112"});
        EXPECT_TRUE(windowsHidden);
        EXPECT_EQ(turnSeconds, 0);
        EXPECT_EQ(windowState, 0);
        EXPECT_EQ(minimisesThen, before);
        EXPECT_EQ(form.WindowState(), 1);
        EXPECT_EQ(minimises(), before + 1);
        EXPECT_EQ(client.chat.g_bSoundOn, c.silences ? 0 : -1);
        EXPECT_EQ(platform.audio.log.filter(QStringLiteral("stop ")).isEmpty(), !c.silences);
    }
}

TEST_F(TableKeys, BossKeyWithTheLobbyGoneEndsTheProgram) {
    platform.lobby.windows.clear();
    EXPECT_THROW(form.Pic1.fireKeyDown(kF1, 0), platform::ProgramEnded);
    EXPECT_EQ(s.g_iTurnSeconds, 0);
    EXPECT_EQ(form.WindowState(), 1);
}

TEST_F(TableKeys, BossKeyWithoutThePluginOnlyHides) {
    s.g_iTurnSeconds = 8;
    form.Pic1_KeyDown(kF1, 0);
    EXPECT_EQ(s.g_bBossMode, -1);
    EXPECT_EQ(s.g_iTurnSeconds, 0);
    EXPECT_FALSE(platform.terminator.ended);
}

TEST_F(TableKeys, EscTogglesTheLeaveDialogAndOnlyPic1TellsThePlugin) {
    struct Case {
        ui::PictureBox* surface;
        bool tellsProps;
        bool topMost;
    };
    for (const Case& c : {Case{&form.Pic1, true, true}, Case{&form.Pic2, false, false}}) {
        SCOPED_TRACE(c.surface->Name().toStdString());
        input_test::RecordingPlugin& plugin = loadPlugin();
        client.frmExit->Unload();
        client.dispatch.g_bHandRunning = -1;
        client.chat.g_iAltKeyState[0] = 1;

        c.surface->fireKeyDown(kEsc, 0);
        shell::ExitForm& dialog = client.frmExit();
        EXPECT_TRUE(dialog.Visible());
        EXPECT_TRUE(dialog.Label2.Visible());
        EXPECT_EQ(dialog.topMost(), c.topMost);
        EXPECT_EQ(dialog.zOrderRequest(), 0);
        EXPECT_EQ(dialog.Left(), form.Left() + (form.Width() - dialog.Width()) / 2);
        EXPECT_EQ(dialog.Top(), form.Top() + (form.Height() - dialog.Height()) / 2);
        // Esc leaves the Alt sequence as it was.
        EXPECT_EQ(client.chat.g_iAltKeyState[0], 1);

        c.surface->fireKeyDown(kEsc, 0);
        EXPECT_FALSE(client.frmExit->Visible());
        EXPECT_EQ(plugin.calls, c.tellsProps ? QStringList({"setbankstate 2", "setbankstate 2"}) : QStringList());
    }
}

TEST_F(TableKeys, LeaveWarningOnlyDuringARunningHandOfASeatedPlayer) {
    struct Case {
        bool running, watching, warning;
    };
    for (const Case& c : {Case{true, false, true}, Case{false, false, false}, Case{true, true, false}}) {
        for (ui::PictureBox* surface : {&form.Pic1, &form.Pic2}) {
            client.frmExit->Hide();
            client.dispatch.g_bHandRunning = c.running ? -1 : 0;
            s.g_bOnlooker = c.watching ? -1 : 0;
            surface->fireKeyDown(kEsc, 0);
            EXPECT_EQ(client.frmExit->Label2.Visible(), c.warning);
        }
    }
}

TEST_F(TableKeys, AltAndCOpenTheChatWindowInEitherOrder) {
    struct Case {
        const char* name;
        std::vector<int> keys;
        bool opens;
    };
    const Case cases[] = {
        {"Alt then C", {kAlt, kC}, true},        {"C then Alt", {kC, kAlt}, true},
        {"Esc between", {kAlt, kEsc, kC}, true}, {"a letter between", {kAlt, kA, kC}, false},
        {"F2 between", {kAlt, kF2, kC}, false},  {"C alone", {kC}, false},
        {"Alt twice", {kAlt, kAlt}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        client.chat.Talk->Hide();
        client.frmExit->Hide();
        client.chat.g_iAltKeyState[0] = 0;
        client.chat.g_iAltKeyState[1] = 0;
        for (int key : c.keys) form.Pic1.fireKeyDown(key, 0);
        EXPECT_EQ(client.chat.Talk->Visible(), c.opens);
        if (c.opens) {
            EXPECT_EQ(client.chat.g_iAltKeyState[0], 0);
            EXPECT_EQ(client.chat.g_iAltKeyState[1], 0);
            EXPECT_TRUE(client.chat.Talk->topMost());
            EXPECT_EQ(client.chat.Talk->Top(), form.Top() + form.Pic1.Top() + 0.66 * form.Pic1.Height());
        }
    }
    // Open already: the keys place it again and never close it.
    client.chat.Talk->Move(0, 0);
    form.Pic1.fireKeyDown(kAlt, 0);
    form.Pic1.fireKeyDown(kC, 0);
    EXPECT_TRUE(client.chat.Talk->Visible());
    EXPECT_EQ(client.chat.Talk->Left(), form.Left() + form.Pic1.Left() + 0.3 * form.Pic1.Width());
}

TEST_F(TableKeys, OtherFunctionKeysOnlyResetTheSequence) {
    input_test::RecordingPlugin& plugin = loadPlugin();
    for (int key = kF2; key <= kF6; ++key) {
        client.chat.g_iAltKeyState[0] = 1;
        form.Pic1.fireKeyDown(key, 0);
        EXPECT_EQ(client.chat.g_iAltKeyState[0], 0) << key;
    }
    EXPECT_TRUE(plugin.calls.isEmpty());
    EXPECT_EQ(s.g_bBossMode, 0);
    EXPECT_EQ(form.WindowState(), 0);
}

TEST_F(TableKeys, KeysOnTheBackgroundMoveTheFocusToTheChatBox) {
    ASSERT_TRUE(form.Visible());
    form.Pic1.SetFocus();
    form.Pic1.fireKeyDown(kA, 0);
    EXPECT_FALSE(form.Chat.hasFocus());
    form.Pic2.fireKeyDown(kA, 0);
    EXPECT_TRUE(form.Chat.hasFocus());
}

TEST_F(TableKeys, MainWindowKeysGoToThePluginAndF1IsTheBossKey) {
    struct Case {
        const char* name;
        int key;
        bool chatFocused;
        QStringList plugin;
        bool boss;
    };
    const Case cases[] = {
        {"F1", kF1, false, {"SetKeyDown 112"}, true},
        {"F1 in the chat box", kF1, true, {"SetKeyDown 112"}, true},
        {"F6", kF6, false, {"SetKeyDown 117"}, false},
        {"F2 in the chat box", kF2, true, {}, false},
        {"a letter", kA, false, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        input_test::RecordingPlugin& plugin = loadPlugin();
        form.setWindowState(0);
        s.g_bBossMode = 0;
        s.g_iTurnSeconds = 8;
        client.chat.Talk->Show();
        client.results.Information->Show();
        if (c.chatFocused)
            form.Chat.SetFocus();
        else
            form.Pic1.SetFocus();
        const int before = minimises();
        form.fireKeyDown(c.key, 0);
        EXPECT_EQ(plugin.calls, c.plugin);
        EXPECT_EQ(s.g_bBossMode, c.boss ? -1 : 0);
        EXPECT_EQ(form.WindowState(), c.boss ? 1 : 0);
        EXPECT_EQ(minimises(), before + (c.boss ? 1 : 0));
        EXPECT_EQ(client.chat.Talk->Visible(), !c.boss);
        EXPECT_EQ(client.results.Information.isLoaded(), !c.boss);
        EXPECT_EQ(s.g_iTurnSeconds, 8);
    }
}

// --- Real input ------------------------------------------------------------------------
// Events delivered to the realised window's widgets, as the user's mouse and keys are.

class RealInput : private input_test::RealViews, public TableKeys {
protected:
    RealInput() : TableKeys(&views) {}
    QWidget* surface() { return ui::qt::widgetOf(form.Pic1); }
};

TEST_F(RealInput, ClickOnTheReadyButtonQueuesTheReadyFrame) {
    ASSERT_NE(surface(), nullptr);
    client.input.g_bAnNiuLocked[2] = 0;
    s.g_bTableReady = 0;
    const QPoint centre = form.AnNiu[2].pixelRect().center();
    // Hovering first: the button lights up.
    QTest::mouseMove(surface(), centre);
    EXPECT_EQ(client.input.g_bAnNiuHover[2], -1);
    QTest::mouseClick(surface(), Qt::LeftButton, Qt::NoModifier, centre);
    const std::vector<input_test::Frame> frames = queued();
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].cmd, protocol::CmdContinue);
    EXPECT_EQ(frames[0].seatBit, kOwnSeat);
    EXPECT_EQ(frames[0].v[3], 1);
    EXPECT_EQ(client.input.g_bAnNiuLocked[2], -1);
}

// The pointer moved over the window as the window system moves it (through the
// window, not straight to the table surface), while another window has the focus:
// the button under it lights up and shows its tooltip; on the bare table it goes
// back to its normal picture.
TEST_F(RealInput, ThePointerOverAButtonLightsItAndShowsItsTooltip) {
    ASSERT_NE(surface(), nullptr);
    QWidget* window = ui::qt::windowOf(form);
    QWidget other;
    other.setGeometry(1200, 900, 50, 50);
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    ASSERT_FALSE(window->isActiveWindow());

    const struct {
        int button;
        int normal, hover; // entries of g_sPicAnNiu
        const char* tip;
    } cases[] = {{3, 8, 9, "游戏的基本设置"}, {8, 18, 19, "退出游戏"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        const ui::Image& button = form.AnNiu[c.button];
        const auto pictureIs = [&](int entry) {
            return button.picture().resourceId() == rt::CIntText(s.g_sPicAnNiu[entry]);
        };
        ASSERT_TRUE(pictureIs(c.normal));
        const QImage before = window->grab().toImage();
        QTest::mouseMove(window->windowHandle(), surface()->mapTo(window, button.pixelRect().center()));
        EXPECT_EQ(client.input.g_bAnNiuHover[c.button], -1);
        EXPECT_TRUE(pictureIs(c.hover));
        EXPECT_NE(window->grab().toImage(), before);
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return QToolTip::isVisible() && QToolTip::text() == QString::fromUtf8(c.tip); }, 3000))
            << QToolTip::text().toStdString();

        QTest::mouseMove(window->windowHandle(), surface()->mapTo(window, QPoint(300, 300)));
        EXPECT_EQ(client.input.g_bAnNiuHover[c.button], 0);
        EXPECT_TRUE(pictureIs(c.normal));
        QToolTip::hideText();
    }
}

TEST_F(RealInput, F1OnTheTableHidesIt) {
    ASSERT_NE(surface(), nullptr);
    QTest::keyClick(surface(), Qt::Key_F1);
    EXPECT_EQ(s.g_bBossMode, -1);
    EXPECT_EQ(s.g_iTurnSeconds, 0);
    EXPECT_EQ(form.WindowState(), 1);
    EXPECT_EQ(client.chat.g_bSoundOn, 0);
    EXPECT_GE(minimises(), 1);
}

TEST_F(RealInput, EscOnTheTableOpensAndClosesTheLeaveDialog) {
    ASSERT_NE(surface(), nullptr);
    QTest::keyClick(surface(), Qt::Key_Escape);
    ASSERT_TRUE(client.frmExit.isLoaded());
    EXPECT_TRUE(client.frmExit->Visible());
    QWidget* dialog = ui::qt::windowOf(client.frmExit());
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isVisible());
    QTest::keyClick(surface(), Qt::Key_Escape);
    EXPECT_FALSE(client.frmExit->Visible());
    EXPECT_FALSE(dialog->isVisible());
}

} // namespace
