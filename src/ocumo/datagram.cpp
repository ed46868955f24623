#include "ocumo/datagram.h"

#include "runtime/gbk.h"
#include "runtime/strings.h"

namespace ocumo::datagram {

namespace {

// Reads a datagram front to back; a read past the end gives nothing and marks
// the reader short, so a parser checks once at the end.
class Reader {
public:
    Reader(const QByteArray& bytes, int offset) : m_bytes(bytes), m_pos(offset) {}

    int byte() {
        if (!need(1)) return 0;
        return static_cast<unsigned char>(m_bytes[m_pos++]);
    }
    int u16() {
        const int low = byte();
        return low | (byte() << 8);
    }
    QByteArray take(int n) {
        if (n < 0 || !need(n)) return {};
        const QByteArray out = m_bytes.mid(m_pos, n);
        m_pos += n;
        return out;
    }
    QString id() {
        const QByteArray field = take(kIdFieldSize);
        const int end = field.indexOf('\0');
        return gbk::decode(end < 0 ? field : field.left(end));
    }
    bool ok() const { return !m_short; }

private:
    bool need(int n) {
        if (m_short || n > m_bytes.size() - m_pos) m_short = true;
        return !m_short;
    }

    const QByteArray& m_bytes;
    int m_pos;
    bool m_short = false;
};

void putU16(QByteArray& out, int n) {
    out.append(static_cast<char>(n % 256));
    out.append(static_cast<char>(n / 256));
}

QByteArray withKind(Kind kind, const QByteArray& body) {
    QByteArray out;
    out.reserve(1 + body.size());
    out.append(static_cast<char>(kind));
    out.append(body);
    return out;
}

} // namespace

QByteArray idBytes(const QString& id) {
    QByteArray out;
    out.reserve(id.size());
    for (QChar c : id) {
        const int code = gbk::ansiCode(c);
        if (code > 255) rt::raise(rt::kOverflow);
        out.append(static_cast<char>(code));
    }
    return out;
}

QByteArray idField(const QString& id) {
    QByteArray field = idBytes(id);
    // The caller keeps ids to 16 characters; a longer one is cut to its field.
    field.truncate(kIdFieldSize);
    field.append(QByteArray(kIdFieldSize - field.size(), '\0'));
    return field;
}

QByteArray bind() { return withKind(MsgBind, {}); }

QByteArray login(const QString& ownId, const QString& localIp, int localPort) {
    QByteArray out = withKind(MsgLogin, idField(ownId));
    out.append(idField(localIp));
    putU16(out, localPort);
    return out;
}

QByteArray logout(const QString& ownId) { return withKind(MsgLogout, idField(ownId) + QByteArray(18, '\0')); }

QByteArray keepAlive(const QString& ownId) { return withKind(MsgKeepAlive, idField(ownId)); }

QByteArray call(const QString& ownId, const QString& calleeId) {
    return withKind(MsgCall, idField(ownId) + idField(calleeId));
}

QByteArray hello(const QString& ownId) { return withKind(MsgHello, idBytes(ownId)); }

QByteArray answer(const QString& ownId) { return withKind(MsgAnswer, idBytes(ownId)); }

QByteArray linkReport(const QString& ownId, const QString& peerId) {
    return withKind(MsgAnswer, idField(ownId) + idField(peerId));
}

QByteArray answered(const QString& ownId, const QString& peerId) {
    return withKind(MsgAnswered, idField(ownId) + idField(peerId));
}

QByteArray relayProbe(const QString& ownId, const QString& relayName) {
    return withKind(MsgRelayProbe, idBytes(ownId) + '@' + idBytes(relayName));
}

QByteArray relayedHello(const QString& ownId) { return withKind(RelayedHelloKind, idBytes(ownId)); }

QByteArray relay(const QString& targetId, const QByteArray& inner) {
    QByteArray out = withKind(MsgRelay, idField(targetId));
    putU16(out, static_cast<int>(inner.size()) - 1);
    out.append(inner);
    return out;
}

QByteArray fragment(rt::Integer frameNumber, int partTotal, int partNumber, const QString& ownId, const char* payload,
                    int payloadLength) {
    QByteArray out;
    out.reserve(kFragmentHeader + payloadLength);
    out.append(static_cast<char>(MsgFrame));
    putU16(out, frameNumber);
    out.append(static_cast<char>(rt::CByte(partTotal)));
    out.append(static_cast<char>(rt::CByte(partNumber)));
    putU16(out, payloadLength);
    out.append(idField(ownId));
    out.append(payload, payloadLength);
    return out;
}

QByteArray format(const QString& ownId, const QByteArray& formatBytes) {
    QByteArray out = withKind(MsgFormat, idField(ownId));
    putU16(out, static_cast<int>(formatBytes.size()) - 1);
    out.append(formatBytes);
    return out;
}

QByteArray rate(const QString& ownId, rt::Integer rate) {
    QByteArray out = withKind(MsgRate, idField(ownId));
    out.append(static_cast<char>(rt::CByte(rate)));
    return out;
}

QString bodyText(const QByteArray& datagram) { return rt::Trim(gbk::decode(datagram.mid(1))); }

std::optional<QString> idAt(const QByteArray& datagram, int offset) {
    Reader r(datagram, offset);
    QString id = r.id();
    if (!r.ok()) return std::nullopt;
    return id;
}

std::optional<int> u16At(const QByteArray& datagram, int offset) {
    Reader r(datagram, offset);
    const int n = r.u16();
    if (!r.ok()) return std::nullopt;
    return n;
}

std::optional<AddressText> parseAddressText(const QString& text) {
    const qsizetype at = text.indexOf(u'@');
    if (at < 0) return std::nullopt;
    const QString rest = text.mid(at + 1);
    const qsizetype colon = rest.indexOf(u':');
    if (colon < 0) return std::nullopt;
    AddressText out{text.left(at), rest.left(colon), 0};
    const QString port = rest.mid(colon + 1);
    if (out.id.isEmpty() || !rt::IsNumeric(port)) return std::nullopt;
    out.port = rt::CDblText(port);
    // Checked before any conversion: the port is kept as a float and rounded later.
    if (!(out.port >= 0 && out.port <= 65535)) return std::nullopt;
    return out;
}

std::optional<ProbeText> parseProbeText(const QString& text) {
    const qsizetype at = text.indexOf(u'@');
    if (at < 1) return std::nullopt;
    return ProbeText{text.left(at), text.mid(at + 1)};
}

std::optional<Fragment> parseFragment(const QByteArray& datagram) {
    Reader r(datagram, 1);
    Fragment f;
    const int frameNumber = r.u16();
    f.partTotal = r.byte();
    f.partNumber = r.byte();
    const int length = r.u16();
    f.senderId = r.id();
    f.payload = r.take(length);
    if (!r.ok() || frameNumber > 32767 || f.senderId.isEmpty()) return std::nullopt;
    f.frameNumber = static_cast<rt::Integer>(frameNumber);
    return f;
}

std::optional<Format> parseFormat(const QByteArray& datagram) {
    Reader r(datagram, 1);
    Format f;
    f.senderId = r.id();
    const int highest = r.u16();
    if (!r.ok() || highest > 32767) return std::nullopt;
    f.bytes = r.take(highest + 1);
    if (!r.ok() || f.senderId.isEmpty()) return std::nullopt;
    return f;
}

std::optional<Rate> parseRate(const QByteArray& datagram) {
    Reader r(datagram, 1);
    Rate out;
    out.senderId = r.id();
    out.rate = static_cast<rt::Integer>(r.byte());
    if (!r.ok() || out.senderId.isEmpty()) return std::nullopt;
    return out;
}

std::optional<Envelope> parseRelay(const QByteArray& datagram) {
    Reader r(datagram, 1);
    Envelope e;
    e.targetId = r.id();
    const int highest = r.u16();
    if (!r.ok() || highest > 32767) return std::nullopt;
    e.inner = r.take(highest + 1);
    if (!r.ok() || static_cast<unsigned char>(e.inner[0]) == MsgRelay) return std::nullopt;
    return e;
}

std::optional<QString> relayedSender(const QByteArray& inner) {
    if (inner.size() < 2) return std::nullopt;
    std::optional<QString> id;
    switch (static_cast<unsigned char>(inner[0])) {
    case RelayedHelloKind:
    case MsgHello:
    case MsgAnswer: id = bodyText(inner); break;
    case MsgRelayProbe:
        if (const auto probe = parseProbeText(bodyText(inner))) id = probe->id;
        break;
    case MsgFrame:
        if (const auto f = parseFragment(inner)) id = f->senderId;
        break;
    case MsgFormat:
        if (const auto f = parseFormat(inner)) id = f->senderId;
        break;
    case MsgRate:
        if (const auto r = parseRate(inner)) id = r->senderId;
        break;
    default: break;
    }
    if (id && id->isEmpty()) return std::nullopt;
    return id;
}

} // namespace ocumo::datagram
