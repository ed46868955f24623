#include "ocumo/p2p_socket_control.h"

#include "ocumo/control_classes.h"
#include "ocumo/datagram.h"

#include <QHostInfo>
#include <QNetworkDatagram>
#include <QNetworkInterface>
#include <QtDebug>

#include <cmath>

namespace ocumo {

namespace dg = datagram;

namespace {

const QString kEmptyIdMessage = QStringLiteral("异常: 用户名为空!!!");
const QString kNoServerMessage = QStringLiteral("异常: 请先设置远程服务器地址和端口!!!");
const QString kUserCountMessage = QStringLiteral("用户数目超过限制!!!");

// A port as the socket takes it; -1 for a value that no port can be.
int roundedPort(float port) {
    const double rounded = rt::roundHalfEven(port);
    return rounded >= 0 && rounded <= 65535 ? static_cast<int>(rounded) : -1;
}

// Runs a member's work; a run-time error fails the call with its number.
template <typename F> auto guarded(F work) {
    try {
        return work();
    } catch (const rt::RuntimeError& e) { throw OcumoShow::CallFailed(e.number()); }
}

} // namespace

P2PSocketControl::P2PSocketControl(Environment environment) : m_env(std::move(environment)) {
    TimerDriver& driver = m_env.timers ? *m_env.timers : systemTimerDriver();
    for (int i = 0; i < kSlots; ++i) {
        m_timers[i] = std::make_unique<LongTimer>(driver);
        m_timers[i]->Timer = [this, i] {
            try {
                Time_Out_Timer(i);
            } catch (const rt::RuntimeError&) {
                // A repeat that cannot be built is not sent.
            }
        };
        m_timers[i]->setInterval(i == 0 ? kLoginRepeatMs : kPeerTimerMs);
        m_timers[i]->setEnabled(0);
    }
    QObject::connect(&m_socket, &QUdpSocket::readyRead, &m_socket, [this] { Socket_DataArrival(); });
}

P2PSocketControl::P2PSocketControl() : P2PSocketControl(Environment{}) {}

P2PSocketControl::~P2PSocketControl() = default;

// --- Properties ---

int P2PSocketControl::ServerPort() const {
    return guarded([&] { return rt::CLng(static_cast<double>(m_serverPort)); });
}

QString P2PSocketControl::LocalHostName() const { return QHostInfo::localHostName(); }

int P2PSocketControl::Port() const {
    return m_socket.state() == QAbstractSocket::BoundState ? m_socket.localPort() : m_localPort;
}

void P2PSocketControl::setPort(int port) {
    m_socket.close();
    m_localPort = port;
    if (port != 0) ensureBound();
}

QString P2PSocketControl::localip() const {
    // The machine's own address, as a peer elsewhere would reach it; the loopback
    // address on a machine without another.
    for (const QHostAddress& address : QNetworkInterface::allAddresses()) {
        if (address.protocol() == QAbstractSocket::IPv4Protocol && !address.isLoopback()) return address.toString();
    }
    return QStringLiteral("127.0.0.1");
}

void P2PSocketControl::setUserCount(short count) {
    if (count < 1 || count > 6) {
        showMessage(kUserCountMessage);
        return;
    }
    m_userCount = count;
    for (int i = 1; i <= count; ++i) ResetUser(i);
}

QString P2PSocketControl::UserID(short index) {
    // Every peer slot can be read, also one above UserCount that an incoming
    // call took: reading shows no message.
    if (index < 1 || index >= kSlots) {
        indexMessage(index);
        return {};
    }
    return m_users[index].UserID;
}

short P2PSocketControl::state(short index) const {
    return guarded([&] {
        rt::checkIndex(index, 0, kSlots - 1);
        return m_users[index].State;
    });
}

// --- Methods ---

void P2PSocketControl::Login(const QString& userId) {
    if (userId.isEmpty()) return showMessage(kEmptyIdMessage);
    if (m_serverPort == 0) return showMessage(kNoServerMessage);
    ResetUser(0);
    m_users[0].UserID = userId;
    m_users[0].State = LinkPending;
    guarded([&] { SendLogin(); });
}

short P2PSocketControl::UserExit() {
    if (ownId().isEmpty() || m_users[0].State <= LinkPending) return 1;
    if (m_serverPort == 0) {
        showMessage(kNoServerMessage);
        return 2;
    }
    SendLogout();
    for (int i = 0; i < kSlots; ++i) ResetUser(i);
    return 0;
}

void P2PSocketControl::Connect(short index, const QString& userId) {
    if (index < 1 || index > m_userCount) return indexMessage(index);
    if (userId.isEmpty()) return showMessage(kEmptyIdMessage);
    ResetUser(index);
    m_users[index].UserID = userId;
    m_users[index].State = LinkPending;
    if (m_users[0].State == LinkLoggedIn) guarded([&] { SendCallRequest(userId); });
}

void P2PSocketControl::Quit(short index) {
    if (index < 1 || index > m_userCount) return indexMessage(index);
    ResetUser(index);
}

void P2PSocketControl::MakeFormat(short uindex, const QByteArray& data) {
    guarded([&] {
        rt::checkIndex(uindex, 0, kSlots - 1);
        if (ownId().isEmpty()) return;
        const qsizetype n = data.size() - 1; // without the buffer's extra byte
        if (n < 1) rt::raise(rt::kSubscriptOutOfRange);
        sendMedia(uindex, dg::format(ownId(), data.left(n)));
    });
}

void P2PSocketControl::MakeRate(short uindex, short rate) {
    guarded([&] {
        rt::checkIndex(uindex, 0, kSlots - 1);
        if (ownId().isEmpty()) return;
        sendMedia(uindex, dg::rate(ownId(), rate));
    });
}

void P2PSocketControl::SendFrame(short uindex, const QByteArray& data) {
    guarded([&] {
        rt::checkIndex(uindex, 0, kSlots - 1);
        if (ownId().isEmpty()) return;
        // A frame of more parts than a receiver joins is not sent; it uses no number.
        if (partCount(data.size()) > FrameParts::kMaxPart) return;
        UserSlot& slot = m_users[uindex];
        slot.frameNumber = nextFrameNumber(slot.frameNumber);
        // An empty frame uses up its number and sends nothing.
        for (const QByteArray& fragment : cutFrame(slot.frameNumber, ownId(), data)) sendMedia(uindex, fragment);
    });
}

// --- Slot operations ---

void P2PSocketControl::ResetUser(int i) {
    m_timers[i]->setEnabled(0);
    m_users[i] = UserSlot{};
    m_parts[i].reset();
    ClearPending(i);
    m_stage[i] = 0;
}

void P2PSocketControl::ClearPending(int i) {
    m_pending[i].repeats = 0;
    m_pending[i].pending = 0;
}

int P2PSocketControl::FindUser(const QString& id) const {
    for (int i = kSlots - 1; i >= 0; --i) {
        if (m_users[i].UserID == id) return i;
    }
    return -1;
}

int P2PSocketControl::FindOrAddUser(const QString& id) {
    for (int i = kSlots - 1; i >= 1; --i) {
        if (m_users[i].UserID == id) return i;
    }
    for (int i = 1; i < kSlots; ++i) {
        if (m_users[i].State == LinkFree) {
            ResetUser(i);
            m_users[i].State = LinkPending;
            m_users[i].UserID = id;
            return i;
        }
    }
    return 0;
}

// --- Sending ---

void P2PSocketControl::ensureBound() {
    if (m_socket.state() == QAbstractSocket::BoundState) return;
    const auto port = static_cast<quint16>(m_localPort >= 0 && m_localPort <= 65535 ? m_localPort : 0);
    m_socket.bind(QHostAddress::AnyIPv4, port);
}

std::optional<QHostAddress> P2PSocketControl::resolve(const QString& host) const {
    if (host.isEmpty()) return std::nullopt;
    QHostAddress literal;
    if (literal.setAddress(host)) return literal;
    if (host != m_resolvedName) {
        // A name is looked up once and kept, as the socket control does for its
        // remote host.
        m_resolvedName = host;
        m_resolvedAddress.reset();
        for (const QHostAddress& a : QHostInfo::fromName(host).addresses()) {
            if (a.protocol() == QAbstractSocket::IPv4Protocol) {
                m_resolvedAddress = a;
                break;
            }
        }
    }
    return m_resolvedAddress;
}

void P2PSocketControl::sendTo(const QString& host, float port, const QByteArray& bytes) {
    ensureBound();
    const std::optional<QHostAddress> address = resolve(host);
    const int p = roundedPort(port);
    // Sending errors are ignored: an unknown host or an unusable port sends nothing.
    if (!address || p < 1 || p > 65535) return;
    m_socket.writeDatagram(bytes, *address, static_cast<quint16>(p));
}

void P2PSocketControl::storePending(int slot, const QString& host, float port, const QByteArray& bytes) {
    PendingSend& p = m_pending[slot];
    p.remoteHost = host;
    p.remotePort = port;
    p.bytes = bytes;
    p.repeats = 0;
    p.pending = 1;
}

void P2PSocketControl::resendPending(int slot) {
    PendingSend& p = m_pending[slot];
    sendTo(p.remoteHost, p.remotePort, p.bytes);
    p.repeats = rt::addInt(p.repeats, 1);
}

void P2PSocketControl::sendMedia(int slot, const QByteArray& bytes) {
    const UserSlot& u = m_users[slot];
    if (u.relayed)
        sendTo(u.relayAddress, u.relayPort, dg::relay(u.UserID, bytes));
    else
        sendTo(u.directAddress, u.directPort, bytes);
}

void P2PSocketControl::SendLogin() {
    sendTo(m_serverHost, m_serverPort, dg::bind());
    const QByteArray login = dg::login(ownId(), localip(), Port());
    sendTo(m_serverHost, m_serverPort, login);
    storePending(0, m_serverHost, m_serverPort, login);
    // Every login repeats at the short interval until acknowledged, also after
    // an earlier login left the timer at the keep-alive interval.
    m_stage[0] = 1;
    m_timers[0]->setEnabled(0);
    m_timers[0]->setInterval(kLoginRepeatMs);
    m_timers[0]->setEnabled(-1);
}

void P2PSocketControl::SendLogout() {
    const QByteArray logout = dg::logout(ownId());
    sendTo(m_serverHost, m_serverPort, logout);
    sendTo(m_serverHost, m_serverPort, logout);
    m_users[0].State = LinkFree;
    m_timers[0]->setEnabled(0);
    if (StateChange) StateChange(LinkFree);
}

void P2PSocketControl::SendCallRequest(const QString& calleeId) {
    sendTo(m_serverHost, m_serverPort, dg::call(ownId(), calleeId));
}

void P2PSocketControl::SendHello(int slot) {
    if (ownId().isEmpty()) return;
    const UserSlot& u = m_users[slot];
    if (!u.relayed) {
        const QByteArray hello = dg::hello(ownId());
        sendTo(u.directAddress, u.directPort, hello);
        storePending(slot, u.directAddress, u.directPort, hello);
    } else {
        const QByteArray envelope = dg::relay(u.UserID, dg::relayedHello(ownId()));
        sendTo(u.relayAddress, u.relayPort, envelope);
        storePending(slot, u.relayAddress, u.relayPort, envelope);
    }
}

void P2PSocketControl::SendRelayProbe(int slot) {
    if (ownId().isEmpty()) return;
    const UserSlot& u = m_users[slot];
    sendTo(u.relayAddress, u.relayPort, dg::relay(u.UserID, dg::relayProbe(ownId(), u.relayName)));
}

void P2PSocketControl::ReportConnected(int slot) {
    const QByteArray report = dg::linkReport(ownId(), m_users[slot].UserID);
    sendTo(m_serverHost, m_serverPort, report);
    storePending(slot, m_serverHost, m_serverPort, report);
}

void P2PSocketControl::SendAnswer(int slot) {
    const UserSlot& u = m_users[slot];
    sendTo(u.directAddress, u.directPort, dg::answer(ownId()));
}

void P2PSocketControl::ReportAnswered(int slot) {
    const QByteArray report = dg::answered(ownId(), m_users[slot].UserID);
    sendTo(m_serverHost, m_serverPort, report);
    storePending(slot, m_serverHost, m_serverPort, report);
}

// --- Timers ---

void P2PSocketControl::Time_Out_Timer(int index) {
    LongTimer& timer = *m_timers[index];
    PendingSend& pending = m_pending[index];
    if (index == 0) {
        switch (m_stage[0]) {
        case 1:
            if (!pending.pending) {
                timer.setEnabled(0);
            } else if (pending.repeats < kLoginRepeats) {
                resendPending(0);
            } else {
                // The server never answered: the login is given up.
                ClearPending(0);
                m_users[0].State = LinkFree;
                if (StateChange) StateChange(LinkFree);
                m_timers[0]->setEnabled(0);
            }
            break;
        case 2:
            if (m_users[0].State >= LinkLoggedIn && !ownId().isEmpty())
                sendTo(m_serverHost, m_serverPort, dg::keepAlive(ownId()));
            break;
        default: break;
        }
        return;
    }

    switch (m_stage[index]) {
    case 1:
    case 2:
        if (!pending.pending) {
            timer.setEnabled(0);
        } else if (pending.repeats < kHelloRepeats) {
            resendPending(index);
        } else {
            // No hello got through: the link goes through the video server.
            UserSlot& u = m_users[index];
            u.relayAddress = m_serverHost;
            u.relayPort = m_serverPort;
            u.relayName = dg::kServerRelayName;
            u.relayed = -1;
            u.State = LinkRelayFallback;
            timer.setInterval(kPeerTimerMs);
            timer.setEnabled(0);
            SendRelayProbe(index);
            ClearPending(index);
        }
        break;
    case 3:
    case 4: {
        const int limit = m_stage[index] == 3 ? kLinkReportRepeats : kAnsweredRepeats;
        if (pending.pending && pending.repeats < limit)
            resendPending(index);
        else
            timer.setEnabled(0);
        break;
    }
    default: timer.setEnabled(0); break;
    }
}

// --- Receiving ---

void P2PSocketControl::Socket_DataArrival() {
    while (m_socket.hasPendingDatagrams()) {
        const QNetworkDatagram datagram = m_socket.receiveDatagram();
        if (!datagram.isValid()) break;
        try {
            handleDatagram(datagram.data(), datagram.senderAddress(), static_cast<quint16>(datagram.senderPort()));
        } catch (const rt::RuntimeError&) {
            // A datagram whose contents fail is dropped without a report.
        }
    }
}

void P2PSocketControl::handleDatagram(const QByteArray& bytes, const QHostAddress& from, quint16 fromPort) {
    if (bytes.size() < 2) return;
    const int kind = static_cast<unsigned char>(bytes[0]);
    switch (kind) {
    case dg::MsgLogin:
        if (fromServer(from, fromPort)) onLoginAcknowledged();
        break;
    case dg::MsgLogout:
        if (fromServer(from, fromPort)) onUserLeft(dg::bodyText(bytes));
        break;
    case dg::MsgCall:
    case dg::MsgCallReturn:
        if (fromServer(from, fromPort)) onCall(kind, dg::bodyText(bytes));
        break;
    case dg::MsgRelayProbe: onRelayProbe(dg::bodyText(bytes), from, fromPort); break;
    case dg::MsgHello: onHello(dg::bodyText(bytes), from, fromPort); break;
    case dg::MsgAnswer: onAnswer(dg::bodyText(bytes), from, fromPort); break;
    case dg::MsgRelay:
        if (fromServer(from, fromPort)) onEnvelope(bytes);
        break;
    case dg::MsgFrame: onFrame(bytes, from, fromPort); break;
    case dg::MsgFormat: onFormat(bytes, from, fromPort); break;
    case dg::MsgRate: onRate(bytes, from, fromPort); break;
    default: // 0, 1, 9, 12 (call failed), 18 and unknown kinds
        break;
    }
}

void P2PSocketControl::onLoginAcknowledged() {
    ClearPending(0);
    LongTimer& timer = *m_timers[0];
    timer.setEnabled(0);
    m_users[0].State = LinkLoggedIn;
    m_stage[0] = 2;
    timer.setInterval(kKeepAliveMs);
    timer.setEnabled(-1);
    if (StateChange) StateChange(LinkLoggedIn);
}

void P2PSocketControl::onUserLeft(const QString& id) {
    const int slot = FindUser(id);
    if (slot < 1) return;
    // A slot above UserCount is left as it is; remote data shows no message box.
    if (slot > m_userCount) return notice(indexText(static_cast<short>(slot)));
    ResetUser(slot);
}

bool P2PSocketControl::CallStartsNewLink(int slot, int kind, const dg::AddressText& address) const {
    const UserSlot& u = m_users[slot];
    const bool moved =
        !u.directAddress.isEmpty() && (u.directAddress != address.address || roundedPort(u.directPort) != address.port);
    // A caller has reset its own end of the link: its count starts again.
    return moved || (kind == dg::MsgCall && u.State >= LinkDirect);
}

void P2PSocketControl::BeginNewLink(int slot) {
    const QString id = m_users[slot].UserID;
    ResetUser(slot);
    m_users[slot].UserID = id;
    m_users[slot].State = LinkPending;
}

void P2PSocketControl::onCall(int kind, const QString& text) {
    const std::optional<dg::AddressText> address = dg::parseAddressText(text);
    if (!address) return;
    const int slot = FindOrAddUser(address->id);
    if (slot == 0) return;
    if (CallStartsNewLink(slot, kind, *address)) BeginNewLink(slot);
    UserSlot& u = m_users[slot];
    u.directAddress = address->address;
    u.directPort = static_cast<float>(address->port);
    SendHello(slot);
    if (m_stage[slot] == 0 && u.State < LinkDirect) {
        m_stage[slot] = kind == dg::MsgCall ? 1 : 2;
        m_timers[slot]->setEnabled(-1);
    }
}

void P2PSocketControl::onRelayProbe(const QString& text, const QHostAddress& from, quint16 fromPort) {
    const std::optional<dg::ProbeText> probe = dg::parseProbeText(text);
    if (!probe) return;
    const int slot = FindUser(probe->id);
    // A probe for the own login or for no peer is dropped.
    if (slot < 1) return;
    const int relaySlot = FindUser(probe->relayName);
    const bool fromRelayPeer =
        relaySlot > 0 && matches(m_users[relaySlot].directAddress, m_users[relaySlot].directPort, from, fromPort);
    if (!fromPeer(slot, from, fromPort) && !fromRelayPeer) return;
    UserSlot& u = m_users[slot];
    if (relaySlot == -1) {
        u.relayAddress = m_serverHost;
        u.relayPort = m_serverPort;
    }
    m_timers[slot]->setEnabled(0);
    ClearPending(slot);
    u.relayName = probe->relayName;
    u.relayed = -1;
    u.State = LinkRelayed;
    if (UserStateChange) UserStateChange(static_cast<rt::Integer>(slot), LinkRelayed);
}

void P2PSocketControl::onHello(const QString& id, const QHostAddress& from, quint16 fromPort) {
    const int slot = FindUser(id);
    if (slot < 1) return;
    UserSlot& u = m_users[slot];
    if (u.State < 1 || u.State > 9 || !fromPeer(slot, from, fromPort)) return;
    u.relayed = 0;
    u.State = LinkDirect;
    m_timers[slot]->setEnabled(0);
    ReportConnected(slot);
    SendAnswer(slot);
    m_stage[slot] = 3;
    m_timers[slot]->setEnabled(-1);
}

void P2PSocketControl::onAnswer(const QString& id, const QHostAddress& from, quint16 fromPort) {
    const int slot = FindUser(id);
    if (slot < 1 || m_users[slot].State < 1 || !fromPeer(slot, from, fromPort)) return;
    // The peer answered our hello, but its own hello came before its call told us its
    // address, was dropped, and is not sent again: answered back, it knows our datagrams
    // reach it, and both ends send at the full rate.
    const UserSlot& u = m_users[slot];
    if (u.State < LinkDirect && matches(u.directAddress, u.directPort, from, fromPort)) SendAnswer(slot);
    m_timers[slot]->setEnabled(0);
    m_users[slot].State = LinkAnswered;
    ReportAnswered(slot);
    m_stage[slot] = 4;
    m_timers[slot]->setEnabled(-1);
    if (UserStateChange) UserStateChange(static_cast<rt::Integer>(slot), LinkAnswered);
}

void P2PSocketControl::onEnvelope(const QByteArray& bytes) {
    const std::optional<dg::Envelope> envelope = dg::parseRelay(bytes);
    if (!envelope) return;
    const int slot = FindUser(envelope->targetId);
    // Relayed only to a peer linked in one of the own slots.
    if (slot < 1 || m_users[slot].State < LinkDirect) return;
    sendTo(m_users[slot].directAddress, m_users[slot].directPort, envelope->inner);
}

void P2PSocketControl::onFrame(const QByteArray& bytes, const QHostAddress& from, quint16 fromPort) {
    const std::optional<dg::Fragment> fragment = dg::parseFragment(bytes);
    if (!fragment) return;
    const int slot = FindUser(fragment->senderId);
    if (slot < 1 || !fromPeer(slot, from, fromPort)) return;
    std::optional<QByteArray> frame = m_parts[slot].take(*fragment);
    if (frame && DataArrival) DataArrival(static_cast<rt::Integer>(slot), *frame);
}

void P2PSocketControl::onFormat(const QByteArray& bytes, const QHostAddress& from, quint16 fromPort) {
    std::optional<dg::Format> format = dg::parseFormat(bytes);
    if (!format) return;
    const int slot = FindUser(format->senderId);
    if (slot < 1 || !fromPeer(slot, from, fromPort)) return;
    if (FormatChange) FormatChange(static_cast<rt::Integer>(slot), format->bytes);
}

void P2PSocketControl::onRate(const QByteArray& bytes, const QHostAddress& from, quint16 fromPort) {
    const std::optional<dg::Rate> rate = dg::parseRate(bytes);
    if (!rate) return;
    const int slot = FindUser(rate->senderId);
    if (slot < 1 || !fromPeer(slot, from, fromPort)) return;
    if (RateChange) RateChange(static_cast<rt::Integer>(slot), rate->rate);
}

bool P2PSocketControl::matches(const QString& host, float port, const QHostAddress& from, quint16 fromPort) const {
    if (roundedPort(port) != fromPort) return false;
    const std::optional<QHostAddress> address = resolve(host);
    return address && address->isEqual(from, QHostAddress::TolerantConversion);
}

bool P2PSocketControl::fromServer(const QHostAddress& from, quint16 fromPort) const {
    return matches(m_serverHost, m_serverPort, from, fromPort);
}

bool P2PSocketControl::fromPeer(int slot, const QHostAddress& from, quint16 fromPort) const {
    const UserSlot& u = m_users[slot];
    return matches(u.directAddress, u.directPort, from, fromPort) ||
           (u.relayed && matches(u.relayAddress, u.relayPort, from, fromPort)) || fromServer(from, fromPort);
}

// --- Messages ---

void P2PSocketControl::showMessage(const QString& text) const {
    if (m_env.messageBox)
        m_env.messageBox(text);
    else
        qWarning().noquote() << text;
}

void P2PSocketControl::notice(const QString& text) const {
    if (m_env.notice) m_env.notice(text);
}

QString P2PSocketControl::indexText(short index) {
    return QStringLiteral("用户索引") + QString::number(index) + QStringLiteral("异常!!!");
}

void P2PSocketControl::indexMessage(short index) const { showMessage(indexText(index)); }

} // namespace ocumo

// --- The control on a container's Host ---

namespace ocumo {
namespace {

// An inner timer on one of the host's timers.
class HostTickTimer : public IntervalTickTimer {
public:
    explicit HostTickTimer(std::unique_ptr<OcumoShow::HostTimer> timer) : m_timer(std::move(timer)) {
        m_timer->Timer = [this] {
            if (onTick) onTick();
        };
    }

private:
    void apply(int milliseconds) override { m_timer->setInterval(milliseconds); }

    std::unique_ptr<OcumoShow::HostTimer> m_timer;
};

class HostTimerDriver : public TimerDriver {
public:
    explicit HostTimerDriver(OcumoShow::Host& host) : m_host(host) {}
    std::unique_ptr<TickTimer> createTimer() override { return std::make_unique<HostTickTimer>(m_host.createTimer()); }

private:
    OcumoShow::Host& m_host;
};

// The control with the timer driver it was made on.
class HostedTransport {
public:
    explicit HostedTransport(OcumoShow::Host& host) : timers(host) {}
    HostTimerDriver timers;
};

class TransportOnHost : private HostedTransport, public P2PSocketControl {
public:
    explicit TransportOnHost(OcumoShow::Host& host)
        : HostedTransport(host),
          P2PSocketControl(Environment{&timers,
                                       [&host](const QString& text) { host.messageBox(text, OcumoShow::Host::NoIcon); },
                                       [&host](const QString& text) { host.notice(text); }}) {}
};

} // namespace
} // namespace ocumo

namespace OcumoShow {

Control* createTransportControl(Host& host) { return new ::ocumo::TransportOnHost(host); }

} // namespace OcumoShow
