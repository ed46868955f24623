// Cost of following a hand: every server frame of one won hand of the demo table
// (round setup to the continue request) through ReceiveFrame, DispatchCommand and
// the table model of a headless client, per hand; and the table window's repaint
// after a discard under the offscreen platform, per discard.
#include "../tests/support/fakes.h"
#include "client/client.h"
#include "dispatch/command_catalogue.h"
#include "servers/demo_table.h"
#include "servers/game_server.h"
#include "servers/scripted_player.h"
#include "ui/qt/qt_view.h"

#include <QApplication>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

QApplication& application() {
    static int argc = 1;
    static char name[] = "bench_hand_play";
    static char* argv[] = {name, nullptr};
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication app(argc, argv);
    return app;
}

// The server frames of the first won hand that the demo table plays with a seed,
// from its round setup to its continue request.
const std::vector<QByteArray>& wonHand() {
    static const std::vector<QByteArray> frames = [] {
        application();
        loopback::GameServer server;
        server.listen();
        demotable::DemoOptions options;
        options.seed = 3;
        options.computerDelayMs = 0;
        options.dealDelayMs = 0;
        demotable::DemoTable table(server, options);
        demotable::ScriptedPlayer player(1);
        player.readyAfterHand = false;
        player.connectTo(server.port());
        loopback::GameServer::waitFor([&] { return server.hasClient(); });
        player.login();
        loopback::GameServer::waitFor([&] { return player.count(dispatch::CmdContinue) >= 1; }, 30000);
        const auto& got = player.received;
        const auto setup = std::find_if(got.begin(), got.end(),
                                        [](const QByteArray& f) { return demotable::commandOf(f) == dispatch::CmdRoundSetup; });
        const auto ask = std::find_if(setup, got.end(),
                                      [](const QByteArray& f) { return demotable::commandOf(f) == dispatch::CmdContinue; });
        if (table.lastOutcome() != demotable::HandOutcome::Won || ask == got.end()) std::abort();
        return std::vector<QByteArray>(setup, ask + 1);
    }();
    return frames;
}

struct HeadlessTable {
    explicit HeadlessTable(const platform::Services& services) : client(services) {
        client.shell.g_bLinkReady = -1;
        client.table.Players[0].Name = QStringLiteral("demo");
    }
    // Takes one frame off the wire and acts on it, as the scheduler's receive task does.
    void receive(fakes::FakePlatform& platform, const QByteArray& frame) {
        platform.gameSocket.deliver(frame);
        shell::Shell& sh = client.shell;
        sh.ReceiveFrame(sh.ReceiveRing);
        client.dispatch.DispatchCommand(sh.info);
    }
    Client client;
};

void BM_WonHandThroughTheDispatcher(benchmark::State& state) {
    const auto& frames = wonHand();
    fakes::FakePlatform platform;
    HeadlessTable table(platform.services());
    for (auto _ : state)
        for (const QByteArray& f : frames) table.receive(platform, f);
    state.SetItemsProcessed(state.iterations());
    state.counters["frames"] = static_cast<double>(frames.size());
}
BENCHMARK(BM_WonHandThroughTheDispatcher)->Unit(benchmark::kMicrosecond);

void BM_RepaintAfterDiscard(benchmark::State& state) {
    const auto& frames = wonHand();
    fakes::FakePlatform platform;
    ui::qt::QtViewFactory views;
    platform::Services services = platform.services();
    services.views = &views;
    HeadlessTable table(services);
    shell::MainForm& form = table.client.MainForm;
    form.Move(0, 0, 15600, 11940);
    form.Pic1.Move(120, 300, 15600 - 240, 11940 - 420);
    // Showing the window runs the start-up: a line whose connection stays with the fake socket.
    table.client.shell.Command = QStringLiteral("demo$token$127.0.0.1$2000$Room$3$");
    form.Show();
    QWidget* window = ui::qt::windowOf(form);
    if (window == nullptr || !window->isVisible()) {
        state.SkipWithError("the table window is not shown");
        return;
    }
    // The hand up to its first discard, then that discard again and again.
    const auto discard = std::find_if(frames.begin(), frames.end(),
                                      [](const QByteArray& f) { return demotable::commandOf(f) == dispatch::CmdDiscard; });
    for (auto f = frames.begin(); f != discard; ++f) table.receive(platform, *f);
    QCoreApplication::processEvents();
    // The whole window painted as the screen would show it, picture boxes and tiles included.
    for (auto _ : state) {
        table.receive(platform, *discard);
        benchmark::DoNotOptimize(window->grab());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RepaintAfterDiscard)->Unit(benchmark::kMicrosecond);

} // namespace
