// The 272-byte command frame exchanged with the game server in both directions,
// the in-memory message record, and the rings that frames wait in. The shell owns
// the rings themselves (SendRing, ReceiveRing); docs/protocol.md draws the frame.
#pragma once

#include "runtime/runtime.h"

namespace protocol {

// Bytes in one frame on the wire.
constexpr int kFrameSize = 272;
// Bytes in the send and receive rings: 128 frames.
constexpr int kRingSize = 128 * kFrameSize;

// Offsets of the frame's fields.
namespace frame_offset {
constexpr int kCmdHigh = 2;
constexpr int kCmdLow = 3;
constexpr int kByteA = 5;
constexpr int kSeatBit = 6;
constexpr int kByteB = 7;
constexpr int kValues = 8;
constexpr int kPayload = 16;
constexpr int kEchoTag = 260;
} // namespace frame_offset

// One raw frame, indexes 0..271, every access checked.
using CommandFrame = rt::Array<rt::Byte, 0, kFrameSize - 1>;
// A ring of frames, indexes 0..34815.
using FrameRing = rt::Array<rt::Byte, 0, kRingSize - 1>;

// One message in memory: what SendCommand puts on the wire, and what the receive
// path decodes from a received frame (`info`).
struct CommandRecord {
    rt::Integer cmd = 0;
    rt::Byte ByteA = 0;
    rt::Byte SeatBit = 0;
    rt::Byte ByteB = 0;
    rt::Array<rt::Integer, 0, 3> value;
};

// Bytes waiting in a ring between its read and write indexes.
inline rt::Long ringBytesWaiting(rt::Long write, rt::Long read) {
    return static_cast<rt::Long>(rt::mod(write + kRingSize - read, kRingSize));
}

} // namespace protocol
