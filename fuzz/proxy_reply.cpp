// Arbitrary proxy replies, split arbitrarily, through the game socket's data
// arrival into OnProxyReply, on a Client built on the test fakes. Checks that no
// byte reaches the receive ring before the link is up, that what reaches it
// afterwards is the stream's own tail, and that a refusal is shown once and
// closes the socket.
#include "client/client.h"
#include "harness_platform.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

using Harness = fuzzing::FakesHarness;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    // One Client for every input (building one takes long); each run starts with a
    // fresh connection, which resets the rings.
    static auto* h = new Harness;
    shell::Shell& sh = h->client().shell;
    fakes::FakeTcpSocket& socket = h->platform.gameSocket;
    h->clearRecords();
    socket.Close();
    socket.sent.clear();

    // The first byte chooses the credentials, the second the split of the stream.
    sh.ProxyCredentials = {};
    if (data[0] & 1) sh.ProxyCredentials = {QStringLiteral("user"), QStringLiteral("pass"), 4, 4};
    sh.ProxyHost = QStringLiteral("127.0.0.1");
    sh.ProxyPort = 1080;
    sh.g_sServerHost = QStringLiteral("10.0.0.1");
    sh.GameServerPort = static_cast<rt::Integer>(data[0] << 4);
    const std::size_t chunk = 1 + (data[1] & 0x3F);
    data += 2;
    size -= 2;

    sh.ConnectViaProxy();
    QByteArray stream;
    try {
        for (std::size_t at = 0; at < size && socket.state == platform::TcpSocket::Connected; at += chunk) {
            const std::size_t n = std::min(chunk, size - at);
            const QByteArray piece(reinterpret_cast<const char*>(data + at), static_cast<qsizetype>(n));
            stream.append(piece);
            socket.deliver(piece);
            if (sh.g_bLinkReady == 0 && sh.g_lRecvWrite != 0) std::abort();
        }
    } catch (const platform::ProgramEnded&) { return 0; }
    if (h->platform.dialogs.shown.size() > 1) std::abort();
    if (!h->platform.dialogs.shown.empty() && socket.state != platform::TcpSocket::Closed) std::abort();
    if (sh.g_bLinkReady != 0 && stream.size() < protocol::kRingSize) {
        QByteArray game;
        for (rt::Long i = 0; i < sh.g_lRecvWrite; ++i) game.append(static_cast<char>(sh.ReceiveRing[i]));
        if (!stream.endsWith(game)) std::abort();
    }
    return 0;
}
