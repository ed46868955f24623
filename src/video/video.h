// Video chat, the client side: the state the table's commands read and write
// (the per-pane flags, the camera, the login) and the seams to the video
// library's controls placed on the main window (the transport P2PSocket1 and the
// capture control ocumo1). Until the video chat itself is built, the controls
// are absent: no peer slot holds anybody and no camera opens.
#pragma once

#include "runtime/runtime.h"

#include <QByteArray>
#include <QString>

#include <memory>

class Client;

namespace video {

// The members of the peer-to-peer transport control that the table uses.
class PeerTransport {
public:
    virtual ~PeerTransport() = default;
    virtual rt::Integer UserCount() const = 0;
    // The account held by slot i (1-based); empty when free.
    virtual QString UserID(rt::Integer i) const = 0;
    // Below 1 free; 10 and above a link is being made or made.
    virtual rt::Integer state(rt::Integer i) const = 0;
    virtual void Connect(rt::Integer i, const QString& userId) = 0;
    // Drops the link of slot i and frees it.
    virtual void Quit(rt::Integer i) = 0;
    // Logs out of the video server.
    virtual void UserExit() {}
};

// The members of the camera capture control that the table uses.
class Camera {
public:
    virtual ~Camera() = default;
    virtual void Init() = 0;
    // 0 on success; non-zero when no camera is available or it is in use.
    virtual rt::Integer StartCapture() = 0;
    virtual void StopCapture() = 0;
    // Releases the camera.
    virtual void Destroy() {}
    bool AutoResize = false;
    bool useJPG = false;
    rt::Integer rate = 0;
    bool useCheckSame = false;
};

class VideoChat {
public:
    explicit VideoChat(Client& client);
    ~VideoChat();

    // -1 when the video control is logged in and channels may be linked.
    rt::Integer g_bVideoReady = 0;
    // -1 while the own camera captures.
    rt::Integer g_bCameraOn = 0;
    // The own pane's display deferred by the scheduler: asked for, and its ticks.
    rt::Integer g_bLocalVideoPending = 0;
    rt::Integer g_iLocalVideoTicks = 0;
    // Camera, login, peers and stopped state of the current hand's video chat.
    rt::Array<bool, 1, 4> g_bVideoFlags;
    // Per remote pane 1..3: its first frame arrived; the user closed it; the pacing counter.
    rt::Array<bool, 1, 3> g_bPeerShown;
    rt::Array<bool, 1, 3> g_bPaneClosed;
    rt::Array<rt::Integer, 1, 3> g_iPeerPacing;
    // The last received frame of remote panes 1..3.
    QByteArray g_byRemoteFrame1;
    QByteArray g_byRemoteFrame2;
    QByteArray g_byRemoteFrame3;

    // The controls on the main window; replaced by the real ones or by test fakes.
    std::unique_ptr<PeerTransport> P2PSocket1;
    std::unique_ptr<Camera> ocumo1;

    // Links the other players' channels once per hand (from the first discard).
    void ConnectVideoPeers();
    // Logs in to the video server once per hand (from the first deal frame).
    void LoginVideoServer();
    // Starts the own camera once per hand (from the first deal frame).
    void StartLocalCamera();
    // Shows (cameraOn, hide 0) or hides (hide != 0) the own camera pane.
    void SetLocalVideo(rt::Integer cameraOn, rt::Integer hide);
    // Ends the hand's video chat.
    void StopVideoChat();
    // Erases the last frame of remote pane i (1..3).
    void ClearRemoteFrame(rt::Integer i);
    // Takes remote pane i (1..3) down: its video, strip, frame and reopen icon hidden,
    // its shown and closed flags cleared.
    void TakeRemotePaneDown(rt::Integer i);
    // Unloads the zoom window of pane i (0 frm_Local, 1..3 frm_Remote1..3), only when it
    // is visible if onlyVisible is set.
    void UnloadZoomWindow(rt::Integer i, bool onlyVisible);

private:
    Client& m_client;
};

} // namespace video
