// The sound device on Qt Multimedia: the default audio output of the machine's
// sound server. Each buffer is a QSoundEffect, which loads and mixes on its own,
// so playing never blocks the caller.
#pragma once

#include "platform/platform.h"

#include <QByteArrayView>

namespace platform {

// The linear gain of an attenuation in hundredths of a decibel: 0 gives 1,
// -2000 gives 0.1; -10000 and below are silence, above 0 counts as 0.
double linearVolume(int hundredthsOfDecibel);

// True when the bytes start a WAV file the device can play: RIFF/WAVE with a
// "fmt " chunk of 8-, 16- or 32-bit integer PCM or 32-bit float, one or two
// channels, followed by a "data" chunk (other chunks in between are skipped).
bool isPlayableWav(QByteArrayView head);

class QtAudio : public Audio {
public:
    // True when the machine has an audio output; stays so for the run.
    bool open() override;
    std::unique_ptr<SoundBuffer> CreateSoundBufferFromFile(const QString& path) override;

private:
    bool m_open = false;
};

} // namespace platform
