// The chat frames that the client queued for the server, read back from the send ring.
#pragma once

#include "client/client.h"
#include "protocol/command_catalogue.h"
#include "runtime/gbk.h"

#include <vector>

namespace chat_test {

// One queued chat frame: its seat bit, four values and text.
struct ChatFrame {
    int seatBit = 0;
    rt::Integer v[4] = {};
    QString text;
};

inline std::vector<ChatFrame> sentChatFrames(const shell::Shell& s) {
    std::vector<ChatFrame> out;
    for (long long at = s.g_lSendRead; at + protocol::kFrameSize <= s.g_lSendWrite; at += protocol::kFrameSize) {
        const auto byte = [&](int i) { return s.SendRing[at + i]; };
        if (byte(3) != protocol::CmdChat) continue;
        ChatFrame f;
        f.seatBit = byte(6);
        for (int i = 0; i < 4; ++i) f.v[i] = static_cast<rt::Integer>((byte(8 + 2 * i) << 8) | byte(9 + 2 * i));
        QByteArray bytes;
        for (int i = protocol::frame_offset::kPayload; i < protocol::layout::kChatPropsMarker && byte(i) != 0; ++i)
            bytes.append(static_cast<char>(byte(i)));
        f.text = gbk::decode(bytes);
        out.push_back(f);
    }
    return out;
}

} // namespace chat_test
