#include "table/table.h"

namespace table {

Table::Table(Client& client) : m_client(client) {}

void Table::ResetTableDisplay() {
    // The tile pictures and the table displays it resets are laid out by the
    // table layout; until they exist there is nothing to put back.
}

} // namespace table
