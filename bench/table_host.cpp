// The table host under load: 1, 10 and 100 tables on one host, four scripted
// persons at each (raw sockets that answer every prompt at once with the client's
// time-out move), no pauses at the tables, in one run. The host (listener, tables,
// the SQLite store in a temporary folder) runs on a thread of its own, pinned to
// one core; the persons run on the main thread, on another core. Figures per table
// count: hands per second, the host thread's CPU per hand, and the p50/p99 time from
// a frame's arrival at the host to the first frame it causes at that table.
#include "protocol/command_catalogue.h"
#include "support/peers/time_out_rule.h"
#include "table_host/host_codes.h"
#include "table_host/host_listener.h"
#include "table_host/host_tables.h"
#include "table_host/store_keeper.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>

#include <benchmark/benchmark.h>

#include <pthread.h>
#include <sched.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

namespace {

using namespace protocol;
namespace off = protocol::frame_offset;

QCoreApplication& application() {
    static int argc = 1;
    static char name[] = "bench_table_host";
    static char* argv[] = {name, nullptr};
    tablehost::chooseHostEventLoop();
    static QCoreApplication* app = new QCoreApplication(argc, argv);
    return *app;
}

void pinTo(pthread_t thread, int core) {
    if (core >= CPU_SETSIZE) return;
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(core, &set);
    pthread_setaffinity_np(thread, sizeof set, &set);
}

// What the host thread measures: for each table, when its last frame arrived whose
// first caused frame has not gone out yet; the times from arrival to that frame.
struct Timing {
    std::vector<qint64> pendingSince; // by table number; -1 none
    std::vector<double> latenciesMs;
    QElapsedTimer clock;
    bool recording = false;
};

// A connection's socket, as the listener's own, that also times each table's answers.
class TimedWire : public tablehost::ConnectionWire {
public:
    TimedWire(QTcpSocket* socket, Timing& timing, std::recursive_mutex& mutex)
        : m_socket(socket), m_timing(timing), m_mutex(mutex) {}
    ~TimedWire() override {
        if (m_socket) m_socket->deleteLater();
    }
    void write(const QByteArray& bytes) override {
        if (!m_socket) return;
        std::lock_guard lock(m_mutex);
        const int table = connection ? connection->table() : 0;
        if (table > 0) {
            qint64& since = m_timing.pendingSince[static_cast<std::size_t>(table)];
            if (since >= 0 && m_timing.recording)
                m_timing.latenciesMs.push_back(double(m_timing.clock.nsecsElapsed() - since) / 1e6);
            since = -1;
        }
        m_socket->write(bytes);
    }
    qint64 backlog() const override { return m_socket ? m_socket->bytesToWrite() : 0; }
    void close() override {
        if (m_socket) m_socket->disconnect();
    }
    tablehost::HostConnection* connection = nullptr;

private:
    QPointer<QTcpSocket> m_socket;
    Timing& m_timing;
    std::recursive_mutex& m_mutex;
};

// The host on its own thread: its store, listener and tables live and die there.
class HostThread {
public:
    explicit HostThread(int tables) : m_tables(tables) {
        m_codes.reserve(static_cast<std::size_t>(tables));
        for (int n = 0; n < tables; ++n) m_codes << tablehost::makeInviteCode();
        m_thread.reset(QThread::create([this] { run(); }));
        m_thread->start();
        while (m_port.load() == 0) QThread::msleep(5);
        pinTo(m_nativeThread, 0);
    }
    ~HostThread() {
        m_stop = true;
        m_thread->wait();
    }
    quint16 port() const { return m_port.load(); }
    const QStringList& codes() const { return m_codes; }
    int hands() const { return m_hands.load(); }
    int failures() const { return m_failures.load(); }
    // The host thread's CPU time, in microseconds.
    double cpuMicroseconds() const {
        clockid_t id{};
        timespec t{};
        if (pthread_getcpuclockid(m_nativeThread, &id) != 0 || clock_gettime(id, &t) != 0) return 0;
        return double(t.tv_sec) * 1e6 + double(t.tv_nsec) / 1e3;
    }
    // Starts (or stops) keeping the times from arrival to answer; returns those kept.
    void record(bool on) {
        std::lock_guard lock(m_mutex);
        m_timing.recording = on;
        if (on) m_timing.latenciesMs.clear();
    }
    std::vector<double> latencies() {
        std::lock_guard lock(m_mutex);
        return m_timing.latenciesMs;
    }

private:
    void run() {
        m_nativeThread = pthread_self();
        QTemporaryDir dir;
        tablehost::StoreOptions storeOptions;
        storeOptions.database = tablehost::HostStore::defaultDatabase(dir.path());
        storeOptions.hostId = QStringLiteral("bench");
        // Nobody is sent away for want of gold while the figures are taken.
        storeOptions.startingGold = 1e12;
        QString error;
        std::unique_ptr<tablehost::StoreKeeper> store = tablehost::StoreKeeper::open(storeOptions, &error);
        if (!store) std::abort();
        tablehost::ListenerOptions options;
        options.perAddress = 4 * m_tables;
        options.maxConnections = 4 * m_tables;
        // The scripted persons answer at once, faster than any person plays.
        options.limits.framesPerSecond = 0;
        tablehost::HostListener listener(*store, options);
        listener.log = [this](const QString& line) {
            if (line.startsWith(QLatin1String("hand ")) && line.contains(QLatin1String(" settled: "))) ++m_hands;
            // A frame that merely crossed the table's move (a ready after the deal) is refused
            // but not counted, as the host counts it: an honest person's, no failure.
            const bool crossed = line.contains(QLatin1String("crossed the table's move"));
            if (line.startsWith(QLatin1String("error")) || (line.startsWith(QLatin1String("refused")) && !crossed)) {
                ++m_failures;
                fprintf(stderr, "%s\n", qPrintable(line));
            }
        };
        for (int n = 1; n <= m_tables; ++n) {
            tablehost::TableOptions table;
            table.seed = static_cast<std::uint32_t>(n);
            table.computerDelayMs = 0;
            table.dealDelayMs = 0;
            listener.addTable(tablehost::makeHostTable(n, table), m_codes[n - 1]);
        }
        m_timing.pendingSince.assign(static_cast<std::size_t>(m_tables) + 1, -1);
        m_timing.clock.start();
        QTcpServer server;
        QObject::connect(&server, &QTcpServer::newConnection, [&] {
            while (QTcpSocket* socket = server.nextPendingConnection()) {
                socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
                auto wire = std::make_unique<TimedWire>(socket, m_timing, m_mutex);
                TimedWire* timed = wire.get();
                tablehost::HostConnection& connection =
                    listener.adopt(std::move(wire), socket->peerAddress().toString());
                timed->connection = &connection;
                QPointer<tablehost::HostConnection> alive(&connection);
                QObject::connect(socket, &QTcpSocket::readyRead, &connection, [this, socket, alive] {
                    if (!alive) return;
                    const QByteArray bytes = socket->readAll();
                    std::lock_guard lock(m_mutex);
                    if (alive->table() > 0)
                        m_timing.pendingSince[static_cast<std::size_t>(alive->table())] = m_timing.clock.nsecsElapsed();
                    alive->receive(bytes);
                });
            }
        });
        if (!server.listen(QHostAddress::LocalHost, 0)) std::abort();
        m_port = server.serverPort();
        QEventLoop loop;
        while (!m_stop) loop.processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
        listener.close();
    }

    int m_tables;
    QStringList m_codes;
    std::unique_ptr<QThread> m_thread;
    pthread_t m_nativeThread{};
    std::atomic<quint16> m_port{0};
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_hands{0};
    std::atomic<int> m_failures{0};
    std::recursive_mutex m_mutex;
    Timing m_timing;
};

// A person who answers every prompt at once by the client's time-out rule.
class Person {
public:
    Person(quint16 port, const QString& account, const QString& code) : m_rule(account) {
        QObject::connect(&m_socket, &QTcpSocket::readyRead, [this] { read(); });
        QObject::connect(&m_socket, &QTcpSocket::connected, [this, account, code] {
            m_socket.setSocketOption(QAbstractSocket::LowDelayOption, 1);
            CommandFrame login;
            writeLoginFrame(login, account, code);
            m_socket.write(frameBytes(login));
        });
        m_socket.connectToHost(QHostAddress::LocalHost, port);
    }
    bool seated() const { return m_rule.seatBit != 0; }

private:
    void read() {
        while (m_socket.bytesAvailable() >= kFrameSize)
            for (const CommandRecord& answer : m_rule.answer(m_socket.read(kFrameSize)))
                m_socket.write(frameBytes(frameFromRecord(answer)));
    }

    QTcpSocket m_socket;
    peers::TimeOutRule m_rule;
};

double percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<std::size_t>(p * double(v.size())))];
}

// Runs the main thread's event loop until `done` holds or `ms` pass.
bool runUntil(const std::function<bool()>& done, int ms) {
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

// The tables play for a few seconds after every table has settled a hand; the figures
// are of that window.
void BM_TablesOfFourScriptedPersons(benchmark::State& state) {
    application();
    pinTo(pthread_self(), 1);
    const int tables = static_cast<int>(state.range(0));
    constexpr int kWindowMs = 8000;
    for (auto _ : state) {
        HostThread host(tables);
        std::vector<std::unique_ptr<Person>> persons;
        for (int t = 0; t < tables; ++t)
            for (int s = 0; s < 4; ++s)
                persons.push_back(
                    std::make_unique<Person>(host.port(), QStringLiteral("b%1s%2").arg(t + 1).arg(s), host.codes()[t]));
        // Warm: every person seated and every table past its first hand.
        if (!runUntil(
                [&] {
                    return host.hands() >= 2 * tables &&
                           std::all_of(persons.begin(), persons.end(), [](const auto& p) { return p->seated(); });
                },
                120000)) {
            state.SkipWithError("the tables did not get going");
            return;
        }
        host.record(true);
        const int handsBefore = host.hands();
        const double cpuBefore = host.cpuMicroseconds();
        QElapsedTimer wall;
        wall.start();
        runUntil([] { return false; }, kWindowMs);
        const double seconds = double(wall.nsecsElapsed()) / 1e9;
        const int hands = host.hands() - handsBefore;
        const double cpu = host.cpuMicroseconds() - cpuBefore;
        host.record(false);
        const std::vector<double> latencies = host.latencies();
        if (hands <= 0 || host.failures() > 0) {
            state.SkipWithError("no hand settled, or the host refused a frame");
            return;
        }
        state.counters["hands_per_s"] = double(hands) / seconds;
        state.counters["cpu_us_per_hand"] = cpu / double(hands);
        state.counters["host_cpu_share"] = cpu / 1e6 / seconds;
        state.counters["p50_ms"] = percentile(latencies, 0.50);
        state.counters["p99_ms"] = percentile(latencies, 0.99);
        state.counters["answers"] = double(latencies.size());
        persons.clear();
    }
}
BENCHMARK(BM_TablesOfFourScriptedPersons)
    ->Arg(1)
    ->Arg(10)
    ->Arg(100)
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kSecond);

} // namespace
