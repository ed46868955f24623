// The hands laid open at the end of a hand (completed by the work on the reveal).
#include "table/table.h"

namespace table {

void Table::RevealHands(rt::Integer, Values&) {}

} // namespace table
