#include "onlooker/onlooker.h"

#include "client/client.h"
#include "shell/general.h"

namespace onlooker {

Onlooker::Onlooker(Client& client) : m_client(client) {}

void Onlooker::RememberHandStartWall() { handStartWallHead = m_client.table.g_iWallHead; }

rt::Integer Onlooker::scaledX(double design) const { return rt::CInt(design * m_client.shell.g_fScaleX); }

rt::Integer Onlooker::scaledY(double design) const { return rt::CInt(design * m_client.shell.g_fScaleY); }

int Onlooker::viewOf(rt::Byte seatBit) const {
    return (shell::SeatBitIndex(m_client.table.Players[0].SeatBit) + 4 - shell::SeatBitIndex(seatBit)) % 4;
}

void Onlooker::endProgram() {
    m_client.shell.RestoreLobbyWindow();
    m_client.services().terminator->end(0);
}

} // namespace onlooker
