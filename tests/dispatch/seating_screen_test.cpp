// Screen tests: a table seated through the dispatcher (the own profile, four seat
// names and four profiles, three of them ready), and the seat-change display that a
// continue request starts on it, saved as PNGs.
#include "support/screen.h"

#include <gtest/gtest.h>

namespace {

using SeatingScreen = support::ScreenTest;

TEST_F(SeatingScreen, SeatedTableShowsFourPanels) {
    start(support::sampleCommandLine(QStringLiteral("ann")));
    const QString titles[4] = {"雀圣", "新手", "高手", "侠客"};
    auto profiles = support::sampleProfiles();
    for (int i = 0; i < 4; ++i) {
        protocol::server::UserInfoFields& u = profiles[static_cast<std::size_t>(i)];
        u.title = titles[i];
        u.ready = i != 0;
        u.wealthMultiple = 150;
    }
    seatThroughFrames(profiles);
    ASSERT_FALSE(platform.terminator.ended);

    const shell::MainForm& form = client->MainForm;
    for (int k = 0; k <= 3; ++k) {
        EXPECT_FALSE(form.Tou[k].picture().isNull()) << k;
        EXPECT_TRUE(form.Nid[k].Caption().startsWith(u'[')) << k;
        EXPECT_EQ(form.OK[k].Visible(), k != 0) << k;
    }
    save(grab(form), QStringLiteral("seated_table.png"));
}

// The seat-change plaque carries no words of its own: its caption is written over it.
TEST_F(SeatingScreen, SeatChangeCaptionStandsAloneOnItsPlaque) {
    start(support::sampleCommandLine(QStringLiteral("ann")));
    seatThroughFrames(support::sampleProfiles());
    protocol::server::ContinueFields fields;
    fields.byte11 = 1;
    fields.showShuffle = true;
    receive(protocol::server::continueRequest(protocol::ContinueAsk, fields));
    const shell::MainForm& form = client->MainForm;
    ASSERT_TRUE(form.ImgShuffle.Visible());
    ASSERT_TRUE(form.LblShuffle.Visible());
    EXPECT_EQ(form.LblShuffle.Caption(), QStringLiteral("正在随机换座中.."));
    // The caption lies on the plaque.
    EXPECT_GE(form.LblShuffle.Top(), form.ImgShuffle.Top());
    EXPECT_LE(form.LblShuffle.Top() + form.LblShuffle.Height(), form.ImgShuffle.Top() + form.ImgShuffle.Height());
    save(grab(form), QStringLiteral("seat_change.png"));
}

} // namespace
