// P2PSocket: the library's peer-to-peer transport control. It logs in to the
// video server under a user id, links up to six peers by id (hole punching, with
// the server as relay when no direct path opens) and carries video frames, the
// video format and the frame rate to and from them, all over one UDP socket.
// Seven long-interval timers Time_Out(0..6) repeat what each slot has pending.
#pragma once

#include "ocumo/fragments.h"
#include "ocumo/long_timer.h"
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

class P2PSocket {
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

    // The seams of the control: where its timers come from (Qt's when null) and
    // how it shows a message to the user (an OK box; a warning on stderr when unset).
    struct Environment {
        TimerDriver* timers = nullptr;
        std::function<void(const QString&)> messageBox;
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

    P2PSocket();
    explicit P2PSocket(Environment environment);
    ~P2PSocket();
    P2PSocket(const P2PSocket&) = delete;
    P2PSocket& operator=(const P2PSocket&) = delete;

    // --- Properties ---
    const QString& ServerHost() const { return m_serverHost; }
    void setServerHost(const QString& host) { m_serverHost = host; }
    rt::Long ServerPort() const;
    void setServerPort(rt::Long port) { m_serverPort = static_cast<float>(port); }
    QString LocalHostName() const;
    rt::Long Port() const;
    void setPort(rt::Long port);
    QString localip() const;
    rt::Integer UserCount() const { return m_userCount; }
    void setUserCount(rt::Integer count);
    QString UserID(rt::Integer index);
    rt::Integer state(rt::Integer index) const;

    // --- Methods ---
    void Login(const QString& userId);
    rt::Integer UserExit();
    void Connect(rt::Integer index, const QString& userId);
    void Quit(rt::Integer index);
    void MakeFormat(rt::Integer uindex, const QByteArray& data);
    void MakeRate(rt::Integer uindex, rt::Integer rate);
    void SendFrame(rt::Integer uindex, const QByteArray& data);

    // --- Events ---
    std::function<void(rt::Integer index, QByteArray& data)> DataArrival;
    std::function<void(rt::Integer state)> StateChange;
    std::function<void(rt::Integer index, rt::Integer state)> UserStateChange;
    std::function<void(rt::Integer index, QByteArray& data)> FormatChange;
    std::function<void(rt::Integer index, rt::Integer rate)> RateChange;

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
    void indexMessage(rt::Integer index) const;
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
