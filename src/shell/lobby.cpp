// The link with the lobby window.
#include "shell/shell.h"

namespace shell {

// Restores the lobby window when it exists. The lobby link is not wired yet, so
// there is no window to restore.
void Shell::RestoreLobbyWindow() {}

} // namespace shell
