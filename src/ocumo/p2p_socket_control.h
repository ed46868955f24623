// The transport control behind "OcumoShow.P2PSocket": the login to the video
// server, the calls, hole punching with the server as relay when no direct path
// opens, frames, format and rate, all over one UDP socket. Seven long-interval
// timers Time_Out(0..6) repeat what each slot has pending.
#pragma once

#include "ocumo/datagram.h"
#include "ocumo/fragments.h"
#include "ocumo/long_timer.h"
#include "ocumo/p2p_socket.h"
#include "runtime/runtime.h"

#include <QByteArray>
#include <QHostAddress>
#include <QString>
#include <QUdpSocket>

#include <array>
#include <functional>
#include <memory>
#include <optional>

namespace ocumo {

class P2PSocketControl : public OcumoShow::P2PSocket {
public:
    // Link states of a slot; above 9 counts as linked.
    static constexpr rt::Integer LinkFree = 0;
    static constexpr rt::Integer LinkPending = 1;
    static constexpr rt::Integer LinkLoggedIn = 2;
    static constexpr rt::Integer LinkDirect = 10;
    static constexpr rt::Integer LinkRelayFallback = 11;
    static constexpr rt::Integer LinkRelayed = 14;
    static constexpr rt::Integer LinkAnswered = 15;

    static constexpr int kSlots = 7;
    static constexpr int kLoginRepeatMs = 400;
    static constexpr int kKeepAliveMs = 30000;
    static constexpr int kPeerTimerMs = 200;
    static constexpr int kLoginRepeats = 100;
    static constexpr int kHelloRepeats = 100;
    static constexpr int kLinkReportRepeats = 100;
    static constexpr int kAnsweredRepeats = 10;

    // The seams of the control: where its timers come from (Qt's when null), how
    // it shows a message to the user (an OK box; a warning on stderr when unset)
    // and where a failure caused by remote data goes (never a modal box).
    struct Environment {
        TimerDriver* timers = nullptr;
        std::function<void(const QString&)> messageBox;
        std::function<void(const QString&)> notice;
    };

    // The user and link of one slot.
    struct UserSlot {
        QString UserID;
        QString directAddress;
        float directPort = 0;
        rt::Integer relayed = 0;
        QString relayName;
        QString relayAddress;
        float relayPort = 0;
        rt::Integer frameNumber = 0;
        rt::Integer State = LinkFree;
    };

    // The one datagram of a slot that its timer repeats.
    struct PendingSend {
        QString remoteHost;
        float remotePort = 0;
        rt::Integer pending = 0;
        rt::Integer repeats = 0;
        QByteArray bytes;
    };

    P2PSocketControl();
    explicit P2PSocketControl(Environment environment);
    ~P2PSocketControl() override;
    P2PSocketControl(const P2PSocketControl&) = delete;
    P2PSocketControl& operator=(const P2PSocketControl&) = delete;

    const char* progId() const override { return kProgId; }

    // The members of the interface. A run-time error fails the call with
    // OcumoShow::CallFailed carrying its number.
    QString ServerHost() const override { return m_serverHost; }
    void setServerHost(const QString& host) override { m_serverHost = host; }
    int ServerPort() const override;
    void setServerPort(int port) override { m_serverPort = static_cast<float>(port); }
    QString LocalHostName() const override;
    int Port() const override;
    void setPort(int port) override;
    QString localip() const override;
    short UserCount() const override { return m_userCount; }
    void setUserCount(short count) override;
    QString UserID(short index) override;
    short state(short index) const override;

    void Login(const QString& userId) override;
    short UserExit() override;
    void Connect(short index, const QString& userId) override;
    void Quit(short index) override;
    void MakeFormat(short uindex, const QByteArray& data) override;
    void MakeRate(short uindex, short rate) override;
    void SendFrame(short uindex, const QByteArray& data) override;

    // --- Slot operations ---
    void ResetUser(int i);
    void ClearPending(int i);
    int FindUser(const QString& id) const;
    int FindOrAddUser(const QString& id);

    // The slots as they stand (for tests and diagnostics).
    const UserSlot& userSlot(int i) const { return m_users.at(i); }
    const PendingSend& pendingSend(int i) const { return m_pending.at(i); }
    rt::Integer LinkStage(int i) const { return m_stage.at(i); }
    const LongTimer& Time_Out(int i) const { return *m_timers.at(i); }

private:
    void Time_Out_Timer(int index);
    void Socket_DataArrival();
    void handleDatagram(const QByteArray& bytes, const QHostAddress& from, quint16 fromPort);

    void SendLogin();
    void SendLogout();
    void SendCallRequest(const QString& calleeId);
    void SendHello(int slot);
    void SendRelayProbe(int slot);
    void ReportConnected(int slot);
    void SendAnswer(int slot);
    void ReportAnswered(int slot);
    void resendPending(int slot);
    void storePending(int slot, const QString& host, float port, const QByteArray& bytes);
    // A frame, format or rate datagram: straight to the peer, or in an envelope
    // to the relay while the link is relayed.
    void sendMedia(int slot, const QByteArray& bytes);

    void onLoginAcknowledged();
    void onUserLeft(const QString& id);
    void onCall(int kind, const QString& text);
    // Whether a call for `slot` comes from a peer that began its link anew: from
    // another address than the slot's, or an incoming call on a linked slot.
    bool CallStartsNewLink(int slot, int kind, const datagram::AddressText& address) const;
    // The slot taken anew for the same peer: its link, its frames each way and
    // its reassembly start again, as for a fresh incoming call.
    void BeginNewLink(int slot);
    void onRelayProbe(const QString& text, const QHostAddress& from, quint16 fromPort);
    void onHello(const QString& id, const QHostAddress& from, quint16 fromPort);
    void onAnswer(const QString& id, const QHostAddress& from, quint16 fromPort);
    void onEnvelope(const QByteArray& bytes);
    void onFrame(const QByteArray& bytes, const QHostAddress& from, quint16 fromPort);
    void onFormat(const QByteArray& bytes, const QHostAddress& from, quint16 fromPort);
    void onRate(const QByteArray& bytes, const QHostAddress& from, quint16 fromPort);

    // Whether a datagram from `from` may speak for the peer of `slot`: it comes
    // from the peer's known address, its relay or the video server.
    bool fromPeer(int slot, const QHostAddress& from, quint16 fromPort) const;
    bool fromServer(const QHostAddress& from, quint16 fromPort) const;
    bool matches(const QString& host, float port, const QHostAddress& from, quint16 fromPort) const;

    // The socket, as the transport uses it: a destination set before each send.
    void sendTo(const QString& host, float port, const QByteArray& bytes);
    void ensureBound();
    std::optional<QHostAddress> resolve(const QString& host) const;

    void showMessage(const QString& text) const;
    void notice(const QString& text) const;
    static QString indexText(short index);
    void indexMessage(short index) const;
    const QString& ownId() const { return m_users[0].UserID; }

    Environment m_env;
    QString m_serverHost;
    float m_serverPort = 0;
    rt::Integer m_userCount = 6;
    rt::Long m_localPort = 0;

    std::array<UserSlot, kSlots> m_users;
    std::array<PendingSend, kSlots> m_pending;
    std::array<rt::Integer, kSlots> m_stage{};
    std::array<FrameParts, kSlots> m_parts;
    std::array<std::unique_ptr<LongTimer>, kSlots> m_timers;

    QUdpSocket m_socket;
    mutable QString m_resolvedName;
    mutable std::optional<QHostAddress> m_resolvedAddress;
};

} // namespace ocumo
