// Arbitrary bytes as the start of a sound file: the header check reads only
// inside them, whatever the chunk sizes claim.
#include "platform/qt/qt_audio.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    platform::isPlayableWav(QByteArrayView(data, static_cast<qsizetype>(size)));
    return 0;
}
