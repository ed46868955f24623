#include "video/video.h"

#include "client/client.h"

namespace video {

namespace {

// The transport while no video library is linked: three slots, all free.
class AbsentTransport : public PeerTransport {
public:
    rt::Integer UserCount() const override { return 3; }
    QString UserID(rt::Integer) const override { return {}; }
    rt::Integer state(rt::Integer) const override { return 0; }
    void Connect(rt::Integer, const QString&) override {}
    void Quit(rt::Integer) override {}
};

// The camera while no video library is linked: none opens.
class AbsentCamera : public Camera {
public:
    void Init() override {}
    rt::Integer StartCapture() override { return 1; }
    void StopCapture() override {}
};

} // namespace

VideoChat::VideoChat(Client& client)
    : P2PSocket1(std::make_unique<AbsentTransport>()), ocumo1(std::make_unique<AbsentCamera>()), m_client(client) {}

VideoChat::~VideoChat() = default;

// The video login, the peer links and the per-hand camera are completed by the
// video chat's own work; the table calls them at their places now.
void VideoChat::ConnectVideoPeers() {}
void VideoChat::LoginVideoServer() {}
void VideoChat::StartLocalCamera() {}
void VideoChat::StopVideoChat() {}
// The zoom windows are completed by the video chat's own work; none exists yet.
void VideoChat::UnloadZoomWindow(rt::Integer, bool) {}

void VideoChat::SetLocalVideo(rt::Integer cameraOn, rt::Integer hide) {
    props::Props& props = m_client.props;
    const bool plugin = props.Prop_GameDllState > 0 && props.Prop_Obj;
    if (hide != 0) {
        m_client.MainForm.ocumo1.setVisible(false);
        if (plugin) props.Prop_Obj->rec_state(2, true, 0);
    } else if (cameraOn != 0) {
        if (plugin) props.Prop_Obj->rec_state(2, false, 0);
        m_client.MainForm.ocumo1.setVisible(true);
        m_client.MainForm.ocumo1.ZOrder(0);
    }
}

void VideoChat::TakeRemotePaneDown(rt::Integer i) {
    shell::MainForm& form = m_client.MainForm;
    g_bPaneClosed[i] = false;
    g_bPeerShown[i] = false;
    form.PicLocal[i].setVisible(false);
    form.ImgShow[i].setVisible(false);
    form.ImgKuang[i].setVisible(false);
    form.vshow1[i].setVisible(false);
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
