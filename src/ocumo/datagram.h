// The datagrams of the peer-to-peer video transport: one kind byte, then the
// body. Builders give the bytes of each kind; parsers read a received datagram
// through a reader that never goes past its end and give nothing for a datagram
// that does not hold what its kind needs. The layouts, who sends each kind and
// the checks on its sender: docs/video-transport.md.
#pragma once

#include "runtime/runtime.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>

namespace ocumo::datagram {

enum Kind : std::uint8_t {
    RelayedHelloKind = 0, // the hello inside an envelope; every receiver ignores it
    MsgBind = 1,
    MsgLogin = 2,  // also the server's login acknowledgement
    MsgLogout = 3, // also the server's "user left"
    MsgKeepAlive = 9,
    MsgCall = 10, // also the server's incoming call
    MsgCallReturn = 11,
    MsgCallFailed = 12,
    MsgRelayProbe = 14,
    MsgHello = 15,
    MsgAnswer = 16, // to a peer, or the link report to the server
    MsgAnswered = 18,
    MsgFrame = 22,
    MsgFormat = 24,
    MsgRate = 25,
    MsgRelay = 100,
};

constexpr int kIdFieldSize = 16;
constexpr int kFragmentHeader = 23;
constexpr int kRelayHeader = 19;
constexpr int kFormatHeader = 19;
constexpr int kFragmentPayload = 1350;
constexpr int kLoginSize = 35;
// The name under which the video server relays.
inline const QString kServerRelayName = QStringLiteral("SERVER");

// --- Building ---

// An id written one byte per character (its ANSI code), zero-padded to 16 bytes.
// A character whose code takes more than one byte fails with an overflow error.
QByteArray idField(const QString& id);
// The id's bytes without padding (hello, answer, probe).
QByteArray idBytes(const QString& id);

QByteArray bind();
QByteArray login(const QString& ownId, const QString& localIp, int localPort);
QByteArray logout(const QString& ownId);
QByteArray keepAlive(const QString& ownId);
QByteArray call(const QString& ownId, const QString& calleeId);
QByteArray hello(const QString& ownId);
QByteArray answer(const QString& ownId);
// Kinds 16 and 18 to the server: own id field, peer id field.
QByteArray linkReport(const QString& ownId, const QString& peerId);
QByteArray answered(const QString& ownId, const QString& peerId);
// The inner message of a probe: kind 14, own id, "@", relay name.
QByteArray relayProbe(const QString& ownId, const QString& relayName);
// The inner message of a hello on a relayed link: kind 0, own id.
QByteArray relayedHello(const QString& ownId);
// Kind 100 around a complete inner datagram (at least one byte).
QByteArray relay(const QString& targetId, const QByteArray& inner);
QByteArray fragment(rt::Integer frameNumber, int partTotal, int partNumber, const QString& ownId, const char* payload,
                    int payloadLength);
// Kind 24 carrying n >= 1 format bytes, n - 1 in its length field.
QByteArray format(const QString& ownId, const QByteArray& formatBytes);
QByteArray rate(const QString& ownId, rt::Integer rate);

// --- Parsing ---

// Text of a body: decoded from GBK, leading and trailing spaces removed.
QString bodyText(const QByteArray& datagram);
// The id in a 16-byte field at `offset`; nothing when the field runs past the end.
std::optional<QString> idAt(const QByteArray& datagram, int offset);

// "id@address:port", split at the first "@" and the first ":" after it. Nothing
// for an empty id or a port that is not a number from 0 to 65535.
struct AddressText {
    QString id;
    QString address;
    double port = 0;
};
std::optional<AddressText> parseAddressText(const QString& text);

// "id@relay name" of a relay probe; nothing for an empty id.
struct ProbeText {
    QString id;
    QString relayName;
};
std::optional<ProbeText> parseProbeText(const QString& text);

struct Fragment {
    rt::Integer frameNumber = 0;
    int partTotal = 0;
    int partNumber = 0;
    QString senderId;
    QByteArray payload; // exactly the payload length field's bytes
};
// Nothing when the header or the payload runs past the datagram, the frame
// number does not fit a 16-bit signed count or the sender id is empty.
std::optional<Fragment> parseFragment(const QByteArray& datagram);

struct Format {
    QString senderId;
    QByteArray bytes;
};
// Nothing when the length runs past the datagram or is above 32767, or the
// sender id is empty.
std::optional<Format> parseFormat(const QByteArray& datagram);

struct Rate {
    QString senderId;
    rt::Integer rate = 0;
};
// Nothing when the rate is missing or the sender id is empty.
std::optional<Rate> parseRate(const QByteArray& datagram);

struct Envelope {
    QString targetId;
    QByteArray inner;
};
// Nothing when the inner message runs past the datagram or is itself an
// envelope: no envelope is passed on twice.
std::optional<Envelope> parseRelay(const QByteArray& datagram);

// The sender id inside a message that travels in an envelope (a probe, a frame,
// format, rate or a hello); nothing for any other kind or a malformed message.
std::optional<QString> relayedSender(const QByteArray& inner);

// A 16-bit little-endian number at `offset`; nothing past the end.
std::optional<int> u16At(const QByteArray& datagram, int offset);

} // namespace ocumo::datagram
