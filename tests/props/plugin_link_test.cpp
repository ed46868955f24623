// The props plug-in through the real loader: each variant of the tests' plug-in
// library installed in the program folder gives the plug-in's state at start-up;
// a plug-in stopped at the table starts again on the same object; a member that
// fails; pictures handed over are decoded from memory within their limits.
#include "client/client.h"
#include "plugin_folder.h"
#include "props/loaded_plugin.h"
#include "protocol/command_catalogue.h"
#include "support/fakes.h"

#include <QBuffer>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using props_test::PluginHandles;

class PluginLink : public ::testing::Test {
protected:
    PluginLink() {
        client.shell.g_bInGame = -1;
        p.Prop_Account = QStringLiteral("demo");
        p.Prop_Credential = QStringLiteral("token");
    }
    QString folder() const { return platform.programFolder.path(); }
    void install(const char* library) { props_test::installPlugin(folder(), library); }

    fakes::FakePlatform platform;
    Client client{platform.services()};
    props::Props& p = client.props;
};

struct LoadCase {
    const char* name;
    const char* library; // null: none installed
    bool seated;
    rt::Integer launchArg;
    bool started;
    rt::Integer state;
    bool object;
};

class PluginLoading : public PluginLink, public ::testing::WithParamInterface<LoadCase> {};

TEST_P(PluginLoading, GivesThePlugInsState) {
    const LoadCase& c = GetParam();
    if (c.library) install(c.library);
    client.shell.g_bInGame = c.seated ? -1 : 0;
    p.Prop_LaunchArg = c.launchArg;
    EXPECT_EQ(p.InitProps(), c.started);
    EXPECT_EQ(p.Prop_GameDllState, c.state);
    EXPECT_EQ(p.Prop_Obj != nullptr, c.object);
    EXPECT_EQ(p.Prop_PumpOn, c.started ? -1 : 0);
    // The warehouse button shows whatever became of the plug-in.
    EXPECT_TRUE(client.MainForm.Bank.Visible());
    EXPECT_TRUE(client.MainForm.KeyPreview());
    EXPECT_EQ(client.MainForm.ImgProp.UBound(), c.started ? 14 : 0);
    if (c.started) {
        for (int i = 0; i <= 14; ++i) {
            EXPECT_FALSE(client.MainForm.ImgProp[i].Visible()) << i;
            EXPECT_FALSE(client.MainForm.ImgProp[i].Enabled()) << i;
        }
        EXPECT_EQ(p.Prop_BoxPlaces[14][0], 312 + 84 * 4);
        EXPECT_FALSE(p.Prop_ClosedPicture.isNull());
        EXPECT_EQ(p.Prop_EffectTiming[1], 10);
        const PluginHandles plugin(folder());
        EXPECT_EQ(plugin.callLines().mid(0, 3),
                  (QStringList{"create 1", QStringLiteral("Initdll demo token DLL newqxp 1 %1").arg(c.launchArg),
                               "GetBaoInfo"}));
    }
    // A plug-in that is not seated is never even loaded.
    if (!c.seated) { EXPECT_FALSE(PluginHandles(folder()).loaded()); }
}

INSTANTIATE_TEST_SUITE_P(
    Props, PluginLoading,
    ::testing::Values(LoadCase{"not_seated", ORVANE_TEST_PLUGIN_WORKING, false, 0, false, -1, false},
                      LoadCase{"absent", nullptr, true, 0, false, -1, false},
                      LoadCase{"wrong_version", ORVANE_TEST_PLUGIN_WRONG_VERSION, true, 0, false, -1, false},
                      LoadCase{"no_factory", ORVANE_TEST_PLUGIN_NO_FACTORY, true, 0, false, -1, false},
                      LoadCase{"no_object", ORVANE_TEST_PLUGIN_NO_OBJECT, true, 0, false, -1, false},
                      LoadCase{"initdll_false", ORVANE_TEST_PLUGIN_INITDLL_FALSE, true, 0, false, 0, false},
                      LoadCase{"initdll_fails", ORVANE_TEST_PLUGIN_FAILING, true, 0, false, -1, true},
                      LoadCase{"started", ORVANE_TEST_PLUGIN_WORKING, true, 0, true, 1, true},
                      LoadCase{"started_with_boxes", ORVANE_TEST_PLUGIN_WORKING, true, 2, true, 2, true}),
    [](const auto& info) { return std::string(info.param.name); });

// A plug-in in the current directory is not the program's.
TEST_F(PluginLink, APlugInInTheCurrentDirectoryIsNotLoaded) {
    QTemporaryDir elsewhere;
    props_test::installPlugin(elsewhere.path(), ORVANE_TEST_PLUGIN_WORKING);
    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(elsewhere.path()));
    const bool started = p.InitProps();
    QDir::setCurrent(before);
    EXPECT_FALSE(started);
    EXPECT_EQ(p.Prop_GameDllState, -1);
}

// Stopped at the table, the plug-in starts again at the next profile: the same
// object gets Initdll again and the boxes are loaded anew. Stopped again, nothing
// more is called.
TEST_F(PluginLink, AfterAnExitTheNextProfileStartsTheSameObjectAgain) {
    install(ORVANE_TEST_PLUGIN_WORKING);
    ASSERT_TRUE(p.InitProps());
    const props::Plugin* object = p.Prop_Obj.get();
    p.ExitProps(0);
    EXPECT_EQ(p.Prop_GameDllState, 0);
    EXPECT_EQ(p.Prop_PumpOn, 0);
    EXPECT_EQ(client.MainForm.ImgProp.UBound(), 0);
    p.ExitProps(0);

    p.Prop_swicth = 1;
    client.shell.Msg[protocol::layout::kNoProps] = 0;
    client.shell.Users[0].Gold = 100;
    client.dispatch.UpdatePropsUser(0);
    EXPECT_EQ(p.Prop_GameDllState, 1);
    EXPECT_EQ(p.Prop_Obj.get(), object);
    EXPECT_EQ(client.MainForm.ImgProp.UBound(), 14);
    const PluginHandles plugin(folder());
    const QStringList calls = plugin.callLines();
    EXPECT_EQ(calls.filter(QStringLiteral("create")).size(), 1);
    EXPECT_EQ(calls.filter(QStringLiteral("Initdll")).size(), 2);
    EXPECT_EQ(calls.filter(QStringLiteral("InitExit")), QStringList{"InitExit 0"});
    // The restarted plug-in is offered the profile.
    EXPECT_EQ(calls.filter(QStringLiteral("SetUserinfo")).size(), 1);
}

// A member that fails in the middle of the pump makes the plug-in unavailable for
// the run; the program goes on.
TEST_F(PluginLink, AMemberThatFailsInThePumpTurnsThePlugInOff) {
    install(ORVANE_TEST_PLUGIN_WORKING);
    ASSERT_TRUE(p.InitProps());
    const PluginHandles plugin(folder());
    plugin.fail("GetSendBuff");
    EXPECT_FALSE(p.PropsTick());
    EXPECT_EQ(p.Prop_GameDllState, -1);
    EXPECT_TRUE(p.PropsTick());
    // The warehouse button now calls nothing.
    plugin.clearCalls();
    client.MainForm.Bank_Click();
    EXPECT_TRUE(plugin.callLines().isEmpty());
}

QByteArray png(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

TEST(PluginPictures, AreDecodedFromMemoryWithinTheirLimits) {
    const struct {
        const char* name;
        QByteArray bytes;
        int width; // 0: refused
    } cases[] = {
        {"small", png(75, 35), 75},    {"largest", png(2048, 1), 2048},
        {"too_wide", png(2049, 1), 0}, {"not_a_picture", QByteArray("GIF89a but not really"), 0},
        {"empty", QByteArray(), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const PluvetPicture handed{reinterpret_cast<const uint8_t*>(c.bytes.constData()),
                                   static_cast<size_t>(c.bytes.size())};
        const ui::Picture picture = props::decodePluginPicture(handed);
        EXPECT_EQ(picture.isNull(), c.width == 0);
        if (c.width) { EXPECT_EQ(picture.width(), c.width); }
    }
}

} // namespace
