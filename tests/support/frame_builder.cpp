#include "support/frame_builder.h"

#include "runtime/gbk.h"

#include <stdexcept>

namespace frames {

FrameBuilder::FrameBuilder(int number) : m_data(protocol::kFrameSize, '\0') { cmd(number); }

FrameBuilder& FrameBuilder::cmd(int number) {
    byte(2, (number >> 8) & 0xFF);
    return byte(3, number & 0xFF);
}

FrameBuilder& FrameBuilder::byteA(int value) { return byte(5, value); }
FrameBuilder& FrameBuilder::seatBit(int value) { return byte(6, value); }
FrameBuilder& FrameBuilder::byteB(int value) { return byte(7, value); }

FrameBuilder& FrameBuilder::value(int i, int value) {
    byte(8 + 2 * i, (value >> 8) & 0xFF);
    return byte(9 + 2 * i, value & 0xFF);
}

FrameBuilder& FrameBuilder::echoTag(int first, int second) {
    byte(260, first);
    return byte(261, second);
}

FrameBuilder& FrameBuilder::bytes(int offset, const QByteArray& data) {
    if (offset < 0 || offset + data.size() > protocol::kFrameSize) throw std::out_of_range("frame field");
    for (qsizetype i = 0; i < data.size(); ++i) m_data[offset + i] = data[i];
    return *this;
}

FrameBuilder& FrameBuilder::byte(int offset, int value) {
    return bytes(offset, QByteArray(1, static_cast<char>(value)));
}

FrameBuilder& FrameBuilder::text(int offset, const QString& text) { return bytes(offset, gbk::encode(text)); }

FrameBuilder& FrameBuilder::u32le(int offset, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) byte(offset + i, static_cast<int>((value >> (8 * i)) & 0xFF));
    return *this;
}

FrameBuilder& FrameBuilder::u64le(int offset, std::uint64_t value) {
    for (int i = 0; i < 8; ++i) byte(offset + i, static_cast<int>((value >> (8 * i)) & 0xFF));
    return *this;
}

FrameBuilder& FrameBuilder::u32be(int offset, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) byte(offset + i, static_cast<int>((value >> (8 * (3 - i))) & 0xFF));
    return *this;
}

protocol::CommandFrame FrameBuilder::frame() const {
    protocol::CommandFrame out;
    for (int i = 0; i < protocol::kFrameSize; ++i) out[i] = static_cast<rt::Byte>(m_data[i]);
    return out;
}

FrameBuilder chatFrame(int seatBit, const QString& text, int list, int phrase) {
    FrameBuilder b(19);
    b.seatBit(seatBit).value(0, list).value(3, phrase).text(16, text);
    return b;
}

QByteArray toBytes(const protocol::CommandFrame& frame) {
    QByteArray out(protocol::kFrameSize, '\0');
    for (int i = 0; i < protocol::kFrameSize; ++i) out[i] = static_cast<char>(frame[i]);
    return out;
}

QByteArray toBytes(const std::vector<protocol::CommandFrame>& frames) {
    QByteArray out;
    for (const protocol::CommandFrame& f : frames) out += toBytes(f);
    return out;
}

} // namespace frames
