// The seams that the harnesses' Clients touch, on the test fakes; the rest stay null.
#pragma once

#include "../tests/support/fakes.h"
#include "client/client.h"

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
// leave the table. The video panes stay empty: a harness has no window system for
// the library's controls to draw on, and the inputs never reach them.
struct FakesHarness {
    static platform::Services withoutVideoLibrary(platform::Services services) {
        services.videoLibrary = nullptr;
        return services;
    }
    fakes::FakePlatform platform;
    Client client{withoutVideoLibrary(platform.services())};
};

} // namespace fuzzing
