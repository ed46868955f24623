// Sound playback: the effect table, the voice file names, and the operations
// over the sound device: one replaceable single sound (effects, spoken calls and
// the background loop share it) and four channel sounds (received phrase voices).
// The effects come from the installed "../common/music/", the voices from
// "../common/pelloramj/". The device is the platform::Audio seam (services().audio);
// a stop or volume of the single sound that the device refuses switches sound off.
#include "chat/chat.h"

#include "client/client.h"

#include <algorithm>

namespace chat {
namespace {

bool isAsciiLetterOrDigit(QChar c) {
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

// Attenuation of a channel sound, in hundredths of a decibel.
constexpr int kChannelVolume = -800;
// The single sound's volume levels run from 0 to this (full volume).
constexpr rt::Long kFullVolumeLevel = 3000;

} // namespace

bool isSafeFileNamePart(const QString& part) { return std::all_of(part.begin(), part.end(), isAsciiLetterOrDigit); }

QString tileVoiceSuffix(int tile) {
    int suit = (tile >> 4) & 15;
    if (suit == 4)
        suit = 8;
    else if (suit == 8)
        suit = 4;
    return QString::number(suit) + QString::number(tile & 15) + QStringLiteral(".wav");
}

platform::Audio* Chat::audio() const { return m_client.services().audio; }

void Chat::InitSoundFiles() {
    const platform::ProgramFolder* folder = m_client.services().programFolder;
    if (!folder) return;
    static const char* const kEffects[] = {"majiang.wav", "dapai.wav", "qupai.wav",
                                           "xipai.wav",   "zhise.wav", "tishi.wav"};
    for (int i = 0; i < 6; ++i)
        g_sSoundFile[i + 1] = folder->installedPath(QStringLiteral("..\\common\\music\\") + kEffects[i]);
    g_sVoiceFolder = folder->installedPath(QStringLiteral("..\\common\\pelloramj\\"));
}

void Chat::InitDirectSound() {
    if (!audio() || !audio()->open()) g_bSoundOn = 0;
}

void Chat::PlaySoundFile(const QString& file, rt::Integer looping) {
    if (g_oSoundBuffer) {
        const bool stopped = g_oSoundBuffer->Stop();
        g_oSoundBuffer.reset();
        if (!stopped) {
            g_bSoundOn = 0;
            return;
        }
    }
    if (!audio()) return;
    g_oSoundBuffer = audio()->CreateSoundBufferFromFile(file);
    if (g_oSoundBuffer) g_oSoundBuffer->Play(looping != 0);
}

void Chat::PlayChannelSound(const QString& file, int channel) {
    if (channel < 0 || channel > 3) return;
    // Every step is tried whatever the one before it answered.
    auto& buffer = g_oChannelBuffer[static_cast<std::size_t>(channel)];
    if (buffer) {
        buffer->Stop();
        buffer.reset();
    }
    if (!audio()) return;
    buffer = audio()->CreateSoundBufferFromFile(file);
    if (!buffer) return;
    buffer->Play(false);
    buffer->SetVolume(kChannelVolume);
}

void Chat::SetSoundVolume(rt::Long level) {
    if (!g_oSoundBuffer || level < 0 || level > kFullVolumeLevel) return;
    if (!g_oSoundBuffer->SetVolume(static_cast<int>(level - kFullVolumeLevel))) g_bSoundOn = 0;
}

void Chat::StopSound() {
    if (!g_oSoundBuffer) return;
    if (!g_oSoundBuffer->Stop() || !g_oSoundBuffer->SetCurrentPosition(0)) g_bSoundOn = 0;
}

void Chat::StopMusic() {}

QString Chat::VoiceFileName(const protocol::UserInfo& user, const QString& suffix) const {
    if (!isSafeFileNamePart(user.VoiceGroup) || !isSafeFileNamePart(user.VoiceNo)) return QString();
    return g_sVoiceFolder + u'v' + user.VoiceGroup + user.VoiceNo + QString::number(user.Sex) +
           QString::number(user.VoiceKind) + suffix;
}

} // namespace chat
