// The main window's handlers of the video library's events: the transport's
// login and link states and received frames, the camera's frames and the
// remote panes' refresh timers and the zoom windows' one-shot feed. Each passes
// the event on to the video chat.
#include "client/client.h"

#include <QDebug>

namespace shell {

namespace {

// A library event runs inside the library's own code: a run-time error stops
// the handler and is written to the log; it never reaches the library.
template <typename Handler> void trapped(const char* event, Handler handler) {
    try {
        handler();
    } catch (const rt::RuntimeError& e) { qWarning().noquote() << event << "run-time error" << e.number(); }
}

} // namespace

void MainForm::P2PSocket1_StateChange(rt::Integer state) { m_client.video.TransportStateChanged(state); }

void MainForm::P2PSocket1_UserStateChange(rt::Integer index, rt::Integer state) {
    m_client.video.PeerLinkChanged(index, state);
}

void MainForm::ocumo1_Frame(const QByteArray& data) { m_client.video.SendOwnFrame(data); }

void MainForm::P2PSocket1_DataArrival(rt::Integer index, const QByteArray& data) {
    m_client.video.ShowPeerFrame(index, data);
}

void MainForm::Timer_Vshow1_Timer() { m_client.video.RefreshPane(1); }
void MainForm::Timer_Vshow2_Timer() { m_client.video.RefreshPane(2); }
void MainForm::Timer_Vshow3_Timer() { m_client.video.RefreshPane(3); }
void MainForm::Timer_Zoom_Timer() { m_client.video.FeedZoomWindow(); }

void MainForm::wireVideoChat() {
    Timer_Vshow1.Timer_ = [this] { trapped("Timer_Vshow1", [this] { Timer_Vshow1_Timer(); }); };
    Timer_Vshow2.Timer_ = [this] { trapped("Timer_Vshow2", [this] { Timer_Vshow2_Timer(); }); };
    Timer_Vshow3.Timer_ = [this] { trapped("Timer_Vshow3", [this] { Timer_Vshow3_Timer(); }); };
    Timer_Zoom.Timer_ = [this] { trapped("Timer_Zoom", [this] { Timer_Zoom_Timer(); }); };
    // Without the library there is no control and so no event.
    if (P2PSocket1.hasObject()) {
        P2PSocket1->StateChange = [this](short state) {
            trapped("P2PSocket1_StateChange", [&] { P2PSocket1_StateChange(state); });
        };
        P2PSocket1->UserStateChange = [this](short index, short state) {
            trapped("P2PSocket1_UserStateChange", [&] { P2PSocket1_UserStateChange(index, state); });
        };
        P2PSocket1->DataArrival = [this](short index, OcumoShow::ByteArray& data) {
            trapped("P2PSocket1_DataArrival", [&] { P2PSocket1_DataArrival(index, data); });
        };
    }
    if (ocumo1.hasObject()) {
        ocumo1->Frame = [this](OcumoShow::ByteArray& data) { trapped("ocumo1_Frame", [&] { ocumo1_Frame(data); }); };
    }
}

} // namespace shell
