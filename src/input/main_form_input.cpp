// The main window's handlers of the table input.
#include "shell/main_form.h"

#include "client/client.h"

namespace shell {

namespace {
constexpr int kBossKey = 112;
}

void MainForm::wireTableInput() {
    MJ_Image.MouseDown = [this](int i, int b, int s, double x, double y) { MJ_Image_MouseDown(i, b, s, x, y); };
    MJ_Image.MouseMove = [this](int i, int b, int s, double x, double y) { MJ_Image_MouseMove(i, b, s, x, y); };
    Operation.Click = [this](int i) { Operation_Click(i); };
    Chi.Click = [this](int i) { Chi_Click(i); };
    Gang.Click = [this](int i) { Gang_Click(i); };
}

// The boss key hides the table and the lobby. Completed by the table input's work
// (Esc and the props plug-in's hot keys).
void MainForm::Pic1_KeyDown(int KeyCode, int /*Shift*/) {
    if (KeyCode != kBossKey) return;
    Shell& s = m_client.shell;
    s.g_bBossMode = -1;
    setWindowState(1);
    s.MinimizeLobbyWindow();
}

} // namespace shell
