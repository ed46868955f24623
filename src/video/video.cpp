#include "video/video.h"

#include "client/client.h"
#include "ui/window_effects.h"
#include "video/zoom_window.h"

#include <QDebug>

#include <algorithm>

namespace video {

namespace {

// The transport's members on MainForm.P2PSocket1.
class HostedTransport final : public PeerTransport {
    Client& m_client;
    template <typename F> decltype(auto) on(F&& member) const {
        return m_client.MainForm.P2PSocket1.call(std::forward<F>(member));
    }

public:
    explicit HostedTransport(Client& client) : m_client(client) {}
    void setServerHost(const QString& host) override {
        on([&](OcumoShow::P2PSocket& p) { p.setServerHost(host); });
    }
    void setServerPort(rt::Long port) override {
        on([&](OcumoShow::P2PSocket& p) { p.setServerPort(port); });
    }
    rt::Integer UserCount() const override {
        return on([](OcumoShow::P2PSocket& p) { return p.UserCount(); });
    }
    void setUserCount(rt::Integer count) override {
        on([&](OcumoShow::P2PSocket& p) { p.setUserCount(count); });
    }
    QString UserID(rt::Integer i) const override {
        return on([&](OcumoShow::P2PSocket& p) { return p.UserID(i); });
    }
    rt::Integer state(rt::Integer i) const override {
        return on([&](OcumoShow::P2PSocket& p) { return p.state(i); });
    }
    void Login(const QString& userId) override {
        on([&](OcumoShow::P2PSocket& p) { p.Login(userId); });
    }
    void Connect(rt::Integer i, const QString& userId) override {
        on([&](OcumoShow::P2PSocket& p) { p.Connect(i, userId); });
    }
    void Quit(rt::Integer i) override {
        on([&](OcumoShow::P2PSocket& p) { p.Quit(i); });
    }
    void UserExit() override {
        on([](OcumoShow::P2PSocket& p) { p.UserExit(); });
    }
    void MakeFormat(rt::Integer i, const QByteArray& format) override {
        on([&](OcumoShow::P2PSocket& p) { p.MakeFormat(i, format); });
    }
    void MakeRate(rt::Integer i, rt::Integer rate) override {
        on([&](OcumoShow::P2PSocket& p) { p.MakeRate(i, rate); });
    }
    void SendFrame(rt::Integer i, const QByteArray& frame) override {
        on([&](OcumoShow::P2PSocket& p) { p.SendFrame(i, frame); });
    }
};

// The camera's members on MainForm.ocumo1.
class HostedCamera final : public Camera {
    Client& m_client;
    template <typename F> decltype(auto) on(F&& member) const {
        return m_client.MainForm.ocumo1.call(std::forward<F>(member));
    }

public:
    explicit HostedCamera(Client& client) : m_client(client) {}
    bool present() const override { return m_client.MainForm.ocumo1.hasObject(); }
    void Init() override {
        on([](OcumoShow::ocumo& c) { c.Init(); });
    }
    rt::Integer StartCapture() override {
        return on([](OcumoShow::ocumo& c) { return c.StartCapture(); });
    }
    void StopCapture() override {
        on([](OcumoShow::ocumo& c) { c.StopCapture(); });
    }
    void Destroy() override {
        on([](OcumoShow::ocumo& c) { c.Destroy(); });
    }
    void setAutoResize(bool on_) override {
        on([&](OcumoShow::ocumo& c) { c.setAutoResize(on_); });
    }
    void setUseJPG(bool on_) override {
        on([&](OcumoShow::ocumo& c) { c.setUseJPG(on_); });
    }
    rt::Integer rate() const override {
        return on([](OcumoShow::ocumo& c) { return c.rate(); });
    }
    void setRate(rt::Integer framesPerSecond) override {
        on([&](OcumoShow::ocumo& c) { c.setRate(framesPerSecond); });
    }
    void setUseCheckSame(bool on_) override {
        on([&](OcumoShow::ocumo& c) { c.setUseCheckSame(on_); });
    }
    QByteArray BitmapFormat() const override {
        return on([](OcumoShow::ocumo& c) { return c.BitmapFormat().value_or(QByteArray()); });
    }
};

} // namespace

namespace {

// The maker of pane k's zoom window for its form slot.
std::function<std::unique_ptr<ZoomWindowForm>()> zoomWindowOf(Client& client, rt::Integer k) {
    return [&client, k] { return std::make_unique<ZoomWindowForm>(client, k); };
}

} // namespace

VideoChat::VideoChat(Client& client)
    : P2PSocket1(std::make_unique<HostedTransport>(client)), ocumo1(std::make_unique<HostedCamera>(client)),
      frm_Local(zoomWindowOf(client, 0)), frm_Remote1(zoomWindowOf(client, 1)), frm_Remote2(zoomWindowOf(client, 2)),
      frm_Remote3(zoomWindowOf(client, 3)), m_client(client) {}

VideoChat::~VideoChat() = default;

namespace {

constexpr rt::Integer kRecStateVideo = 2;
constexpr rt::Integer kLoggedIn = 2;         // the transport's state once the server acknowledged the login
constexpr rt::Integer kLinked = 10;          // a link exists from this state on
constexpr rt::Integer kLinkRelayed = 14;     // the highest state of a link not answered directly
constexpr rt::Integer kLinkAnswered = 15;    // a direct link answered both ways
constexpr rt::Integer kPacedFirstFrames = 3; // frames sent at once on a link not answered directly
constexpr rt::Integer kPacedCycle = 22;      // then one frame whenever the counter passes this

using rt::skipOnError;

} // namespace

void VideoChat::TakeRemotePaneDown(rt::Integer i) {
    shell::MainForm& form = m_client.MainForm;
    g_bPaneClosed[i] = false;
    g_bPeerShown[i] = false;
    form.PicLocal[i].setVisible(false);
    form.ImgShow[i].setVisible(false);
    form.ImgKuang[i].setVisible(false);
    form.vshow1[i].setVisible(false);
    HideZoomWindow(i);
}

bool VideoChat::TakesPart() const { return m_client.shell.g_bVideoOn != 0 && m_client.shell.g_bOnlooker == 0; }

void VideoChat::reportPane(bool hidden, rt::Integer k) {
    m_client.props.callPlugin([hidden, k](props::Plugin& p) { p.rec_state(kRecStateVideo, hidden, k); });
}

rt::Integer VideoChat::StartOwnCapture() {
    // Without the video library there is no camera, as with none plugged in.
    if (!ocumo1->present()) return 1;
    shell::MainForm& form = m_client.MainForm;
    const ui::Image& avatar = form.Tou[0];
    ocumo1->Init();
    form.ocumo1.Move(avatar.Left(), avatar.Top(), avatar.Width(), avatar.Height() - 7 * m_client.shell.g_fScaleX);
    ocumo1->setAutoResize(true);
    ocumo1->setUseJPG(true);
    ocumo1->setRate(2);
    ocumo1->setUseCheckSame(false);
    form.ocumo1.setVisible(false);
    const rt::Integer started = ocumo1->StartCapture();
    // The button strip hangs right below the camera, whichever step started it.
    if (started == 0) form.PicLocal[0].setTop(form.ocumo1.Top() + form.ocumo1.Height());
    return started;
}

void VideoChat::StartLocalCamera() {
    if (!TakesPart() || g_bVideoFlags[1]) return;
    g_bVideoFlags[1] = true;
    shell::MainForm& form = m_client.MainForm;
    form.PicLocal[0].setVisible(false);
    form.ocumo1.setVisible(false);
    if (g_bCameraOn != 0) return;
    if (StartOwnCapture() == 0) {
        g_bCameraOn = -1;
        g_bLocalVideoPending = -1;
        g_iLocalVideoTicks = 0;
        m_noCameraTold = false;
        return;
    }
    g_bCameraOn = 0;
    tellNoCamera();
}

void VideoChat::SetUpOwnCamera() {
    shell::MainForm& form = m_client.MainForm;
    if (StartOwnCapture() == 0) {
        g_bCameraOn = -1;
        m_noCameraTold = false;
        form.PicLocal[0].setVisible(true);
        form.ocumo1.setVisible(true);
        form.ocumo1.ZOrder(0);
        return;
    }
    g_bCameraOn = 0;
    form.ocumo1.setVisible(false);
    tellNoCamera();
}

void VideoChat::tellNoCamera() {
    if (m_noCameraTold) return;
    m_noCameraTold = true;
    m_client.chat.PutNewestSystemLine(QStringLiteral("您没有视频设备或您的视频源正在使用。"));
}

void VideoChat::ResetAfterLeaving() {
    g_bCameraOn = 0;
    g_iLocalVideoTicks = 0;
    g_bLocalVideoPending = 0;
    g_bVideoFlags.fill(false);
    m_noCameraTold = false;
}

void VideoChat::LoginVideoServer() {
    if (g_bVideoFlags[2]) return;
    g_bVideoFlags[2] = true;
    g_bVideoFlags[4] = false;
    if (!TakesPart()) return;
    g_bVideoReady = 0;
    const shell::Shell& shell = m_client.shell;
    skipOnError([&] { P2PSocket1->setServerHost(shell.g_sServerHost); });
    skipOnError([&] { P2PSocket1->setServerPort(shell::Shell::kVideoServerPort); });
    skipOnError([&] { P2PSocket1->setUserCount(shell::Shell::kVideoPeerSlots); });
    // The library answers an empty id with a modal box: nobody to log in as.
    const QString& own = m_client.table.Players[0].Name;
    if (!own.isEmpty()) skipOnError([&] { P2PSocket1->Login(own); });
}

void VideoChat::SetLocalVideo(rt::Integer cameraOn, rt::Integer hide) {
    shell::MainForm& form = m_client.MainForm;
    if (hide != 0) {
        form.Tou[0].setVisible(true);
        form.Tou[0].ZOrder(0);
        form.ocumo1.setVisible(false);
        form.PicLocal[0].setVisible(false);
        form.Tiplbl.setVisible(false);
        skipOnError([&] { reportPane(true, 0); });
    } else if (cameraOn != 0) {
        form.Tou[0].setVisible(true);
        skipOnError([&] { reportPane(false, 0); });
        form.ocumo1.setVisible(true);
        form.PicLocal[0].setVisible(true);
        form.ocumo1.ZOrder(0);
    }
}

void VideoChat::LinkPeer(rt::Integer pos) {
    const QString& name = m_client.table.Players[pos].Name;
    if (name.isEmpty()) return;
    rt::Integer channel = pos;
    for (rt::Integer j = 1; j <= 3; ++j) {
        if (P2PSocket1->UserID(j) == name) {
            channel = j;
            break;
        }
        if (P2PSocket1->UserID(channel) != name && P2PSocket1->state(j) < 1) {
            channel = j;
            break;
        }
    }
    if (P2PSocket1->state(channel) < kLinked && channel <= P2PSocket1->UserCount()) P2PSocket1->Connect(channel, name);
}

void VideoChat::ConnectVideoPeers() {
    if (g_bVideoFlags[3]) return;
    g_bVideoFlags[3] = true;
    g_bVideoFlags[4] = false;
    if (!TakesPart()) return;
    for (rt::Integer i = 1; i <= 3; ++i) skipOnError([&] { LinkPeer(i); });
}

void VideoChat::StopVideoChat() {
    if (g_bVideoFlags[4]) return;
    g_bVideoFlags[4] = true;
    g_bVideoFlags[1] = g_bVideoFlags[2] = g_bVideoFlags[3] = false;
    m_noCameraTold = false;
    if (m_client.shell.g_bVideoOn == 0) return;
    shell::MainForm& form = m_client.MainForm;
    for (rt::Integer k = 1; k <= 3; ++k) {
        TakeRemotePaneDown(k);
        form.Tou[k].setVisible(true);
        form.Tou[k].ZOrder(0);
        const QString& name = m_client.table.Players[k].Name;
        if (!name.isEmpty()) {
            skipOnError([&] { reportPane(true, k); });
            for (rt::Integer j = 1; j <= 3; ++j)
                skipOnError([&] {
                    if (P2PSocket1->UserID(j) == name) P2PSocket1->Quit(j);
                });
        }
        g_iPeerPacing[k] = 0;
        ClearRemoteFrame(k);
    }
    if (g_bCameraOn != 0) {
        skipOnError([&] { ocumo1->StopCapture(); });
        form.ocumo1.setVisible(false);
        form.PicLocal[0].setVisible(false);
        form.Tiplbl.setVisible(false);
        form.Tou[0].setVisible(true);
        form.Tou[0].ZOrder(0);
        skipOnError([&] { reportPane(true, 0); });
    }
    skipOnError([&] { P2PSocket1->UserExit(); });
    g_bVideoReady = -1;
    g_bCameraOn = 0;
}

void VideoChat::TransportStateChanged(rt::Integer state) {
    if (state != kLoggedIn) return;
    g_bVideoReady = -1;
    // The links of this hand were asked for before the login held: ask again.
    if (!g_bVideoFlags[3] || !TakesPart()) return;
    for (rt::Integer i = 1; i <= 3; ++i) skipOnError([&] { LinkPeer(i); });
}

bool VideoChat::SlotHoldsTablePlayer(rt::Integer i) const {
    const QString id = P2PSocket1->UserID(i);
    if (id.isEmpty()) return false;
    for (rt::Integer k = 1; k <= 3; ++k)
        if (m_client.table.Players[k].Name == id) return true;
    return false;
}

void VideoChat::SendOwnFrame(const QByteArray& frame) {
    g_byLocalFrame = frame;
    // Video switched off or watching: the own pane may show the camera, but no frame leaves.
    if (TakesPart()) SendToLinkedPeers(frame);
    // The own zoom window shows every frame, linked peers or not.
    ShowInZoomWindow(0, frame);
}

void VideoChat::SendToLinkedPeers(const QByteArray& frame) {
    rt::Integer slotCount = 0;
    if (!TrySendStep(0, [&] { slotCount = std::min<rt::Integer>(P2PSocket1->UserCount(), 3); })) return;
    for (rt::Integer i = 1; i <= slotCount; ++i) TrySendStep(i, [&] { SendOwnFrameTo(i, frame); });
}

void VideoChat::SendOwnFrameTo(rt::Integer i, const QByteArray& frame) {
    const rt::Integer s = P2PSocket1->state(i);
    if (s < kLinked || s > kLinkAnswered || !SlotHoldsTablePlayer(i)) return;
    if (s == kLinkAnswered) {
        P2PSocket1->SendFrame(i, frame);
        return;
    }
    rt::Integer& p = g_iPeerPacing[i];
    if (p < kPacedFirstFrames) {
        P2PSocket1->SendFrame(i, frame);
        ++p;
    } else if (p <= kPacedCycle) {
        ++p;
    } else {
        p = kPacedFirstFrames;
        P2PSocket1->SendFrame(i, frame);
    }
}

bool VideoChat::TrySendStep(rt::Integer i, const std::function<void()>& step) {
    bool& failing = m_sendFailing[static_cast<std::size_t>(i)];
    try {
        step();
        failing = false;
        return true;
    } catch (const rt::RuntimeError& e) {
        if (!failing) {
            if (i == 0)
                qWarning().noquote() << "own camera frames: the video slots cannot be read, run-time error"
                                     << e.number();
            else
                qWarning().noquote() << "own camera frames to video slot" << i << "fail with run-time error"
                                     << e.number();
        }
        failing = true;
        return false;
    }
}

void VideoChat::PeerLinkChanged(rt::Integer index, rt::Integer state) {
    if (state != kLinkRelayed && state != kLinkAnswered) return;
    if (!TakesPart() || !SlotHoldsTablePlayer(index)) return;
    P2PSocket1->MakeFormat(index, ocumo1->BitmapFormat());
    P2PSocket1->MakeRate(index, ocumo1->rate());
    P2PSocket1->SendFrame(index, g_byLocalFrame);
}

QByteArray& VideoChat::RemoteFrame(rt::Integer k) {
    switch (k) {
    case 1: return g_byRemoteFrame1;
    case 2: return g_byRemoteFrame2;
    case 3: return g_byRemoteFrame3;
    default: rt::raise(9);
    }
}

const QByteArray& VideoChat::PaneFrame(rt::Integer k) { return k == 0 ? g_byLocalFrame : RemoteFrame(k); }

void VideoChat::showRemotePane(rt::Integer k) {
    shell::MainForm& form = m_client.MainForm;
    form.ImgKuang[k].setVisible(true);
    form.PicLocal[k].setVisible(true);
    refreshTimer(k).setEnabled(true);
    form.vshow1[k].setVisible(true);
    form.vshow1[k].ZOrder(0);
}

ui::Timer& VideoChat::refreshTimer(rt::Integer k) {
    shell::MainForm& form = m_client.MainForm;
    return k == 1 ? form.Timer_Vshow1 : k == 2 ? form.Timer_Vshow2 : form.Timer_Vshow3;
}

void VideoChat::ShowPeerFrame(rt::Integer index, const QByteArray& frame) {
    const QString id = P2PSocket1->UserID(index);
    if (id.isEmpty()) return;
    rt::Integer k = 0;
    for (rt::Integer pos = 3; pos >= 1; --pos)
        if (m_client.table.Players[pos].Name == id) k = pos;
    if (k == 0) return;
    const bool show = P2PSocket1->state(index) > 9 && !g_bPaneClosed[k];
    // Pane 1 keeps only what it shows; panes 2 and 3 keep every frame.
    if (k != 1 || show) RemoteFrame(k) = frame;
    if (!show) return;
    shell::MainForm& form = m_client.MainForm;
    video::DisplayHost& pane = form.vshow1[k];
    if (pane.Visible() || g_bPeerShown[k]) {
        pane.call([&](OcumoShow::vshow& v) { v.Frame(frame); });
    } else {
        reportPane(false, k);
        showRemotePane(k);
        g_bPeerShown[k] = true;
        pane.call([&](OcumoShow::vshow& v) { v.Frame(RemoteFrame(k)); });
    }
    ShowInZoomWindow(k, frame);
}

void VideoChat::RefreshPane(rt::Integer k) {
    refreshTimer(k).setEnabled(false);
    shell::MainForm& form = m_client.MainForm;
    // A pane reopened before any frame came has nothing to show again.
    if (!form.PicLocal[k].Visible() || RemoteFrame(k).isEmpty()) return;
    for (int twice = 0; twice < 2; ++twice) form.vshow1[k].call([&](OcumoShow::vshow& v) { v.Frame(RemoteFrame(k)); });
}

// --- Zoom windows ----------------------------------------------------------------------

ui::FormSlot<ZoomWindowForm>& VideoChat::ZoomWindow(rt::Integer k) {
    switch (k) {
    case 0: return frm_Local;
    case 1: return frm_Remote1;
    case 2: return frm_Remote2;
    case 3: return frm_Remote3;
    default: rt::raise(9);
    }
}

const ui::FormSlot<ZoomWindowForm>& VideoChat::ZoomWindow(rt::Integer k) const {
    return const_cast<VideoChat*>(this)->ZoomWindow(k);
}

bool VideoChat::ZoomWindowVisible(rt::Integer k) const {
    const ZoomWindowForm* window = ZoomWindow(k).peek();
    return window && window->Visible();
}

void VideoChat::UnloadZoomWindow(rt::Integer i, bool onlyVisible) {
    ZoomWindowForm* window = ZoomWindow(i).peek();
    if (window && (!onlyVisible || window->Visible())) window->Unload();
}

void VideoChat::HideZoomWindow(rt::Integer k) {
    if (ZoomWindowVisible(k)) ZoomWindow(k).peek()->Hide();
}

void VideoChat::ToggleZoomWindow(rt::Integer k) {
    // Closed this way, the window opens afresh at normal size the next time.
    if (ZoomWindowVisible(k)) {
        ZoomWindow(k).peek()->Unload();
        return;
    }
    // A window that was only hidden keeps its size; opening places it anew.
    ZoomWindowForm& window = ZoomWindow(k).get();
    window.Show();
    ui::SetTopMost(window, -1);
    window.Place(ZoomPlacement::Opening);
    StartZoomFeed(k);
}

void VideoChat::StartZoomFeed(rt::Integer k) {
    g_iZoomPane = k;
    m_client.MainForm.Timer_Zoom.setEnabled(true);
}

void VideoChat::FeedZoomWindow() {
    m_client.MainForm.Timer_Zoom.setEnabled(false);
    if (g_iZoomPane < 0 || g_iZoomPane > 3) return;
    // Not loaded again just to be fed: a window closed meanwhile stays closed.
    if (ZoomWindowForm* window = ZoomWindow(g_iZoomPane).peek()) window->ShowFrame(PaneFrame(g_iZoomPane));
}

void VideoChat::ShowInZoomWindow(rt::Integer k, const QByteArray& frame) {
    if (!ZoomWindowVisible(k)) return;
    ZoomWindowForm& window = *ZoomWindow(k).peek();
    window.ShowFrame(frame);
    window.vshow1.setVisible(true);
    window.vshow1.ZOrder(0);
}

void VideoChat::ClearRemoteFrame(rt::Integer i) {
    switch (i) {
    case 1: g_byRemoteFrame1.clear(); break;
    case 2: g_byRemoteFrame2.clear(); break;
    case 3: g_byRemoteFrame3.clear(); break;
    default: break;
    }
}

} // namespace video
