#include "client/client.h"
#include "shell/pictures.h"
#include "support/fakes.h"
#include "support/screen.h"

#include <QFont>
#include <QPainter>

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace {

class PicturesTest : public ::testing::Test {
protected:
    fakes::FakePlatform platform;
    Client client{platform.services()};
    shell::Shell& sh = client.shell;
};

// --- Id tables -------------------------------------------------------------------

struct ButtonSetCase {
    float scale;
    std::vector<int> ids;
};

std::vector<int> idRange(int first, int count) {
    std::vector<int> ids;
    for (int i = 0; i < count; ++i) ids.push_back(first + i);
    return ids;
}

class ButtonSetTest : public PicturesTest, public ::testing::WithParamInterface<ButtonSetCase> {};

TEST_P(ButtonSetTest, ButtonTableFollowsTheScaleFactor) {
    sh.g_fScaleX = GetParam().scale;
    sh.BuildImageIdTables();
    const auto& ids = GetParam().ids;
    for (int i = 0; i <= 19; ++i) EXPECT_EQ(sh.g_sPicAnNiu[i], QString::number(ids[i])) << "entry " << i;
}

std::vector<int> smallSet() {
    std::vector<int> ids{101, 102};
    for (int id : idRange(381, 18)) ids.push_back(id);
    return ids;
}

INSTANTIATE_TEST_SUITE_P(BothSets, ButtonSetTest,
                         ::testing::Values(ButtonSetCase{1.0f, idRange(101, 20)}, ButtonSetCase{0.78125f, smallSet()},
                                           // Only exactly 1.0 is the large set.
                                           ButtonSetCase{1.25f, smallSet()}),
                         [](const auto& info) {
                             return "Scale" + std::to_string(static_cast<int>(info.param.scale * 100000));
                         });

TEST_F(PicturesTest, EveryTableMapsItsIndexToItsId) {
    sh.BuildImageIdTables();
    struct Row {
        const char* name;
        QString actual;
        int expected;
    };
    const std::vector<Row> rows = {
        {"LevelNotice(0)", sh.g_sPicLevelNotice[0], 123},
        {"LevelNotice(2)", sh.g_sPicLevelNotice[2], 125},
        {"Tile(0)", sh.g_sPicTile[0], 201},
        {"Tile(35)", sh.g_sPicTile[35], 236},
        {"Tile(108)", sh.g_sPicTile[108], 309},
        {"Tile(179)", sh.g_sPicTile[179], 380},
        {"Operation(0)", sh.g_sPicOperation[0], 141},
        {"Operation(17)", sh.g_sPicOperation[17], 158},
        {"DiceRoll(15)", sh.g_sPicDiceRoll[15], 176},
        {"ClaimWord(7)", sh.g_sPicClaimWord[7], 190},
        {"Koupai(3)", sh.g_sPicKoupai[3], 414},
        {"KoupaiBubble(2)", sh.g_sPicKoupaiBubble[2], 417},
        {"FollowBubble(0)", sh.g_sPicFollowBubble[0], 418},
        {"Avatar(9)", sh.g_sPicAvatar[9], 200},
        {"Avatar(10)", sh.g_sPicAvatar[10], 401},
        {"Avatar(19)", sh.g_sPicAvatar[19], 410},
        {"DialogButton(7)", sh.g_sPicDialogButton[7], 137},
        {"Compass(3)", sh.g_sPicCompass[3], 129},
        {"VideoIcon(12)", sh.g_sPicVideoIcon[12], 862},
        {"VideoWindow(5)", sh.g_sPicVideoWindow[5], 875},
        {"SmallDice(0)", sh.g_sPicSmallDice[0], 600},
    };
    for (const Row& r : rows) EXPECT_EQ(r.actual, QString::number(r.expected)) << r.name;
    // The tile table follows 36 x view + 9 x suit + rank - 1 throughout.
    for (int i = 0; i <= 179; ++i) ASSERT_EQ(sh.g_sPicTile[i].toInt(), 201 + i);
    EXPECT_THROW(sh.g_sPicTile[180], rt::RuntimeError);
}

// --- The picture set -------------------------------------------------------------

// The size range a present id must have; nullopt for an absent id.
struct SizeRange {
    int minW, maxW, minH, maxH;
};

SizeRange exact(int w, int h) { return {w, w, h, h}; }

std::optional<SizeRange> expectedSize(int id) {
    auto in = [id](int a, int b) { return id >= a && id <= b; };
    if (in(101, 102)) return exact(48, 30);
    if (in(103, 120) || in(411, 414) || in(450, 451)) return exact(55, 31);
    if (in(123, 125)) return exact(82, 80);
    if (in(126, 129)) return exact(77, 77);
    if (in(130, 133)) return exact(70, 29);
    if (in(134, 137)) return exact(64, 26);
    if (in(144, 155)) return exact(50, 71);
    if (in(161, 166)) return exact(50, 56);
    if (in(167, 176)) return SizeRange{45, 58, 44, 56};
    if (in(183, 185)) return SizeRange{56, 58, 56, 58};
    if (in(186, 189)) return SizeRange{78, 84, 27, 38};
    if (id == 190) return exact(43, 32);
    if (in(191, 200) || in(401, 410)) return exact(85, 90);
    if (in(201, 380)) {
        const int i = id - 201, view = i / 36, suit = (i % 36) / 9, rank = i % 9 + 1;
        if (view == 3 && suit == 0 && rank <= 7 && rank != 6) return std::nullopt;
        static const int faces[5][2] = {{50, 58}, {59, 46}, {34, 37}, {59, 46}, {50, 77}};
        static const int standing[5][2] = {{50, 77}, {33, 66}, {34, 50}, {34, 66}, {50, 77}};
        static const int lying[5][2] = {{38, 56}, {50, 44}, {33, 37}, {50, 44}, {38, 56}};
        const int(&size)[2] = suit == 0 && rank == 8   ? standing[view]
                              : suit == 0 && rank == 9 ? lying[view]
                                                       : faces[view];
        return exact(size[0], size[1]);
    }
    if (in(381, 398)) return exact(43, 24);
    if (in(415, 416) || in(418, 419)) return exact(131, 102);
    if (id == 417 || id == 420) return exact(129, 100);
    if (in(600, 605)) return exact(24, 24);
    if (in(850, 859) || in(863, 864)) return exact(16, 14);
    if (in(860, 862)) return exact(17, 16);
    static const int backgrounds[6][2] = {{175, 138}, {276, 215}, {434, 341}, {137, 108}, {216, 168}, {339, 266}};
    if (in(870, 875)) return exact(backgrounds[id - 870][0], backgrounds[id - 870][1]);
    return std::nullopt;
}

TEST_F(PicturesTest, EveryPresentIdDecodesAtItsSizeAndAbsentIdsLeaveTheTargetAlone) {
    const ui::Picture before(QImage(3, 5, QImage::Format_RGB32), 42);
    int present = 0;
    for (int id = 0; id <= 1000; ++id) {
        ui::Picture target = before;
        const rt::Integer result = sh.LoadGifResource(static_cast<rt::Integer>(id), "GIF", target);
        const std::optional<SizeRange> size = expectedSize(id);
        if (!size) {
            EXPECT_EQ(result, 0) << "id " << id << " should be absent";
            EXPECT_EQ(target.resourceId(), 42) << id;
            EXPECT_EQ(target.width(), 3) << id;
            continue;
        }
        ++present;
        ASSERT_EQ(result, 1) << "id " << id;
        EXPECT_EQ(target.resourceId(), id);
        EXPECT_GE(target.width(), size->minW) << id;
        EXPECT_LE(target.width(), size->maxW) << id;
        EXPECT_GE(target.height(), size->minH) << id;
        EXPECT_LE(target.height(), size->maxH) << id;
        const QByteArray head = shell::pictureResourceBytes(id, "GIF").left(6);
        if (id >= 870 && id <= 875)
            EXPECT_TRUE(head.startsWith("\xFF\xD8\xFF")) << "JPEG data under the GIF type: " << id;
        else
            EXPECT_EQ(head, QByteArray("GIF89a")) << id;
    }
    EXPECT_EQ(present, 322);
}

TEST_F(PicturesTest, ZoomBackgroundLoadsAsJpegUnderTheGifType) {
    ui::Picture target;
    ASSERT_EQ(sh.LoadGifResource(870, "GIF", target), 1);
    EXPECT_EQ(target.width(), 175);
    EXPECT_EQ(target.height(), 138);
    // The last background carries an Exif block and still loads.
    const QByteArray exif = shell::pictureResourceBytes(875, "GIF");
    EXPECT_TRUE(exif.left(64).contains("Exif"));
    EXPECT_EQ(sh.LoadGifResource(875, "gif", target), 1);
    EXPECT_EQ(target.resourceId(), 875);
}

TEST_F(PicturesTest, OtherResourceTypesAndNegativeIdsFail) {
    ui::Picture target;
    EXPECT_EQ(sh.LoadGifResource(201, "BMP", target), 0);
    EXPECT_EQ(sh.LoadGifResource(-201, "GIF", target), 0);
    EXPECT_TRUE(target.isNull());
}

TEST_F(PicturesTest, DesignPicturesHaveTheirSizes) {
    struct Row {
        const char* name;
        int w, h;
    };
    for (const Row& r :
         {Row{"skin", 46, 220}, Row{"close_normal", 16, 16}, Row{"close_hover", 16, 16}, Row{"close_pressed", 16, 16},
          Row{"min_normal", 16, 16}, Row{"min_hover", 16, 16}, Row{"min_pressed", 16, 16}, Row{"hand_cursor", 32, 32},
          Row{"board", 100, 105}, Row{"location", 394, 39}, Row{"ready", 142, 158}, Row{"video_frame", 126, 105},
          Row{"own_strip", 85, 16}, Row{"pane_strip", 145, 17}, Row{"table", 1024, 768}, Row{"claimbubble", 81, 81}}) {
        const QImage image = shell::designPicture(r.name);
        EXPECT_EQ(image.size(), QSize(r.w, r.h)) << r.name;
    }
    EXPECT_TRUE(shell::designPicture("nothing").isNull());
}

// --- Contact sheet ---------------------------------------------------------------

TEST_F(PicturesTest, ContactSheetOfEveryPicture) {
    if (support::screenshotFolder().isEmpty()) GTEST_SKIP() << "ORVANE_SCREENSHOTS not set";
    constexpr int cellW = 120, cols = 12;
    std::vector<ui::Picture> pictures;
    for (int id = 100; id <= 900; ++id) {
        ui::Picture p;
        if (sh.LoadGifResource(static_cast<rt::Integer>(id), "GIF", p) == 1) pictures.push_back(p);
    }
    // Row heights follow the tallest picture of each row.
    std::vector<int> rowHeights;
    for (std::size_t k = 0; k < pictures.size(); k += cols) {
        int h = 0;
        for (std::size_t j = k; j < std::min(pictures.size(), k + cols); ++j)
            h = std::max(h, std::min(pictures[j].height(), cellW));
        rowHeights.push_back(h + 18);
    }
    int total = 0;
    for (int h : rowHeights) total += h;
    QImage sheet(cellW * cols, total, QImage::Format_RGB32);
    sheet.fill(QColor(60, 100, 80));
    QPainter painter(&sheet);
    painter.setPen(Qt::white);
    painter.setFont(QFont("WenQuanYi Micro Hei", 8));
    int y = 0;
    for (std::size_t k = 0; k < pictures.size(); ++k) {
        const int col = static_cast<int>(k % cols), row = static_cast<int>(k / cols);
        if (col == 0 && k > 0) y += rowHeights[row - 1];
        const ui::Picture& p = pictures[k];
        QImage image = p.image();
        if (image.width() > cellW - 4) image = image.scaledToWidth(cellW - 4, Qt::SmoothTransformation);
        painter.drawText(col * cellW + 2, y + 12, QString::number(p.resourceId()));
        painter.drawImage(col * cellW + 2, y + 16, image);
    }
    painter.end();
    ASSERT_TRUE(support::saveScreenshot(sheet, QStringLiteral("pictures_contact_sheet.png")));
    EXPECT_EQ(pictures.size(), 322u);
}

} // namespace
