#include "onlooker/onlooker.h"

namespace onlooker {

Onlooker::Onlooker(Client& client) : m_client(client) {}

void Onlooker::LoadTableUsers() {}

} // namespace onlooker
