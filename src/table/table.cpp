#include "table/table.h"

namespace table {

Table::Table(Client& client) : m_client(client) {}

} // namespace table
