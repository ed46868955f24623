// Arbitrary server frames through ReceiveFrame and DispatchCommand, on one
// Client kept between inputs (rebuilt on the same fakes only after the program
// ended), so runs reach deep into the handlers' state. Every input is a series of
// whole frames; the first byte picks the plug-in state and the watching mode.
// An end is a normal outcome, except one on run-time error 91: the harness has no
// video library, and no frame may reach a call on it.
#include "../tests/support/laid_out_table.h"
#include "client/client.h"
#include "harness_platform.h"

#include "protocol/command_catalogue.h"
#include "support/run_settings.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

using Harness = fuzzing::FakesHarness;

// The run-time error of a call on an object that is not there.
constexpr int kObjectNotThere = 91;

void seat(Client& client) {
    client.table.Players[0].Name = QStringLiteral("me");
    client.table.Players[0].SeatBit = 4;
    support::loadOtherSeatPanels(client);
}

// The table as the harness sets it up on every new Client.
void setUp(Harness& h) {
    h.client().shell.g_sLobbyTitle = QStringLiteral("lobby");
    h.client().shell.BuildImageIdTables();
    h.client().table.LayoutPlayerPanels();
    h.client().table.LayoutTable();
    seat(h.client());
}

} // namespace

// The Client lives across inputs, so most inputs leave more allocated than they
// found (a chat line, a dialog's record, a loaded seat control). The fuzzer's check
// after each such input would scan the whole heap, four inputs in five; leaks are
// still reported when the run ends, with the stacks that made them.
std::vector<const char*> fuzzing::harnessFlags() { return {"-detect_leaks=0"}; }

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    static Harness* harness = [] {
        auto* made = new Harness;
        made->platform.lobby.windows.insert(QStringLiteral("lobby"));
        setUp(*made);
        return made;
    }();
    harness->clearRecords();
    Client& client = harness->client();
    shell::Shell& s = client.shell;
    client.props.Prop_GameDllState = static_cast<rt::Integer>((data[0] & 3) - 1);
    s.g_bOnlooker = (data[0] & 4) ? -1 : 0;
    s.g_bLinkReady = -1;
    s.ResetNetBuffers();
    ++data;
    --size;
    try {
        for (std::size_t at = 0; at + protocol::kFrameSize <= size; at += protocol::kFrameSize) {
            s.AppendToReceiveRing(QByteArray(reinterpret_cast<const char*>(data + at), protocol::kFrameSize));
            s.ReceiveFrame(s.ReceiveRing);
            client.dispatch.DispatchCommand(s.info);
        }
    } catch (const platform::ProgramEnded&) {
        // No frame may reach an object that is not there (the video library, a plug-in).
        if (harness->platform.terminator.errorNumber == kObjectNotThere) {
            std::fprintf(stderr, "a frame ended the program on run-time error %d\n", kObjectNotThere);
            std::abort();
        }
        harness->rebuildClient();
        setUp(*harness);
    }
    return 0;
}
