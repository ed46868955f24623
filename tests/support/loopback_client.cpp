#include "support/loopback_client.h"

#include "support/frame_builder.h"

#include "protocol/command_catalogue.h"
#include "servers/small_port.h"
#include "support/screen.h"
#include "support/virtual_ticks.h"

#include <QHostAddress>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>

namespace support {

LoopbackClient::LoopbackClient(Options options) : m_realLimitMs(options.realLimitMs), m_host(options.host) {
    if (options.video) {
        EXPECT_NE(QHostAddress(m_host), QHostAddress(QHostAddress::LocalHost))
            << "video on at 127.0.0.1 would log in to a running demo's video server";
        platform.programFolder.setVideo(true);
    }
    platform::Services services = real.servicesOnVirtualTime();
    if (options.lobby != nullptr) services.lobby = options.lobby;
    if (options.programFolder != nullptr) services.programFolder = options.programFolder;
    if (options.realWindows) services.views = &views;
    client = std::make_unique<Client>(services);
}

void LoopbackClient::listen() {
    const QHostAddress address(m_host);
    ASSERT_NE(loopback::listenOnSmallPort([&](quint16 port) { return server.listen(port, address); }), 0);
}

void LoopbackClient::start(const QString& account, const QString& token, const QString& rest, bool show) {
    ASSERT_NO_FATAL_FAILURE(listen());
    client->shell.Command = QStringLiteral("%1$%2$%3$%4$").arg(account, token, m_host).arg(server.port()) + rest;
    if (show)
        client->MainForm.Show();
    else
        client->MainForm.Load();
    ASSERT_FALSE(platform.terminator.ended);
}

bool LoopbackClient::tickUntil(const std::function<bool()>& pred, int maxTicks) {
    return fakes::tickUntil(platform, pred, maxTicks, 50, m_realLimitMs);
}

bool LoopbackClient::deliver(const std::vector<protocol::CommandFrame>& frames, const std::function<bool()>& done) {
    const QByteArray bytes = frames::toBytes(frames);
    const shell::Shell& s = client->shell;
    // Where the client's read position stands once it has taken all of them.
    const rt::Long end = (s.g_lRecvRead + bytes.size()) % protocol::kRingSize;
    if (!server.send(bytes)) return false;
    return tickUntil([&] { return !platform.terminator.ended && s.g_lRecvRead == end && done(); });
}

bool LoopbackClient::atFirstEventTurn(const std::function<void()>& what, const std::function<void()>& during,
                                      const std::function<bool()>& when) {
    const std::function<void()> turn = platform.pacer.onProcessEvents;
    bool ran = false;
    platform.pacer.onProcessEvents = [&] {
        turn();
        if (ran || !during || (when && !when())) return;
        ran = true;
        during();
    };
    what();
    platform.pacer.onProcessEvents = turn;
    return ran;
}

std::vector<int> LoopbackClient::sentCommands() const {
    std::vector<int> out;
    for (const QByteArray& f : server.frames()) out.push_back(static_cast<unsigned char>(f[3]));
    return out;
}

int LoopbackClient::sent(int command) const {
    const std::vector<int> commands = sentCommands();
    return static_cast<int>(std::count(commands.begin(), commands.end(), command));
}

void LoopbackClient::save(const QString& name, const ui::Form* form) {
    if (screenshotFolder().isEmpty()) return;
    QWidget* window = ui::qt::windowOf(form != nullptr ? *form : client->MainForm);
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(saveScreenshot(window->grab().toImage(), name)) << name.toStdString();
}

void LoopbackClient::saveWith(const QString& name, std::initializer_list<const ui::Form*> over) {
    if (screenshotFolder().isEmpty()) return;
    ASSERT_TRUE(saveScreenshot(windowWith(client->MainForm, over), name)) << name.toStdString();
}

void LoopbackClient::startDemo(demotable::DemoOptions options, bool show, const QString& rest, const QString& account) {
    // A played table waits on the client at every turn; a watched one plays by
    // itself and keeps the test's pauses, so it does not outrun the client's ring.
    if (!options.watch) {
        options.computerDelayMs = 0;
        options.dealDelayMs = 0;
        options.seatChangeMs = 0;
    }
    options.log = [this](const QString& line) {
        if (line.startsWith(QLatin1String("error"))) errorLines.push_back(line);
    };
    table = std::make_unique<demotable::DemoTable>(server, options);
    // A watching line ends with the watched user's id instead of "$".
    if (options.watch)
        start(QStringLiteral("watcher"), QStringLiteral("token"),
              QStringLiteral("演示桌$%1").arg(qint64(demotable::watchedUserId(options.playerSeat))), show);
    else
        start(account, QStringLiteral("token"), rest, show);
}

void LoopbackClient::readyAtDemo() {
    using Phase = demotable::DemoTable::Phase;
    ASSERT_TRUE(tickUntil([&] { return table->phase() == Phase::AwaitReady; }, 400));
    ASSERT_TRUE(tickUntil([&] { return client->shell.g_sSeatName[3] == QStringLiteral("laozhou"); }, 400));
    client->shell.g_iCountdown = 0;
    client->shell.g_vReadyCountOn = true;
    ASSERT_TRUE(tickUntil([&] { return table->phase() != Phase::AwaitReady; }, 100));
}

} // namespace support
