// Speech bubbles: the fade on virtual time, one bubble per position, the shape cut
// from the picture, the places on a small screen, and a look at them on screen.
#include "chat/chat.h"
#include "client/client.h"
#include "support/fakes.h"
#include "support/screen.h"

#include <QPainter>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

class SpeakBoxes : public ::testing::Test {
protected:
    fakes::FakePlatform platform;
    Client client{platform.services()};
    chat::Chat& chat = client.chat;

    void SetUp() override { client.MainForm.Move(1500, 750, 15360, 11520); }
    void ticks(int n) { platform.timers.advance(static_cast<std::int64_t>(n) * ui::kTimerResolutionMs); }
    chat::SpeakBoxForm& bubble(int seat, const QString& phrase) {
        chat.ShowSpeakBox(static_cast<rt::Integer>(seat));
        chat::SpeakBoxForm* box = chat.findSpeakBox(QStringLiteral("speak") + QString::number(seat));
        EXPECT_NE(box, nullptr);
        box->showMe(static_cast<rt::Integer>(seat), phrase, 210, 8, 4, 2000);
        return *box;
    }
};

TEST_F(SpeakBoxes, FadesInHoldsFadesOutAndParksOffScreen) {
    chat.ShowSpeakBox(2);
    chat::SpeakBoxForm& box = *chat.findSpeakBox(QStringLiteral("speak2"));
    // Shaped and parked just above the screen, over the across seat, shown and topmost.
    EXPECT_EQ(box.Caption(), QStringLiteral("speakbox"));
    EXPECT_EQ(box.Width(), 208 * 15);
    EXPECT_EQ(box.Height(), 104 * 15);
    EXPECT_EQ(box.Top(), -box.Height());
    EXPECT_EQ(box.Left(), 1500 + 6150);
    EXPECT_EQ(box.labPhrase.Caption(), QStringLiteral("  "));
    EXPECT_EQ(box.labPhrase.Left(), 450);
    EXPECT_TRUE(box.Visible());
    EXPECT_TRUE(box.topMost());
    EXPECT_TRUE(box.tmrFadeIn.Enabled());
    EXPECT_EQ(box.alpha(), 255); // not set before the first tick

    box.showMe(2, QStringLiteral("快点吧"), 210, 8, 4, 2000);
    EXPECT_EQ(box.Left(), 1500 + 6150);
    EXPECT_EQ(box.Top(), 750 + 1050);
    EXPECT_EQ(box.labPhrase.Caption(), QStringLiteral("快点吧"));
    ticks(1);
    EXPECT_EQ(box.alpha(), 8);
    ticks(25);
    EXPECT_EQ(box.alpha(), 208); // the last level below 210
    ticks(250);
    EXPECT_EQ(box.alpha(), 208); // holding until the level passes 2210
    ticks(1);
    EXPECT_EQ(box.alpha(), 206);
    ticks(51);
    EXPECT_EQ(box.alpha(), 2);
    EXPECT_TRUE(box.tmrFadeIn.Enabled());
    ticks(1); // -2 is not applied; the bubble is parked to the left with no text
    EXPECT_EQ(box.alpha(), 2);
    EXPECT_FALSE(box.tmrFadeIn.Enabled());
    EXPECT_EQ(box.labPhrase.Caption(), QString());
    EXPECT_EQ(box.Left(), -2 * box.Width());
    EXPECT_TRUE(box.isLoaded());
}

TEST_F(SpeakBoxes, OneBubblePerPositionAndSeveralFadeApart) {
    chat::SpeakBoxForm& first = bubble(1, QStringLiteral("你好"));
    ticks(10);
    chat::SpeakBoxForm& across = bubble(2, QStringLiteral("再见"));
    ticks(5);
    // A second phrase from the left seat replaces its bubble at once and fades in from 0.
    chat::SpeakBoxForm& second = bubble(1, QStringLiteral("快点吧"));
    EXPECT_FALSE(first.isLoaded());
    ticks(1);
    EXPECT_EQ(second.alpha(), 8);
    EXPECT_EQ(across.alpha(), 48);
    EXPECT_EQ(chat.openSpeakBoxes(), (std::vector<chat::SpeakBoxForm*>{&across, &second}));
    EXPECT_EQ(chat.findSpeakBox(QStringLiteral("speak1")), &second);
    bubble(3, QStringLiteral("好牌"));
    EXPECT_EQ(chat.openSpeakBoxes().size(), 3u);
    EXPECT_EQ(chat.findSpeakBox(QStringLiteral("speak0")), nullptr);
}

TEST_F(SpeakBoxes, ShapeIsTheBubbleWithoutTheKeyColourOrTheLastColumn) {
    chat.ShowSpeakBox(0);
    chat::SpeakBoxForm& box = *chat.findSpeakBox(QStringLiteral("speak0"));
    const QRegion& shape = box.region();
    const QImage picture = box.imgSpeakBox[0].picture().image();
    ASSERT_EQ(picture.size(), QSize(174, 92));
    EXPECT_FALSE(shape.contains(QPoint(0, 0)));    // a transparent corner
    EXPECT_TRUE(shape.contains(QPoint(87, 35)));   // inside the body
    EXPECT_LE(shape.boundingRect().right(), 172);  // the last column stays out
    EXPECT_TRUE(box.picSplash.picture().isNull()); // dropped after shaping
    int inside = 0;
    for (int y = 0; y < 92; ++y)
        for (int x = 0; x < 173; ++x) {
            const bool opaque = qAlpha(picture.pixel(x, y)) >= 128;
            inside += opaque;
            ASSERT_EQ(shape.contains(QPoint(x, y)), opaque) << x << "," << y;
        }
    EXPECT_GT(inside, 174 * 92 / 2);
}

TEST_F(SpeakBoxes, PlacesShrinkOnASmallScreenAndAnUnknownSeatStaysParked) {
    client.shell.g_fScaleX = 0.78125f;
    client.shell.g_fScaleY = 0.78125f;
    chat::SpeakBoxForm& across = bubble(2, QStringLiteral("快点吧"));
    EXPECT_DOUBLE_EQ(across.Left(), 1500 + 6150 * 0.78125);
    EXPECT_DOUBLE_EQ(across.Top(), 750 + 1050 * 0.78125);
    EXPECT_DOUBLE_EQ(across.labPhrase.Top(), 620 * 0.78125);

    chat.ShowSpeakBox(3);
    chat::SpeakBoxForm& right = *chat.findSpeakBox(QStringLiteral("speak3"));
    const double parkedTop = right.Top();
    right.showMe(4, QStringLiteral("x"), 210, 8, 4, 2000);
    ticks(3);
    EXPECT_EQ(right.Top(), parkedTop);
    EXPECT_EQ(right.alpha(), 24);

    // A position off the four shapes nothing and is reported to no one.
    chat.ShowSpeakBox(7);
    EXPECT_NE(chat.findSpeakBox(QStringLiteral("speak7")), nullptr);
}

using SpeakBoxScreen = support::ScreenTest;

TEST_F(SpeakBoxScreen, BubblesBesideTheSeats) {
    open();
    client->MainForm.Move(0, 0, 15360, 11520);
    // Each bubble as it holds, laid over a table-green sheet at its place beside the main window.
    QImage sheet(1024, 768, QImage::Format_ARGB32);
    sheet.fill(QColor(20, 90, 50));
    QPainter painter(&sheet);
    const QString phrases[4] = {QStringLiteral("你好"), QStringLiteral("快点吧，等到花儿都谢了"),
                                QStringLiteral("再见"), QStringLiteral("好牌！")};
    for (int seat = 0; seat < 4; ++seat) {
        client->chat.ShowSpeakBox(static_cast<rt::Integer>(seat));
        chat::SpeakBoxForm& box = *client->chat.findSpeakBox(QStringLiteral("speak") + QString::number(seat));
        box.showMe(static_cast<rt::Integer>(seat), phrases[seat], 210, 8, 4, 2000);
        platform.timers.advance(30 * ui::kTimerResolutionMs);
        QWidget* window = ui::qt::windowOf(box);
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(window->mask(), box.region());
        QImage shot = window->grab().toImage().convertToFormat(QImage::Format_ARGB32);
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x)
                if (!box.region().contains(QPoint(x, y))) shot.setPixel(x, y, 0);
        painter.setOpacity(box.alpha() / 255.0);
        painter.drawImage(box.pixelGeometry().topLeft(), shot);
    }
    painter.end();
    save(sheet, QStringLiteral("speech_bubbles.png"));
}

} // namespace
