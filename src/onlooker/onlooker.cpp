#include "onlooker/onlooker.h"

namespace onlooker {

Onlooker::Onlooker(Client& client) : m_client(client) {}

void Onlooker::LoadTableUsers() {}
void Onlooker::OnlookerDraw(rt::Byte, rt::Byte, table::Values&) {}
void Onlooker::OnlookerDiscard(rt::Byte, rt::Integer) {}
void Onlooker::OnlookerApplyClaim(rt::Integer, rt::Byte, table::ClaimTiles&) {}

} // namespace onlooker
