// A table at the end of a hand, for the result sheet tests: four seated players with
// their names, avatars, gold and the hand-result rows of a won hand.
#pragma once

#include "client/client.h"
#include "support/fakes.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace results_test {

inline const QString kCall = QStringLiteral("叫2头");

// A loaded plug-in that takes frames and does nothing.
class SilentPlugin : public props::Plugin {
public:
    void Rec_MSG(protocol::CommandFrame&) override {}
};

class HandFixture : public ::testing::Test {
protected:
    // Forms are realised as windows when `views` is given.
    explicit HandFixture(ui::ViewFactory* views = nullptr) : client(servicesWith(platform, views)) {
        client.shell.BuildImageIdTables();
        shell::MainForm& main = client.MainForm;
        main.Move(0, 0, 15600, 11940);
        main.Pic1.Move(120, 300, 15360, 11520);
        // The panels of the other seats, as the table layout loads them at start-up.
        for (int s = 1; s < 4; ++s) {
            if (!main.Cash.exists(s)) main.Cash.Load(s);
            if (!main.Level.exists(s)) main.Level.Load(s);
        }
        d.juNum = 3;
        d.g_sCallText = kCall;
        for (int s = 0; s < 4; ++s) {
            d.RoundNames[s] = {QStringLiteral("玩家甲乙丙丁").mid(2 + s, 1) + QString::number(s), QString::number(s)};
            d.g_dStartGold[s] = 1000;
            client.shell.Users[s].Gold = 1000;
            client.shell.Users[s].Points = 50;
            rows(s, 0, 100);
            rows(s, 1, 1);
        }
    }

    void rows(int seat, int row, int value) { d.g_iHandResult[seat][row] = static_cast<rt::Integer>(value); }

    // The seat's gold change as the hand-result rows carry it.
    void gold(int seat, std::int64_t amount) {
        const std::uint64_t magnitude = static_cast<std::uint64_t>(amount < 0 ? -amount : amount);
        for (int k = 0; k < 8; ++k) rows(seat, 22 + k, static_cast<int>((magnitude >> (8 * k)) & 0xFF));
        rows(seat, 30, amount < 0 ? 2 : 1);
    }

    // A plain won hand: seat 0 the dealer wins 300 on a discard, the others pay 100.
    void plainWin() {
        client.table.g_iWinnerPos = 0;
        rows(0, 14, 1);
        rows(0, 6, 1);
        d.g_iCallChoice1 = 2;
        client.table.Players[0].HandScore = 400;
        gold(0, 300);
        for (int s = 1; s < 4; ++s) {
            client.table.Players[s].HandScore = -100;
            gold(s, -100);
        }
    }

    void bothDoublings() {
        client.MainForm.lblDifen.setCaption(QStringLiteral("2"));
        client.MainForm.lbwealth.setCaption(QStringLiteral("10"));
        d.g_iDiceDoubling = 2;
        d.g_lWealthMultiple = 10;
        d.g_sBaseStake = QStringLiteral("10");
    }

    QStringList column(int k) { return client.results.Score->State[k].items(); }

    static platform::Services servicesWith(fakes::FakePlatform& platform, ui::ViewFactory* views) {
        platform::Services services = platform.services();
        services.views = views;
        return services;
    }

    fakes::FakePlatform platform;
    Client client;
    dispatch::Dispatcher& d = client.dispatch;
};

} // namespace results_test
