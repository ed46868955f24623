// Cost per frame of the send path (SendCommand into the ring) and the receive
// path (data arrival plus ReceiveFrame).
#include "../tests/support/fakes.h"
#include "client/client.h"

#include <QGuiApplication>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

// The client's controls measure text, which needs a GUI application (offscreen).
void ensureApplication() {
    static int argc = 1;
    static char name[] = "bench_frames";
    static char* argv[] = {name, nullptr};
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // Never destroyed: Qt's own objects go at exit before a static application would.
    static QGuiApplication* app = new QGuiApplication(argc, argv);
    (void)app;
}

struct Bench {
    Bench() { client.shell.g_bLinkReady = -1; }
    // Made before the client, whose controls are made with it.
    bool applicationReady = (ensureApplication(), true);
    fakes::FakePlatform platform;
    Client client{platform.services()};
};

// A frame of the given command with a little in every field, as bytes.
QByteArray frameBytes(int cmd, const QByteArray& payload = {}) {
    QByteArray f(protocol::kFrameSize, '\0');
    f[3] = static_cast<char>(cmd);
    f[6] = 2;
    f[15] = 0x15;
    f.replace(16, payload.size(), payload);
    f[260] = 1;
    f[261] = 2;
    return f;
}

// Queues one frame per iteration; the send task is taken to have sent it at once.
void sendLoop(benchmark::State& state, int cmd, const QString& chatText) {
    auto b = std::make_unique<Bench>();
    shell::Shell& sh = b->client.shell;
    protocol::CommandRecord rec;
    rec.cmd = static_cast<rt::Integer>(cmd);
    rec.SeatBit = 1;
    rec.value[3] = 0x4015;
    for (auto _ : state) {
        sh.g_sChatText = chatText;
        sh.SendCommand(rec);
        sh.g_lSendRead = sh.g_lSendWrite;
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_SendCommand(benchmark::State& state) { sendLoop(state, 2, QString()); }
BENCHMARK(BM_SendCommand);

void BM_SendChat(benchmark::State& state) {
    sendLoop(state, 19, QStringLiteral("玩家说道: 快点出牌吧，等得花儿都谢了"));
}
BENCHMARK(BM_SendChat);

void receiveLoop(benchmark::State& state, const QByteArray& frame) {
    auto b = std::make_unique<Bench>();
    shell::Shell& sh = b->client.shell;
    b->client.table.Players[0].SeatBit = 1;
    for (auto _ : state) {
        b->platform.gameSocket.deliver(frame);
        sh.ReceiveFrame(sh.ReceiveRing);
        // Keep the history from growing without end, as the chat input does above 100 lines.
        if (b->client.chat.Talk().Text1.ListCount() > 100) b->client.chat.Talk().Text1.Clear();
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_ReceiveDiscard(benchmark::State& state) { receiveLoop(state, frameBytes(2)); }
BENCHMARK(BM_ReceiveDiscard);

void BM_ReceiveChat(benchmark::State& state) {
    receiveLoop(state, frameBytes(19, QByteArray("\xcd\xe6\xbc\xd2\xcb\xb5\xb5\xc0: hello")));
}
BENCHMARK(BM_ReceiveChat);

} // namespace
