// The sound device of a machine without one: opening fails and no sound loads,
// so the client switches its sound off and plays on silently.
#pragma once

#include "platform/platform.h"

namespace platform {

class SilentAudio : public Audio {
public:
    bool open() override { return false; }
    std::unique_ptr<SoundBuffer> CreateSoundBufferFromFile(const QString&) override { return nullptr; }
};

} // namespace platform
