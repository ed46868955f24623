// The main window's handlers of the props plug-in link: the warehouse button and
// the treasure boxes. A box click is one choice a round, of a box shown and enabled,
// also when the plug-in went during the round.
#include "shell/main_form.h"

#include "client/client.h"
#include "shell/pictures.h"

namespace shell {

namespace {

// The plug-in's warehouse state that the button asks for: open.
constexpr rt::Integer kBankOpen = 0;
// The plug-in's treasure-box mode.
constexpr rt::Integer kBoxMode = 2;

} // namespace

void MainForm::wireProps() {
    Bank.Click = [this] { Bank_Click(); };
    Bank.MouseMove = [this](int b, int s, double x, double y) { Bank_MouseMove(b, s, x, y); };
    TimerProp.Timer_ = [this] {
        props::Props& props = m_client.props;
        props.guarded([&props] { props.TimerProp_Timer(); });
    };
    ImgProp.Click = [this](int index) { ImgProp_Click(index); };
}

void MainForm::ImgProp_Click(int Index) {
    props::Props& props = m_client.props;
    // A round whose plug-in went in the middle goes on to its sheet as in box mode.
    if (props.Prop_GameDllState != kBoxMode && !props.sheetAwaitsBoxes()) {
        // Boxes left from a round of another mode.
        props.unloadBoxes();
        return;
    }
    // One choice a round, and only of a box that takes clicks.
    if (props.Prop_BoxChosen || !ImgProp[Index].Enabled() || !ImgProp[Index].Visible()) return;
    props.Prop_BoxChosen = -1;
    props.OpenTreasureBox(Index);
}

void MainForm::Bank_Click() {
    m_client.props.callPlugin([](props::Plugin& p) { p.setbankstate(kBankOpen); });
}

void MainForm::Bank_MouseMove(int, int, double, double) {
    // The table surface's mouse move puts the normal picture back.
    if (g_bBankHover) return;
    m_client.shell.LoadGifResource(PicId_BankHover, QStringLiteral("GIF"), Bank);
    g_bBankHover = -1;
}

} // namespace shell
