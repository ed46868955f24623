// A Client on fakes with the table laid out at a chosen scale, as start-up leaves it.
#pragma once

#include "client/client.h"
#include "support/fakes.h"

#include <gtest/gtest.h>

namespace tabletest {

constexpr float kSmall = 0.78125f;

class TableFixture {
protected:
    explicit TableFixture(float scale = 1.0f) {
        client.shell.g_fScaleX = scale;
        client.shell.g_fScaleY = scale;
        client.shell.BuildImageIdTables();
        client.table.LayoutPlayerPanels();
        client.table.LayoutTable();
    }

    // The resource id a tile picture shows.
    int shownId(int image) const { return form.MJ_Image[image].picture().resourceId(); }
    // The id of entry p of the tile picture table.
    static int tileId(int picture) { return 201 + picture; }
    // Stacking place of a control among its container's children (higher is in front).
    int stackIndex(const ui::Control& c) const {
        const auto children = form.children(c.Container());
        return static_cast<int>(std::find(children.begin(), children.end(), &c) - children.begin());
    }

    fakes::FakePlatform platform;
    Client client{platform.services()};
    shell::MainForm& form = client.MainForm;
    table::Table& table = client.table;
};

} // namespace tabletest
