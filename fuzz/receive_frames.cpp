// Arbitrary byte streams through the game socket's data arrival and ReceiveFrame.
// One Client on the test fakes serves every input (building one takes far longer
// than receiving); each input starts from the same state: empty rings, seat names,
// users, chat history, system lines and sound log. A full ring ends the program
// through the fake terminator, which unwinds with ProgramEnded.
#include "harness_platform.h"

#include <cstddef>
#include <cstdint>

namespace {

void resetForInput(fuzzing::Harness& h) {
    shell::Shell& sh = h.client.shell;
    sh.ResetNetBuffers();
    sh.ResetProxyRing();
    sh.info = {};
    sh.g_iChatBlink = 0;
    for (int i = 0; i < 4; ++i) {
        sh.Users[i] = protocol::UserInfo{};
        sh.Users[i].VoiceGroup = QStringLiteral("27");
        sh.Users[i].VoiceNo = QStringLiteral("10");
    }
    sh.Users[0].Nickname = QStringLiteral("me");
    for (QString& name : sh.g_sSeatName) name.clear();
    chat::Chat& chat = h.client.chat;
    chat.Talk().Text1.Clear();
    for (int i = 0; i <= 1; ++i) h.client.MainForm.Sysmsg[i].Clear();
    h.platform.audio.played.clear();
    h.platform.audio.log.clear();
    h.platform.terminator.ended = false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static auto* h = [] {
        auto* made = new fuzzing::Harness;
        made->client.chat.huifu().List1.AddItem(QStringLiteral("phrase"));
        made->client.chat.huifu().List2.AddItem(QStringLiteral("phrase"));
        return made;
    }();
    if (size < 3) return 0;
    resetForInput(*h);
    shell::Shell& sh = h->client.shell;
    // The first bytes choose the set-up: own seat, plug-in state, sound, link state.
    h->client.table.Players[0].SeatBit = data[0] & 0x0F;
    h->client.props.Prop_GameDllState = static_cast<rt::Integer>((data[1] & 3) - 1);
    h->client.chat.g_bSoundOn = (data[1] & 4) ? -1 : 0;
    sh.g_bLinkReady = (data[1] & 8) ? 0 : -1;
    // Without draining, a long stream fills the ring and ends the program.
    const bool drain = (data[1] & 16) == 0;
    const std::size_t chunk = 1 + data[2] * 64;
    data += 3;
    size -= 3;
    try {
        for (std::size_t at = 0; at < size; at += chunk) {
            const std::size_t n = std::min(chunk, size - at);
            // The socket copies what arrives: the input's bytes need no copy of their own.
            h->platform.gameSocket.deliver(
                QByteArray::fromRawData(reinterpret_cast<const char*>(data + at), static_cast<qsizetype>(n)));
            // Take every whole frame waiting, as the scheduler would one per tick.
            for (int taken = 0; drain && taken < 128; ++taken) {
                if (protocol::ringBytesWaiting(sh.g_lRecvWrite, sh.g_lRecvRead) < protocol::kFrameSize) break;
                sh.ReceiveFrame(sh.ReceiveRing);
            }
        }
    } catch (const platform::ProgramEnded&) {}
    return 0;
}
