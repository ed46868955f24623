// The keyboard stays where the player types, on a real X server (Xvfb), without
// and with a window manager (also where the borderless table covers the screen):
// the player clicks into the chat line and types it in pieces with real keys while
// the windows that the client shows by itself come and go (a quick phrase's
// bubble, fading out; the player-information pop-up under the resting pointer; the
// dealer's waiting notice; a hand's sheet). Each comes above the table, where the
// player sees it, and Enter then sends the whole line to the loopback game server.
// A click on an avatar still takes the keyboard to the chat line for a private
// line, a window the player opens takes the keyboard, and a faded bubble leaves no
// window on screen. A window the player closes while such a window is up gives the
// keyboard back to the table, never to the window that takes no input.
#include "chat/chat_forms.h"
#include "input/dealer_call.h"
#include "results/result_forms.h"
#include "results/results.h"
#include "runtime/gbk.h"
#include "shell/exit_form.h"
#include "support/frame_builder.h"
#include "support/loopback_client.h"
#include "support/screen.h"
#include "support/scripted_table.h"
#include "ui/qt/qt_view.h"
#include "x_desktop.h"

#include <QApplication>
#include <QGuiApplication>
#include <QListWidget>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>

namespace {

namespace server = protocol::server;
using xdesktop::nativeWindow;
using xdesktop::XServer;

const std::array<QString, 4> kAccounts{QStringLiteral("alice"), QStringLiteral("bob"), QStringLiteral("carol"),
                                       QStringLiteral("dave")};
constexpr int kOwnSeat = 0;
constexpr int kDealer = 1;
// The table buttons AnNiu(i) that open the chat history, the sound settings, the
// hand's sheet, the results history and the leave dialog.
constexpr int kHistoryButton = 1;
constexpr int kSettingsButton = 3;
constexpr int kSheetButton = 5;
constexpr int kResultsHistoryButton = 6;
constexpr int kLeaveButton = 8;
// How long the X server and the window manager may take to map, focus or deliver.
constexpr int kSettleMs = 5000;

rt::Byte bit(int seat) { return static_cast<rt::Byte>(1 << seat); }

// A window that the game brings up by itself while the player works in another.
struct ComingWindow {
    const char* what;
    std::function<ui::Form*()> bringUp; // as the game brings it; the window once it is up
    std::function<void(ui::Form&)> takeDown;
};

// A chat frame the server received: the value naming a private partner, and the line.
struct ReceivedChat {
    int partner = 0;
    QString text;
};

class KeyboardOnX : public ::testing::Test,
                    public support::LoopbackClient,
                    public testing::WithParamInterface<xdesktop::Desktop> {
protected:
    // The child's parts: the client on real X windows, typed at through the X server.
    void typeWhileWindowsCome();
    void closeWhileNoInputWindowsAreUp();

    void typeOnAfterClosingWindows();
    void tableKeysBeforeAnyClick(XServer& x);

    // The client on the desktop of the case, seated and dealt a hand, its quick phrases
    // loaded, its table shown with the keyboard.
    void dealOnDesktop(XServer& x);
    // The player clicks a button of the table that opens a window, which comes with the
    // keyboard: the window then; null when it did not come so.
    ui::Form* openWithItsButton(XServer& x, ui::Control& button, const std::function<ui::Form*()>& window);
    // The quick phrase of another seat (by default the next one) brings its bubble, which
    // stays up half faded in until the case takes it down; null when it did not come.
    chat::SpeakBoxForm* bringUpBubble(XServer& x, int seat = 1);

    bool settled(const std::function<bool()>& done) { return QTest::qWaitFor(done, kSettleMs); }

    // The chat frames the server has received, in order.
    std::vector<ReceivedChat> receivedChat() const {
        std::vector<ReceivedChat> out;
        for (const QByteArray& f : server.frames()) {
            if (static_cast<unsigned char>(f[3]) != protocol::CmdChat) continue;
            QByteArray text = f.mid(protocol::frame_offset::kPayload,
                                    protocol::layout::kChatPropsMarker - protocol::frame_offset::kPayload);
            text.truncate(text.indexOf('\0') < 0 ? text.size() : text.indexOf('\0'));
            out.push_back(
                {(static_cast<unsigned char>(f[10]) << 8) | static_cast<unsigned char>(f[11]), gbk::decode(text)});
        }
        return out;
    }
};

void KeyboardOnX::dealOnDesktop(XServer& x) {
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    ASSERT_TRUE(x.connected());
    const xdesktop::Desktop& desktop = GetParam();
    ASSERT_EQ(x.windowManagerRuns(), desktop.windowManager);
    ASSERT_EQ(QGuiApplication::primaryScreen()->size(), QSize(desktop.width, desktop.height));
    platform.screen.width = desktop.width;
    platform.screen.height = desktop.height;

    start(QStringLiteral("alice"), QStringLiteral("token"), QStringLiteral("Room$0$"), true);
    ASSERT_TRUE(tickUntil([&] { return sent(protocol::CmdEnterTable) == 1; }));
    ASSERT_TRUE(deliver(support::seatingFrames(kAccounts, kOwnSeat),
                        [&] { return client->table.Players[0].SeatBit == bit(kOwnSeat); }));
    ASSERT_TRUE(deliver(support::dealtHand(kDealer, kOwnSeat), [&] { return client->shell.g_bInGame != 0; }));
    // The quick phrases that the other seats' phrase frames name.
    for (const QString& phrase : {QStringLiteral("你好"), QStringLiteral("快点吧")})
        client->chat.huifu().List1.AddItem(phrase);
    const uint32_t table = nativeWindow(client->MainForm);
    ASSERT_TRUE(settled([&] { return x.viewable(table); })) << "the table is not shown";
    // The table that the player asked the lobby for comes with the keyboard.
    EXPECT_TRUE(settled([&] { return x.focus() == table; })) << "the table came without the keyboard";
}

ui::Form* KeyboardOnX::openWithItsButton(XServer& x, ui::Control& button, const std::function<ui::Form*()>& window) {
    x.movePointer(xdesktop::middleOnScreen(button));
    x.click();
    ui::Form* open = nullptr;
    return settled([&] {
        open = window();
        return open && open->Visible() && x.focusWithin(nativeWindow(*open));
    })
               ? open
               : nullptr;
}

chat::SpeakBoxForm* KeyboardOnX::bringUpBubble(XServer& x, int seat) {
    server.send(frames::chatFrame(bit(seat),
                                  kAccounts[static_cast<std::size_t>(seat)].toUpper() + QStringLiteral("说道: 快点吧"),
                                  1, 2)
                    .data());
    chat::SpeakBoxForm* bubble = nullptr;
    if (!tickUntil([&] {
            const auto boxes = client->chat.openSpeakBoxes();
            bubble = boxes.empty() ? nullptr : boxes.front();
            return bubble && bubble->m_iLevel > 0 && x.viewable(nativeWindow(*bubble));
        }))
        return nullptr;
    bubble->tmrFadeIn.setEnabled(false);
    return bubble;
}

void KeyboardOnX::typeWhileWindowsCome() {
    XServer x(qgetenv("DISPLAY"));
    ASSERT_NO_FATAL_FAILURE(dealOnDesktop(x));
    const xdesktop::Desktop& desktop = GetParam();
    shell::MainForm& form = client->MainForm;
    const uint32_t table = nativeWindow(form);

    // A window that came by itself lies above the table where the player sees it, and
    // the keyboard stays in the chat line; the screen as the player sees it is kept.
    const auto seenAboveTable = [&](const ui::Form& over, const QString& what) {
        const uint32_t id = nativeWindow(over);
        double share = 0;
        EXPECT_TRUE(settled([&] {
            share = x.shareOnScreen(over, form);
            return x.viewable(id) && x.above(id, table) && share > 0.9;
        })) << what.toStdString()
            << " is not seen above the table: " << share << " of it on screen, above it: " << x.above(id, table);
        EXPECT_TRUE(form.Chat.hasFocus()) << what.toStdString() << " took the focus off the chat line";
        EXPECT_EQ(x.focus(), table) << what.toStdString() << " took the keyboard";
        support::saveScreenshot(QGuiApplication::primaryScreen()->grabWindow(0).toImage(),
                                QStringLiteral("keyboard_%1_%2.png").arg(what, QLatin1String(desktop.shot)));
    };

    // The player clicks into the chat line and starts typing.
    x.movePointer(xdesktop::middleOnScreen(form.Chat));
    x.click();
    ASSERT_TRUE(settled([&] { return form.Chat.hasFocus(); })) << "the click did not reach the chat line";
    QString typed;
    const auto typePiece = [&](const QString& piece, const char* after) {
        typed += piece;
        ASSERT_TRUE(x.type(piece));
        EXPECT_TRUE(settled([&] { return form.Chat.Text() == typed; }))
            << "after " << after << " the chat line holds \"" << form.Chat.Text().toStdString() << '"';
    };
    typePiece(QStringLiteral("01.02."), "the click");

    // Another seat's quick phrase: its bubble comes, then fades out and is parked.
    server.send(frames::chatFrame(bit(1), QStringLiteral("BOB说道: 快点吧"), 1, 2).data());
    ASSERT_TRUE(tickUntil([&] { return !client->chat.openSpeakBoxes().empty(); }));
    const chat::SpeakBoxForm& bubble = *client->chat.openSpeakBoxes().front();
    const uint32_t bubbleWindow = nativeWindow(bubble);
    ASSERT_TRUE(tickUntil([&] { return bubble.m_iLevel > 0 && x.viewable(bubbleWindow); }))
        << "the bubble is not shown";
    seenAboveTable(bubble, QStringLiteral("bubble"));
    typePiece(QStringLiteral("03.04."), "a bubble came");
    ASSERT_TRUE(tickUntil([&] { return !bubble.tmrFadeIn.Enabled(); }, 300)) << "the bubble did not fade out";
    EXPECT_TRUE(settled([&] { return !x.viewable(bubbleWindow); })) << "a faded bubble is still on screen";
    typePiece(QStringLiteral("05.06."), "the bubble faded");

    // The pointer rests on another seat's avatar and brings up the player's details, then leaves.
    results::InformationForm& details = client->results.Information();
    x.movePointer(xdesktop::middleOnScreen(form.Tou[2]));
    ASSERT_TRUE(settled([&] { return details.Visible() && x.viewable(nativeWindow(details)); }))
        << "the player-information pop-up did not come";
    seenAboveTable(details, QStringLiteral("popup"));
    typePiece(QStringLiteral("07.08."), "the pop-up came");
    x.movePointer(xdesktop::middleOnScreen(form.Pic1) + QPoint(0, 60));
    ASSERT_TRUE(settled([&] { return !details.Visible(); })) << "the pop-up stayed";

    // The dealer's waiting notice.
    server.send(frames::toBytes(server::dealerCall(bit(kDealer), 0, 0)));
    ASSERT_TRUE(tickUntil([&] {
        const input::DealerCallForm* notice = client->input.tishi.peek();
        return notice && notice->Visible() && x.viewable(nativeWindow(*notice));
    })) << "the dealer's waiting notice did not come";
    seenAboveTable(*client->input.tishi.peek(), QStringLiteral("dealer_notice"));
    typePiece(QStringLiteral("09.10."), "the dealer's notice came");

    // A hand's sheet, as a hand's end shows it.
    results::ScoreForm& sheet = client->results.Score();
    sheet.Show();
    ASSERT_TRUE(settled([&] { return x.viewable(nativeWindow(sheet)); }));
    seenAboveTable(sheet, QStringLiteral("sheet"));
    typePiece(QStringLiteral("11.12"), "the sheet came");

    // Enter sends the whole line.
    ASSERT_TRUE(x.type(QStringLiteral("\n")));
    ASSERT_TRUE(tickUntil([&] { return receivedChat().size() == 1; })) << "no chat line reached the server";
    EXPECT_EQ(receivedChat()[0].text, QStringLiteral("ALICE说道: ") + typed);
    EXPECT_EQ(receivedChat()[0].partner, 0);
    QTest::qWait(300);
    support::saveScreenshot(QGuiApplication::primaryScreen()->grabWindow(0).toImage(),
                            QStringLiteral("keyboard_line_sent_%1.png").arg(QLatin1String(desktop.shot)));
    sheet.Hide();

    // A private line, once the pause after a sent line is over: the pointer rests on an
    // avatar, the player clicks it and types.
    ASSERT_TRUE(tickUntil([&] { return client->chat.g_bChatAllowed != 0; }));
    const int partnerPos = 3;
    x.movePointer(xdesktop::middleOnScreen(form.Tou[partnerPos]));
    ASSERT_TRUE(settled([&] { return details.Visible(); }));
    x.click();
    const QString prefix = QStringLiteral("你对") + client->shell.Users[partnerPos].Nickname + QStringLiteral("说: ");
    ASSERT_TRUE(settled([&] { return form.Chat.Text() == prefix && form.Chat.hasFocus(); }))
        << "the avatar's click gave \"" << form.Chat.Text().toStdString() << '"';
    ASSERT_TRUE(x.type(QStringLiteral("see you\n")));
    ASSERT_TRUE(tickUntil([&] { return receivedChat().size() == 2; })) << "the private line did not go out";
    EXPECT_EQ(receivedChat()[1].text,
              QStringLiteral("ALICE对") + client->shell.Users[partnerPos].Nickname + QStringLiteral("说: see you"));
    EXPECT_EQ(receivedChat()[1].partner, client->table.Players[partnerPos].SeatBit);

    // A window that the player opens takes the keyboard: the leave button's dialog.
    x.movePointer(xdesktop::middleOnScreen(form.AnNiu[kLeaveButton]));
    x.click();
    ASSERT_TRUE(settled([&] {
        const shell::ExitForm* dialog = client->frmExit.peek();
        return dialog && dialog->Visible() && x.viewable(nativeWindow(*dialog)) && x.focus() == nativeWindow(*dialog);
    })) << "the leave dialog that the player opened did not take the keyboard";
    EXPECT_TRUE(x.above(nativeWindow(*client->frmExit.peek()), table));
}

// The player closes a window with a click while a window that takes no input (a
// bubble, the player-information pop-up, the dealer's waiting notice) is up: the
// keyboard goes back to the table, whatever the window manager's focus order says,
// and keys typed then reach the chat line. Each window the player closes meets each
// window without input that can be up with it.
void KeyboardOnX::closeWhileNoInputWindowsAreUp() {
    XServer x(qgetenv("DISPLAY"));
    ASSERT_NO_FATAL_FAILURE(dealOnDesktop(x));
    const xdesktop::Desktop& desktop = GetParam();
    shell::MainForm& form = client->MainForm;
    const uint32_t table = nativeWindow(form);

    struct Closing {
        const char* what;
        int button;                             // the table button that opens it
        std::function<ui::Form*()> shown;       // the window, once open
        std::function<ui::Control&()> closeBox; // what the player clicks to close it
    };
    const Closing closings[] = {
        {"history", kHistoryButton, [&]() -> ui::Form* { return client->chat.Talk.peek(); },
         [&]() -> ui::Control& { return client->chat.Talk.peek()->Label1; }},
        {"sound_settings", kSettingsButton, [&]() -> ui::Form* { return client->chat.VosSet.peek(); },
         [&]() -> ui::Control& { return client->chat.VosSet.peek()->Command1[1]; }},
        {"sheet", kSheetButton, [&]() -> ui::Form* { return client->results.Score.peek(); },
         [&]() -> ui::Control& { return client->results.Score.peek()->Image1[1]; }},
        {"leave_dialog", kLeaveButton, [&]() -> ui::Form* { return client->frmExit.peek(); },
         [&]() -> ui::Control& { return client->frmExit.peek()->pbCancel; }},
    };

    ASSERT_NO_FATAL_FAILURE(tableKeysBeforeAnyClick(x));

    results::InformationForm& details = client->results.Information();
    const ComingWindow noInputs[] = {
        {"bubble", [&] { return bringUpBubble(x); }, [](ui::Form& bubble) { bubble.Unload(); }},
        {"popup",
         [&]() -> ui::Form* {
             x.movePointer(xdesktop::middleOnScreen(form.Tou[1]));
             return settled([&] { return details.Visible() && x.viewable(nativeWindow(details)); }) ? &details
                                                                                                    : nullptr;
         },
         [&](ui::Form&) {
             x.movePointer(xdesktop::middleOnScreen(form.Pic1) + QPoint(0, 60));
             EXPECT_TRUE(settled([&] { return !details.Visible(); })) << "the pop-up stayed";
         }},
        {"wait_box",
         [&]() -> ui::Form* {
             server.send(frames::toBytes(server::dealerCall(bit(kDealer), 0, 0)));
             input::DealerCallForm* notice = nullptr;
             return tickUntil([&] {
                 notice = client->input.tishi.peek();
                 return notice && notice->Visible() && x.viewable(nativeWindow(*notice));
             })
                        ? notice
                        : nullptr;
         },
         [&](ui::Form& notice) {
             notice.Unload();
             // The next hand's dealer calls anew.
             client->dispatch.g_iCallStep = 0;
         }},
    };

    QString typed;
    int shot = 0;
    for (const Closing& closing : closings) {
        for (const ComingWindow& noInput : noInputs) {
            const QString name =
                QStringLiteral("%1_closed_with_%2").arg(QLatin1String(closing.what), QLatin1String(noInput.what));
            SCOPED_TRACE(name.toStdString());
            // The waiting notice lies over the leave dialog's buttons: the player cannot reach them.
            if (closing.button == kLeaveButton && QLatin1String(noInput.what) == QLatin1String("wait_box")) continue;
            // The player opens the window with its table button: it takes the keyboard.
            ui::Form* open = openWithItsButton(x, form.AnNiu[closing.button], closing.shown);
            ASSERT_NE(open, nullptr) << "the table button did not open the window with the keyboard";
            const uint32_t openWindow = nativeWindow(*open);

            // Then a window without input comes by itself, and the player closes the window.
            ui::Form* up = noInput.bringUp();
            ASSERT_NE(up, nullptr) << noInput.what << " did not come";
            const uint32_t upWindow = nativeWindow(*up);
            x.watchFocus(upWindow);
            x.movePointer(xdesktop::middleOnScreen(closing.closeBox()));
            x.click();
            ASSERT_TRUE(settled([&] { return !x.viewable(openWindow); })) << "the click did not close the window";
            EXPECT_TRUE(settled([&] { return x.focusWithin(table); }))
                << "the keyboard is not back on the table but on " << x.focus() << ", " << noInput.what << " is "
                << upWindow;
            QTest::qWait(200);
            EXPECT_TRUE(x.viewable(upWindow)) << noInput.what << " went with the window";
            EXPECT_TRUE(x.focusWithin(table));
            EXPECT_FALSE(x.tookFocus(upWindow)) << noInput.what << " took the keyboard";

            // A click into the chat line (the table button's click left the table's own
            // surface with the focus), and the keys typed arrive there.
            x.movePointer(xdesktop::middleOnScreen(form.Chat));
            x.click();
            ASSERT_TRUE(settled([&] { return ui::qt::widgetOf(form.Chat)->hasFocus(); }))
                << "the click did not reach the chat line";
            const QString piece = QStringLiteral("%1.").arg(shot++);
            typed += piece;
            ASSERT_TRUE(x.type(piece));
            EXPECT_TRUE(settled([&] { return form.Chat.Text() == typed; }))
                << "the chat line holds \"" << form.Chat.Text().toStdString() << '"';
            EXPECT_FALSE(x.tookFocus(upWindow)) << noInput.what << " took the keyboard";
            // One picture per closing window, each with another window without input.
            if (&noInput - noInputs == (&closing - closings) % std::size(noInputs)) {
                QTest::qWait(200);
                support::saveScreenshot(QGuiApplication::primaryScreen()->grabWindow(0).toImage(),
                                        QStringLiteral("keyboard_%1_%2.png").arg(name, QLatin1String(desktop.shot)));
            }
            noInput.takeDown(*up);
        }
    }
}

// Before any click, from the first seating on, the table surface has the keyboard
// and its keys act: Esc brings the leave dialog, and once it is closed the keyboard is
// back on the surface. The lists only show: none takes the keyboard and none draws a
// row selected, and the history opened by its button after many lines shows the last
// of them.
void KeyboardOnX::tableKeysBeforeAnyClick(XServer& x) {
    const xdesktop::Desktop& desktop = GetParam();
    shell::MainForm& form = client->MainForm;
    const uint32_t table = nativeWindow(form);
    // Lines said over a few hands, far more than the history shows; the newest, a long
    // line of digits, is also cut in the system box.
    for (int n = 1; n <= 60; ++n) client->chat.AddSystemMessage(QStringLiteral("第%1句: 快点吧").arg(n));
    const QString digits = QStringLiteral("1234567890").repeated(10).left(92);
    client->chat.AddSystemMessage(digits);
    ASSERT_EQ(form.Sysmsg[1].List(0), digits.left(45) + u'…');

    const auto onTheSurface = [&](const char* when) {
        EXPECT_TRUE(settled([&] {
            return x.focusWithin(table) && form.Pic1.hasFocus() && ui::qt::widgetOf(form.Pic1)->hasFocus();
        })) << when
            << ", the keyboard is not on the table surface but on "
            << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "nothing");
        for (int i = 0; i < 2; ++i) {
            const ui::ListBox& line = form.Sysmsg[i];
            const auto* list = static_cast<const QListWidget*>(ui::qt::widgetOf(line));
            EXPECT_FALSE(list->hasFocus()) << when << ", a system line has the keyboard";
            EXPECT_EQ(list->currentRow(), -1) << when << ", a system line is drawn selected";
            EXPECT_EQ(line.ListIndex(), -1) << when;
        }
    };
    onTheSurface("at the first seating");
    QTest::qWait(200);
    support::saveScreenshot(QGuiApplication::primaryScreen()->grabWindow(0).toImage(),
                            QStringLiteral("keyboard_first_seating_%1.png").arg(QLatin1String(desktop.shot)));

    // Esc on the table brings the leave dialog with the keyboard; 取消 closes it.
    ASSERT_TRUE(x.type(QStringLiteral("\x1b")));
    ASSERT_TRUE(settled([&] {
        const shell::ExitForm* dialog = client->frmExit.peek();
        return dialog && dialog->Visible() && x.focus() == nativeWindow(*dialog);
    })) << "Esc on the table did not bring the leave dialog";
    const uint32_t dialog = nativeWindow(*client->frmExit.peek());
    x.movePointer(xdesktop::middleOnScreen(client->frmExit.peek()->pbCancel));
    x.click();
    ASSERT_TRUE(settled([&] { return !x.viewable(dialog); })) << "取消 did not close the leave dialog";
    onTheSurface("after the leave dialog closed");

    // The history, opened by its button, shows its last lines and no row selected.
    ui::Form* history = openWithItsButton(x, form.AnNiu[kHistoryButton], [&] { return client->chat.Talk.peek(); });
    ASSERT_NE(history, nullptr) << "the history did not open with the keyboard";
    const auto* lines = static_cast<const QListWidget*>(ui::qt::widgetOf(client->chat.Talk.peek()->Text1));
    ASSERT_GT(lines->count(), 60);
    QTest::qWait(200);
    EXPECT_TRUE(lines->viewport()->rect().contains(lines->visualItemRect(lines->item(lines->count() - 1))))
        << "the last line is not shown: the first shown is line " << lines->indexAt(QPoint(1, 1)).row() << " of "
        << lines->count();
    EXPECT_FALSE(lines->hasFocus()) << "the history's list took the keyboard";
    EXPECT_EQ(lines->currentRow(), -1) << "a row of the history is drawn selected";
    support::saveScreenshot(QGuiApplication::primaryScreen()->grabWindow(0).toImage(),
                            QStringLiteral("keyboard_history_opened_%1.png").arg(QLatin1String(desktop.shot)));
    const uint32_t historyWindow = nativeWindow(*history);
    x.movePointer(xdesktop::middleOnScreen(client->chat.Talk.peek()->Label1));
    x.click();
    ASSERT_TRUE(settled([&] { return !x.viewable(historyWindow); })) << "its strip did not close the history";
    onTheSurface("after the history closed");
}

// The player types in the chat line, opens a window with its table button, clicks
// into it and closes it, and types on without a click: the table button's click left
// the keyboard in the chat line, and the closed window gives it back there, so every
// key arrives and Enter sends the whole line. Each way of closing meets nothing else
// up, a bubble, and a sheet that the table showed meanwhile. A click on the bare
// table still takes the keyboard to the table.
void KeyboardOnX::typeOnAfterClosingWindows() {
    XServer x(qgetenv("DISPLAY"));
    ASSERT_NO_FATAL_FAILURE(dealOnDesktop(x));
    const xdesktop::Desktop& desktop = GetParam();
    shell::MainForm& form = client->MainForm;
    const uint32_t table = nativeWindow(form);

    // Where the player clicks a control that the window also up may partly cover: a point
    // of it that the other window's shape leaves free (its middle when there is none).
    const auto uncovered = [](const ui::Control& c, const ui::Form* over) {
        const QPoint middle = xdesktop::middleOnScreen(c);
        QWidget* overWindow = over ? ui::qt::windowOf(*over) : nullptr;
        if (!overWindow) return middle;
        const QRegion covered = overWindow->mask().isEmpty()
                                    ? QRegion(overWindow->frameGeometry())
                                    : overWindow->mask().translated(overWindow->mapToGlobal(QPoint(0, 0)));
        const QSize size = c.pixelRect().size();
        const QRect area(middle - QPoint(size.width() / 2, size.height() / 2), size);
        for (int i = 1; i < 8; ++i)
            for (int j = 1; j < 8; ++j) {
                const QPoint p(area.left() + area.width() * i / 8, area.top() + area.height() * j / 8);
                if (!covered.contains(p)) return p;
            }
        return middle;
    };
    // Set while a window is up besides the one the player works in.
    ui::Form* alsoShown = nullptr;
    const auto clickOn = [&](ui::Control& c) {
        x.movePointer(uncovered(c, alsoShown));
        x.click();
    };
    // Each way the player closes a window that a table button opened. A sheet that the
    // table shows meanwhile comes over the middle of the table, where it covers the
    // history's strip and the dialogs' buttons: the player then closes the history by
    // its button or the window manager.
    struct Closing {
        const char* what;
        ui::Control& opener;                  // the table's button that opens it
        std::function<ui::Form*()> shown;     // the window, once open
        std::function<ui::Control&()> inside; // where the player clicks into it
        std::function<void(ui::Form&)> close; // how the player closes it
        bool byWindowManager = false;
        bool underASheet = false; // can be closed with a sheet over the table
    };
    const auto history = [&]() -> ui::Form* { return client->chat.Talk.peek(); };
    const auto historyList = [&]() -> ui::Control& { return client->chat.Talk.peek()->Text1; };
    const Closing closings[] = {
        {"history_by_its_strip", form.AnNiu[kHistoryButton], history, historyList,
         [&](ui::Form&) { clickOn(client->chat.Talk.peek()->Label1); }},
        {"history_by_its_button", form.AnNiu[kHistoryButton], history, historyList,
         [&](ui::Form&) { clickOn(form.AnNiu[kHistoryButton]); }, false, true},
        {"history_by_the_window_manager", form.AnNiu[kHistoryButton], history, historyList,
         [&](ui::Form& open) { ASSERT_TRUE(x.closeByWindowManager(nativeWindow(open))); }, true, true},
        {"sound_settings_by_cancel", form.AnNiu[kSettingsButton],
         [&]() -> ui::Form* { return client->chat.VosSet.peek(); },
         [&]() -> ui::Control& { return client->chat.VosSet.peek()->Image1[0]; },
         [&](ui::Form&) { clickOn(client->chat.VosSet.peek()->Command1[1]); }},
        {"leave_dialog_by_cancel", form.AnNiu[kLeaveButton], [&]() -> ui::Form* { return client->frmExit.peek(); },
         [&]() -> ui::Control& { return client->frmExit.peek()->Label1; },
         [&](ui::Form&) { clickOn(client->frmExit.peek()->pbCancel); }},
        {"sheet_by_its_close", form.AnNiu[kSheetButton], [&]() -> ui::Form* { return client->results.Score.peek(); },
         [&]() -> ui::Control& { return client->results.Score.peek()->State[0]; },
         [&](ui::Form&) { clickOn(client->results.Score.peek()->Image1[1]); }},
        {"results_history_by_its_close", form.AnNiu[kResultsHistoryButton],
         [&]() -> ui::Form* { return client->results.Hero.peek(); },
         [&]() -> ui::Control& { return client->results.Hero.peek()->Num; },
         [&](ui::Form&) { clickOn(client->results.Hero.peek()->Image1); }},
        {"quick_phrases_by_its_strip", form.imgword1, [&]() -> ui::Form* { return client->chat.huifu.peek(); },
         [&]() -> ui::Control& { return client->chat.huifu.peek()->List1; },
         [&](ui::Form&) { clickOn(client->chat.huifu.peek()->Label1); }},
    };

    results::ScoreForm& sheet = client->results.Score();
    const ComingWindow alsoUps[] = {
        {"nothing_else", [] { return nullptr; }, [](ui::Form&) {}},
        // The player across: the bubble of the next seat would lie over the results history's close.
        {"a_bubble", [&] { return bringUpBubble(x, 2); }, [](ui::Form& bubble) { bubble.Unload(); }},
        {"a_sheet_shown_meanwhile",
         [&]() -> ui::Form* {
             sheet.Show();
             return settled([&] { return x.viewable(nativeWindow(sheet)); }) ? &sheet : nullptr;
         },
         [](ui::Form& shown) { shown.Hide(); }},
    };
    const ComingWindow& nothingElse = alsoUps[0];
    const ComingWindow& aSheet = alsoUps[2];

    std::size_t lines = 0;
    int piece = 0;
    for (const Closing& closing : closings) {
        for (const ComingWindow& alsoUp : alsoUps) {
            const QString name =
                QStringLiteral("%1_with_%2").arg(QLatin1String(closing.what), QLatin1String(alsoUp.what));
            SCOPED_TRACE(name.toStdString());
            if (closing.byWindowManager && !desktop.windowManager) continue;
            if (!closing.underASheet && &alsoUp == &aSheet) continue;

            // The player clicks into the chat line and types.
            clickOn(form.Chat);
            ASSERT_TRUE(settled([&] { return form.Chat.hasFocus() && ui::qt::widgetOf(form.Chat)->hasFocus(); }))
                << "the click did not reach the chat line";
            const QString before = QStringLiteral("%1.").arg(piece++);
            ASSERT_TRUE(x.type(before));
            ASSERT_TRUE(settled([&] { return form.Chat.Text() == before; }));

            // Opens the window with its table button and clicks into it.
            ui::Form* open = openWithItsButton(x, closing.opener, closing.shown);
            ASSERT_NE(open, nullptr) << "the table button did not open the window with the keyboard";
            const uint32_t openWindow = nativeWindow(*open);
            ui::Form* up = alsoUp.bringUp();
            alsoShown = up;
            if (&alsoUp != &nothingElse) ASSERT_NE(up, nullptr) << alsoUp.what << " did not come";
            clickOn(closing.inside());
            ASSERT_TRUE(settled([&] { return x.focusWithin(openWindow); })) << "the click into it moved the keyboard";

            // Closes it and types on at once, without a click.
            closing.close(*open);
            ASSERT_TRUE(settled([&] { return !x.viewable(openWindow); })) << "the window did not close";
            ASSERT_TRUE(settled([&] { return x.focusWithin(table); })) << "the keyboard is not back on the table";
            const QString after = QStringLiteral("%1.").arg(piece++);
            ASSERT_TRUE(x.type(after));
            EXPECT_TRUE(settled([&] { return form.Chat.Text() == before + after; }))
                << "the chat line holds \"" << form.Chat.Text().toStdString() << "\", not \""
                << (before + after).toStdString() << '"';
            if (up) {
                QTest::qWait(200);
                support::saveScreenshot(
                    QGuiApplication::primaryScreen()->grabWindow(0).toImage(),
                    QStringLiteral("keyboard_typed_on_%1_%2.png").arg(name, QLatin1String(desktop.shot)));
            }

            // Enter sends both pieces as one line.
            ASSERT_TRUE(x.type(QStringLiteral("\n")));
            ASSERT_TRUE(tickUntil([&] { return receivedChat().size() == lines + 1; })) << "no line went out";
            EXPECT_EQ(receivedChat()[lines++].text, QStringLiteral("ALICE说道: ") + before + after);
            if (up) alsoUp.takeDown(*up);
            alsoShown = nullptr;
            // The pause after a sent line.
            ASSERT_TRUE(tickUntil([&] { return client->chat.g_bChatAllowed != 0 && form.Chat.Text().isEmpty(); }));
        }
    }

    // A click on the bare table takes the keyboard to it: keys then leave the chat line alone.
    x.movePointer(xdesktop::middleOnScreen(form.Pic1) + QPoint(0, 60));
    x.click();
    EXPECT_TRUE(settled([&] { return form.Pic1.hasFocus() && ui::qt::widgetOf(form.Pic1)->hasFocus(); }))
        << "the click on the bare table did not take the keyboard";
    ASSERT_TRUE(x.type(QStringLiteral("z")));
    QTest::qWait(200);
    EXPECT_TRUE(form.Chat.Text().isEmpty());
}

TEST_P(KeyboardOnX, KeysTypedAfterClosingAWindowReachTheChatLine) {
    if (xdesktop::isChild())
        typeOnAfterClosingWindows();
    else
        xdesktop::runCaseOnVirtualDesktop(GetParam());
}

TEST_P(KeyboardOnX, KeyboardBackOnTheTableWhenTheClosedWindowLeavesOnlyNoInputWindows) {
    if (xdesktop::isChild())
        closeWhileNoInputWindowsAreUp();
    else
        xdesktop::runCaseOnVirtualDesktop(GetParam());
}

TEST_P(KeyboardOnX, TypedLineArrivesWholeWhileWindowsComeByThemselves) {
    if (xdesktop::isChild())
        typeWhileWindowsCome();
    else
        xdesktop::runCaseOnVirtualDesktop(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Desktops, KeyboardOnX, testing::ValuesIn(xdesktop::kDesktops),
                         [](const testing::TestParamInfo<xdesktop::Desktop>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
