// Video chat, the client side: the state the table's commands read and write
// (the per-pane flags, the camera, the login) and the seams to the video
// library's controls placed on the main window (the transport P2PSocket1 and the
// capture control ocumo1).
//
// PeerTransport and Camera forward every member to MainForm.P2PSocket1 and
// MainForm.ocumo1 through call(), so a failing member or a missing library is a
// run-time error; nothing is kept on the forwarders. Tests put the recording
// fakes of tests/support/video_fakes.h in their place; the remote panes
// vshow1(1..3) and the zoom windows are always the library's, reached directly.
// The hand's steps (camera and login at the first deal frame, links at the first
// discard, the stop at the hand's end) each act once per hand through
// g_bVideoFlags. TakesPart() gates the hand's camera, the login, the links and
// every frame sent: the own profile's camera starts even with video off, but no
// frame leaves. The datagrams underneath: docs/video-transport.md.
#pragma once

#include "runtime/runtime.h"
#include "ui/form.h"

#include <QByteArray>
#include <QString>

#include <array>
#include <functional>
#include <memory>

class Client;

namespace ui {
class Timer;
}

namespace video {

class ZoomWindowForm;

// The members of the peer-to-peer transport control that video chat uses. In
// the program they reach MainForm.P2PSocket1; tests give fakes.
class PeerTransport {
public:
    virtual ~PeerTransport() = default;
    virtual void setServerHost(const QString& host) = 0;
    virtual void setServerPort(rt::Long port) = 0;
    virtual rt::Integer UserCount() const = 0;
    virtual void setUserCount(rt::Integer count) = 0;
    // The account held by slot i (1-based); empty when free.
    virtual QString UserID(rt::Integer i) const = 0;
    // Below 1 free; 10 and above a link is being made or made.
    virtual rt::Integer state(rt::Integer i) const = 0;
    // Logs in to the video server as userId.
    virtual void Login(const QString& userId) = 0;
    virtual void Connect(rt::Integer i, const QString& userId) = 0;
    // Drops the link of slot i and frees it.
    virtual void Quit(rt::Integer i) = 0;
    // Logs out of the video server.
    virtual void UserExit() = 0;
    virtual void MakeFormat(rt::Integer i, const QByteArray& format) = 0;
    virtual void MakeRate(rt::Integer i, rt::Integer rate) = 0;
    virtual void SendFrame(rt::Integer i, const QByteArray& frame) = 0;
};

// The members of the camera capture control that video chat uses. In the
// program they reach MainForm.ocumo1; tests give fakes.
class Camera {
public:
    virtual ~Camera() = default;
    // Whether the control exists (not without the video library).
    virtual bool present() const = 0;
    virtual void Init() = 0;
    // 0 on success; non-zero when no camera is available or it is in use.
    virtual rt::Integer StartCapture() = 0;
    virtual void StopCapture() = 0;
    // Releases the camera.
    virtual void Destroy() = 0;
    virtual void setAutoResize(bool on) = 0;
    virtual void setUseJPG(bool on) = 0;
    virtual rt::Integer rate() const = 0;
    virtual void setRate(rt::Integer framesPerSecond) = 0;
    virtual void setUseCheckSame(bool on) = 0;
    // The format of the frames (the bitmap header); empty before the first capture.
    virtual QByteArray BitmapFormat() const = 0;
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
    // The latest own frame as the camera raised it (JPEG bytes and one zero byte).
    QByteArray g_byLocalFrame;

    // The main window's transport and camera controls (test fakes replace them).
    std::unique_ptr<PeerTransport> P2PSocket1;
    std::unique_ptr<Camera> ocumo1;

    // Links the other players' channels once per hand (from the first discard).
    void ConnectVideoPeers();
    // Logs in to the video server once per hand (from the first deal frame).
    void LoginVideoServer();
    // Starts the own camera once per hand (from the first deal frame).
    void StartLocalCamera();
    // The own profile's camera: set up over the own avatar and started even with
    // video off, shown at once when it captures.
    void SetUpOwnCamera();
    // Leaving the table: the own camera counts as off and the hand's once-flags are
    // cleared, so camera, login and links start again, and a camera that fails to
    // start is told again.
    void ResetAfterLeaving();
    // Shows (cameraOn, hide 0) or hides (hide != 0) the own camera pane.
    void SetLocalVideo(rt::Integer cameraOn, rt::Integer hide);
    // Ends the hand's video chat.
    void StopVideoChat();
    // Erases the last frame of remote pane i (1..3).
    void ClearRemoteFrame(rt::Integer i);
    // Takes remote pane i (1..3) down: its video, strip, frame and reopen icon hidden,
    // its shown and closed flags cleared, its zoom window hidden (still loaded).
    void TakeRemotePaneDown(rt::Integer i);
    // The last frame kept for remote pane k (1..3).
    QByteArray& RemoteFrame(rt::Integer k);

    // --- The panes' buttons (pane_buttons.cpp, photo.cpp, music_plugin.cpp) ---------
    // Per pane button ImCmd(0..15): it shows its hover icon.
    rt::Array<bool, 0, 15> g_bImCmdHover;
    // The last frame of pane k (0 the own camera, 1..3 the remote panes).
    const QByteArray& PaneFrame(rt::Integer k);
    // Closes remote pane k (1..3) by its button: its picture, frame, strip and zoom
    // window hidden, the reopen icon shown; nothing when it is closed already.
    void ClosePane(rt::Integer k);
    // Reopens remote pane k (1..3) from its reopen icon; it shows the next frame.
    void ReopenPane(rt::Integer k);
    // Button i's hover icon (once until the pointer reaches a strip); pane 0's
    // buttons place the tooltip box beside themselves at every move.
    void HoverPaneButton(rt::Integer i);
    // The pointer on a strip: the tooltip box hidden, every hover icon restored.
    void RestorePaneButtons();
    // The player of remote pane k (1..3) in the information window over the table.
    void ShowPanePlayer(rt::Integer k);
    // Opens the photo folder (made when missing) in the desktop's file browser.
    void OpenPhotoAlbum();
    // Saves pane k's last frame as a photo in the photo folder; true when it was saved.
    bool SavePanePhoto(rt::Integer k);
    // Shows the running music plug-in, or starts it; a missing program is offered
    // for download.
    void StartMusicPlugin();

    // Whether this client takes part in video chat: video on and not watching.
    bool TakesPart() const;
    // Sets the camera up over the own avatar (JPEG, two frames a second) and starts
    // it; 0 when it captures. Init runs each time: only the newest capture counts.
    rt::Integer StartOwnCapture();
    // Asks for a link to the player at display position pos (1..3): on the slot
    // that holds the player when it comes first, else on the first free slot,
    // unless slot pos itself holds the player; only while that slot has no link.
    void LinkPeer(rt::Integer pos);
    // Whether transport slot i is held by one of the players at the table now.
    bool SlotHoldsTablePlayer(rt::Integer i) const;

    // The library's events, as the main window's handlers pass them on.
    // The login state: logged in, channels may be linked; when this hand's links
    // were asked for already, the slots still without a link are asked again.
    void TransportStateChanged(rt::Integer state);
    // A peer linked (relayed or answered) gets the format, the rate and the latest own frame.
    void PeerLinkChanged(rt::Integer index, rt::Integer state);
    // The own camera's frame to every linked table player: every frame on an
    // answered direct link, the first three and then one in 21 on the others.
    void SendOwnFrame(const QByteArray& frame);
    // A received frame shown in the pane of the player who holds slot index.
    void ShowPeerFrame(rt::Integer index, const QByteArray& frame);
    // Pane k's one-shot refresh: its latest frame shown again while its strip shows.
    void RefreshPane(rt::Integer k);
    // Unloads the zoom window of pane i (0 frm_Local, 1..3 frm_Remote1..3), only when it
    // is visible if onlyVisible is set.
    void UnloadZoomWindow(rt::Integer i, bool onlyVisible);
    // The zoom button of pane k (0..3): opens its zoom window when it is not visible,
    // closes it when it is.
    void ToggleZoomWindow(rt::Integer k);
    // Hides the zoom window of pane k (0..3) when it is visible; it stays loaded, with its size.
    void HideZoomWindow(rt::Integer k);
    // Whether the zoom window of pane k (0..3) is loaded and visible.
    bool ZoomWindowVisible(rt::Integer k) const;

    // --- Zoom windows (zoom_window.h) ---
    // The zoom windows of panes 0..3, loaded on first use and fresh after each unload.
    ui::FormSlot<ZoomWindowForm> frm_Local;
    ui::FormSlot<ZoomWindowForm> frm_Remote1;
    ui::FormSlot<ZoomWindowForm> frm_Remote2;
    ui::FormSlot<ZoomWindowForm> frm_Remote3;
    // The pane whose zoom window the one-shot feed (MainForm.Timer_Zoom) serves next.
    rt::Integer g_iZoomPane = 0;
    // The window of pane k (0..3); error 9 for another k.
    ui::FormSlot<ZoomWindowForm>& ZoomWindow(rt::Integer k);
    const ui::FormSlot<ZoomWindowForm>& ZoomWindow(rt::Integer k) const;
    // Pane k's window gets the pane's last frame once, 100 ms from now.
    void StartZoomFeed(rt::Integer k);
    // The one-shot feed (MainForm.Timer_Zoom_Timer): the timer stops and the last
    // frame of pane g_iZoomPane goes to its window, when the window is loaded and
    // the pane has a frame.
    void FeedZoomWindow();
    // A new frame of pane k to its zoom window while that is visible.
    void ShowInZoomWindow(rt::Integer k, const QByteArray& frame);

private:
    // The own frame to the linked table players, paced per slot. A slot whose send
    // fails stops neither the other slots nor the own zoom window.
    void SendToLinkedPeers(const QByteArray& frame);
    // The own frame to slot i when it is linked to a table player: every frame on
    // an answered link, the first three and then one in 21 on the others.
    void SendOwnFrameTo(rt::Integer i, const QByteArray& frame);
    // Runs one step of sending the own frame for slot i (0: reading the slots);
    // false when it failed. A failure is written to the log once, again only
    // after that step succeeded in between.
    bool TrySendStep(rt::Integer i, const std::function<void()>& step);
    // The props plug-in hears that pane k's video was hidden or shown.
    void reportPane(bool hidden, rt::Integer k);
    // Remote pane k's frame, strip and picture shown, the picture on top, and its
    // one-shot refresh started.
    void showRemotePane(rt::Integer k);
    // The one-shot refresh timer of pane k (Timer_Vshow1..3).
    ui::Timer& refreshTimer(rt::Integer k);
    // The own camera did not start: the system box says so once for the steps that
    // start it in one seating or hand (the profile's set-up, then the hand's camera
    // step), again only after the hand's video chat ended or the table was left.
    void tellNoCamera();

    Client& m_client;
    // The player was told that the own camera did not start, and no start or end
    // of the hand's video chat came since.
    bool m_noCameraTold = false;
    // Per step of TrySendStep (0 the slots, 1..3 a slot): it failed last time.
    std::array<bool, 4> m_sendFailing{};
};

} // namespace video
