// Wild numbers from a real plug-in library through the real loader, in both states
// of a loaded plug-in (plain, and with the treasure-box round): coin changes that
// are not numbers or beyond any amount, counts of waiting items up to 2^31, frames,
// layouts and texts that claim any size, box places and sizes at the limits of 32
// bits. The program never ends, the scheduler keeps running, the gold adds up.
#include "client/client.h"
#include "plugin_folder.h"
#include "protocol/command_catalogue.h"
#include "support/dispatch_frames.h"
#include "support/fakes.h"
#include "support/laid_out_table.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <tuple>

namespace {

constexpr int kTickMs = 50;
constexpr double kStartGold = 10000;
constexpr std::int32_t kMaxInt32 = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t kMinInt32 = std::numeric_limits<std::int32_t>::min();
constexpr std::size_t k2To41 = std::size_t{1} << 41;
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// The wild plug-in's handles, opened before the client loads it (the same library:
// one path, one handle), so that its start-up answers can be set first.
struct WildHandles {
    explicit WildHandles(const QString& folder) {
        handle = dlopen(QFile::encodeName(platform::PropsLibrary::pathIn(folder)).constData(), RTLD_NOW);
        if (!handle) return;
        reset = reinterpret_cast<void (*)()>(dlsym(handle, "wildplugin_reset"));
        setItems =
            reinterpret_cast<void (*)(std::int32_t, std::int16_t, const char*, std::size_t, std::size_t, std::size_t)>(
                dlsym(handle, "wildplugin_set_items"));
        calls = reinterpret_cast<long (*)()>(dlsym(handle, "wildplugin_get_send_buff_calls"));
        setSeat =
            reinterpret_cast<void (*)(int, double, const char*, const char*)>(dlsym(handle, "wildplugin_set_seat"));
        setBoxes = reinterpret_cast<void (*)(std::int32_t, std::int32_t, std::int16_t, std::int16_t)>(
            dlsym(handle, "wildplugin_set_boxes"));
    }
    ~WildHandles() {
        if (handle) dlclose(handle);
    }
    WildHandles(const WildHandles&) = delete;
    WildHandles& operator=(const WildHandles&) = delete;

    void* handle = nullptr;
    void (*reset)() = nullptr;
    void (*setItems)(std::int32_t, std::int16_t, const char*, std::size_t, std::size_t, std::size_t) = nullptr;
    long (*calls)() = nullptr;
    void (*setSeat)(int, double, const char*, const char*) = nullptr;
    void (*setBoxes)(std::int32_t, std::int32_t, std::int16_t, std::int16_t) = nullptr;
};

// A Client on the fakes, seated, with the wild plug-in installed in its program
// folder; start() loads and starts it in `state`: 1 plain, 2 with the treasure-box round.
class PluginNumbersBase {
protected:
    PluginNumbersBase() {
        support::layOutTable(client);
        client.shell.g_bInGame = -1;
        client.table.Players[0].SeatBit = 1;
        for (int k = 0; k < 4; ++k) {
            client.dispatch.RoundNames[k] = {QStringLiteral("p%1").arg(k), QString::number(k)};
            client.shell.Users[k].Gold = kStartGold;
        }
        props_test::installPlugin(platform.programFolder.path(), ORVANE_WILD_PLUGIN);
        wild.emplace(platform.programFolder.path());
        if (wild->handle)
            wild->reset();
        else
            ADD_FAILURE() << dlerror();
    }
    // Loads and starts the plug-in in `state`; the scheduler runs.
    void start(rt::Integer state) {
        p.Prop_LaunchArg = state == 2 ? 2 : 0;
        ASSERT_TRUE(p.InitProps());
        ASSERT_EQ(p.Prop_GameDllState, state);
        client.MainForm.TimerBong.setEnabled(true);
    }
    // Passes of the scheduler, and whatever timers fall due in them; false when the
    // program ended.
    bool passes(int n) {
        try {
            platform.timers.advance(static_cast<std::int64_t>(n) * kTickMs);
        } catch (const platform::ProgramEnded&) { return false; }
        return true;
    }
    // A won hand ends: the plug-in's score frame, then the four hand-end and the
    // four hand-result frames (no gold won or lost at the table).
    bool handEnds() {
        protocol::CommandFrame score{};
        score[protocol::frame_offset::kCmdLow] = protocol::CmdPropsScore;
        score[protocol::frame_offset::kSeatBit] = 1;
        if (!support::receiveFrameUnlessEnded(client, score)) return false;
        std::array<rt::Byte, 46> rows{};
        for (int t = 0; t < 4; ++t)
            if (!support::receiveFrameUnlessEnded(client, protocol::server::handEnd(static_cast<rt::Byte>(1 << t), 0)))
                return false;
        for (int t = 0; t < 4; ++t)
            if (!support::receiveFrameUnlessEnded(
                    client, protocol::server::handResult(static_cast<rt::Byte>(1 << t), 100, 1, 0, rows)))
                return false;
        return true;
    }
    // The hand's sheets shown so far (each adds its line to the round's list).
    int sheetsShown() {
        results::HeroForm* hero = client.results.Hero.peek();
        return hero ? hero->Num.ListCount() : 0;
    }
    // Still running: not ended, the scheduler's timer on.
    void expectRunning() {
        EXPECT_FALSE(platform.terminator.ended);
        EXPECT_TRUE(client.MainForm.TimerBong.Enabled());
    }

    fakes::FakePlatform platform;
    Client client{platform.services()};
    props::Props& p = client.props;
    std::optional<WildHandles> wild;
};

// The plug-in's state, 1 or 2, and a case of a table.
template <typename Case>
class PluginNumbers : public PluginNumbersBase, public ::testing::TestWithParam<std::tuple<rt::Integer, Case>> {
protected:
    rt::Integer state() const { return std::get<0>(this->GetParam()); }
    const Case& theCase() const { return std::get<1>(this->GetParam()); }
};

template <typename Case> std::string caseName(const ::testing::TestParamInfo<std::tuple<rt::Integer, Case>>& info) {
    return std::string(std::get<0>(info.param) == 2 ? "with_boxes_" : "plain_") + std::get<1>(info.param).name;
}

const auto kBothStates = ::testing::Values(rt::Integer{1}, rt::Integer{2});

// --- Coin changes ---------------------------------------------------------------------

struct CoinCase {
    const char* name;
    double amount;
    double taken;
};

using PluginCoins = PluginNumbers<CoinCase>;

// A change that is not a number, infinite or beyond ±1e12 counts as none; the hand's
// sheet comes, plainly or after the box round, and the gold adds up.
TEST_P(PluginCoins, AChangeThatIsNoAmountCountsAsNone) {
    // The own seat's settlement: a record (so the box round is the own) and the change.
    wild->setSeat(0, theCase().amount, "我", "金币卡");
    start(state());
    ASSERT_TRUE(handEnds());
    // Long enough for the box round's five seconds, flights and effect.
    ASSERT_TRUE(passes(200));
    expectRunning();
    EXPECT_EQ(sheetsShown(), 1);
    EXPECT_EQ(client.shell.Users[0].Gold, kStartGold + theCase().taken);
    EXPECT_EQ(client.table.g_dHandGold[0], theCase().taken);
    EXPECT_EQ(client.dispatch.g_dSessionGold[0], theCase().taken);
}

INSTANTIATE_TEST_SUITE_P(
    Props, PluginCoins,
    ::testing::Combine(kBothStates,
                       ::testing::Values(CoinCase{"twenty", 20, 20}, CoinCase{"a_loss", -20, -20},
                                         CoinCase{"not_a_number", kNaN, 0}, CoinCase{"infinite", kInf, 0},
                                         CoinCase{"minus_infinite", -kInf, 0}, CoinCase{"beyond_a_float", 1e300, 0},
                                         CoinCase{"the_largest", 1e12, 1e12}, CoinCase{"beyond_it", 1e12 + 1, 0},
                                         CoinCase{"beyond_it_lost", -1e12 - 1, 0})),
    caseName<CoinCase>);

// --- The item pump ----------------------------------------------------------------------

struct CountCase {
    const char* name;
    std::int32_t waiting;
    long takenInOnePass;
};

using PluginItemCount = PluginNumbers<CountCase>;

// At most 64 items a pass, the rest at the next, whatever count the plug-in gives.
TEST_P(PluginItemCount, TheItemPumpTakesAtMostSixtyFourItemsAPass) {
    const CountCase& c = theCase();
    wild->setItems(c.waiting, 0, "获得道具：鲜花", 0, 0, 0);
    start(state());
    ASSERT_TRUE(passes(1));
    EXPECT_EQ(wild->calls(), c.takenInOnePass);
    ASSERT_TRUE(passes(99));
    EXPECT_EQ(wild->calls(), 100 * c.takenInOnePass);
    expectRunning();
}

INSTANTIATE_TEST_SUITE_P(Props, PluginItemCount,
                         ::testing::Combine(kBothStates, ::testing::Values(CountCase{"twenty", 20, 20},
                                                                           CountCase{"sixty_five", 65, 64},
                                                                           CountCase{"two_to_31", kMaxInt32, 64},
                                                                           CountCase{"minus_two_to_31", kMinInt32, 0})),
                         caseName<CountCase>);

struct ItemCase {
    const char* name;
    std::int16_t type;
    const char* text; // null: a text of 12287 bytes, no end in its first 4096
    std::size_t frameSize, layoutCount, paramsCount;
    std::function<void(Client&)> check;
};

using PluginItems = PluginNumbers<ItemCase>;

// Sizes that an item claims: only a whole frame goes to the server, at most eight
// numbers and 4096 bytes of text are read.
TEST_P(PluginItems, AreReadWithinTheirLimits) {
    const ItemCase& c = theCase();
    wild->setItems(1, c.type, c.text, c.frameSize, c.layoutCount, c.paramsCount);
    start(state());
    ASSERT_TRUE(passes(1));
    ASSERT_EQ(wild->calls(), 1);
    expectRunning();
    c.check(client);
}

// "ab" and 2000 three-byte characters: the 1365th would end past byte 4096.
const std::string kLongChinese = [] {
    std::string s = "ab";
    for (int i = 0; i < 2000; ++i) s += "中";
    return s;
}();

INSTANTIATE_TEST_SUITE_P(Props, PluginItems,
                         ::testing::Combine(
                             kBothStates,
                             ::testing::Values(ItemCase{"whole_frame", 2, "", 272, 0, 0,
                                                        [](Client& c) { EXPECT_EQ(c.shell.g_lSendWrite, 272); }},
                                               ItemCase{"frame_of_2_to_41_bytes", 2, "", k2To41, 0,
                                                        0, [](Client& c) { EXPECT_EQ(c.shell.g_lSendWrite, 0); }},
                                               ItemCase{"frame_a_byte_short", 2, "", 271, 0,
                                                        0, [](Client& c) { EXPECT_EQ(c.shell.g_lSendWrite, 0); }},
                                               ItemCase{"frame_a_byte_long", 2, "", 273, 0,
                                                        0, [](Client& c) { EXPECT_EQ(c.shell.g_lSendWrite, 0); }},
                                               // Eight layout values are not a banner's four: the banner is dropped.
                                               ItemCase{"layout_of_2_to_41_values", 1, "横幅", 0, k2To41, 0,
                                                        [](Client& c) {
                                                            EXPECT_FALSE(c.MainForm.LbProp.Visible());
                                                            EXPECT_EQ(c.props.Prop_ItemLayout.size(), 8u);
                                                        }},
                                               ItemCase{"params_of_2_to_41_values", 1, "横幅", 0, 4, k2To41,
                                                        [](Client& c) {
                                                            EXPECT_TRUE(c.MainForm.LbProp.Visible());
                                                            EXPECT_EQ(c.MainForm.LbProp.Caption(),
                                                                      QStringLiteral("横幅"));
                                                        }},
                                               // A banner item with a short layout is dropped and keeps its text: what
                                               // was read of it.
                                               ItemCase{
                                                   "text_without_an_end", 1, nullptr, 0, 3, 0,
                                                   [](Client&
                                                          c) { EXPECT_EQ(c.props.Prop_ItemText, QString(4096, u'x')); }},
                                               ItemCase{"text_cut_before_a_character", 1, kLongChinese.c_str(), 0, 3, 0,
                                                        [](Client& c) {
                                                            EXPECT_EQ(c.props.Prop_ItemText,
                                                                      QStringLiteral("ab") + QString(1364, u'中'));
                                                        }},
                                               ItemCase{
                                                   "text_line_without_an_end", 0, nullptr, 0, 0, 0,
                                                   [](Client& c) { EXPECT_EQ(c.MainForm.Sysmsg[0].ListCount(), 1); }})),
                         caseName<ItemCase>);

// --- Box places and sizes ----------------------------------------------------------------

struct BoxCase {
    const char* name;
    std::int32_t place, size;
    std::int16_t interval, steps;
    rt::Long takenPlace, takenSize;
};

using PluginBoxes = PluginNumbers<BoxCase>;

// Places, sizes and targets at the limits of 32 bits are clamped to ±100000 and
// the round runs to its sheet.
TEST_P(PluginBoxes, AtTheLimitsOf32BitsTheRoundRunsToItsSheet) {
    const BoxCase& c = theCase();
    wild->setBoxes(c.place, c.size, c.interval, c.steps);
    wild->setSeat(0, 30, "我", "鲜花");
    wild->setSeat(1, -10, "下家", "");
    start(state());
    EXPECT_EQ(p.Prop_BoxPlaces[14][0], c.takenPlace);
    EXPECT_EQ(p.Prop_FlyPoint[1], c.takenPlace);
    EXPECT_EQ(p.Prop_BannerCentre[0], c.takenPlace);
    EXPECT_EQ(p.Prop_SeatTargets[3][0], -c.takenPlace);
    EXPECT_EQ(p.Prop_ClosedSize[0], c.takenSize);
    EXPECT_EQ(p.Prop_OpenedSize[1], c.takenSize);
    ASSERT_TRUE(handEnds());
    // The five seconds, the flights and an effect of up to 2 × 32767 ms.
    ASSERT_TRUE(passes(c.interval > 1000 ? 1500 : 200));
    expectRunning();
    EXPECT_EQ(sheetsShown(), 1);
    EXPECT_EQ(client.shell.Users[0].Gold, kStartGold + 30);
}

INSTANTIATE_TEST_SUITE_P(
    Props, PluginBoxes,
    ::testing::Combine(kBothStates,
                       ::testing::Values(BoxCase{"largest", kMaxInt32, kMaxInt32, 50, 10, 100000, 100000},
                                         BoxCase{"smallest", kMinInt32, kMinInt32, 50, 10, -100000, -100000},
                                         BoxCase{"largest_place_no_size", kMaxInt32, 0, 1, 1, 100000, 0},
                                         BoxCase{"smallest_place_largest_size", kMinInt32, kMaxInt32, -1, -1, -100000,
                                                 100000},
                                         BoxCase{"at_the_clamp", 100000, -100000, 32767, 2, 100000, -100000})),
    caseName<BoxCase>);

} // namespace
