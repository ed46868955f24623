// Arbitrary byte streams through the game socket's data arrival and ReceiveFrame,
// on a Client built on the test fakes. A full ring ends the program through the
// fake terminator, which unwinds with ProgramEnded.
#include "harness_platform.h"

#include <cstddef>
#include <cstdint>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto h = std::make_unique<fuzzing::Harness>();
    shell::Shell& sh = h->client.shell;
    if (size < 3) return 0;
    // The first bytes choose the set-up: own seat, plug-in state, sound, quick phrases.
    h->client.table.Players[0].SeatBit = data[0] & 0x0F;
    h->client.props.Prop_GameDllState = static_cast<rt::Integer>((data[1] & 3) - 1);
    h->client.chat.g_bSoundOn = (data[1] & 4) ? -1 : 0;
    sh.g_bLinkReady = (data[1] & 8) ? 0 : -1;
    h->client.chat.huifu().List1.AddItem(QStringLiteral("phrase"));
    h->client.chat.huifu().List2.AddItem(QStringLiteral("phrase"));
    sh.Users[0].Nickname = QStringLiteral("me");
    for (int i = 0; i < 4; ++i) {
        sh.Users[i].VoiceGroup = QStringLiteral("27");
        sh.Users[i].VoiceNo = QStringLiteral("10");
    }
    // Without draining, a long stream fills the ring and ends the program.
    const bool drain = (data[1] & 16) == 0;
    const std::size_t chunk = 1 + data[2] * 64;
    data += 3;
    size -= 3;
    try {
        for (std::size_t at = 0; at < size; at += chunk) {
            const std::size_t n = std::min(chunk, size - at);
            h->platform.gameSocket.deliver(QByteArray(reinterpret_cast<const char*>(data + at), static_cast<qsizetype>(n)));
            // Take every whole frame waiting, as the scheduler would one per tick.
            for (int taken = 0; drain && taken < 128; ++taken) {
                if (shell::ringBytesWaiting(sh.g_lRecvWrite, sh.g_lRecvRead) < shell::kFrameSize) break;
                sh.ReceiveFrame(sh.ReceiveRing);
            }
        }
    } catch (const platform::ProgramEnded&) {
    }
    return 0;
}
