// Cost of following a hand: every server frame of one won hand of the demo table
// (round setup to the continue request) through ReceiveFrame, DispatchCommand and
// the table model of a headless client, per hand; and the table window's repaint
// after a discard under the offscreen platform, per discard (the changed parts as
// the screen gets them, and the whole window for comparison).
#include "../tests/support/fakes.h"
#include "client/client.h"
#include "offscreen.h"
#include "protocol/command_catalogue.h"
#include "results/result_forms.h"
#include "servers/demo_table.h"
#include "servers/game_server.h"
#include "support/peers/scripted_player.h"
#include "ui/qt/qt_view.h"

#include <QFile>
#include <QPaintEvent>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <functional>
#include <memory>

namespace {

using bench::application;
using bench::threadCpuMicroseconds;

// The server frames of the first won hand that the demo table plays with a seed:
// the seating that precedes it, and the hand from its round setup to its continue request.
struct RecordedHand {
    std::vector<QByteArray> seating;
    std::vector<QByteArray> hand;
};

const RecordedHand& wonHand() {
    static const RecordedHand recorded = [] {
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
        loopback::GameServer::waitFor([&] { return player.count(protocol::CmdContinue) >= 1; }, 30000);
        const auto& got = player.received;
        const auto setup = std::find_if(got.begin(), got.end(), [](const QByteArray& f) {
            return demotable::commandOf(f) == protocol::CmdRoundSetup;
        });
        const auto ask = std::find_if(
            setup, got.end(), [](const QByteArray& f) { return demotable::commandOf(f) == protocol::CmdContinue; });
        if (table.lastOutcome() != demotable::HandOutcome::Won || ask == got.end()) std::abort();
        return RecordedHand{std::vector<QByteArray>(got.begin(), setup), std::vector<QByteArray>(setup, ask + 1)};
    }();
    return recorded;
}

// A client started as the lobby starts it (its connection stays with the fake
// socket) and seated by the recorded frames.
struct SeatedTable {
    explicit SeatedTable(const platform::Services& services, fakes::FakePlatform& platform)
        : platform(platform), client(services) {
        client.shell.Command = QStringLiteral("demo$token$127.0.0.1$2000$Room$0$");
        client.MainForm.Load();
        for (const QByteArray& f : wonHand().seating) receive(f);
    }
    // Takes one frame off the wire and acts on it, as the scheduler's receive task does.
    void receive(const QByteArray& frame) {
        platform.gameSocket.deliver(frame);
        shell::Shell& sh = client.shell;
        sh.ReceiveFrame(sh.ReceiveRing);
        client.dispatch.DispatchCommand(sh.info);
    }
    // Receives a frame and plays the own turn as the recorded player did: it passed
    // every claim and discarded its drawn tile, which is the client's time-out move.
    void play(const QByteArray& frame) {
        receive(frame);
        if (demotable::commandOf(frame) == protocol::CmdTurnPrompt &&
            demotable::seatOf(frame) == client.table.Players[0].SeatBit)
            client.input.AITimeoutPlay();
    }
    fakes::FakePlatform& platform;
    Client client;
};

void BM_WonHandThroughTheDispatcher(benchmark::State& state) {
    const auto& frames = wonHand().hand;
    fakes::FakePlatform platform;
    SeatedTable table(platform.services(), platform);
    // The replayed hand must end as it was played: with its result sheet, no message shown.
    for (const QByteArray& f : frames) table.play(f);
    const results::ScoreForm* sheet = table.client.results.Score.peek();
    if (sheet == nullptr || !sheet->Visible() || !platform.dialogs.shown.empty()) {
        state.SkipWithError("the replayed hand did not reach its result sheet");
        return;
    }
    // Each hand adds its rows to the table's round history; starting every hand
    // from an empty history keeps the figure that of one hand, not of a table's
    // hundreds of them.
    const QString history = table.client.results.RoundHistoryFile();
    for (auto _ : state) {
        for (const QByteArray& f : frames) table.play(f);
        state.PauseTiming();
        QFile::remove(history);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["frames"] = static_cast<double>(frames.size());
}
BENCHMARK(BM_WonHandThroughTheDispatcher)->Unit(benchmark::kMicrosecond);

// Adds up the pixels of every paint event in the program while it stands.
class PaintedArea : public QObject {
public:
    PaintedArea() { QCoreApplication::instance()->installEventFilter(this); }
    ~PaintedArea() override { QCoreApplication::instance()->removeEventFilter(this); }
    double pixels = 0;

protected:
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint)
            for (const QRect& r : static_cast<QPaintEvent*>(e)->region()) pixels += double(r.width()) * r.height();
        return false;
    }
};

// The recorded hand replayed into a shown table window, again and again; after
// every discard frame `paint` runs. The figures are per discard: the CPU time of
// receiving the discard and painting, and the pixels painted. Every other frame's
// changes are painted untimed, so each discard starts from a screen up to date.
void everyDiscardPainted(benchmark::State& state, const std::function<void(QWidget*)>& paint) {
    const auto& frames = wonHand().hand;
    fakes::FakePlatform platform;
    ui::qt::QtViewFactory views;
    platform::Services services = platform.services();
    services.views = &views;
    SeatedTable table(services, platform);
    QWidget* window = ui::qt::windowOf(table.client.MainForm);
    if (window == nullptr || !window->isVisible()) {
        state.SkipWithError("the table window is not shown");
        return;
    }
    const QString history = table.client.results.RoundHistoryFile();
    QCoreApplication::processEvents();
    PaintedArea painted;
    double cpu = 0, pixels = 0;
    long long discards = 0;
    for (auto _ : state) {
        for (const QByteArray& f : frames) {
            if (demotable::commandOf(f) != protocol::CmdDiscard) {
                table.play(f);
                QCoreApplication::processEvents();
                continue;
            }
            const double before = painted.pixels, start = threadCpuMicroseconds();
            table.receive(f);
            paint(window);
            cpu += threadCpuMicroseconds() - start;
            pixels += painted.pixels - before;
            ++discards;
        }
        QFile::remove(history);
    }
    if (discards == 0) {
        state.SkipWithError("the recorded hand has no discard");
        return;
    }
    state.counters["discards"] = double(discards) / double(state.iterations());
    state.counters["cpu_us_per_discard"] = cpu / double(discards);
    state.counters["painted_px_per_discard"] = pixels / double(discards);
}

// What the screen gets: the event loop repaints the parts of the window that the
// discard changed and flushes them.
void BM_RepaintAfterDiscard(benchmark::State& state) {
    everyDiscardPainted(state, [](QWidget*) { QCoreApplication::processEvents(); });
}
BENCHMARK(BM_RepaintAfterDiscard)->Unit(benchmark::kMillisecond);

// The whole window painted, as a screenshot takes it, picture boxes and tiles included:
// what a repaint would cost if every change repainted everything.
void BM_WholeWindowAfterDiscard(benchmark::State& state) {
    everyDiscardPainted(state, [](QWidget* window) { benchmark::DoNotOptimize(window->grab()); });
}
BENCHMARK(BM_WholeWindowAfterDiscard)->Unit(benchmark::kMillisecond);

} // namespace
