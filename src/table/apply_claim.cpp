// Claims announced by the server, applied to the claiming seat (completed by the
// work on claims on the table).
#include "table/table.h"

namespace table {

void Table::ApplyClaim(rt::Integer, rt::Byte, ClaimTiles&) {}

} // namespace table
