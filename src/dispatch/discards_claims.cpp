// Every seat's discard (command 2) and claim (command 7), the own included, as the
// server broadcasts them: handed to the table, or to its watching twins while
// watching. Around a discard: the video peer links, the discard sound and the
// follow-the-dealer bubble.
#include "dispatch/dispatch.h"

#include "client/client.h"
#include "protocol/command_catalogue.h"
#include "shell/general.h"

namespace dispatch {

namespace {

// Sound effects by their entry in the sound file table.
constexpr int kSoundDiscard = 2;
// value(0) of a discard that follows the dealer's.
constexpr rt::Integer kFollowsDealer = 3;

} // namespace

void Dispatcher::showFollowBubble(int pos) {
    shell::Shell& shell = m_client.shell;
    shell::MainForm& f = m_client.MainForm;
    const double sx = shell.g_fScaleX;
    const double sy = shell.g_fScaleY;
    ui::Image& bubble = f.tsSpeak[pos - 1];
    switch (pos) {
    case 1: bubble.Move(8 * sx, 280 * sy); break;
    case 2: {
        const ui::Image& avatar = f.Tou[2];
        bubble.Move(avatar.Left() + 0.8 * avatar.Width(), avatar.Top() + avatar.Height() + 35 * sy);
        break;
    }
    case 3: bubble.Move(936 * sx, 280 * sy); break;
    default: break;
    }
    shell.LoadGifResource(rt::CIntText(shell.g_sPicFollowBubble[pos - 1]), QStringLiteral("GIF"), bubble);
    f.Speak[pos - 1].setVisible(false);
    bubble.ZOrder(0);
    bubble.setVisible(true);
    m_client.table.g_bBubbleShown = -1;
    shell.g_vBubbleTicks = 0;
    m_client.table.g_iBubbleView = static_cast<rt::Integer>(pos - 1);
}

void Dispatcher::OnDiscard(protocol::CommandRecord& rec) {
    shell::Shell& shell = m_client.shell;
    chat::Chat& chat = m_client.chat;
    m_client.video.ConnectVideoPeers();
    if (chat.g_bSoundOn != 0) chat.PlaySoundFile(chat.g_sSoundFile[kSoundDiscard], 0);
    rec.SeatBit = rec.SeatBit & 0x0F;
    if (shell.g_bOnlooker == -1) {
        m_client.onlooker.OnlookerDiscard(rec.SeatBit, rec.value[3]);
        return;
    }
    if (rec.SeatBit == (m_client.table.Players[0].SeatBit & 0x0F) && !m_client.input.FollowOwnDiscard(rec.value[3]))
        return;
    m_client.table.DaPai(rec.SeatBit, rec.value[3]);
    if (rec.value[0] != kFollowsDealer) return;
    const int pos = m_client.table.viewOfSeat(rec.SeatBit);
    if (pos != 0) showFollowBubble(pos);
}

void Dispatcher::OnOperation(protocol::CommandRecord& rec) {
    table::ClaimTiles tiles;
    tiles[0] = rec.value[1];
    tiles[1] = rec.value[2];
    tiles[2] = rec.value[3];
    if (m_client.shell.g_bOnlooker != 0)
        m_client.onlooker.OnlookerApplyClaim(rec.value[0], rec.SeatBit, tiles);
    else
        m_client.table.ApplyClaim(rec.value[0], rec.SeatBit, tiles);
}

} // namespace dispatch
