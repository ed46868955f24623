// Recording fakes of the video chat's transport and camera seams: every call
// is written to `calls` in order ("Connect 1 ann", "SendFrame 2 <n bytes>"),
// slots and results are set by the test; and a props plug-in that records the
// panes it is told about.
#pragma once

#include "client/client.h"
#include "props/props.h"
#include "video/video.h"

#include <QStringList>

#include <memory>

namespace fakes {

class RecordingTransport : public video::PeerTransport {
public:
    void setServerHost(const QString& host) override { calls << QStringLiteral("ServerHost %1").arg(host); }
    void setServerPort(rt::Long port) override { calls << QStringLiteral("ServerPort %1").arg(port); }
    rt::Integer UserCount() const override { return count; }
    void setUserCount(rt::Integer c) override {
        count = c;
        calls << QStringLiteral("UserCount %1").arg(c);
    }
    QString UserID(rt::Integer i) const override { return ids[static_cast<std::size_t>(i)]; }
    rt::Integer state(rt::Integer i) const override { return states[static_cast<std::size_t>(i)]; }
    void Login(const QString& userId) override { calls << QStringLiteral("Login %1").arg(userId); }
    void Connect(rt::Integer i, const QString& userId) override {
        calls << QStringLiteral("Connect %1 %2").arg(i).arg(userId);
        if (!connectTakesSlot) return;
        ids[static_cast<std::size_t>(i)] = userId;
        states[static_cast<std::size_t>(i)] = 1;
    }
    void Quit(rt::Integer i) override { calls << QStringLiteral("Quit %1").arg(i); }
    void UserExit() override { calls << QStringLiteral("UserExit"); }
    void MakeFormat(rt::Integer i, const QByteArray& format) override {
        calls << QStringLiteral("MakeFormat %1 %2").arg(i).arg(QString::fromLatin1(format));
    }
    void MakeRate(rt::Integer i, rt::Integer rate) override {
        calls << QStringLiteral("MakeRate %1 %2").arg(i).arg(rate);
    }
    void SendFrame(rt::Integer i, const QByteArray& frame) override {
        if (i == failingSlot) rt::raise(rt::kOverflow);
        calls << QStringLiteral("SendFrame %1 %2").arg(i).arg(QString::fromLatin1(frame));
    }

    rt::Integer count = 3;
    // Whether Connect gives the slot to the user (calling, state 1) as the control does.
    bool connectTakesSlot = false;
    // The slot whose SendFrame fails with error 6 (0: none), as the control's did
    // when a slot's frame count ran out.
    rt::Integer failingSlot = 0;
    QString ids[7];
    rt::Integer states[7] = {0, 0, 0, 0, 0, 0, 0};
    QStringList calls;
};

class RecordingCamera : public video::Camera {
public:
    bool present() const override { return true; }
    void Init() override { calls << QStringLiteral("Init"); }
    rt::Integer StartCapture() override {
        calls << QStringLiteral("StartCapture");
        return startResult;
    }
    void StopCapture() override { calls << QStringLiteral("StopCapture"); }
    void Destroy() override { calls << QStringLiteral("Destroy"); }
    void setAutoResize(bool on) override { calls << QStringLiteral("AutoResize %1").arg(on); }
    void setUseJPG(bool on) override { calls << QStringLiteral("useJPG %1").arg(on); }
    rt::Integer rate() const override { return m_rate; }
    void setRate(rt::Integer r) override {
        m_rate = r;
        calls << QStringLiteral("rate %1").arg(r);
    }
    void setUseCheckSame(bool on) override { calls << QStringLiteral("useCheckSame %1").arg(on); }
    QByteArray BitmapFormat() const override { return format; }

    // What StartCapture returns: 0 a camera started, 1 none.
    rt::Integer startResult = 0;
    QByteArray format;
    QStringList calls;

private:
    rt::Integer m_rate = 0;
};

// A loaded props plug-in that records its pane reports as "hidden pane" / "shown pane".
struct PaneReports : props::Plugin {
    void Rec_MSG(protocol::CommandFrame&) override {}
    void rec_state(rt::Integer kind, bool hidden, rt::Integer pane) override {
        if (kind == 2) reports << QStringLiteral("%1 %2").arg(hidden ? "hidden" : "shown").arg(pane);
    }
    QStringList reports;
};

// A client's video chat on a recording transport, with a loaded plug-in recording the
// pane reports, video on and the players me, ann, bob and cat at positions 0..3.
struct VideoFakes {
    explicit VideoFakes(Client& client) {
        auto t = std::make_unique<RecordingTransport>();
        transport = t.get();
        client.video.P2PSocket1 = std::move(t);
        auto p = std::make_unique<PaneReports>();
        plugin = p.get();
        client.props.Prop_Obj = std::move(p);
        client.props.Prop_GameDllState = 1;
        client.shell.g_bVideoOn = -1;
        const char* names[4] = {"me", "ann", "bob", "cat"};
        for (int i = 0; i < 4; ++i) client.table.Players[i].Name = QString::fromLatin1(names[i]);
    }
    RecordingTransport* transport = nullptr;
    PaneReports* plugin = nullptr;
};

} // namespace fakes
