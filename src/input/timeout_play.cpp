// The move the client plays for the local player when the turn countdown runs out:
// every claim offer withdrawn, a pass unless something was sent for the prompt,
// and on the own turn the discard of the last concealed tile. The shell's turn
// countdown (scheduler_table.cpp) runs it; a run-time error restores the lobby
// window and ends the program.
#include "input/input.h"

#include "client/client.h"
#include "protocol/command_catalogue.h"
#include "table/table.h"

namespace input {

void Input::AITimeoutPlay() {
    shell::MainForm& f = m_client.MainForm;
    try {
        WithdrawClaimOffers();
        // A watching client plays nothing for the watched player.
        if (m_client.shell.g_bOnlooker != 0) return;
        SendPassOnce();

        table::Table& t = m_client.table;
        table::Player& own = t.Players[0];
        if (!mustDiscard(own.ConcealedCount)) return;
        m_client.dispatch.g_bClaimPrompt = 0;
        const int last = own.FirstConcealed + own.ConcealedCount - 1;
        const rt::Integer code = own.Tiles[last].Tile;
        const rt::Integer image = own.Tiles[last].Image;
        m_client.shell.SendCommand(protocol::discardRecord(own.SeatBit, code));
        t.g_iLastDiscardImage = image;
        t.g_byDiscardView = 0;
        PlaceOwnDiscard(image, code);
        f.MJ_Image[image].setVisible(true);
        own.ConcealedCount = static_cast<rt::Integer>(own.ConcealedCount - 1);
    } catch (const rt::RuntimeError&) { m_client.shell.RestoreLobbyAndEnd(); }
}

} // namespace input
