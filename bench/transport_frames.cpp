// One JPEG camera frame from one transport control to another over loopback,
// per frame: cut into fragments, sent, received and reassembled. The frames are
// a synthetic picture compressed with TurboJPEG at 160 x 120 and 320 x 240; the
// counters give the JPEG's size and its number of fragments.
#include "ocumo/p2p_socket_control.h"
#include "servers/video_server.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <benchmark/benchmark.h>
#include <turbojpeg.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

// A picture with edges and gradients, compressed as the camera's frames are.
QByteArray jpegFrame(int width, int height) {
    std::vector<unsigned char> rgb(static_cast<std::size_t>(width) * height * 3);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            unsigned char* p = &rgb[(static_cast<std::size_t>(y) * width + x) * 3];
            p[0] = static_cast<unsigned char>(x * 255 / width);
            p[1] = static_cast<unsigned char>(128 + 100 * std::sin(x * 0.1) * std::cos(y * 0.13));
            p[2] = static_cast<unsigned char>(((x / 16 + y / 16) % 2) * 200 + y % 40);
        }
    }
    tjhandle handle = tjInitCompress();
    unsigned char* out = nullptr;
    unsigned long size = 0;
    tjCompress2(handle, rgb.data(), width, 0, height, TJPF_RGB, &out, &size, TJSAMP_420, 75, TJFLAG_FASTDCT);
    QByteArray jpeg(reinterpret_cast<const char*>(out), static_cast<qsizetype>(size));
    jpeg.append('\0'); // the library's frame buffers end with one extra byte
    tjFree(out);
    tjDestroy(handle);
    return jpeg;
}

struct Link {
    Link() {
        if (!server.listen()) std::abort();
        for (auto* s : {&alice, &bob}) {
            *s = std::make_unique<ocumo::P2PSocketControl>(
                ocumo::P2PSocketControl::Environment{&timers, [](const QString&) {}, {}});
            (*s)->setServerHost(QStringLiteral("127.0.0.1"));
            (*s)->setServerPort(server.port());
        }
        bob->DataArrival = [this](rt::Integer, QByteArray& data) {
            ++received;
            receivedBytes = data.size();
        };
        alice->Login(QStringLiteral("alice"));
        bob->Login(QStringLiteral("bob"));
        waitFor([&] { return alice->state(0) == 2 && bob->state(0) == 2; });
        alice->Connect(1, QStringLiteral("bob"));
        waitFor([&] { return alice->state(1) == 15 && bob->state(1) == 15; });
    }
    template <typename Pred> void waitFor(Pred pred) {
        QElapsedTimer real;
        real.start();
        while (!pred()) {
            if (real.elapsed() > 5000) std::abort();
            QCoreApplication::processEvents(QEventLoop::AllEvents);
        }
    }

    ocumo::VirtualTimerDriver timers;
    loopback::VideoServer server;
    std::unique_ptr<ocumo::P2PSocketControl> alice;
    std::unique_ptr<ocumo::P2PSocketControl> bob;
    int received = 0;
    qsizetype receivedBytes = 0;
};

void frameOverLoopback(benchmark::State& state) {
    const QByteArray frame = jpegFrame(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    Link link;
    for (auto _ : state) {
        const int before = link.received;
        link.alice->SendFrame(1, frame);
        link.waitFor([&] { return link.received > before; });
    }
    if (link.receivedBytes != frame.size()) state.SkipWithError("the frame arrived changed");
    state.counters["jpeg_bytes"] = static_cast<double>(frame.size() - 1);
    state.counters["fragments"] = std::ceil(static_cast<double>(frame.size()) / 1350);
}

BENCHMARK(frameOverLoopback)->Args({160, 120})->Args({320, 240})->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
