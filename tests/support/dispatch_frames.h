// A server frame taken as the socket's read takes it: onto the receive ring, off it,
// into the dispatcher.
#pragma once

#include "client/client.h"
#include "protocol/command_catalogue.h"

namespace support {

inline void receiveFrame(Client& client, const protocol::CommandFrame& frame) {
    shell::Shell& s = client.shell;
    s.AppendToReceiveRing(protocol::frameBytes(frame));
    s.ReceiveFrame(s.ReceiveRing);
    client.dispatch.DispatchCommand(s.info);
}

// The same; false when the program ended on it.
inline bool receiveFrameUnlessEnded(Client& client, const protocol::CommandFrame& frame) {
    try {
        receiveFrame(client, frame);
    } catch (const platform::ProgramEnded&) { return false; }
    return true;
}

} // namespace support
