#include "protocol/user_info.h"

#include "runtime/gbk.h"

#include <span>

namespace protocol {
namespace {

std::span<const rt::Byte> field(const CommandFrame& frame, int first, int count) {
    rt::checkIndex(first, 0, kFrameSize - 1);
    rt::checkIndex(first + count - 1, 0, kFrameSize - 1);
    return std::span<const rt::Byte>(frame.begin() + first, static_cast<std::size_t>(count));
}

// An unsigned little-endian amount, built from its last byte to its first as a Double.
double amount64(const CommandFrame& frame, int first) {
    double value = 0;
    for (int i = first + 7; i >= first; --i) value = value * 256 + frame[i];
    return value;
}

// A signed 32-bit little-endian count. A count with its top bit set reads as a
// negative number rather than overflowing.
rt::Long count32(const CommandFrame& frame, int first) {
    std::uint32_t value = 0;
    for (int i = first + 3; i >= first; --i) value = value << 8 | frame[i];
    return static_cast<rt::Long>(value);
}

} // namespace

QString bytesAsChars(const CommandFrame& frame, int first, int count) {
    QString text;
    for (rt::Byte b : field(frame, first, count)) {
        if (b == 0) break;
        text.append(QChar(b));
    }
    return text;
}

void DecodeUserInfo(UserInfo& user, const CommandFrame& frame) {
    user.Nickname = gbk::decode(field(frame, 16, 32));
    user.Avatar = bytesAsChars(frame, 48, 16);
    if (user.Avatar.isEmpty()) user.Avatar = QStringLiteral("m1");
    user.Sex = frame[64];
    user.Location = gbk::decodePairs(field(frame, 72, 8));
    user.Points = amount64(frame, 80);
    user.Credit = amount64(frame, 88);
    user.Gold = amount64(frame, 96);
    user.Extra40 = amount64(frame, 104);
    user.LevelName = gbk::decodePairs(field(frame, 112, 16));
    user.Extra52 = amount64(frame, 128);
    user.Extra60 = amount64(frame, 136);
    user.Extra68 = amount64(frame, 144);
    user.LoginCount = count32(frame, 152);
    user.DropCount = count32(frame, 156);
    user.Wins = count32(frame, 160);
    user.Losses = count32(frame, 164);
    user.Account = bytesAsChars(frame, 168, 16);
    user.Title = gbk::decodePairs(field(frame, 184, 24));
    user.VoiceGroup = bytesAsChars(frame, 210, 8);
    user.VoiceNo = bytesAsChars(frame, 218, 8);
    user.UserId = amount64(frame, 226);
}

} // namespace protocol
