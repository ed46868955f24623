// Arbitrary bytes through the GBK decoders; whatever they decode must encode to bytes
// that decode to the same text again.
#include "runtime/gbk.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> field(data, size);
    for (const QString& text : {gbk::decode(field), gbk::decodePairs(field)}) {
        const QByteArray bytes = gbk::encode(text);
        if (gbk::decode(bytes) != text) std::abort();
        if (gbk::displayWidth(text) != bytes.size()) std::abort();
    }
    return 0;
}
