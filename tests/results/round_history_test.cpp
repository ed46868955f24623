// The round history file "info.qx": what a save writes, what a load gives back, a
// damaged or partial file, a save that is cut off, and line breaks in names.
#include "client/client.h"
#include "runtime/gbk.h"
#include "support/fakes.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <csignal>
#include <sys/resource.h>

namespace {

class RoundHistoryTest : public ::testing::Test {
protected:
    RoundHistoryTest() { client.shell.BuildImageIdTables(); }

    results::ScoreForm& score() { return client.results.Score.get(); }

    // A small sheet: names, two avatars, a column with a blank line and a line with
    // leading blanks, an empty column, a box line and the colours.
    void smallSheet() {
        auto& names = client.dispatch.RoundNames;
        names[0] = {QStringLiteral("甲"), QStringLiteral("3")};
        names[1] = {QStringLiteral("bob"), QStringLiteral("12")};
        names[2] = {QStringLiteral("丙"), QString()};
        names[3] = {QStringLiteral("丁"), QStringLiteral("0")};
        score().State[0].AddItem(QStringLiteral("   底金:  100"));
        score().State[0].AddItem(QStringLiteral(" "));
        score().State[0].AddItem(QStringLiteral("自摸"));
        score().State[1].AddItem(QString());
        score().State[4].AddItem(QStringLiteral("最终分：300金币"));
        score().State[0].setForeColor(255);
        score().State[3].setForeColor(0x00FF00);
    }

    QByteArray fileBytes() {
        QFile file(client.results.RoundHistoryFile());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    void writeFile(const QString& text) {
        QFile file(client.results.RoundHistoryFile());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(gbk::encode(text));
    }
    void clearSheet() {
        for (int k = 0; k < 8; ++k) score().State[k].Clear();
    }

    fakes::FakePlatform platform;
    Client client{platform.services()};
};

TEST_F(RoundHistoryTest, SaveWritesOneSectionPerHand) {
    smallSheet();
    client.results.SaveRoundRecord(3);
    EXPECT_EQ(gbk::decode(fileBytes()), QStringLiteral("[juNum:3]\r\n"
                                                       "name( 0 )=甲\r\n"
                                                       "PicIndex( 0 )=3\r\n"
                                                       "name( 1 )=bob\r\n"
                                                       "PicIndex( 1 )=12\r\n"
                                                       "name( 2 )=丙\r\n"
                                                       "PicIndex( 2 )=\r\n"
                                                       "name( 3 )=丁\r\n"
                                                       "PicIndex( 3 )=0\r\n"
                                                       "count( 0 )=3\r\n"
                                                       "count( 0 )( 0 )=   底金:  100\r\n"
                                                       "count( 0 )( 1 )= \r\n"
                                                       "count( 0 )( 2 )=自摸\r\n"
                                                       "count( 1 )=1\r\n"
                                                       "count( 1 )( 0 )=\r\n"
                                                       "count( 2 )=0\r\n"
                                                       "count( 3 )=0\r\n"
                                                       "count( 4 )=1\r\n"
                                                       "count( 4 )( 0 )=最终分：300金币\r\n"
                                                       "count( 5 )=0\r\n"
                                                       "count( 6 )=0\r\n"
                                                       "count( 7 )=0\r\n"
                                                       "count( 0 ) ForeColor=255\r\n"
                                                       "count( 1 ) ForeColor=255\r\n"
                                                       "count( 2 ) ForeColor=255\r\n"
                                                       "count( 3 ) ForeColor=65280\r\n"));

    // A second hand adds its section; saving a hand again overwrites its keys.
    client.results.SaveRoundRecord(4);
    score().State[4].setList(0, QStringLiteral("最终分：-5金币"));
    client.results.SaveRoundRecord(3);
    const QString text = gbk::decode(fileBytes());
    EXPECT_EQ(text.count(QStringLiteral("[juNum:3]")), 1);
    EXPECT_TRUE(text.contains(QStringLiteral("[juNum:4]")));
    EXPECT_EQ(text.count(QStringLiteral("count( 4 )( 0 )=最终分：-5金币")), 1);
    EXPECT_EQ(text.count(QStringLiteral("count( 4 )( 0 )=最终分：300金币")), 1);
}

TEST_F(RoundHistoryTest, LoadGivesTheSheetBack) {
    smallSheet();
    client.results.SaveRoundRecord(3);
    clearSheet();
    score().State[2].AddItem(QStringLiteral("old line"));
    for (int i = 0; i < 4; ++i) score().ID[i].setCaption(QStringLiteral("x"));

    client.results.LoadRoundRecord(3);

    EXPECT_EQ(score().State[0].items(), (QStringList{"底金:  100", " ", "自摸"}));
    EXPECT_EQ(score().State[1].items(), QStringList{" "});
    EXPECT_TRUE(score().State[2].items().isEmpty());
    EXPECT_EQ(score().State[4].items(), QStringList{"最终分：300金币"});
    EXPECT_EQ(score().State[0].ForeColor(), 255);
    EXPECT_EQ(score().State[3].ForeColor(), 0x00FF00);
    EXPECT_EQ(score().ID[1].Caption(), QStringLiteral("bob"));
    EXPECT_EQ(score().ID[2].ForeColor(), 255);
    EXPECT_EQ(score().Tou[0].picture().resourceId(), 194);
    EXPECT_EQ(score().Tou[1].picture().resourceId(), 403);
    EXPECT_TRUE(score().Tou[2].picture().isNull());
}

TEST_F(RoundHistoryTest, LoadOfNothingDoesNothing) {
    smallSheet();
    client.results.LoadRoundRecord(0);
    EXPECT_EQ(score().State[0].ListCount(), 3);
    EXPECT_EQ(score().State[0].ForeColor(), 255);
    EXPECT_EQ(score().ID[0].Caption(), QStringLiteral("玩家0"));
}

TEST_F(RoundHistoryTest, PartialAndDamagedFilesLoadAsFarAsTheyGo) {
    struct Case {
        const char* name;
        const char* file;
        QStringList list0; // State(0) after the load
        QStringList list3; // State(3) after the load
        rt::Long colour0;  // State(0).ForeColor after the load
        QString name0;
    } cases[] = {
        {"NeverSaved", "", {"kept"}, {"kept"}, 0, QString()},
        {"CountOfThreeMissing",
         "[juNum:1]\r\nname( 0 )=a\r\ncount( 0 )=2\r\ncount( 0 )( 0 )=x\r\ncount( 1 )=0\r\ncount( 2 )=0\r\n"
         "count( 0 ) ForeColor=65280\r\n",
         {"x", " "},
         {"kept"},
         0,
         "a"},
        {"AllCountsAndColours",
         "[juNum:1]\r\ncount( 0 )=1\r\ncount( 0 )( 0 )=y\r\ncount( 1 )=0\r\ncount( 2 )=0\r\ncount( 3 )=1\r\n"
         "count( 3 )( 0 )=z\r\ncount( 4 )=0\r\ncount( 5 )=0\r\ncount( 6 )=0\r\ncount( 7 )=0\r\n"
         "count( 0 ) ForeColor=65280\r\n",
         {"y"},
         {"z"},
         65280,
         QString()},
        {"CutOffInTheMiddleOfALine",
         "[juNum:1]\r\nname( 0 )=b\r\ncount( 0 )=4\r\ncount( 0 )( 1 )=q\r\ncount( 0 )( 2",
         {" ", "q", " ", " "},
         {"kept"},
         0,
         "b"},
        {"CountIsNoNumber", "[juNum:1]\r\ncount( 0 )=lots\r\n", {"kept"}, {"kept"}, 0, QString()},
        {"CountBeyondAList", "[juNum:1]\r\ncount( 0 )=99999\r\n", {"kept"}, {"kept"}, 0, QString()},
        {"FractionalCountAndKeysInOtherCase",
         "[JUNUM:1]\r\nNAME( 0 )=c\r\nCount( 0 )=1.9\r\ncount( 0 )( 0 )=w\r\n",
         {"w"},
         {"kept"},
         0,
         "c"},
        {"BinaryGarbage", "\x01\xff\xfe[juNum:1\r\n=\r\n[[]]\r\n", {"kept"}, {"kept"}, 0, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clearSheet();
        score().State[0].AddItem(QStringLiteral("kept"));
        score().State[3].AddItem(QStringLiteral("kept"));
        score().State[0].setForeColor(7);
        QFile file(client.results.RoundHistoryFile());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(c.file);
        file.close();

        client.results.LoadRoundRecord(1);

        EXPECT_EQ(score().State[0].items(), c.list0);
        EXPECT_EQ(score().State[3].items(), c.list3);
        EXPECT_EQ(score().State[0].ForeColor(), c.colour0);
        EXPECT_EQ(score().ID[0].Caption(), c.name0);
        EXPECT_EQ(score().ID[0].ForeColor(), 255);
    }
}

TEST_F(RoundHistoryTest, LineBreaksInANameStayInsideTheirValue) {
    smallSheet();
    client.dispatch.RoundNames[1].Name = QStringLiteral("eve\r\n[juNum:9]\r\ncount( 0 )=0");
    client.results.SaveRoundRecord(1);
    const QString text = gbk::decode(fileBytes());
    EXPECT_TRUE(text.contains(QStringLiteral("name( 1 )=eve  [juNum:9]  count( 0 )=0\r\n")));
    EXPECT_FALSE(text.contains(QStringLiteral("\r\n[juNum:9]")));

    clearSheet();
    client.results.LoadRoundRecord(1);
    EXPECT_EQ(score().ID[1].Caption(), QStringLiteral("eve  [juNum:9]  count( 0 )=0"));
    EXPECT_EQ(score().State[0].ListCount(), 3);
}

// A save that cannot be finished (the disk refuses the new file's bytes) leaves the
// old file as it was, and no half-written file behind.
TEST_F(RoundHistoryTest, InterruptedSaveKeepsTheOldFile) {
    smallSheet();
    client.results.SaveRoundRecord(1);
    const QByteArray before = fileBytes();

    for (int j = 0; j < 200; ++j) score().State[5].AddItem(QStringLiteral("道具行%1").arg(j));
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    small.rlim_cur = static_cast<rlim_t>(before.size() + 64);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    client.results.SaveRoundRecord(2);
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_EQ(fileBytes().size(), before.size());
    EXPECT_EQ(fileBytes(), before);
    // No part file left beside the history (the folder's video setting aside).
    EXPECT_EQ(QDir(platform.programFolder.path()).entryList(QDir::Files), (QStringList{"info.qx", "vidiosetting.ini"}));

    // The next save goes through.
    client.results.SaveRoundRecord(2);
    EXPECT_TRUE(gbk::decode(fileBytes()).contains(QStringLiteral("count( 5 )( 199 )=道具行199")));
}

TEST_F(RoundHistoryTest, HistoryWindowShowsAPastHand) {
    results::HeroForm& hero = client.results.Hero.get();
    for (int hand = 1; hand <= 5; ++hand) {
        clearSheet();
        score().State[0].AddItem(QStringLiteral("第%1局").arg(hand));
        client.results.SaveRoundRecord(static_cast<rt::Integer>(hand));
        hero.Num.AddItem(QString::number(hand));
        for (int i = 0; i < 4; ++i) hero.Grade[i].AddItem(QString::number(hand * 10));
    }
    clearSheet();
    score().setVisible(false);

    hero.Num.setListIndex(4);
    hero.Num.fireDblClick();
    EXPECT_EQ(score().State[0].items(), QStringList{"第5局"});
    EXPECT_TRUE(score().Visible());
    EXPECT_EQ(score().zOrderRequest(), 0);

    hero.Grade[2].setListIndex(1);
    hero.Grade[2].fireDblClick();
    EXPECT_EQ(score().State[0].items(), QStringList{"第2局"});

    // With no line selected nothing is loaded, and the window shows what it holds.
    score().setVisible(false);
    hero.Grade[3].setListIndex(-1);
    hero.Grade[3].fireDblClick();
    EXPECT_EQ(score().State[0].items(), QStringList{"第2局"});
    EXPECT_TRUE(score().Visible());
}

} // namespace
