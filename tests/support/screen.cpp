#include "support/screen.h"

#include "support/dispatch_frames.h"
#include "table/table.h"

#include <QDir>
#include <QPainter>
#include <QWidget>

namespace support {

namespace server = protocol::server;

QString screenshotFolder() { return qEnvironmentVariable("ORVANE_SCREENSHOTS"); }

bool saveScreenshot(const QImage& shot, const QString& name) {
    const QString folder = screenshotFolder();
    return !folder.isEmpty() && QDir().mkpath(folder) && shot.save(folder + u'/' + name);
}

QString sampleCommandLine(const QString& account) {
    return account + QStringLiteral("$token$127.0.0.1$2000$雀友大厅一号桌$3$");
}

void showPanel(Client& client, int pos, int avatar, const QString& name, int gold, const QString& level) {
    shell::MainForm& f = client.MainForm;
    client.shell.LoadGifResource(rt::CIntText(client.shell.g_sPicAvatar[avatar]), QStringLiteral("GIF"), f.Tou[pos]);
    f.Nid[pos].setCaption(name);
    f.Cash[pos].setCaption(QStringLiteral("金币:%1").arg(gold));
    if (!level.isEmpty()) f.Level[pos].setCaption(level);
}

std::array<server::UserInfoFields, 4> sampleProfiles() {
    const char* const accounts[4] = {"ann", "bob", "cat", "dan"};
    const char* const nicknames[4] = {"阿丽丝", "小王", "老李", "丹丹"};
    std::array<server::UserInfoFields, 4> profiles;
    for (int i = 0; i < 4; ++i) {
        server::UserInfoFields& u = profiles[static_cast<std::size_t>(i)];
        u.account = QString::fromUtf8(accounts[i]);
        u.nickname = QString::fromUtf8(nicknames[i]);
        u.avatar = (i % 2 ? QStringLiteral("w") : QStringLiteral("m")) + QString::number(2 * i + 1);
        u.sex = i % 2 ? 0 : 1;
        u.gold = 12000 + 1500 * i;
        u.levelName = QStringLiteral("长工");
    }
    return profiles;
}

void ScreenTest::SetUp() {
    if (screenshotFolder().isEmpty()) GTEST_SKIP() << "ORVANE_SCREENSHOTS not set";
}

Client& ScreenTest::open() {
    platform::Services services = platform.services();
    services.views = &views;
    services.webPages = webPages;
    client = std::make_unique<Client>(services);
    return *client;
}

void ScreenTest::show(const QString& command) {
    client->shell.Command = command;
    client->MainForm.Show();
    ASSERT_FALSE(platform.terminator.ended);
}

void ScreenTest::frameLargeScreen() {
    shell::MainForm& form = client->MainForm;
    form.Move(0, 0, 15600, 11940);
    form.Pic1.Move(120, 300, 15600 - 240, 11940 - 420);
    form.PaintSkinFrame();
}

void ScreenTest::receive(const protocol::CommandFrame& frame) {
    receiveFrame(*client, frame);
    ASSERT_FALSE(platform.terminator.ended);
}

void ScreenTest::seatThroughFrames(const std::array<server::UserInfoFields, 4>& profiles, std::array<int, 4> ofSeat) {
    receive(server::userInfo(15, profiles[0]));
    for (int i = 0; i < 4; ++i)
        receive(server::seatName(static_cast<rt::Byte>(1 << i), profiles[static_cast<std::size_t>(ofSeat[i])].account));
    for (int i = 0; i < 4; ++i)
        receive(server::userInfo(static_cast<rt::Byte>(1 << i), profiles[static_cast<std::size_t>(ofSeat[i])]));
}

void ScreenTest::startSampleHand() {
    table::Table& t = client->table;
    t.ClearTable();
    t.ResetTableDisplay();
    t.ResetHandData();
    t.StartHandDisplay();
    t.g_iWallHead = 30;
    t.g_iWallTail = 28;
    t.ShowCompass();
}

QImage grabWindow(const ui::Form& form) {
    QWidget* window = ui::qt::windowOf(form);
    EXPECT_NE(window, nullptr);
    return window ? window->grab().toImage() : QImage();
}

QImage windowWith(const ui::Form& base, std::initializer_list<const ui::Form*> over) {
    QImage sheet = grabWindow(base).convertToFormat(QImage::Format_ARGB32);
    const QPoint origin = base.pixelGeometry().topLeft();
    QPainter painter(&sheet);
    for (const ui::Form* form : over) {
        // A shaped window shows only inside its shape (a grab paints the whole rectangle).
        const QPoint at = form->pixelGeometry().topLeft() - origin;
        const QWidget* window = ui::qt::windowOf(*form);
        painter.setClipping(window != nullptr && !window->mask().isEmpty());
        if (window != nullptr && !window->mask().isEmpty()) painter.setClipRegion(window->mask().translated(at));
        painter.setOpacity(form->alpha() / 255.0);
        painter.drawImage(at, grabWindow(*form));
    }
    painter.end();
    return sheet;
}

QImage ScreenTest::grab(const ui::Form& form) { return grabWindow(form); }

QImage ScreenTest::tableWith(std::initializer_list<const ui::Form*> over) { return windowWith(client->MainForm, over); }

} // namespace support
