#include "platform/qt/qt_audio.h"

#include <QAudioDevice>
#include <QFile>
#include <QMediaDevices>
#include <QSoundEffect>
#include <QUrl>

#include <cmath>
#include <cstdint>

namespace platform {
namespace {

// The header region read to judge a file; our files need 44 bytes.
constexpr qsizetype kHeaderBytes = 64 * 1024;

std::uint32_t le32(QByteArrayView bytes, qsizetype at) {
    return static_cast<std::uint32_t>(static_cast<std::uint8_t>(bytes[at])) |
           static_cast<std::uint32_t>(static_cast<std::uint8_t>(bytes[at + 1])) << 8 |
           static_cast<std::uint32_t>(static_cast<std::uint8_t>(bytes[at + 2])) << 16 |
           static_cast<std::uint32_t>(static_cast<std::uint8_t>(bytes[at + 3])) << 24;
}

std::uint16_t le16(QByteArrayView bytes, qsizetype at) {
    return static_cast<std::uint16_t>(static_cast<std::uint8_t>(bytes[at]) | static_cast<std::uint8_t>(bytes[at + 1])
                                                                                 << 8);
}

bool playableFormat(QByteArrayView fmt) {
    if (fmt.size() < 16) return false;
    std::uint16_t format = le16(fmt, 0);
    const std::uint16_t channels = le16(fmt, 2);
    const std::uint32_t rate = le32(fmt, 4);
    const std::uint16_t bits = le16(fmt, 14);
    // WAVE_FORMAT_EXTENSIBLE names the real format in the first two bytes of its sub-format.
    if (format == 0xFFFE) {
        if (fmt.size() < 26) return false;
        format = le16(fmt, 24);
    }
    const bool pcm = format == 1 && (bits == 8 || bits == 16 || bits == 32);
    const bool floating = format == 3 && bits == 32;
    return (pcm || floating) && (channels == 1 || channels == 2) && rate >= 1000 && rate <= 192000;
}

class QtSoundBuffer : public SoundBuffer {
public:
    explicit QtSoundBuffer(const QString& path) { m_effect.setSource(QUrl::fromLocalFile(path)); }

    // A sound that is still loading starts as soon as it has loaded.
    bool Play(bool looping) override {
        m_effect.setLoopCount(looping ? QSoundEffect::Infinite : 1);
        m_effect.play();
        return true;
    }
    bool Stop() override {
        m_effect.stop();
        return true;
    }
    bool SetVolume(int hundredthsOfDecibel) override {
        m_effect.setVolume(static_cast<float>(linearVolume(hundredthsOfDecibel)));
        return true;
    }
    // A sound effect always starts from its beginning, so a stopped one is rewound already.
    bool SetCurrentPosition(int) override { return true; }

private:
    QSoundEffect m_effect;
};

} // namespace

double linearVolume(int hundredthsOfDecibel) {
    if (hundredthsOfDecibel <= -10000) return 0.0;
    if (hundredthsOfDecibel >= 0) return 1.0;
    return std::pow(10.0, hundredthsOfDecibel / 2000.0);
}

bool isPlayableWav(QByteArrayView head) {
    if (head.size() < 12 || head.first(4) != "RIFF" || head.sliced(8, 4) != "WAVE") return false;
    bool formatOk = false;
    qsizetype at = 12;
    while (at + 8 <= head.size()) {
        const QByteArrayView id = head.sliced(at, 4);
        const std::uint32_t size = le32(head, at + 4);
        const qsizetype body = at + 8;
        if (id == "data") return formatOk;
        if (id == "fmt ") {
            if (size > static_cast<std::uint32_t>(head.size() - body)) return false;
            formatOk = playableFormat(head.sliced(body, size));
            if (!formatOk) return false;
        }
        // Chunks are padded to an even length.
        const std::uint64_t next = static_cast<std::uint64_t>(body) + size + (size & 1);
        if (next > static_cast<std::uint64_t>(head.size())) return false;
        at = static_cast<qsizetype>(next);
    }
    return false;
}

bool QtAudio::open() {
    m_open = !QMediaDevices::audioOutputs().isEmpty();
    return m_open;
}

std::unique_ptr<SoundBuffer> QtAudio::CreateSoundBufferFromFile(const QString& path) {
    if (!m_open || path.isEmpty()) return nullptr;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || !isPlayableWav(file.read(kHeaderBytes))) return nullptr;
    return std::make_unique<QtSoundBuffer>(path);
}

} // namespace platform
