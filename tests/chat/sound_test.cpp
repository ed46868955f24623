// The sound operations over the fake device: file names, the single sound and the
// channels, volumes, and what a failing or missing device does to the switch.
#include "client/client.h"
#include "support/fakes.h"

#include <gtest/gtest.h>

namespace {

class Sound : public ::testing::Test {
protected:
    Sound() { chat.InitSoundFiles(); }

    QString music(const char* name) const {
        return platform.programFolder.installedPath(QStringLiteral("..\\common\\music\\") + QLatin1String(name));
    }
    const QStringList& log() const { return platform.audio.log; }

    fakes::FakePlatform platform;
    Client client{platform.services()};
    chat::Chat& chat = client.chat;
};

// --- File names --------------------------------------------------------------------------

TEST_F(Sound, EffectTableAndVoiceFolderLieUnderCommonBesideTheProgramFolder) {
    const char* names[] = {"majiang.wav", "dapai.wav", "qupai.wav", "xipai.wav", "zhise.wav", "tishi.wav"};
    for (int entry = 1; entry <= 6; ++entry) EXPECT_EQ(chat.g_sSoundFile[entry], music(names[entry - 1]));
    EXPECT_TRUE(chat.g_sSoundFile[0].isEmpty());
    EXPECT_TRUE(chat.g_sSoundFile[7].isEmpty());
    EXPECT_EQ(chat.g_sVoiceFolder, platform.programFolder.installedPath(QStringLiteral("..\\common\\pelloramj\\")));
    EXPECT_TRUE(chat.g_sVoiceFolder.endsWith(u'/'));
}

struct VoiceNameCase {
    const char* name;
    const char* group;
    const char* number;
    int sex;
    int kind;
    QString suffix;
    const char* expected; // after the voice folder; "" for no file
};

void PrintTo(const VoiceNameCase& c, std::ostream* os) { *os << c.name; }

class VoiceName : public Sound, public ::testing::WithParamInterface<VoiceNameCase> {};

TEST_P(VoiceName, FollowsTheRule) {
    const VoiceNameCase& c = GetParam();
    protocol::UserInfo user;
    user.VoiceGroup = QLatin1String(c.group);
    user.VoiceNo = QLatin1String(c.number);
    user.Sex = static_cast<rt::Byte>(c.sex);
    user.VoiceKind = static_cast<rt::Byte>(c.kind);
    const QString expected = *c.expected ? chat.g_sVoiceFolder + QLatin1String(c.expected) : QString();
    EXPECT_EQ(chat.VoiceFileName(user, c.suffix), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Rule, VoiceName,
    ::testing::Values(VoiceNameCase{"Chow", "27", "10", 0, 2, "01.wav", "v27100201.wav"},
                      VoiceNameCase{"Win", "27", "40", 1, 3, "09.wav", "v27401309.wav"},
                      VoiceNameCase{"ThirdCharacters", "27", "10", 1, 3, chat::tileVoiceSuffix(0x43), "v27101383.wav"},
                      VoiceNameCase{"Phrase", "27", "30", 0, 2, "00207.wav", "v27300200207.wav"},
                      VoiceNameCase{"OwnPhrase", "27", "20", 1, 3, "a12.wav", "v272013a12.wav"},
                      // Numbers are written without leading zeros.
                      VoiceNameCase{"ByteNumbers", "27", "10", 255, 0, "01.wav", "v2710255001.wav"},
                      VoiceNameCase{"EmptyFields", "", "", 0, 0, "01.wav", "v0001.wav"},
                      // Fields from the server that are not plain letters and digits name no file.
                      VoiceNameCase{"GroupClimbsOut", "../..", "10", 1, 3, "01.wav", ""},
                      VoiceNameCase{"NumberWithSeparator", "27", "1/0", 1, 3, "01.wav", ""},
                      VoiceNameCase{"NumberWithBlank", "27", "1 0", 1, 3, "01.wav", ""},
                      VoiceNameCase{"WideDigit", "２7", "10", 1, 3, "01.wav", ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TileVoiceSuffix, ExchangesCharactersAndDotsAndKeepsTheRank) {
    const std::pair<int, const char*> cases[] = {
        {0x45, "85.wav"}, {0x85, "45.wav"}, {0x25, "25.wav"}, {0x16, "16.wav"},
        {0x11, "11.wav"}, {0x49, "89.wav"}, {0x81, "41.wav"}, {0x29, "29.wav"},
    };
    for (const auto& [tile, suffix] : cases) EXPECT_EQ(chat::tileVoiceSuffix(tile), QLatin1String(suffix)) << tile;
}

// --- The single sound ----------------------------------------------------------------------

TEST_F(Sound, ANewSoundStopsAndReplacesTheOldOneOnceOrLooping) {
    chat.PlaySoundFile(chat.g_sSoundFile[1], -1);
    chat.PlaySoundFile(chat.g_sSoundFile[2], 0);
    EXPECT_EQ(log(), QStringList({"play " + chat.g_sSoundFile[1] + " loop", "stop " + chat.g_sSoundFile[1],
                                  "play " + chat.g_sSoundFile[2] + " once"}));
}

TEST_F(Sound, AMissingFilePlaysNothingRaisesNothingAndOnlyStopsTheOldSound) {
    platform.audio.missing << chat.g_sSoundFile[3];
    chat.PlaySoundFile(chat.g_sSoundFile[1], -1);
    EXPECT_NO_THROW(chat.PlaySoundFile(chat.g_sSoundFile[3], 0));
    EXPECT_NO_THROW(chat.PlaySoundFile(QString(), 0));
    EXPECT_EQ(platform.audio.played, QStringList{chat.g_sSoundFile[1]});
    EXPECT_EQ(log().last(), "stop " + chat.g_sSoundFile[1]);
    EXPECT_EQ(chat.g_bSoundOn, -1);
    // No sound now: volume and stop have nothing to act on.
    chat.SetSoundVolume(3000);
    chat.StopSound();
    EXPECT_EQ(log().size(), 2);
}

struct VolumeCase {
    rt::Long level;
    const char* logged; // "" for no call
};

TEST_F(Sound, VolumeLevelsMapToAttenuationsAndOutOfRangeLevelsDoNothing) {
    const VolumeCase cases[] = {{3000, "0"}, {0, "-3000"}, {1500, "-1500"}, {2999, "-1"},
                                {3001, ""},  {-1, ""},     {100000, ""}};
    chat.PlaySoundFile(chat.g_sSoundFile[2], 0);
    for (const VolumeCase& c : cases) {
        platform.audio.log.clear();
        chat.SetSoundVolume(c.level);
        const QStringList expected =
            *c.logged ? QStringList{QStringLiteral("volume %1 %2").arg(chat.g_sSoundFile[2], c.logged)} : QStringList{};
        EXPECT_EQ(log(), expected) << c.level;
    }
}

TEST_F(Sound, StopRewindsAndStopMusicDoesNothing) {
    chat.PlaySoundFile(chat.g_sSoundFile[1], -1);
    platform.audio.log.clear();
    chat.StopSound();
    chat.StopMusic();
    EXPECT_EQ(log(), QStringList({"stop " + chat.g_sSoundFile[1], "rewind " + chat.g_sSoundFile[1]}));
}

// --- Channels --------------------------------------------------------------------------------

TEST_F(Sound, ChannelsPlayOnceAtEightDecibelsBelowFullAndOnlyZeroToThree) {
    const QString voice = chat.g_sVoiceFolder + QStringLiteral("v27102300101.wav");
    for (int channel : {-1, 4, 100}) chat.PlayChannelSound(voice, channel);
    EXPECT_TRUE(log().isEmpty());
    for (int channel : {0, 3}) {
        platform.audio.log.clear();
        chat.PlayChannelSound(voice, channel);
        EXPECT_EQ(log(), QStringList({"play " + voice + " once", "volume " + voice + " -800"})) << channel;
    }
}

TEST_F(Sound, ASpeakersNextVoiceCutsOnlyThatChannelAndLeavesTheSingleSound) {
    const QString a = chat.g_sVoiceFolder + QStringLiteral("a.wav");
    const QString b = chat.g_sVoiceFolder + QStringLiteral("b.wav");
    const QString c = chat.g_sVoiceFolder + QStringLiteral("c.wav");
    chat.PlaySoundFile(chat.g_sSoundFile[1], -1);
    chat.PlayChannelSound(a, 1);
    chat.PlayChannelSound(b, 2);
    platform.audio.log.clear();
    chat.PlayChannelSound(c, 1);
    EXPECT_EQ(log(), QStringList({"stop " + a, "play " + c + " once", "volume " + c + " -800"}));
}

// --- The device and its failures ---------------------------------------------------------------

TEST_F(Sound, NoDeviceSwitchesSoundOff) {
    chat.InitDirectSound();
    EXPECT_EQ(chat.g_bSoundOn, -1);
    platform.audio.devicePresent = false;
    chat.InitDirectSound();
    EXPECT_EQ(chat.g_bSoundOn, 0);
}

TEST_F(Sound, ARefusedStopOrVolumeOfTheSingleSoundSwitchesSoundOff) {
    using Step = std::function<void(chat::Chat&)>;
    const std::pair<const char*, Step> steps[] = {
        {"next play", [](chat::Chat& c) { c.PlaySoundFile(c.g_sSoundFile[2], 0); }},
        {"volume", [](chat::Chat& c) { c.SetSoundVolume(3000); }},
        {"stop", [](chat::Chat& c) { c.StopSound(); }},
    };
    for (const auto& [name, step] : steps) {
        chat.g_bSoundOn = -1;
        platform.audio.failing = false;
        chat.PlaySoundFile(chat.g_sSoundFile[1], -1);
        platform.audio.failing = true;
        step(chat);
        EXPECT_EQ(chat.g_bSoundOn, 0) << name;
    }
    // After a refused stop the old sound is dropped and the new one is not started.
    EXPECT_EQ(platform.audio.played.count(chat.g_sSoundFile[2]), 0);
}

TEST_F(Sound, ChannelFailuresAreIgnored) {
    const QString voice = chat.g_sVoiceFolder + QStringLiteral("v.wav");
    platform.audio.failing = true;
    chat.PlayChannelSound(voice, 1);
    chat.PlayChannelSound(voice, 1);
    EXPECT_EQ(chat.g_bSoundOn, -1);
    EXPECT_EQ(log(), QStringList({"play " + voice + " once", "volume " + voice + " -800", "stop " + voice,
                                  "play " + voice + " once", "volume " + voice + " -800"}));
}

} // namespace
