// Arbitrary lobby command lines through the command-line reader and the login
// frame, on a Client built on the test fakes. A field that does not convert is a
// run-time error (the start-up's failure path); nothing else may go wrong.
#include "harness_platform.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // One client for every input (building one takes long); what a line may
    // leave behind is reset first.
    static auto* h = new fuzzing::Harness;
    shell::Shell& sh = h->client.shell;
    sh.ProxyCredentials = {};
    sh.LoginFrame.fill(0);
    const QString line = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    try {
        sh.ReadLobbyCommandLine(line);
        sh.BuildLoginFrame();
    } catch (const rt::RuntimeError&) { return 0; } catch (const platform::ProgramEnded&) {
        return 0;
    }
    // A line read without error keeps its lengths in step with its texts.
    if (sh.ProxyCredentials.UserLen != sh.ProxyCredentials.User.size()) std::abort();
    if (sh.ProxyCredentials.PasswordLen != sh.ProxyCredentials.Password.size()) std::abort();
    if (sh.LoginFrame[3] != 18 || sh.LoginFrame[14] != 1) std::abort();
    return 0;
}
