// The sound path end to end: the client's sound operations over the Qt Multimedia
// device, playing into a private sound server's null output, recorded back from
// its monitor. Without a sound server on the machine these tests skip.
#include "client/client.h"
#include "platform/qt/qt_audio.h"
#include "support/fakes.h"
#include "support/sound_server.h"

#include <QDataStream>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>

namespace {

// The program's folder in the build, where the build puts our sound files.
class BuildProgramFolder : public platform::ProgramFolder {
public:
    QString installedFolder() const override { return QStringLiteral(ORVANE_PROGRAM_DIR); }
};

// Writes a 16-bit mono sine at the server's rate.
void writeTone(const QString& path, double seconds, double amplitude = 0.5) {
    const int rate = support::SoundServer::kRate;
    const auto frames = static_cast<quint32>(seconds * rate);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    QDataStream out(&file);
    out.setByteOrder(QDataStream::LittleEndian);
    out.writeRawData("RIFF", 4);
    out << quint32(36 + frames * 2);
    out.writeRawData("WAVEfmt ", 8);
    out << quint32(16) << quint16(1) << quint16(1) << quint32(rate) << quint32(rate * 2) << quint16(2) << quint16(16);
    out.writeRawData("data", 4);
    out << quint32(frames * 2);
    for (quint32 i = 0; i < frames; ++i)
        out << qint16(std::lround(amplitude * 32767 * std::sin(2 * M_PI * 440.0 * i / rate)));
}

class RealSound : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        s_server = std::make_unique<support::SoundServer>();
        // Qt's sound back end connects once per process, to the server named here.
        if (s_server->start()) qputenv("PULSE_SERVER", s_server->address().toUtf8());
    }
    static void TearDownTestSuite() { s_server.reset(); }

    void SetUp() override {
        if (!s_server->error().isEmpty())
            GTEST_SKIP() << "no sound server could start: " << s_server->error().toStdString();
        platform::Services services = fakePlatform.services();
        services.audio = &audio;
        services.programFolder = &programFolder;
        client = std::make_unique<Client>(services);
        chat().InitSoundFiles();
        chat().InitDirectSound();
        ASSERT_EQ(chat().g_bSoundOn, -1) << "the sound server offers no output";
    }

    chat::Chat& chat() { return client->chat; }

    // A recorder of the output, already recording.
    std::unique_ptr<support::SinkRecorder> listen() {
        auto recorder = std::make_unique<support::SinkRecorder>(*s_server);
        EXPECT_TRUE(recorder->start());
        return recorder;
    }

    // Waits this long for a sound to reach the output: loading and the server's
    // buffering take their time on a busy machine.
    static constexpr int kHearingMs = 5000;

    static inline std::unique_ptr<support::SoundServer> s_server;
    fakes::FakePlatform fakePlatform;
    platform::QtAudio audio;
    BuildProgramFolder programFolder;
    std::unique_ptr<Client> client;
    QTemporaryDir dir;
};

TEST_F(RealSound, EffectsAndVoicesReachTheOutput) {
    auto effect = listen();
    chat().PlaySoundFile(chat().g_sSoundFile[2], 0);
    chat().SetSoundVolume(3000);
    EXPECT_TRUE(effect->hears(3000, kHearingMs)) << "the discard sound was not heard";

    // Voices are 8-bit files; a phrase voice plays on its speaker's channel.
    protocol::UserInfo speaker;
    speaker.VoiceGroup = QStringLiteral("27");
    speaker.VoiceNo = QStringLiteral("20");
    speaker.Sex = 1;
    speaker.VoiceKind = 3;
    auto voice = listen();
    chat().PlayChannelSound(chat().VoiceFileName(speaker, QStringLiteral("00101.wav")), 2);
    EXPECT_TRUE(voice->hears(1000, kHearingMs)) << "the phrase voice was not heard";
}

TEST_F(RealSound, TheLoopPlaysOnUntilStopped) {
    const QString tone = dir.filePath(QStringLiteral("tone.wav"));
    writeTone(tone, 0.2);
    auto started = listen();
    chat().PlaySoundFile(tone, -1);
    chat().SetSoundVolume(3000);
    ASSERT_TRUE(started->hears(3000, kHearingMs));
    // Long after one pass of the 0.2 s file, the loop still sounds.
    QTest::qWait(600);
    EXPECT_TRUE(listen()->hears(3000, 1000));

    chat().StopSound();
    QTest::qWait(300);
    auto stopped = listen();
    QTest::qWait(500);
    EXPECT_LT(support::peakOf(stopped->samples()), 100);
}

TEST_F(RealSound, ChannelsPlayEightDecibelsBelowTheFullSingleSound) {
    const QString tone = dir.filePath(QStringLiteral("tone.wav"));
    writeTone(tone, 0.4);
    // The loudest sample of the whole tone: once it is heard, the rest of it follows in 0.4 s.
    const auto loudest = [&](auto play) {
        auto recorder = listen();
        play();
        EXPECT_TRUE(recorder->hears(1000, kHearingMs));
        QTest::qWait(600);
        return support::peakOf(recorder->samples());
    };
    const int full = loudest([&] {
        chat().PlaySoundFile(tone, 0);
        chat().SetSoundVolume(3000);
    });
    const int channel = loudest([&] { chat().PlayChannelSound(tone, 3); });
    ASSERT_GT(full, 3000);
    // -800 hundredths of a decibel: 10^(-0.4) of the amplitude.
    EXPECT_NEAR(static_cast<double>(channel) / full, std::pow(10.0, -0.4), 0.06);
}

// No sound server: the device does not open, the client switches its sound off
// and loads no sound. Run in a fresh process, since Qt's sound back end keeps
// the server it first found for the whole process.
TEST(QtAudioWithoutServer, TheDeviceDoesNotOpenAndSoundIsSwitchedOff) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            qputenv("PULSE_SERVER", "unix:/nonexistent/orvane-test/native");
            fakes::FakePlatform fakes;
            platform::QtAudio audio;
            BuildProgramFolder folder;
            platform::Services services = fakes.services();
            services.audio = &audio;
            services.programFolder = &folder;
            Client client(services);
            client.chat.InitSoundFiles();
            client.chat.InitDirectSound();
            const bool nothingLoads = !audio.CreateSoundBufferFromFile(client.chat.g_sSoundFile[2]);
            std::_Exit(client.chat.g_bSoundOn == 0 && nothingLoads ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace
