// The main window's links to the result windows.
#include "client/client.h"

namespace shell {

void MainForm::wireResults() {
    // A drag of the title strip hides the result and history windows (creating them
    // hidden when they do not exist yet).
    hideFloatingWindow[Score] = [this] { m_client.results.Score->setVisible(false); };
    hideFloatingWindow[Hero] = [this] { m_client.results.Hero->setVisible(false); };
}

} // namespace shell
