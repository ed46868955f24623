// Builds 272-byte command frames for tests, field by field, as the server would send them.
#pragma once

#include "protocol/command_frame.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <vector>

namespace frames {

class FrameBuilder {
public:
    explicit FrameBuilder(int cmd = 0);

    // Header fields (the command number goes into bytes 2-3, big-endian).
    FrameBuilder& cmd(int number);
    FrameBuilder& byteA(int value);
    FrameBuilder& seatBit(int value);
    FrameBuilder& byteB(int value);
    // value(i) as a big-endian 16-bit number in bytes 8 + 2i, 9 + 2i.
    FrameBuilder& value(int i, int value);
    FrameBuilder& echoTag(int first, int second);

    // Raw bytes from an offset.
    FrameBuilder& bytes(int offset, const QByteArray& data);
    FrameBuilder& byte(int offset, int value);
    // Text encoded as GBK from an offset.
    FrameBuilder& text(int offset, const QString& text);
    // Little-endian numbers, as the user information frame carries them.
    FrameBuilder& u32le(int offset, std::uint32_t value);
    FrameBuilder& u64le(int offset, std::uint64_t value);
    // A big-endian 32-bit number (the props marker of a chat frame in bytes 236-239).
    FrameBuilder& u32be(int offset, std::uint32_t value);

    const QByteArray& data() const { return m_data; }
    protocol::CommandFrame frame() const;

private:
    QByteArray m_data;
};

// A chat frame (command 19) from a seat, with the quick-phrase list and number in value(0) and value(3).
FrameBuilder chatFrame(int seatBit, const QString& text, int list = 0, int phrase = 0);

// The 272 bytes of a frame as a QByteArray.
QByteArray toBytes(const protocol::CommandFrame& frame);
// Several frames one after the other, as a server sends them in one write.
QByteArray toBytes(const std::vector<protocol::CommandFrame>& frames);

} // namespace frames
