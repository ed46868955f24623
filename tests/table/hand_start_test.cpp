// The start of a hand on screen: the wall face down, the dice, the seat draw, the compass.
#include "table/table.h"
#include "table_fixture.h"

namespace {

using tabletest::TableFixture;

class HandStartTest : public TableFixture, public ::testing::Test {
protected:
    HandStartTest() {
        client.shell.g_sLobbyTitle = QStringLiteral("Lobby");
        client.chat.InitSoundFiles();
        client.chat.g_bSoundOn = -1;
        table.ClearTable();
        table.ResetTableDisplay();
        table.ResetHandData();
    }
    int soundsEndingWith(const char* name) const {
        int n = 0;
        for (const QString& f : platform.audio.played) n += f.endsWith(QLatin1String(name)) ? 1 : 0;
        return n;
    }
};

TEST_F(HandStartTest, TheWallStandsFaceDownOnEverySideAndTheLobbyIsTold) {
    platform.lobby.windows.insert(QStringLiteral("Lobby"));
    table.g_byHiddenKongCount = 2;
    table.g_iHiddenWallTile[4] = 0x22;
    table.g_iMeldLogCount = 3;
    const std::int64_t before = platform.clock.milliseconds();
    table.StartHandDisplay();
    for (int i = 0; i < 112; ++i) {
        EXPECT_TRUE(form.MJ_Image[i].Visible()) << i;
        EXPECT_EQ(shownId(i), tileId(table::lyingBackPicture(i / 28))) << i;
    }
    EXPECT_EQ(platform.lobby.posted(), std::vector<std::uint32_t>{0x455});
    EXPECT_EQ(soundsEndingWith("xipai.wav"), 1);
    // Thirteen steps of at least 10 ms while events run.
    EXPECT_GE(platform.clock.milliseconds() - before, 130);
    EXPECT_EQ(table.g_byHiddenKongCount, 0);
    EXPECT_EQ(table.g_iHiddenWallTile[4], 0);
    EXPECT_EQ(table.g_iMeldLogCount, 0);
}

TEST_F(HandStartTest, WithoutALobbyOrSoundTheWallIsBuiltAllTheSame) {
    client.chat.g_bSoundOn = 0;
    table.StartHandDisplay();
    EXPECT_TRUE(platform.lobby.posted().empty());
    EXPECT_TRUE(platform.audio.played.isEmpty());
    EXPECT_TRUE(form.MJ_Image[111].Visible());
    EXPECT_FALSE(platform.terminator.ended);
}

TEST_F(HandStartTest, DiceRollTwiceAndZerosBecomeOnesInTheCallersValues) {
    form.Label3.setCaption(QStringLiteral("叫"));
    table::Values dice;
    dice[0] = 0;
    dice[1] = 3;
    dice[2] = 0;
    dice[3] = 6;
    std::vector<const ui::Picture*> shown;
    table.RollDice(dice);
    EXPECT_EQ(dice[0], 1);
    EXPECT_EQ(dice[1], 3);
    EXPECT_EQ(dice[2], 1);
    EXPECT_EQ(dice[3], 6);
    // The second roll's faces stay on the hidden dice.
    EXPECT_EQ(form.Sai_Image[0].picture().resourceId(), 161);
    EXPECT_EQ(form.Sai_Image[1].picture().resourceId(), 166);
    EXPECT_FALSE(form.Sai_Image[0].Visible());
    EXPECT_FALSE(form.Sai_Image[1].Visible());
    EXPECT_DOUBLE_EQ(form.Sai_Image[1].Left(), 560);
    EXPECT_TRUE(form.Label3.Caption().isEmpty());
    EXPECT_EQ(soundsEndingWith("zhise.wav"), 2);
    // Three blocking pauses of 0.6 s.
    EXPECT_EQ(std::count(platform.pacer.sleeps.begin(), platform.pacer.sleeps.end(), 600), 3);
}

TEST_F(HandStartTest, TheSeatDrawTurnsOneBackIntoTheOwnSeatsWind) {
    struct Case {
        rt::Integer seat;
        int picture; // the large honour face
    };
    for (const Case& c : {Case{0, 147}, Case{2, 145}, Case{3, 144}}) {
        SCOPED_TRACE(c.seat);
        // The third of the four backs turns.
        platform.random.values = {0.6};
        table.ShowSeatDraw(c.seat);
        for (int i = 0; i <= 3; ++i) {
            EXPECT_FALSE(form.MJ_Image[i].Visible());
            EXPECT_DOUBLE_EQ(form.MJ_Image[i].Width(), table.g_iTileWidth[0]);
            EXPECT_EQ(shownId(i), tileId(i == 2 ? c.picture : 7));
        }
        EXPECT_DOUBLE_EQ(form.MJ_Image[1].Left() - form.MJ_Image[0].Left(), table.g_iTileWidth[0]);
    }
}

TEST_F(HandStartTest, TheCompassFollowsTheOwnSeatAndTakesSeatOneWhenUnknown) {
    struct Case {
        rt::Byte bit, after;
        int id;
    };
    for (const Case& c : {Case{0, 1, 126}, Case{4, 4, 128}, Case{8, 8, 129}}) {
        table.Players[0].SeatBit = c.bit;
        form.ZhiNan.setVisible(false);
        table.ShowCompass();
        EXPECT_EQ(table.Players[0].SeatBit, c.after);
        EXPECT_EQ(form.ZhiNan.picture().resourceId(), c.id);
        EXPECT_TRUE(form.ZhiNan.Visible());
    }
}

} // namespace
