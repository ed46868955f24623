#include "ocumo/p2p_socket.h"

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

int roundedPort(float port) { return static_cast<int>(rt::roundHalfEven(port)); }

} // namespace

P2PSocket::P2PSocket(Environment environment) : m_env(std::move(environment)) {
    TimerDriver& driver = m_env.timers ? *m_env.timers : systemTimerDriver();
    for (int i = 0; i < kSlots; ++i) {
        m_timers[i] = std::make_unique<LongTimer>(driver);
        m_timers[i]->Timer = [this, i] { Time_Out_Timer(i); };
        m_timers[i]->setInterval(i == 0 ? kLoginRepeatMs : kPeerTimerMs);
        m_timers[i]->setEnabled(0);
    }
    QObject::connect(&m_socket, &QUdpSocket::readyRead, &m_socket, [this] { Socket_DataArrival(); });
}

P2PSocket::P2PSocket() : P2PSocket(Environment{}) {}

P2PSocket::~P2PSocket() = default;

// --- Properties ---

rt::Long P2PSocket::ServerPort() const { return static_cast<rt::Long>(rt::roundHalfEven(m_serverPort)); }

QString P2PSocket::LocalHostName() const { return QHostInfo::localHostName(); }

rt::Long P2PSocket::Port() const {
    return m_socket.state() == QAbstractSocket::BoundState ? m_socket.localPort() : m_localPort;
}

void P2PSocket::setPort(rt::Long port) {
    m_socket.close();
    m_localPort = port;
    if (port != 0) ensureBound();
}

QString P2PSocket::localip() const {
    // The machine's own address, as a peer elsewhere would reach it; the loopback
    // address on a machine without another.
    for (const QHostAddress& address : QNetworkInterface::allAddresses()) {
        if (address.protocol() == QAbstractSocket::IPv4Protocol && !address.isLoopback())
            return address.toString();
    }
    return QStringLiteral("127.0.0.1");
}

void P2PSocket::setUserCount(rt::Integer count) {
    if (count < 1 || count > 6) {
        showMessage(kUserCountMessage);
        return;
    }
    m_userCount = count;
    for (int i = 1; i <= count; ++i) ResetUser(i);
}

QString P2PSocket::UserID(rt::Integer index) {
    if (index < 1 || index > m_userCount) {
        indexMessage(index);
        return {};
    }
    return m_users[index].UserID;
}

rt::Integer P2PSocket::state(rt::Integer index) const {
    rt::checkIndex(index, 0, kSlots - 1);
    return m_users[index].State;
}

// --- Methods ---

void P2PSocket::Login(const QString& userId) {
    if (userId.isEmpty()) return showMessage(kEmptyIdMessage);
    if (m_serverPort == 0) return showMessage(kNoServerMessage);
    ResetUser(0);
    m_users[0].UserID = userId;
    m_users[0].State = LinkPending;
    SendLogin();
}

rt::Integer P2PSocket::UserExit() {
    if (ownId().isEmpty() || m_users[0].State <= LinkPending) return 1;
    if (m_serverPort == 0) {
        showMessage(kNoServerMessage);
        return 2;
    }
    SendLogout();
    for (int i = 0; i < kSlots; ++i) ResetUser(i);
    return 0;
}

void P2PSocket::Connect(rt::Integer index, const QString& userId) {
    if (index < 1 || index > m_userCount) return indexMessage(index);
    if (userId.isEmpty()) return showMessage(kEmptyIdMessage);
    ResetUser(index);
    m_users[index].UserID = userId;
    m_users[index].State = LinkPending;
    if (m_users[0].State == LinkLoggedIn) SendCallRequest(userId);
}

void P2PSocket::Quit(rt::Integer index) {
    if (index < 1 || index > m_userCount) return indexMessage(index);
    ResetUser(index);
}

void P2PSocket::MakeFormat(rt::Integer uindex, const QByteArray& data) {
    rt::checkIndex(uindex, 0, kSlots - 1);
    if (ownId().isEmpty()) return;
    const qsizetype n = data.size() - 1; // without the buffer's extra byte
    if (n < 1) rt::raise(rt::kSubscriptOutOfRange);
    sendMedia(uindex, dg::format(ownId(), data.left(n)));
}

void P2PSocket::MakeRate(rt::Integer uindex, rt::Integer rate) {
    rt::checkIndex(uindex, 0, kSlots - 1);
    if (ownId().isEmpty()) return;
    sendMedia(uindex, dg::rate(ownId(), rate));
}

void P2PSocket::SendFrame(rt::Integer uindex, const QByteArray& data) {
    rt::checkIndex(uindex, 0, kSlots - 1);
    if (ownId().isEmpty()) return;
    UserSlot& slot = m_users[uindex];
    slot.frameNumber = rt::addInt(slot.frameNumber, 1);
    // An empty frame uses up its number and sends nothing.
    for (const QByteArray& fragment : cutFrame(slot.frameNumber, ownId(), data)) sendMedia(uindex, fragment);
}

// --- Slot operations ---

void P2PSocket::ResetUser(int i) {
    m_timers[i]->setEnabled(0);
    m_users[i] = UserSlot{};
    m_parts[i].reset();
    ClearPending(i);
    m_stage[i] = 0;
}

void P2PSocket::ClearPending(int i) {
    m_pending[i].repeats = 0;
    m_pending[i].pending = 0;
}

int P2PSocket::FindUser(const QString& id) const {
    for (int i = kSlots - 1; i >= 0; --i) {
        if (m_users[i].UserID == id) return i;
    }
    return -1;
}

int P2PSocket::FindOrAddUser(const QString& id) {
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

void P2PSocket::ensureBound() {
    if (m_socket.state() == QAbstractSocket::BoundState) return;
    const auto port = static_cast<quint16>(m_localPort >= 0 && m_localPort <= 65535 ? m_localPort : 0);
    m_socket.bind(QHostAddress::AnyIPv4, port);
}

std::optional<QHostAddress> P2PSocket::resolve(const QString& host) const {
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

void P2PSocket::sendTo(const QString& host, float port, const QByteArray& bytes) {
    ensureBound();
    const std::optional<QHostAddress> address = resolve(host);
    const int p = roundedPort(port);
    // Sending errors are ignored: an unknown host or an unusable port sends nothing.
    if (!address || p < 1 || p > 65535) return;
    m_socket.writeDatagram(bytes, *address, static_cast<quint16>(p));
}

void P2PSocket::storePending(int slot, const QString& host, float port, const QByteArray& bytes) {
    PendingSend& p = m_pending[slot];
    p.remoteHost = host;
    p.remotePort = port;
    p.bytes = bytes;
    p.repeats = 0;
    p.pending = 1;
}

void P2PSocket::resendPending(int slot) {
    PendingSend& p = m_pending[slot];
    sendTo(p.remoteHost, p.remotePort, p.bytes);
    p.repeats = rt::addInt(p.repeats, 1);
}

void P2PSocket::sendMedia(int slot, const QByteArray& bytes) {
    const UserSlot& u = m_users[slot];
    if (u.relayed)
        sendTo(u.relayAddress, u.relayPort, dg::relay(u.UserID, bytes));
    else
        sendTo(u.directAddress, u.directPort, bytes);
}

void P2PSocket::SendLogin() {
    sendTo(m_serverHost, m_serverPort, dg::bind());
    const QByteArray login = dg::login(ownId(), localip(), Port());
    sendTo(m_serverHost, m_serverPort, login);
    storePending(0, m_serverHost, m_serverPort, login);
    m_stage[0] = 1;
    m_timers[0]->setEnabled(-1);
}

void P2PSocket::SendLogout() {
    const QByteArray logout = dg::logout(ownId());
    sendTo(m_serverHost, m_serverPort, logout);
    sendTo(m_serverHost, m_serverPort, logout);
    m_users[0].State = LinkFree;
    m_timers[0]->setEnabled(0);
    if (StateChange) StateChange(LinkFree);
}

void P2PSocket::SendCallRequest(const QString& calleeId) {
    sendTo(m_serverHost, m_serverPort, dg::call(ownId(), calleeId));
}

void P2PSocket::SendHello(int slot) {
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

void P2PSocket::SendRelayProbe(int slot) {
    if (ownId().isEmpty()) return;
    const UserSlot& u = m_users[slot];
    sendTo(u.relayAddress, u.relayPort, dg::relay(u.UserID, dg::relayProbe(ownId(), u.relayName)));
}

void P2PSocket::ReportConnected(int slot) {
    const QByteArray report = dg::linkReport(ownId(), m_users[slot].UserID);
    sendTo(m_serverHost, m_serverPort, report);
    storePending(slot, m_serverHost, m_serverPort, report);
}

void P2PSocket::SendAnswer(int slot) {
    const UserSlot& u = m_users[slot];
    sendTo(u.directAddress, u.directPort, dg::answer(ownId()));
}

void P2PSocket::ReportAnswered(int slot) {
    const QByteArray report = dg::answered(ownId(), m_users[slot].UserID);
    sendTo(m_serverHost, m_serverPort, report);
    storePending(slot, m_serverHost, m_serverPort, report);
}

// --- Timers ---

void P2PSocket::Time_Out_Timer(int index) {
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
        default:
            break;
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
    default:
        timer.setEnabled(0);
        break;
    }
}

// --- Receiving ---

void P2PSocket::Socket_DataArrival() {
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

void P2PSocket::handleDatagram(const QByteArray& bytes, const QHostAddress& from, quint16 fromPort) {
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
    case dg::MsgRelayProbe:
        onRelayProbe(dg::bodyText(bytes), from, fromPort);
        break;
    case dg::MsgHello:
        onHello(dg::bodyText(bytes), from, fromPort);
        break;
    case dg::MsgAnswer:
        onAnswer(dg::bodyText(bytes), from, fromPort);
        break;
    case dg::MsgRelay:
        onEnvelope(bytes);
        break;
    case dg::MsgFrame:
        onFrame(bytes, from, fromPort);
        break;
    case dg::MsgFormat:
        onFormat(bytes, from, fromPort);
        break;
    case dg::MsgRate:
        onRate(bytes, from, fromPort);
        break;
    default: // 0, 1, 9, 12 (call failed), 18 and unknown kinds
        break;
    }
}

void P2PSocket::onLoginAcknowledged() {
    ClearPending(0);
    LongTimer& timer = *m_timers[0];
    timer.setEnabled(0);
    m_users[0].State = LinkLoggedIn;
    m_stage[0] = 2;
    timer.setInterval(kKeepAliveMs);
    timer.setEnabled(-1);
    if (StateChange) StateChange(LinkLoggedIn);
}

void P2PSocket::onUserLeft(const QString& id) {
    const int slot = FindUser(id);
    // A slot above UserCount is left as it is; remote data shows no message box.
    if (slot > 0 && slot <= m_userCount) ResetUser(slot);
}

void P2PSocket::onCall(int kind, const QString& text) {
    const std::optional<dg::AddressText> address = dg::parseAddressText(text);
    if (!address) return;
    const int slot = FindOrAddUser(address->id);
    if (slot == 0) return;
    UserSlot& u = m_users[slot];
    u.directAddress = address->address;
    u.directPort = static_cast<float>(address->port);
    SendHello(slot);
    if (m_stage[slot] == 0 && u.State < LinkDirect) {
        m_stage[slot] = kind == dg::MsgCall ? 1 : 2;
        m_timers[slot]->setEnabled(-1);
    }
}

void P2PSocket::onRelayProbe(const QString& text, const QHostAddress& from, quint16 fromPort) {
    const std::optional<dg::ProbeText> probe = dg::parseProbeText(text);
    if (!probe) return;
    const int slot = FindUser(probe->id);
    // A probe for the own login or for no peer is dropped.
    if (slot < 1) return;
    const int relaySlot = FindUser(probe->relayName);
    const bool fromRelayPeer = relaySlot > 0 && matches(m_users[relaySlot].directAddress,
                                                         m_users[relaySlot].directPort, from, fromPort);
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

void P2PSocket::onHello(const QString& id, const QHostAddress& from, quint16 fromPort) {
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

void P2PSocket::onAnswer(const QString& id, const QHostAddress& from, quint16 fromPort) {
    const int slot = FindUser(id);
    if (slot < 1 || m_users[slot].State < 1 || !fromPeer(slot, from, fromPort)) return;
    m_timers[slot]->setEnabled(0);
    m_users[slot].State = LinkAnswered;
    ReportAnswered(slot);
    m_stage[slot] = 4;
    m_timers[slot]->setEnabled(-1);
    if (UserStateChange) UserStateChange(static_cast<rt::Integer>(slot), LinkAnswered);
}

void P2PSocket::onEnvelope(const QByteArray& bytes) {
    const std::optional<dg::Envelope> envelope = dg::parseRelay(bytes);
    if (!envelope) return;
    const int slot = FindUser(envelope->targetId);
    // Relayed only to a peer linked in one of the own slots.
    if (slot < 1 || m_users[slot].State < LinkDirect) return;
    sendTo(m_users[slot].directAddress, m_users[slot].directPort, envelope->inner);
}

void P2PSocket::onFrame(const QByteArray& bytes, const QHostAddress& from, quint16 fromPort) {
    const std::optional<dg::Fragment> fragment = dg::parseFragment(bytes);
    if (!fragment) return;
    const int slot = FindUser(fragment->senderId);
    if (slot < 1 || !fromPeer(slot, from, fromPort)) return;
    std::optional<QByteArray> frame = m_parts[slot].take(*fragment);
    if (frame && DataArrival) DataArrival(static_cast<rt::Integer>(slot), *frame);
}

void P2PSocket::onFormat(const QByteArray& bytes, const QHostAddress& from, quint16 fromPort) {
    std::optional<dg::Format> format = dg::parseFormat(bytes);
    if (!format) return;
    const int slot = FindUser(format->senderId);
    if (slot < 1 || !fromPeer(slot, from, fromPort)) return;
    if (FormatChange) FormatChange(static_cast<rt::Integer>(slot), format->bytes);
}

void P2PSocket::onRate(const QByteArray& bytes, const QHostAddress& from, quint16 fromPort) {
    const std::optional<dg::Rate> rate = dg::parseRate(bytes);
    if (!rate) return;
    const int slot = FindUser(rate->senderId);
    if (slot < 1 || !fromPeer(slot, from, fromPort)) return;
    if (RateChange) RateChange(static_cast<rt::Integer>(slot), rate->rate);
}

bool P2PSocket::matches(const QString& host, float port, const QHostAddress& from, quint16 fromPort) const {
    if (roundedPort(port) != fromPort) return false;
    const std::optional<QHostAddress> address = resolve(host);
    return address && address->isEqual(from, QHostAddress::TolerantConversion);
}

bool P2PSocket::fromServer(const QHostAddress& from, quint16 fromPort) const {
    return matches(m_serverHost, m_serverPort, from, fromPort);
}

bool P2PSocket::fromPeer(int slot, const QHostAddress& from, quint16 fromPort) const {
    const UserSlot& u = m_users[slot];
    return matches(u.directAddress, u.directPort, from, fromPort) ||
           (u.relayed && matches(u.relayAddress, u.relayPort, from, fromPort)) || fromServer(from, fromPort);
}

// --- Messages ---

void P2PSocket::showMessage(const QString& text) const {
    if (m_env.messageBox)
        m_env.messageBox(text);
    else
        qWarning().noquote() << text;
}

void P2PSocket::indexMessage(rt::Integer index) const {
    showMessage(QStringLiteral("用户索引") + QString::number(index) + QStringLiteral("异常!!!"));
}

} // namespace ocumo
