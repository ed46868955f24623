#include "table_host/host_codes.h"

#include "protocol/command_catalogue.h"

#include <QRandomGenerator>

namespace tablehost {
namespace {

namespace layout = protocol::layout;

constexpr quint32 kAlphabetSize = sizeof(kCodeAlphabet) - 1;
// The credential runs up to the echo tag.
constexpr int kCredentialLast = protocol::frame_offset::kEchoTag - 1;
// A user id as the profile carries it: a whole number of at most 15 digits.
constexpr int kUserIdDigits = 15;

bool printable(rt::Byte b) { return b >= 0x20 && b <= 0x7E; }

} // namespace

QString makeInviteCode() {
    // Rejection sampling: only the draws below the largest multiple of the
    // alphabet's size are taken, so every character is equally likely.
    constexpr quint32 kLast = 0xFFFFFFFFu - (0xFFFFFFFFu % kAlphabetSize + 1) % kAlphabetSize;
    QRandomGenerator* random = QRandomGenerator::system();
    QString code;
    while (code.size() < kCodeLength) {
        const quint32 draw = random->generate();
        if (draw > kLast) continue;
        code.append(QLatin1Char(kCodeAlphabet[draw % kAlphabetSize]));
    }
    return code;
}

bool sameCode(QByteArrayView given, QByteArrayView code) {
    unsigned difference = given.size() == code.size() ? 0u : 1u;
    for (qsizetype i = 0; i < code.size(); ++i) {
        const auto g = static_cast<unsigned char>(i < given.size() ? given[i] : 0);
        difference |= g ^ static_cast<unsigned char>(code[i]);
    }
    return difference == 0;
}

std::optional<Credential> readCredential(const protocol::CommandFrame& frame) {
    QByteArray text;
    for (int i = layout::kLoginCredential; i <= kCredentialLast && frame[i] != 0; ++i) {
        if (!printable(frame[i])) return std::nullopt;
        text.append(static_cast<char>(frame[i]));
    }
    Credential credential;
    const qsizetype colon = text.indexOf(':');
    credential.code = (colon < 0 ? text : text.left(colon)).toUpper();
    if (credential.code.isEmpty()) return std::nullopt;
    if (colon < 0) return credential;
    const QByteArray id = text.mid(colon + 1);
    if (id.isEmpty() || id.size() > kUserIdDigits) return std::nullopt;
    for (char c : id)
        if (c < '0' || c > '9') return std::nullopt;
    credential.watchUserId = id.toDouble();
    return credential;
}

std::optional<QString> readAccount(const protocol::CommandFrame& frame) {
    QString account;
    for (int i = layout::kLoginAccount; i < layout::kLoginAccount + layout::kAccountBytes && frame[i] != 0; ++i) {
        if (!printable(frame[i]) || frame[i] == '$') return std::nullopt;
        account.append(QLatin1Char(static_cast<char>(frame[i])));
    }
    if (account.isEmpty() || account.front() == QLatin1Char(' ') || account.back() == QLatin1Char(' '))
        return std::nullopt;
    return account;
}

std::uint32_t readReconnectId(const protocol::CommandFrame& frame) {
    std::uint32_t id = 0;
    for (int i = 3; i >= 0; --i) id = id << 8 | frame[layout::kReconnectId + i];
    return id;
}

} // namespace tablehost
