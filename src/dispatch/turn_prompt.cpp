// The turn prompt (command 6): for the local (or watched) seat it opens the prompt
// (the claim buttons the mask offers, whether a discard is due, the countdown); for
// another seat it only shows the countdown plaque beside that player.
#include "dispatch/dispatch.h"

#include "client/client.h"
#include "dispatch/hand_display.h"
#include "protocol/command_catalogue.h"
#include "shell/general.h"

namespace dispatch {

namespace layout = protocol::layout;

namespace {

// A mask bit's claim button and its offered picture (entry of g_sPicOperation); -1 for
// the bit that offers nothing.
struct OfferedButton {
    int button;
    int picture;
};
constexpr OfferedButton kMaskButtons[8] = {
    {4, 13},  // 0x01 pass
    {-1, -1}, // 0x02 ignored
    {0, 1},   // 0x04 chow
    {1, 4},   // 0x08 pung
    {2, 7},   // 0x10 exposed kong
    {2, 7},   // 0x20 concealed kong
    {2, 7},   // 0x40 added kong
    {3, 10},  // 0x80 win
};
constexpr rt::Integer kKongBits = protocol::OpExposedKong | protocol::OpConcealedKong | protocol::OpAddedKong;
// A local countdown below two seconds is given eight.
constexpr rt::Integer kShortestLocalCountdown = 2;
constexpr rt::Integer kLocalCountdownDefault = 8;
constexpr rt::Long kCountdownGreen = 0xFF00;

} // namespace

// Moves the countdown plaque beside display position pos and the number onto it.
void placeCountdownPlaque(Client& client, int pos) {
    shell::MainForm& f = client.MainForm;
    const double sx = client.shell.g_fScaleX;
    const double sy = client.shell.g_fScaleY;
    switch (pos) {
    case 0: f.Time_Img.Move(f.Imgwealth.Left(), f.Imgwealth.Top() - 200 * sy); break;
    case 1: f.Time_Img.Move(f.Host.Left(), f.Host.Top() + f.Host.Height() + 20 * sy); break;
    case 2: f.Time_Img.Move(f.Tou[2].Left() - 20 * sx, f.Host.Top() - 40 * sy); break;
    case 3: f.Time_Img.Move(f.Tavik.Left(), f.Tavik.Top() + f.Tavik.Height()); break;
    default: break;
    }
    f.Number.Move(f.Time_Img.Left() + 48 * sx, f.Time_Img.Top() + 5 * sy);
}

// Shows g_iCountdown on the plaque and starts the scheduler's turn countdown.
void startTurnCountdown(Client& client) {
    shell::MainForm& f = client.MainForm;
    shell::Shell& shell = client.shell;
    f.Number.setCaption(QString::number(shell.g_iCountdown));
    f.Number.setForeColor(kCountdownGreen);
    f.Number.setVisible(true);
    f.Time_Img.setVisible(true);
    f.Time_Img.ZOrder(0);
    f.Number.ZOrder(0);
    shell.StartTurnCountdownTask();
}

void Dispatcher::OnTurnPrompt(protocol::CommandRecord& rec) {
    shell::Shell& shell = m_client.shell;
    shell::MainForm& f = m_client.MainForm;
    input::Input& in = m_client.input;
    const table::Player& own = m_client.table.Players[0];
    const rt::Integer seconds = shell.Msg[layout::kPromptSeconds];

    if ((rec.SeatBit & 0x0F) != (own.SeatBit & 0x0F)) {
        rec.SeatBit = rec.SeatBit & 0x0F;
        const int pos = m_client.table.viewOfSeat(rec.SeatBit);
        rec.SeatBit = static_cast<rt::Byte>(pos);
        shell.g_iCountdown = shell.g_bBossMode != 0 ? 1 : seconds;
        // A seat that works out as position 0 leaves the plaque where it stands.
        if (pos != 0)
            placeCountdownPlaque(m_client, pos);
        else
            f.Number.Move(f.Time_Img.Left() + 48 * shell.g_fScaleX, f.Time_Img.Top() + 5 * shell.g_fScaleY);
        startTurnCountdown(m_client);
        return;
    }

    rt::Integer mask = static_cast<rt::Integer>(rec.value[0] & 0xFF);
    g_bOperationSent = 0;
    m_client.table.bookedClaim = 0;
    in.g_iActionState = 0;
    in.g_iOperationState.fill(0);
    for (int k = 0; k <= 7; ++k) {
        const rt::Integer bit = mask % 2;
        mask = mask / 2;
        if (bit != 1 || kMaskButtons[k].button < 0) continue;
        const int b = kMaskButtons[k].button;
        f.Operation[b].setEnabled(true);
        shell.LoadGifResource(rt::CIntText(shell.g_sPicOperation[kMaskButtons[k].picture]), QStringLiteral("GIF"),
                              f.Operation[b]);
        in.g_iOperationState[b] = 2;
        if ((1 << k) & kKongBits) g_byAllowedOps = rec.value[0];
    }
    if (own.ConcealedCount > 0) {
        for (int i = 0; i <= 4; ++i) {
            f.Operation[i].setVisible(true);
            f.Operation[i].ZOrder(0);
        }
    }
    if ((own.ConcealedCount - 2) % 3 == 0) g_bClaimPrompt = -1;
    if (own.ConcealedCount < 1) return;
    if (shell.g_bBossMode != 0)
        shell.g_iCountdown = 1;
    else
        shell.g_iCountdown = seconds < kShortestLocalCountdown ? kLocalCountdownDefault : seconds;
    placeCountdownPlaque(m_client, 0);
    startTurnCountdown(m_client);
}

} // namespace dispatch
