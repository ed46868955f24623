// A Client on fakes with the table laid out at a chosen scale, as start-up leaves it.
#pragma once

#include "client/client.h"
#include "support/fakes.h"

#include <gtest/gtest.h>

#include <array>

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

    // Seat bits with the own seat at index 0: display positions 1, 2, 3 sit at seat
    // bits 8, 4, 2.
    static constexpr rt::Byte kSeatBits[4] = {1, 8, 4, 2};

    // A new hand: the table cleared and reset, the wall face down, the seats known,
    // the head at `head` and the tail just before its stack.
    void startHand(rt::Integer head = 0) {
        for (int p = 0; p <= 3; ++p) table.Players[p].SeatBit = kSeatBits[p];
        table.ClearTable();
        table.ResetTableDisplay();
        table.ResetHandData();
        table.StartHandDisplay();
        table.g_iWallHead = head;
        table.g_iWallTail = static_cast<rt::Integer>((head + 110) % 112);
    }
    // A deal of four tiles to display position pos (codes only matter for the own seat).
    void dealFour(int pos, rt::Integer a, rt::Integer b, rt::Integer c, rt::Integer d) {
        table::Values v;
        v[0] = a;
        v[1] = b;
        v[2] = c;
        v[3] = static_cast<rt::Integer>(d | 0x4000);
        table.JiePai(kSeatBits[pos], 4, v);
    }
    void drawOne(int pos, rt::Integer code = 0) {
        table::Values v;
        v[3] = code;
        table.JiePai(kSeatBits[pos], 1, v);
    }
    // Thirteen tiles in every hand (the own seat's from `own`), dealt as the server deals.
    void dealThirteen(const std::array<rt::Integer, 13>& own) {
        for (int round = 0; round < 3; ++round)
            for (int pos : {0, 3, 2, 1}) {
                const std::size_t k = static_cast<std::size_t>(4 * round);
                if (pos == 0)
                    dealFour(0, own[k], own[k + 1], own[k + 2], own[k + 3]);
                else
                    dealFour(pos, 0, 0, 0, 0);
            }
        // The thirteenth tile comes as a single draw (the own hand then turns over and sorts).
        for (int pos : {0, 3, 2, 1}) drawOne(pos, pos == 0 ? own[12] : 0);
    }

    fakes::FakePlatform platform;
    Client client{platform.services()};
    shell::MainForm& form = client.MainForm;
    table::Table& table = client.table;
};

} // namespace tabletest
