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

// The three other seats' panel elements (avatar, name, gold, level, ready mark)
// loaded, as the seating finds them.
inline void loadOtherSeatPanels(Client& client) {
    shell::MainForm& f = client.MainForm;
    for (int k = 1; k <= 3; ++k) {
        if (!f.Tou.exists(k)) f.Tou.Load(k);
        if (!f.Nid.exists(k)) f.Nid.Load(k);
        if (!f.Cash.exists(k)) f.Cash.Load(k);
        if (!f.Level.exists(k)) f.Level.Load(k);
        if (!f.OK.exists(k)) f.OK.Load(k);
    }
}

} // namespace support
