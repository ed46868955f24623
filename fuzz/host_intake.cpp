// Arbitrary bytes from one connection to the table host, at every phase of a hand:
// the host's listener with a real table (its pauses on a virtual clock) and the
// real store (SQLite in a folder of the run's own). The connection's bytes go in
// through the listener's intake in chunks, the table running a number of its steps
// between them, so that they arrive at the login, between hands, at the deal, on
// a turn, at a claim and at the hand's end. Whatever arrives, the host neither
// fails nor sends the connection another seat's concealed tiles before a reveal.
//
// The first three bytes choose the set-up: byte 0 the chunk size, byte 1 the
// table's steps between chunks (low 4 bits) and whether the connection logs in
// with the table's code and readies first (bit 7), byte 2 the steps before the
// first chunk.
#include "protocol/command_catalogue.h"
#include "table_host/host_listener.h"
#include "table_host/host_tables.h"
#include "table_host/store_keeper.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QPointer>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>

namespace {

using namespace protocol;
namespace off = protocol::frame_offset;

const QString kCode = QStringLiteral("K7M2X9QHTR");
const QString kAccount = QStringLiteral("fuzz");

// The table's pauses and countdowns, run in the order they fall due.
struct VirtualClock {
    std::multimap<std::int64_t, std::function<void()>> due;
    std::int64_t now = 0;
    void after(int ms, std::function<void()> work) { due.emplace(now + ms, std::move(work)); }
    bool step() {
        if (due.empty()) return false;
        auto it = due.begin();
        now = it->first;
        std::function<void()> work = std::move(it->second);
        due.erase(it);
        work();
        return true;
    }
};

// What the host sends the connection, kept to be looked at.
class MemoryWire : public tablehost::ConnectionWire {
public:
    explicit MemoryWire(QByteArray& sink) : m_sink(sink) {}
    void write(const QByteArray& bytes) override { m_sink += bytes; }
    qint64 backlog() const override { return 0; }
    void close() override {}

private:
    QByteArray& m_sink;
};

struct Host {
    std::unique_ptr<tablehost::StoreKeeper> store;
    QTemporaryDir dir;
};

Host& host() {
    static Host* h = [] {
        static int argc = 1;
        static char name[] = "fuzz_host_intake";
        static char* argv[] = {name, nullptr};
        new QCoreApplication(argc, argv);
        auto* made = new Host;
        tablehost::StoreOptions options;
        options.database = made->dir.filePath(QStringLiteral("accounts.sqlite"));
        options.hostId = QStringLiteral("fuzz");
        QString error;
        made->store = tablehost::StoreKeeper::open(options, &error);
        if (!made->store) std::abort();
        return made;
    }();
    return *h;
}

int seatBitNamed(const QByteArray& sent, const QString& account) {
    for (qsizetype at = 0; at + kFrameSize <= sent.size(); at += kFrameSize) {
        const QByteArray f = sent.mid(at, kFrameSize);
        if (static_cast<unsigned char>(f[off::kCmdLow]) == CmdSeatName &&
            f.mid(layout::kAccount, account.size()) == account.toLatin1())
            return static_cast<unsigned char>(f[off::kSeatBit]);
    }
    return 0;
}

// A deal or draw frame names a tile only for the seat it goes to: within one hand,
// the frames to one connection name tiles of one seat at most (its own, or the
// watched one's). Tiles of a second seat are concealed tiles shown before a reveal.
void checkNoConcealedTiles(const QByteArray& sent) {
    int shownSeatBit = 0;
    for (qsizetype at = 0; at + kFrameSize <= sent.size(); at += kFrameSize) {
        const auto* f = reinterpret_cast<const unsigned char*>(sent.constData() + at);
        const int command = f[off::kCmdLow];
        if (command == CmdRoundSetup || command == CmdHandStart) shownSeatBit = 0;
        if (command != CmdDealFour && command != CmdDrawTile) continue;
        bool names = false;
        for (int v = command == CmdDealFour ? 0 : 3; v < 4; ++v) names = names || f[off::kValues + 2 * v + 1] != 0;
        if (!names) continue;
        if (shownSeatBit != 0 && shownSeatBit != f[off::kSeatBit]) std::abort();
        shownSeatBit = f[off::kSeatBit];
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 3) return 0;
    Host& h = host();
    const std::size_t chunk = 1 + static_cast<std::size_t>(data[0]) * 8;
    const int stepsBetween = data[1] & 0x0F;
    const bool seated = (data[1] & 0x80) != 0;
    const int stepsFirst = data[2];
    data += 3;
    size -= 3;

    VirtualClock clock;
    QByteArray sent;
    {
        // The bytes come at the machine's speed: the frame rate's limit would end every
        // run at its 51st frame, before the hand's later phases.
        tablehost::ListenerOptions options;
        options.limits.framesPerSecond = 0;
        tablehost::HostListener listener(*h.store, options);
        tablehost::TableOptions table;
        table.seed = 5;
        table.computerDelayMs = 0;
        table.dealDelayMs = 0;
        table.after = [&clock](int ms, std::function<void()> work) { clock.after(ms, std::move(work)); };
        listener.addTable(tablehost::makeHostTable(1, table), kCode);
        QPointer<tablehost::HostConnection> connection(
            &listener.adopt(std::make_unique<MemoryWire>(sent), QStringLiteral("127.0.0.9")));
        const auto feed = [&](const QByteArray& bytes) {
            if (connection) connection->receive(bytes);
        };
        const auto steps = [&](int n) {
            for (int i = 0; i < n && clock.step(); ++i) {}
        };
        if (seated) {
            CommandFrame login;
            writeLoginFrame(login, kAccount, kCode);
            feed(frameBytes(login));
            // The store keeper answers the login from its own thread.
            for (QDeadlineTimer answer(2000); connection &&
                                              connection->phase() == tablehost::HostConnection::Phase::Admitting &&
                                              !answer.hasExpired();)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            if (const int bit = seatBitNamed(sent, kAccount))
                feed(frameBytes(frameFromRecord(readyRecord(static_cast<rt::Byte>(bit)))));
        }
        steps(stepsFirst);
        for (std::size_t at = 0; at < size; at += chunk) {
            const std::size_t n = std::min(chunk, size - at);
            feed(QByteArray(reinterpret_cast<const char*>(data + at), static_cast<qsizetype>(n)));
            steps(stepsBetween);
        }
        checkNoConcealedTiles(sent);
        listener.close();
        // The closed connection is forgotten at the next turn of the event loop.
        QCoreApplication::sendPostedEvents();
        clock.due.clear();
    }
    QCoreApplication::sendPostedEvents();
    return 0;
}
