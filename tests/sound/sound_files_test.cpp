// Our sound files as the build lays them out beside the program: every file the
// client's names can ask for exists there and is a WAV file the device plays.
#include "client/client.h"
#include "platform/qt/qt_audio.h"
#include "support/fakes.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

class BuildProgramFolder : public platform::ProgramFolder {
public:
    QString installedFolder() const override { return QStringLiteral(ORVANE_PROGRAM_DIR); }
};

bool playable(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) && platform::isPlayableWav(file.read(4096));
}

class SoundFiles : public ::testing::Test {
protected:
    SoundFiles()
        : client([this] {
              platform::Services services = fakes.services();
              services.programFolder = &folder;
              return services;
          }()) {
        client.chat.InitSoundFiles();
    }

    fakes::FakePlatform fakes;
    BuildProgramFolder folder;
    Client client;
};

TEST_F(SoundFiles, TheEffectsAndTheHistoryClickArePlayable) {
    for (int entry = 1; entry <= 6; ++entry)
        EXPECT_TRUE(playable(client.chat.g_sSoundFile[entry])) << client.chat.g_sSoundFile[entry].toStdString();
    EXPECT_TRUE(playable(folder.installedPath(QStringLiteral("\\1.wav"))));
}

TEST_F(SoundFiles, EveryVoiceTheSeatingGivesHasItsFiles) {
    // The quick phrases shipped beside the program, which the phrase voices speak.
    const int list1 = client.chat.huifu().List1.ListCount();
    const int list2 = client.chat.huifu().List2.ListCount();
    ASSERT_GT(list1, 0);
    ASSERT_GT(list2, 0);
    EXPECT_EQ(client.chat.huifu().List1.List(0), QStringLiteral("大家好，很高兴见到各位！"));

    QStringList suffixes = {"01.wav", "02.wav", "03.wav", "04.wav", "05.wav", "09.wav"};
    for (int rank = 1; rank <= 7; ++rank) suffixes << chat::tileVoiceSuffix(0x10 + rank);
    for (int suit : {0x20, 0x40, 0x80})
        for (int rank = 1; rank <= 9; ++rank) suffixes << chat::tileVoiceSuffix(suit + rank);
    for (int n = 1; n <= list1; ++n) suffixes << QStringLiteral("0010%1.wav").arg(n);
    for (int n = 1; n <= list2; ++n)
        suffixes << QStringLiteral("0020%1.wav").arg(n) << QStringLiteral("a%1.wav").arg(n);

    QStringList missing;
    int checked = 0;
    for (const char* number : {"10", "20", "30", "40"}) {
        for (int sex : {0, 1}) {
            protocol::UserInfo user;
            user.VoiceGroup = QStringLiteral("27");
            user.VoiceNo = QLatin1String(number);
            user.Sex = static_cast<rt::Byte>(sex);
            user.VoiceKind = static_cast<rt::Byte>(sex == 0 ? 2 : 3);
            for (const QString& suffix : suffixes) {
                const QString path = client.chat.VoiceFileName(user, suffix);
                ++checked;
                if (!playable(path)) missing << path;
            }
        }
    }
    EXPECT_EQ(checked, 8 * suffixes.size());
    EXPECT_TRUE(missing.isEmpty()) << missing.size() << " missing, e.g. " << missing.value(0).toStdString();
}

} // namespace
