#include "table/table.h"

namespace table {

Table::Table(Client& client) : m_client(client) {}

void Table::ResetTableDisplay() {
    // The tile pictures and the table displays it resets are laid out by the
    // table layout; until they exist there is nothing to put back.
}

void Table::ResetHandData() {
    // The per-hand data it clears comes with the hand flow.
}

void Table::LayoutPlayerPanels() {
    // The player panels are laid out with the table model.
}

void Table::LayoutTable() {
    // The tile pictures are laid out with the table model.
}

} // namespace table
