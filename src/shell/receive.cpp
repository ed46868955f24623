// Frame intake from the game socket.
#include "client/client.h"

namespace shell {

void Shell::ResetNetBuffers() {
    // The rings' read and write indexes go back to 0; the rings come with the
    // command frames.
}

} // namespace shell
