// Watching set-up: the four watched players seated around the watched one.
#include "onlooker/onlooker.h"

#include "client/client.h"

namespace onlooker {

void Onlooker::LoadTableUsers() {}

} // namespace onlooker
