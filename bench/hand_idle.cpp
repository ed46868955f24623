// Idle mid-hand at a full table: the client on the program's own services (Qt
// timers, socket, windows under the offscreen platform, the video library), seated
// by the demo table with three computer players, which holds the turn of the
// computer dealer after its first draw: the client waits on another seat's
// discard, as it does while a person thinks. The figure is the CPU time of the
// main thread (the one the client runs on) as a share of one core over each
// second of waiting, the turn countdown running first (the table's 15 s) and the
// scheduler's 50 ms passes throughout. The table shares the thread; while it holds
// it only takes in the client's keep-alives. The client logs in to a video server
// of the benchmark's own, at a loopback address of its own (never the machine's
// 127.0.0.1:8888, where a running demo's video server listens).
#include "client/client.h"
#include "offscreen.h"
#include "platform/qt/qt_platform.h"
#include "servers/demo_table.h"
#include "servers/game_server.h"
#include "servers/small_port.h"
#include "servers/video_server.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>

#include <unistd.h>

#include <benchmark/benchmark.h>

#include <functional>
#include <memory>

namespace {

// Runs the event loop until `done` holds or `ms` of wall time pass; returns done().
bool runUntil(const std::function<bool()>& done, int ms) {
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < ms) {
        QEventLoop loop;
        QTimer::singleShot(10, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return done();
}

// The event loop alone for `ms` of wall time.
void runFor(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// One measured second (a function of its own, so a profiler can collect only it:
// valgrind --tool=callgrind --toggle-collect='*waitOneSecond*').
__attribute__((noinline)) void waitOneSecond() { runFor(1000); }

// The client at the held table, made once for the whole run and never taken
// down (the program's own services end the process on their fatal paths).
struct HeldTable {
    loopback::GameServer server;
    loopback::VideoServer videoServer;
    std::unique_ptr<demotable::DemoTable> table;
    std::unique_ptr<platform::QtPlatform> platform;
    std::unique_ptr<platform::VideoLibrary> video;
    std::unique_ptr<Client> client;
    bool held = false;
    QString failure;
};

HeldTable& heldTable() {
    static HeldTable* const made = [] {
        auto* h = new HeldTable;
        // Its own program folder, instance lock and lobby link folder, removed at exit.
        static QTemporaryDir home;
        qputenv("ORVANE_HOME", home.path().toUtf8());
        qputenv("XDG_RUNTIME_DIR", home.path().toUtf8());
        bench::application();
        // The client looks for its video server at the game server's host, port 8888.
        const auto pid = static_cast<unsigned>(::getpid());
        const QHostAddress host(QStringLiteral("127.42.%1.%2").arg((pid >> 8) & 0xFF).arg(1 + pid % 254));
        const quint16 port = loopback::listenOnSmallPort([&](quint16 p) { return h->server.listen(p, host); });
        if (port == 0 || !h->videoServer.listen(8888, host)) {
            h->failure = QStringLiteral("the demo table or its video server cannot listen at %1").arg(host.toString());
            return h;
        }
        demotable::DemoOptions options;
        options.seed = 1;
        options.firstDealer = 3;
        options.computerDelayMs = 0;
        options.dealDelayMs = 0;
        options.holdComputerTurns = true;
        options.log = [h](const QString& line) {
            if (line.startsWith(QLatin1String("holding the turn"))) h->held = true;
            if (line.startsWith(QLatin1String("error"))) h->failure = line;
        };
        h->table = std::make_unique<demotable::DemoTable>(h->server, options);
        h->platform = std::make_unique<platform::QtPlatform>();
        platform::Services services = h->platform->services();
        h->video = std::make_unique<platform::VideoLibrary>(QStringLiteral(ORVANE_OCUMO_LIBRARY));
        services.videoLibrary = h->video.get();
        h->client = std::make_unique<Client>(services);
        h->client->shell.Command = QStringLiteral("bench$token$%1$%2$bench table$0$").arg(host.toString()).arg(port);
        h->client->MainForm.Load();

        // Seated (the seat names, then the profiles a frame a pass), the start button
        // free: the player readies.
        using Phase = demotable::DemoTable::Phase;
        const shell::Shell& shell = h->client->shell;
        const bool seated =
            runUntil([&] { return h->table->phase() == Phase::AwaitReady && !shell.g_sSeatName[3].isEmpty(); }, 60000);
        runFor(1000);
        if (!seated || h->client->input.g_bAnNiuLocked[2] != 0) {
            h->failure = QStringLiteral("the client was not seated with its start button free within 60 s");
            return h;
        }
        h->client->MainForm.AnNiu_Click(2);
        // The table holds once it has sent the turn prompt; the client takes the
        // frames of the deal a pass at a time and is done when its ring is empty.
        const auto caughtUp = [&] { return h->held && shell.g_lRecvRead == shell.g_lRecvWrite; };
        if (!runUntil([&] { return caughtUp() || !h->failure.isEmpty(); }, 60000) && h->failure.isEmpty())
            h->failure = QStringLiteral("the hand did not reach the held turn within 60 s");
        runFor(1000); // the last repaints of the deal
        return h;
    }();
    return *made;
}

// Seconds of the event loop, each timed, until the benchmark has enough; the
// main thread's CPU as a share of one core goes into the counter.
void measureIdleSeconds(benchmark::State& state) {
    double cpu = 0;
    QElapsedTimer wall;
    wall.start();
    for (auto _ : state) {
        const double start = bench::threadCpuMicroseconds();
        waitOneSecond();
        cpu += bench::threadCpuMicroseconds() - start;
    }
    state.counters["main_thread_cpu_percent"] = 100 * cpu / 1e6 * 1e9 / double(wall.nsecsElapsed());
}

// The floor on this machine: a bare event loop woken every 50 ms, the scheduler's
// specified period, by a timer that does nothing. It runs first, before the held
// table exists (which then stays for the rest of the run).
void BM_BareLoopWokenEvery50ms(benchmark::State& state) {
    bench::application();
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    QObject::connect(&tick, &QTimer::timeout, [] {});
    tick.start(50);
    measureIdleSeconds(state);
}
BENCHMARK(BM_BareLoopWokenEvery50ms)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_IdleMidHandWaitingForAnotherSeat(benchmark::State& state) {
    HeldTable& held = heldTable();
    if (!held.failure.isEmpty()) {
        state.SkipWithError(qPrintable(held.failure));
        return;
    }
    measureIdleSeconds(state);
    if (held.table->phase() != demotable::DemoTable::Phase::ComputerAct || held.client->shell.g_bGameOver)
        state.SkipWithError("the table did not stay on the held turn");
}
BENCHMARK(BM_IdleMidHandWaitingForAnotherSeat)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
