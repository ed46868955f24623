// Screen test: a table seated through the dispatcher (the own profile, four seat
// names and four profiles, three of them ready), saved as a PNG.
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

} // namespace
