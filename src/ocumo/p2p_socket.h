// The transport control "OcumoShow.P2PSocket": logs in to the video server under
// a user id, links up to six peers by id and carries video frames, the video
// format and the frame rate to and from them over UDP. It is invisible.
//
// Slot 0 is the own login, slots 1 to 6 are peers. Link states (state(i)):
// 0 free, 1 pending, 2 logged in (slot 0); for a peer 10 its hello arrived
// directly, 11 fell back to the relay, 14 relayed, 15 answered both ways; a
// slot above 9 is linked.
#pragma once

#include "ocumo/ocumo_show.h"

#include <QString>

#include <functional>

namespace OcumoShow {

class P2PSocket : public Control {
public:
    static constexpr const char* kProgId = "OcumoShow.P2PSocket";

    // --- Properties ---
    virtual QString ServerHost() const = 0;
    virtual void setServerHost(const QString& host) = 0;
    virtual int ServerPort() const = 0;
    virtual void setServerPort(int port) = 0;
    virtual QString LocalHostName() const = 0;
    // The socket's local port; writing closes the socket and binds it to a port above 0.
    virtual int Port() const = 0;
    virtual void setPort(int port) = 0;
    virtual QString localip() const = 0;
    // Peer slots that UserID, Connect and Quit accept (1 to 6).
    virtual short UserCount() const = 0;
    virtual void setUserCount(short count) = 0;
    virtual QString UserID(short index) = 0;
    // Fails with error 9 outside 0 to 6.
    virtual short state(short index) const = 0;

    // --- Methods ---
    virtual void Login(const QString& UserID) = 0;
    // 0 logged out, 1 not logged in, 2 no server set.
    virtual short UserExit() = 0;
    virtual void Connect(short index, const QString& UserID) = 0;
    // Frees a peer slot; the peer learns nothing.
    virtual void Quit(short index) = 0;
    // The format bytes of `data` without its extra last byte.
    virtual void MakeFormat(short uindex, const ByteArray& data) = 0;
    virtual void MakeRate(short uindex, short rate) = 0;
    virtual void SendFrame(short uindex, const ByteArray& data) = 0;

    // --- Events ---
    // A complete frame from the peer of slot index, exactly as its sender passed it.
    std::function<void(short index, ByteArray& data)> DataArrival;
    // The login: 2 logged in, 0 logged out or given up.
    std::function<void(short state)> StateChange;
    // A peer link reached 14 (relayed) or 15 (answered).
    std::function<void(short index, short state)> UserStateChange;
    std::function<void(short index, ByteArray& data)> FormatChange;
    std::function<void(short index, short rate)> RateChange;
};

} // namespace OcumoShow
