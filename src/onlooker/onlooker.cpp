// The onlooker's small shared steps: the running hand's first wall picture
// remembered, the watched seat's prompt withdrawn, design lengths scaled.
#include "onlooker/onlooker.h"

#include "client/client.h"

namespace onlooker {

Onlooker::Onlooker(Client& client) : m_client(client) {}

void Onlooker::RememberHandStartWall() { handStartWallHead = m_client.table.g_iWallHead; }

void Onlooker::closeWatchedPrompt() { m_client.input.ResetClaimButtons(); }

rt::Integer Onlooker::scaledX(double design) const { return rt::CInt(design * m_client.shell.g_fScaleX); }

rt::Integer Onlooker::scaledY(double design) const { return rt::CInt(design * m_client.shell.g_fScaleY); }

} // namespace onlooker
