// The Qt view under the offscreen platform: a sample window realised as a real
// top-level widget, clicked and typed into with QTest, kept in step with the
// model, and saved as a screenshot for people to look at.
#include "ui/qt/qt_timer_host.h"
#include "ui/qt/qt_view.h"
#include "ui/ui.h"

#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPaintEvent>
#include <QPainter>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

// A tile face of our own: cream with a red disc and a dark edge.
ui::Picture tilePicture() {
    QImage img(40, 56, QImage::Format_ARGB32);
    img.fill(QColor(250, 240, 210));
    QPainter p(&img);
    p.setPen(QColor(60, 60, 60));
    p.drawRect(0, 0, 39, 55);
    p.setBrush(QColor(200, 30, 30));
    p.setPen(Qt::NoPen);
    p.drawEllipse(QPoint(20, 28), 10, 10);
    return ui::Picture(img, 4101);
}

ui::Picture tablePicture() {
    QImage img(400, 270, QImage::Format_ARGB32);
    img.fill(QColor(20, 90, 50));
    return ui::Picture(img, 101);
}

struct Event {
    std::string what;
    int button = 0, shift = 0;
    double x = 0, y = 0;
    bool operator==(const Event&) const = default;
};

class SampleWindow : public ui::Form {
public:
    explicit SampleWindow(const ui::Toolkit& tk) : ui::Form(tk, "SampleWindow") {
        setCaption("orvane");
        Move(1500, 1500, 6000, 4500); // 400 x 300 pixels
        lcaption.Move(300, 25, 2400, 300);
        lcaption.setCaption("PelloraQuenta");
        lcaption.setBackStyle(0);
        LbMove.Move(300, 0, 5000, 400);
        LbMove.setBackStyle(0);
        Pic1.Move(0, 450, 6000, 4050); // 400 x 270 pixels, its inside in pixels
        Pic1.setPicture(tablePicture());
        MJ_Image[0].setContainer(&Pic1);
        MJ_Image[0].setStretch(true);
        MJ_Image[0].Move(20, 20, 40, 56);
        MJ_Image[0].setPicture(tilePicture());
        Shuffle.setContainer(&Pic1);
        Shuffle.Move(90, 20, 300, 30);
        Shuffle.setCaption("正在进入游戏.......");
        Shuffle.setBackStyle(0);
        Shuffle.setForeColor(ui::rgb(255, 255, 0));
        Shuffle.setFont(ui::Font{"宋体", 14.25, true});
        Sysmsg.setContainer(&Pic1);
        Sysmsg.Move(90, 80, 281, 60);
        Sysmsg.AddItem("系统提示：欢迎");
        Sysmsg.AddItem("第二行");
        Chat.setContainer(&Pic1);
        Chat.Move(90, 160, 244, 22);
        Chat.setMaxLength(100);
        // As on the table: the surface has the keyboard until the user clicks elsewhere
        // (no caret blinks in the chat line meanwhile).
        setKeyboardHome(&Pic1);
    }

    ui::Label lcaption{*this, "lcaption"};
    ui::Label LbMove{*this, "LbMove"};
    ui::PictureBox Pic1{*this, "Pic1"};
    ui::ControlArray<ui::Image> MJ_Image{*this, "MJ_Image"};
    ui::Label Shuffle{*this, "LblShuffle"};
    ui::ListBox Sysmsg{*this, "Sysmsg"};
    ui::TextBox Chat{*this, "Chat"};
};

class FormView : public ::testing::Test {
protected:
    void SetUp() override {
        views.onUnhandledError = [this](const QString& m) { errors << m; };
        form.MJ_Image.MouseDown = [this](int i, int b, int s, double x, double y) {
            events.push_back({"down" + std::to_string(i), b, s, x, y});
        };
        form.MJ_Image.MouseUp = [this](int i, int b, int s, double x, double y) {
            events.push_back({"up" + std::to_string(i), b, s, x, y});
        };
        form.MJ_Image.Click = [this](int i) { events.push_back({"click" + std::to_string(i)}); };
        form.LbMove.MouseDown = [this](int b, int s, double x, double y) { events.push_back({"drag", b, s, x, y}); };
        form.Sysmsg.Click = [this] { events.push_back({"list"}); };
        form.Chat.Change = [this] { ++changes; };
        form.Chat.KeyPress = [this](int& ascii) {
            if (ascii == 13) { // Enter sends the line and empties the box
                sent << form.Chat.Text();
                form.Chat.setText("");
                ascii = 0;
            }
        };
        form.Pic1.KeyDown = [this](int& code, int shift) { keys.push_back({code, shift}); };
        form.Show();
        window = ui::qt::windowOf(form);
        ASSERT_NE(window, nullptr);
        pic1 = ui::qt::widgetOf(form.Pic1);
        ASSERT_NE(pic1, nullptr);
    }

    QImage screen() { return window->grab().toImage(); }

    ui::qt::QtViewFactory views;
    ui::qt::QtModalLoop modal;
    ui::qt::QtTimerHost timers;
    ui::Toolkit tk{&timers, &views, &modal};
    SampleWindow form{tk};
    QWidget* window = nullptr;
    QWidget* pic1 = nullptr;
    std::vector<Event> events;
    std::vector<std::pair<int, int>> keys;
    QStringList sent;
    QStringList errors;
    int changes = 0;
};

TEST_F(FormView, SampleWindowTakesClicksAndTypingAndIsSaved) {
    EXPECT_EQ(window->geometry(), QRect(100, 100, 400, 300));
    EXPECT_EQ(window->windowTitle(), "orvane");
    EXPECT_EQ(pic1->geometry(), QRect(0, 30, 400, 270));
    EXPECT_EQ(ui::qt::widgetOf(form.Sysmsg)->geometry(), QRect(90, 80, 281, 60));

    // Pictures: the tile is painted over the table where the model says.
    const QImage shot = screen();
    EXPECT_EQ(shot.pixelColor(20 + 20, 30 + 20 + 28), QColor(200, 30, 30));
    EXPECT_EQ(shot.pixelColor(5, 40), QColor(20, 90, 50));
    int yellow = 0; // the Chinese caption painted something in its colour
    for (int y = 50; y < 80; ++y)
        for (int x = 90; x < 390; ++x) yellow += shot.pixelColor(x, y) == QColor(255, 255, 0);
    EXPECT_GT(yellow, 20);

    // Mouse on a tile: pixel coordinates inside the tile, button and shift codes.
    QTest::mouseClick(pic1, Qt::LeftButton, Qt::ShiftModifier, QPoint(30, 40));
    QTest::mouseClick(pic1, Qt::RightButton, Qt::ControlModifier | Qt::AltModifier, QPoint(59, 75));
    // On the drag strip of the window: twips.
    QTest::mousePress(window, Qt::LeftButton, {}, QPoint(50, 10));
    QTest::mouseRelease(window, Qt::LeftButton, {}, QPoint(50, 10));
    EXPECT_EQ(events, (std::vector<Event>{{"down0", 1, 1, 10, 20},
                                          {"up0", 1, 1, 10, 20},
                                          {"click0"},
                                          {"down0", 2, 6, 39, 55},
                                          {"up0", 2, 6, 39, 55},
                                          {"click0"},
                                          {"drag", 1, 0, 450, 150}}));

    // The list box: a click on a line selects it in the model.
    auto* list = static_cast<QListWidget*>(ui::qt::widgetOf(form.Sysmsg));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(1)).center());
    EXPECT_EQ(form.Sysmsg.ListIndex(), 1);
    EXPECT_EQ(events.back(), Event{"list"});

    // The text box: typed keys and an input method's Chinese text reach the model.
    auto* chat = static_cast<QLineEdit*>(ui::qt::widgetOf(form.Chat));
    chat->setFocus();
    QTest::keyClicks(chat, "hi ");
    QInputMethodEvent ime;
    ime.setCommitString("你好");
    QCoreApplication::sendEvent(chat, &ime);
    EXPECT_EQ(form.Chat.Text(), "hi 你好");
    EXPECT_EQ(form.Chat.SelStart(), 5);
    EXPECT_EQ(changes, 4);
    QTest::keyClick(chat, Qt::Key_Return);
    EXPECT_EQ(sent, QStringList{"hi 你好"});
    EXPECT_EQ(chat->text(), "");

    // Keys on the table surface: virtual-key codes.
    pic1->setFocus();
    QTest::keyClick(pic1, Qt::Key_F1);
    QTest::keyClick(pic1, Qt::Key_Escape);
    QTest::keyClick(pic1, Qt::Key_C, Qt::AltModifier);
    // Alt arrives as its own key first, then C with the Alt shift code.
    EXPECT_EQ(keys, (std::vector<std::pair<int, int>>{{112, 0}, {27, 0}, {18, 4}, {67, 4}}));
    EXPECT_TRUE(errors.isEmpty());

    // Text the code writes past MaxLength is shown whole and comes back whole.
    form.Chat.setMaxLength(3);
    form.Chat.setText("说点什么吧");
    EXPECT_EQ(chat->text(), "说点什么吧");
    QTest::keyClick(chat, Qt::Key_End);
    QTest::keyClicks(chat, "x");
    EXPECT_EQ(form.Chat.Text(), "说点什么吧");
    QString dir = qEnvironmentVariable("ORVANE_SCREENSHOTS");
    if (dir.isEmpty()) dir = QDir::temp().filePath("orvane-screenshots");
    QDir().mkpath(dir);
    EXPECT_TRUE(window->grab().save(QDir(dir).filePath("toolkit_sample.png")));
}

TEST_F(FormView, ModelChangesFollowOnScreen) {
    const QPoint tileCentre(20 + 20, 30 + 20 + 28);
    // A second tile loaded after the window is up, moved over the first, in front.
    auto& second = form.MJ_Image.Load(1);
    QImage blue(40, 56, QImage::Format_ARGB32);
    blue.fill(QColor(0, 0, 255));
    second.setPicture(ui::Picture(blue));
    second.setVisible(true);
    EXPECT_EQ(screen().pixelColor(tileCentre), QColor(0, 0, 255));
    form.MJ_Image[0].ZOrder(0);
    EXPECT_EQ(screen().pixelColor(tileCentre), QColor(200, 30, 30));
    form.MJ_Image[0].setVisible(false);
    EXPECT_EQ(screen().pixelColor(tileCentre), QColor(0, 0, 255));
    form.MJ_Image.Unload(1);
    EXPECT_EQ(screen().pixelColor(tileCentre), QColor(20, 90, 50));

    // Drawing on the table surface shows.
    form.Pic1.Line(300, 200, 309, 209, ui::rgb(255, 0, 255), ui::DrawingSurface::kFilledBox);
    EXPECT_EQ(screen().pixelColor(305, 235), QColor(255, 0, 255));

    // Windowed controls: geometry (pixels inside the table), visibility, items.
    form.Sysmsg.Move(10.4, 200.6, 100, 20);
    EXPECT_EQ(ui::qt::widgetOf(form.Sysmsg)->geometry(), QRect(10, 201, 100, 20));
    EXPECT_EQ(form.Sysmsg.Left(), 10.4);
    form.Sysmsg.setVisible(false);
    EXPECT_TRUE(ui::qt::widgetOf(form.Sysmsg)->isHidden());
    form.Sysmsg.AddItem("第三行");
    EXPECT_EQ(static_cast<QListWidget*>(ui::qt::widgetOf(form.Sysmsg))->count(), 3);

    // Window effects.
    form.setAlpha(200);
    EXPECT_NEAR(window->windowOpacity(), 200 / 255.0, 0.01);
    form.setTopMost(true);
    EXPECT_TRUE(window->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(window->windowFlags().testFlag(Qt::FramelessWindowHint));
    form.setRegion(QRegion(0, 0, 50, 50));
    EXPECT_EQ(window->mask(), QRegion(0, 0, 50, 50));
    form.Move(3000, 1500);
    EXPECT_EQ(window->pos(), QPoint(200, 100));
    EXPECT_EQ(form.Left(), 3000);
    form.Hide();
    EXPECT_FALSE(window->isVisible());
}

// Records the parts of a widget that were repainted.
class PaintLog : public QObject {
public:
    explicit PaintLog(QWidget* widget) { widget->installEventFilter(this); }
    QRegion painted;

protected:
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint) painted += static_cast<QPaintEvent*>(e)->region();
        return false;
    }
};

TEST_F(FormView, ChangesRepaintOnlyWhereAControlWasAndIs) {
    // Where the screen (the window as last flushed) differs from the window painted whole; empty when nowhere.
    const auto stale = [this] {
        QCoreApplication::processEvents();
        const QImage screen = window->screen()->grabWindow(window->winId()).toImage();
        const QImage whole = window->grab().toImage();
        if (screen.size() != whole.size()) return QRect(QPoint(), whole.size());
        QRect differs;
        for (int y = 0; y < whole.height(); ++y)
            for (int x = 0; x < whole.width(); ++x)
                if (screen.pixel(x, y) != whole.pixel(x, y)) differs |= QRect(x, y, 1, 1);
        return differs;
    };
    auto& second = form.MJ_Image.Load(1);
    second.setPicture(form.MJ_Image[0].picture());
    second.Move(200, 150);
    second.setVisible(true);
    ASSERT_EQ(stale(), QRect());

    PaintLog log(pic1);
    const auto repaints = [&](const std::function<void()>& change, const QRegion& expected) {
        log.painted = QRegion();
        change();
        EXPECT_EQ(stale(), QRect());
        EXPECT_TRUE(expected.contains(log.painted.boundingRect()));
    };
    const QRect first(20, 20, 40, 56), moved(260, 180, 40, 56), other(200, 150, 40, 56);
    // A tile moved: its old and new places; hidden, shown, stacked, given another picture: its place.
    repaints([&] { form.MJ_Image[0].Move(260, 180); }, QRegion(first) + moved);
    repaints([&] { form.MJ_Image[0].setVisible(false); }, moved);
    repaints([&] { form.MJ_Image[0].setVisible(true); }, moved);
    repaints([&] { form.MJ_Image[0].Move(210, 160); }, QRegion(moved) + QRect(210, 160, 40, 56));
    repaints([&] { second.ZOrder(0); }, other);
    QImage blue(40, 56, QImage::Format_ARGB32);
    blue.fill(QColor(0, 0, 255));
    repaints([&] { second.setPicture(ui::Picture(blue)); }, other);
    // A label's new text, and an element unloaded: their places.
    repaints([&] { form.Shuffle.setCaption("正在随机换座中.."); }, QRect(90, 20, 300, 30));
    repaints([&] { form.MJ_Image.Unload(1); }, other);
    // A new scale moves every control of the table without a word to them: the next change paints it whole.
    form.Pic1.setScaleMode(ui::ScaleMode::Twips);
    EXPECT_EQ(stale(), QRect());
    form.MJ_Image[0].Move(3000, 3000);
    EXPECT_EQ(stale(), QRect());
    form.Pic1.setScaleMode(ui::ScaleMode::Pixels);
    form.MJ_Image[0].Move(20, 20);
    EXPECT_EQ(stale(), QRect());
    EXPECT_EQ(screen().pixelColor(20 + 20, 30 + 20 + 28), QColor(200, 30, 30));
}

TEST_F(FormView, HandlerErrorsAndUnloadInsideAHandlerStayContained) {
    form.MJ_Image.Click = [](int) { rt::raise(rt::kSubscriptOutOfRange); };
    QTest::mouseClick(pic1, Qt::LeftButton, {}, QPoint(30, 40));
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].contains("9"));

    // The window goes away from inside its own click.
    form.MJ_Image.Click = [this](int) { form.Unload(); };
    QTest::mouseClick(pic1, Qt::LeftButton, {}, QPoint(30, 40));
    EXPECT_FALSE(form.isLoaded());
    EXPECT_EQ(ui::qt::windowOf(form), nullptr);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_F(FormView, ElementUnloadedInsideItsOwnEventsIsNotTouchedAgain) {
    // An element that unloads itself in its MouseUp (as a treasure box does) gets no
    // Click and nothing reads it after it is freed (AddressSanitizer watches).
    auto loadBox = [this] {
        auto& box = form.MJ_Image.Load(1);
        box.setVisible(true);
        box.ZOrder(0);
    };
    loadBox();
    int clicks = 0;
    form.MJ_Image.Click = [&](int) { ++clicks; };
    form.MJ_Image.MouseUp = [this](int i, int, int, double, double) {
        if (i == 1) form.MJ_Image.Unload(1);
    };
    QTest::mouseClick(pic1, Qt::LeftButton, {}, QPoint(30, 40));
    EXPECT_FALSE(form.MJ_Image.exists(1));
    EXPECT_EQ(clicks, 0);

    // The same from MouseDown, and from a key handler of a text box before its KeyPress.
    loadBox();
    form.MJ_Image.MouseUp = nullptr;
    form.MJ_Image.MouseDown = [this](int i, int, int, double, double) {
        if (i == 1) form.MJ_Image.Unload(1);
    };
    QTest::mouseClick(pic1, Qt::LeftButton, {}, QPoint(30, 40));
    EXPECT_FALSE(form.MJ_Image.exists(1));
    EXPECT_EQ(clicks, 0);

    auto chat = std::make_unique<ui::TextBox>(form, "Chat2");
    chat->setContainer(&form.Pic1);
    chat->Move(10, 200, 100, 20);
    form.announceControl(*chat);
    int presses = 0;
    chat->KeyPress = [&](int&) { ++presses; };
    chat->KeyDown = [&](int&, int) { chat.reset(); };
    QWidget* box = ui::qt::widgetOf(*chat);
    ASSERT_NE(box, nullptr);
    QTest::keyClick(box, Qt::Key_A);
    EXPECT_EQ(chat, nullptr);
    EXPECT_EQ(presses, 0);
    EXPECT_TRUE(errors.isEmpty());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// A control laid over the tile, a label (drawn by its container) or a text box (a
// widget of its own), takes the pointer until it is made mouse-transparent: then the
// press, release and click reach the tile beneath, as the window's own routing finds
// it. Turning it off again gives the control the pointer back.
TEST_F(FormView, AMouseTransparentControlLetsThePointerThrough) {
    const struct {
        const char* what;
        ui::Control& over;
    } cases[] = {{"label", form.Shuffle}, {"text box", form.Chat}};
    const QPoint tile(30, 30 + 40); // the tile's inside, in the window
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.over.Move(10, 30, 60, 22);
        c.over.ZOrder(0);
        for (const bool through : {true, false}) {
            SCOPED_TRACE(through);
            c.over.setMouseTransparent(through);
            events.clear();
            QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, tile);
            if (through)
                EXPECT_EQ(events, (std::vector<Event>{{"down0", 1, 0, 10, 20}, {"up0", 1, 0, 10, 20}, {"click0"}}));
            else
                EXPECT_TRUE(events.empty());
        }
        c.over.Move(300, 250, 60, 22); // out of the way of the next case
    }
    EXPECT_TRUE(errors.isEmpty());
}

TEST_F(FormView, FocusSetInTheModelMovesOnScreenAndBack) {
    std::vector<std::string> log;
    form.Chat.GotFocus = [&] { log.push_back("Chat_GotFocus"); };
    form.Chat.LostFocus = [&] { log.push_back("Chat_LostFocus"); };
    form.Pic1.GotFocus = [&] { log.push_back("Pic1_GotFocus"); };
    form.Pic1.LostFocus = [&] { log.push_back("Pic1_LostFocus"); };
    form.SetFocus();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    QWidget* chat = ui::qt::widgetOf(form.Chat);
    // The window's first activation gives the keyboard to its home, the table surface:
    // not to the list, first in the tab order, nor to the chat line.
    EXPECT_TRUE(pic1->hasFocus());
    EXPECT_EQ(form.ActiveControl(), &form.Pic1);
    EXPECT_FALSE(ui::qt::widgetOf(form.Sysmsg)->hasFocus());
    EXPECT_EQ(form.Sysmsg.ListIndex(), -1);

    form.Chat.SetFocus();
    EXPECT_TRUE(chat->hasFocus());
    // The user clicks on the table surface: the model follows, once.
    QTest::mouseClick(pic1, Qt::LeftButton, {}, QPoint(300, 250));
    EXPECT_TRUE(pic1->hasFocus());
    EXPECT_EQ(form.ActiveControl(), &form.Pic1);
    EXPECT_EQ(log, (std::vector<std::string>{"Pic1_GotFocus", "Pic1_LostFocus", "Chat_GotFocus", "Chat_LostFocus",
                                             "Pic1_GotFocus"}));
    form.Chat.SetFocus();
    EXPECT_TRUE(chat->hasFocus());
    EXPECT_EQ(log.back(), "Chat_GotFocus");
    EXPECT_EQ(log.size(), 7u);
}

// A shown window wholly transparent or parked wholly outside every screen is not
// mapped: a desktop without a compositor would draw it opaque, and a window manager
// keeps part of any window on screen. Back in sight it is mapped again; the model
// keeps it shown throughout.
TEST_F(FormView, AShownWindowOutOfSightIsNotMapped) {
    ui::Form bubble{tk, "bubble"};
    bubble.Move(1500, 1500, 3000, 1500);
    bubble.Show();
    QWidget* w = ui::qt::windowOf(bubble);
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(w->isVisible());
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    struct Case {
        const char* what;
        std::function<void()> change;
        bool mapped;
    } cases[] = {
        {"parked left of the screen", [&] { bubble.setLeft(-2 * bubble.Width()); }, false},
        {"back beside its seat", [&] { bubble.setLeft(1500); }, true},
        {"parked above the screen", [&] { bubble.setTop(-bubble.Height()); }, false},
        {"one pixel row on screen", [&] { bubble.setTop(-bubble.Height() + ui::kTwipsPerPixel); }, true},
        {"beyond the right edge", [&] { bubble.setLeft((screen.right() + 1) * ui::kTwipsPerPixel); }, false},
        {"back, wholly transparent",
         [&] {
             bubble.Move(1500, 1500);
             bubble.setAlpha(0);
         },
         false},
        {"shown again while transparent",
         [&] {
             bubble.Hide();
             bubble.Show();
         },
         false},
        {"faintly opaque", [&] { bubble.setAlpha(8); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.change();
        EXPECT_TRUE(bubble.Visible());
        EXPECT_EQ(w->isVisible(), c.mapped);
    }
    bubble.Hide();
    EXPECT_FALSE(w->isVisible());
    bubble.setLeft(3000);
    EXPECT_FALSE(w->isVisible()) << "a hidden form came into sight";
}

TEST_F(FormView, QtTimersFireAndModalShowWaitsForTheAnswer) {
    // A 1 ms timer fires no faster than the system tick.
    ui::Timer fade(form, "tmrFadeIn", 1);
    int fades = 0;
    fade.Timer_ = [&] {
        if (++fades == 5) fade.setEnabled(false);
    };
    QElapsedTimer elapsed;
    elapsed.start();
    fade.setEnabled(true);
    EXPECT_TRUE(QTest::qWaitFor([&] { return fades >= 5; }, 5000));
    EXPECT_GE(elapsed.elapsed(), 5 * ui::kTimerResolutionMs - 5);

    ui::Timer blink(form, "TimerBlink", 10);
    int ticks = 0;
    blink.Timer_ = [&] {
        if (++ticks == 3) blink.setEnabled(false);
    };
    blink.setEnabled(true);
    EXPECT_TRUE(QTest::qWaitFor([&] { return ticks >= 3; }, 5000));
    QTest::qWait(50);
    EXPECT_EQ(ticks, 3);

    form.Hide();
    QTimer answer, bound;
    answer.setSingleShot(true);
    bound.setSingleShot(true);
    QObject::connect(&answer, &QTimer::timeout, [this] { form.Hide(); });
    QObject::connect(&bound, &QTimer::timeout, [this] { form.Unload(); }); // should the answer not come
    answer.start(20);
    bound.start(5000);
    form.Show(1);
    EXPECT_FALSE(form.Visible());
    EXPECT_TRUE(form.isLoaded());
    EXPECT_EQ(window->windowModality(), Qt::NonModal);
}

} // namespace
