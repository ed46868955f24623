// The seams that the harnesses' Clients touch, on the test fakes; the rest stay null.
#pragma once

#include "../tests/support/fakes.h"
#include "client/client.h"

#include <optional>

namespace fuzzing {

struct HarnessPlatform {
    fakes::FakeTerminator terminator;
    fakes::FakeDialogs dialogs;
    fakes::FakeTcpSocket gameSocket;
    fakes::FakeAudio audio;
    platform::Services services() {
        platform::Services s;
        s.terminator = &terminator;
        s.dialogs = &dialogs;
        s.gameSocket = &gameSocket;
        s.audio = &audio;
        return s;
    }
};

// A Client on those seams.
struct Harness {
    HarnessPlatform platform;
    Client client{platform.services()};
};

// A Client on every test fake, for inputs whose handlers wait, show dialogs and
// leave the table. The fakes live for the whole run; after the program ended only
// the Client is built again, so the temporary program folder and the video
// library's loading are not repeated per input. The video panes stay empty: a
// harness has no window system for the library's controls to draw on, and the
// inputs never reach them.
class FakesHarness {
public:
    FakesHarness() { m_client.emplace(services()); }
    fakes::FakePlatform platform;
    Client& client() { return *m_client; }

    // A new Client on the same fakes, their records emptied and the game socket
    // closed first, as a new program finds them.
    void rebuildClient() {
        m_client.reset();
        clearRecords();
        platform.gameSocket.Close();
        m_client.emplace(services());
    }
    // Empties what the fakes recorded, so that nothing piles up from input to input
    // (the fuzzer looks for leaks whenever an input leaves more allocated than it found).
    void clearRecords() {
        platform.terminator.ended = false;
        platform.terminator.exitCode = -1;
        platform.terminator.errorNumber = 0;
        platform.dialogs.shown.clear();
        platform.gameSocket.sent.clear();
        platform.audio.log.clear();
        platform.audio.played.clear();
        platform.lobby.calls.clear();
        platform.launcher.urls.clear();
        platform.launcher.programs.clear();
        platform.modalLoop.shown.clear();
        platform.pacer.sleeps.clear();
    }

private:
    platform::Services services() {
        platform::Services s = platform.services();
        s.videoLibrary = nullptr;
        return s;
    }
    std::optional<Client> m_client;
};

} // namespace fuzzing
