// The SOCKS5 handshake on the game socket: the greeting, the user name and
// password, and the CONNECT to the game server. While it runs, received bytes
// wait in the proxy ring (the intake puts them there) and each arrival is judged
// here; once the proxy has connected us, the socket carries game frames.
// Greeting 05 02 00 02 (no authentication, or user and password; a double-byte
// character of either goes as 0), then an IPv4 CONNECT: a game server given by name
// is looked up here (at most 5 s) to its first IPv4 address. A reply is judged only
// when whole; a CONNECT reply of an unknown address type is refused, since where it
// ends cannot be told, and bytes behind it are the first game bytes. The wait for
// the proxy's connection is bounded (10 s). Both waits let events run: a connect
// begun meanwhile takes the socket over and the earlier one stops (m_proxyConnects).
// While the hidden reconnection runs a refusal shows no box: it is a failed attempt.
#include "client/client.h"
#include "protocol/command_catalogue.h"
#include "runtime/gbk.h"

#include <QHostAddress>
#include <QHostInfo>
#include <QObject>

#include <algorithm>
#include <memory>

namespace shell {
namespace {

constexpr int kProxyRingSize = 1024;
// How long the connection to the proxy, and the lookup of a game server given by
// name, may take before the attempt counts as failed.
constexpr std::int64_t kProxyConnectWaitMs = 10000;
constexpr std::int64_t kHostLookupWaitMs = 5000;

const QString kProxyRefused = QStringLiteral("请求代理失败！");
const QString kAuthRefused = QStringLiteral("代理服务器用户验证失败！");
const QString kConnectRefused = QStringLiteral("通过代理连接主站失败！");
const QString kProxyLinked = QStringLiteral("连接代理服务器成功！");

// The handshake goes on past a failed statement: a socket that cannot send, a
// closed socket, a lookup that fails.
template <typename F> void ignoreErrors(F&& statement) {
    try {
        statement();
    } catch (const rt::RuntimeError&) {}
}

// A character's byte on the wire: its single-byte code, 0 for a double-byte character.
rt::Byte ansiByte(QChar c) { return gbk::isSingleByte(c) ? static_cast<rt::Byte>(gbk::ansiCode(c)) : 0; }

// The four parts of a dotted IPv4 address ("10.0.0.1"), each 1-3 digits up to 255.
bool parseDottedIPv4(const QString& host, std::array<rt::Byte, 4>& out) {
    const QStringList parts = host.split(u'.');
    if (parts.size() != 4) return false;
    for (int i = 0; i < 4; ++i) {
        const QString& part = parts[i];
        if (part.isEmpty() || part.size() > 3) return false;
        int value = 0;
        for (QChar c : part) {
            if (c < u'0' || c > u'9') return false;
            value = value * 10 + (c.unicode() - u'0');
        }
        if (value > 255) return false;
        out[i] = static_cast<rt::Byte>(value);
    }
    return true;
}

// The address bytes of a host that is not a dotted address, part by part: a part
// that is missing or not a number 0-255 leaves its byte 0.
std::array<rt::Byte, 4> partsAsBytes(const QString& host) {
    std::array<rt::Byte, 4> out{};
    const QStringList parts = host.split(u'.');
    for (int i = 0; i < 4 && i < parts.size(); ++i) {
        ignoreErrors([&] {
            const rt::Integer value = rt::CIntText(parts[i]);
            if (value >= 0 && value <= 255) out[i] = static_cast<rt::Byte>(value);
        });
    }
    return out;
}

} // namespace

std::array<rt::Byte, 4> Shell::ProxyTargetAddress(const QString& host) {
    std::array<rt::Byte, 4> address{};
    if (parseDottedIPv4(host, address)) return address;

    // A name: looked up here, to IPv4, so that the proxy gets an address it can use.
    const platform::Services& services = m_client.services();
    struct Lookup {
        bool done = false;
        QHostAddress address;
    };
    auto lookup = std::make_shared<Lookup>();
    auto context = std::make_unique<QObject>();
    const int id = QHostInfo::lookupHost(host, context.get(), [lookup](const QHostInfo& info) {
        lookup->done = true;
        for (const QHostAddress& a : info.addresses()) {
            if (a.protocol() == QAbstractSocket::IPv4Protocol) {
                lookup->address = a;
                break;
            }
        }
    });
    const std::int64_t start = services.clock->milliseconds();
    while (!lookup->done && services.clock->milliseconds() - start < kHostLookupWaitMs) services.pacer->processEvents();
    if (!lookup->done) QHostInfo::abortHostLookup(id);
    if (lookup->address.isNull()) return partsAsBytes(host);
    const quint32 ip = lookup->address.toIPv4Address();
    return {static_cast<rt::Byte>(ip >> 24), static_cast<rt::Byte>(ip >> 16), static_cast<rt::Byte>(ip >> 8),
            static_cast<rt::Byte>(ip)};
}

void Shell::ResetProxyRing() {
    g_vProxyWrite = 0;
    g_lProxyRead = 0;
}

void Shell::ConnectViaProxy() {
    const platform::Services& services = m_client.services();
    platform::TcpSocket& sock = *services.gameSocket;
    const int connect = ++m_proxyConnects;
    ignoreErrors([&] { ResetNetBuffers(); });
    g_bLinkReady = 0;
    // Nothing goes to the proxy in the middle of the handshake, nor to the game
    // server ahead of the login frame at its end.
    beginConnection();
    ignoreErrors([&] { sock.Connect(ProxyHost, ProxyPort); });

    // The wait for the proxy's connection is bounded: a refusal, an error or the
    // time running out ends in the refusal of the proxy.
    const std::int64_t start = services.clock->milliseconds();
    while (sock.State() != platform::TcpSocket::Connected) {
        const int state = sock.State();
        if (state == platform::TcpSocket::Error || state == platform::TcpSocket::Closed ||
            services.clock->milliseconds() - start >= kProxyConnectWaitMs) {
            RefuseProxy(kProxyRefused);
            return;
        }
        services.pacer->processEvents();
        // A connect ordered meanwhile (the lobby's) now owns the socket and its handshake.
        if (m_proxyConnects != connect) return;
    }

    g_bLoginPending = -1;
    g_byProxyStep = 0;
    ResetProxyRing();
    g_byProxyStep = 1;
    SendProxyStep(g_byProxyStep);
    g_vWatchdogOn = true;
    g_vWatchdogTicks = 0;
}

void Shell::SendProxyStep(rt::Byte& step) {
    QByteArray request;
    switch (step) {
    case 1:
        // Version 5, two methods: none, and user name with password.
        request = QByteArray::fromHex("05020002");
        step = 2;
        break;
    case 3: {
        const ProxyCredentialsRecord& login = ProxyCredentials;
        request.append(char(1));
        request.append(static_cast<char>(login.UserLen));
        for (QChar c : login.User) request.append(static_cast<char>(ansiByte(c)));
        request.append(static_cast<char>(login.PasswordLen));
        for (QChar c : login.Password) request.append(static_cast<char>(ansiByte(c)));
        step = 4;
        break;
    }
    case 5: {
        // Version 5, CONNECT, reserved, IPv4 address, then the port high byte first.
        request = QByteArray::fromHex("05010001");
        std::array<rt::Byte, 4> address{};
        const int connect = m_proxyConnects;
        ignoreErrors([&] { address = ProxyTargetAddress(g_sServerHost); });
        // A connect ordered during the lookup has started a handshake of its own.
        if (m_proxyConnects != connect) return;
        for (rt::Byte b : address) request.append(static_cast<char>(b));
        const auto port = static_cast<std::uint16_t>(GameServerPort);
        request.append(static_cast<char>(port >> 8));
        request.append(static_cast<char>(port & 0xFF));
        step = 6;
        break;
    }
    default: break;
    }
    ResetProxyRing();
    if (!request.isEmpty()) ignoreErrors([&] { m_client.services().gameSocket->SendData(request); });
}

int Shell::ProxyReplyLength(rt::Byte step) const {
    const int waiting = static_cast<int>(rt::mod(g_vProxyWrite - g_lProxyRead + kProxyRingSize, kProxyRingSize));
    const auto at = [this](int i) { return g_byProxyRing[rt::mod(g_lProxyRead + i, kProxyRingSize)]; };
    // The method and authentication replies are two bytes.
    int length = 2;
    if (step == 6 && waiting >= 2 && at(0) == 5) {
        // A CONNECT reply: version, status, reserved, address type, address, port.
        if (waiting < 4) return 0;
        switch (at(3)) {
        case 1: length = 10; break;
        case 4: length = 22; break;
        case 3:
            if (waiting < 5) return 0;
            length = 7 + at(4);
            break;
        // An address type we do not know: no length to wait for; it is judged as it stands.
        default: length = 4; break;
        }
    }
    return waiting >= length ? length : 0;
}

void Shell::OnProxyReply(rt::Byte& step) {
    if (step != 2 && step != 4 && step != 6) return;
    // A reply is judged only once all of it has arrived.
    const int length = ProxyReplyLength(step);
    if (length == 0) return;
    const rt::Byte b0 = g_byProxyRing[g_lProxyRead];
    const rt::Byte b1 = g_byProxyRing[rt::mod(g_lProxyRead + 1, kProxyRingSize)];

    if (step == 2) {
        if (b0 == 5 && (b1 == 2 || b1 == 0)) {
            step = b1 == 2 ? 3 : 5;
            SendProxyStep(step);
        } else {
            RefuseProxy(kProxyRefused);
        }
        return;
    }
    if (step == 4) {
        if (b0 == 1 && b1 == 0) {
            step = 5;
            SendProxyStep(step);
        } else {
            RefuseProxy(kAuthRefused);
        }
        return;
    }
    // A reply whose address type we do not know is refused: where it ends, and so
    // where the game bytes begin, cannot be told.
    const rt::Byte addressType = g_byProxyRing[rt::mod(g_lProxyRead + 3, kProxyRingSize)];
    const bool knownAddress = addressType == 1 || addressType == 3 || addressType == 4;
    if (!(b0 == 5 && b1 == 0 && knownAddress)) {
        RefuseProxy(kConnectRefused);
        return;
    }

    // Linked: from here on received bytes are game frames. Bytes that came in the
    // same arrival behind the reply are the first of them.
    g_bLinkReady = -1;
    const int waiting = static_cast<int>(rt::mod(g_vProxyWrite - g_lProxyRead + kProxyRingSize, kProxyRingSize));
    QByteArray gameBytes;
    for (int i = length; i < waiting; ++i)
        gameBytes.append(static_cast<char>(g_byProxyRing[rt::mod(g_lProxyRead + i, kProxyRingSize)]));
    if (!gameBytes.isEmpty()) AppendToReceiveRing(gameBytes);

    ignoreErrors([&] { PostToLobby(LobbyMsgConnected); });
    ignoreErrors([&] {
        ui::ListBox& line = m_client.MainForm.Sysmsg[0];
        line.Clear();
        line.AddItem(kProxyLinked);
    });
    ignoreErrors([&] { m_client.services().gameSocket->SendData(protocol::frameBytes(LoginFrame)); });
    m_loginFrameDue = false;
    m_client.MainForm.TimerBong.setEnabled(true);
}

void Shell::RefuseProxy(const QString& text) {
    // Closed before the message box: a connect the lobby orders while the box is
    // open must not be closed when it goes.
    ignoreErrors([&] { m_client.services().gameSocket->Close(); });
    // While the reconnection runs a refusal is one failed attempt, as quiet as a
    // direct one: a box would stack at every attempt and stop the countdown.
    if (m_client.frmReconnect.isLoaded()) return;
    m_client.services().dialogs->messageBox(text, platform::Dialogs::Ok);
}

} // namespace shell
