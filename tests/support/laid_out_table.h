// The table as start-up leaves it: picture tables built, player panels and table
// laid out (the tile pictures, claim buttons and panel elements exist). Tests of
// paths that run after start-up begin from here.
#pragma once

#include "client/client.h"

namespace support {

inline void layOutTable(Client& client) {
    client.shell.BuildImageIdTables();
    client.table.LayoutPlayerPanels();
    client.table.LayoutTable();
}

} // namespace support
