// Arbitrary bytes through the GBK decoder, and the decoded text back through the encoder.
#include "runtime/gbk.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString text = gbk::decode(std::span(data, size));
    const QByteArray bytes = gbk::encode(text);
    (void)gbk::displayWidth(text);
    (void)bytes;
    return 0;
}
