#include "support/scripted_table.h"

namespace support {

namespace server = protocol::server;

namespace {
rt::Byte bit(int seat) { return static_cast<rt::Byte>(1 << seat); }
} // namespace

const SeatHands& sampleHands() {
    static const SeatHands hands{{
        {0x11, 0x12, 0x13, 0x14, 0x16, 0x16, 0x21, 0x24, 0x27, 0x41, 0x44, 0x47, 0x89},
        {0x21, 0x22, 0x25, 0x26, 0x28, 0x42, 0x43, 0x45, 0x46, 0x48, 0x82, 0x84, 0x86},
        {0x29, 0x29, 0x43, 0x44, 0x45, 0x49, 0x49, 0x81, 0x81, 0x83, 0x85, 0x87, 0x88},
        {0x16, 0x22, 0x26, 0x28, 0x41, 0x42, 0x46, 0x47, 0x48, 0x82, 0x83, 0x86, 0x87},
    }};
    return hands;
}

protocol::UserInfo seatProfile(const QString& account, int seat) {
    protocol::UserInfo u;
    u.Account = account;
    u.Nickname = account.toUpper();
    u.Title = QStringLiteral("雀友");
    u.Avatar = QStringLiteral("m%1").arg(seat + 1);
    u.Sex = static_cast<rt::Byte>(seat % 2);
    u.Gold = 3000;
    u.LevelName = QStringLiteral("长工");
    u.UserId = 500 + seat;
    return u;
}

std::vector<protocol::CommandFrame> seatingFrames(const std::array<QString, 4>& accounts, int own) {
    std::vector<protocol::CommandFrame> frames{server::enterTableResult(protocol::EnterAccepted)};
    for (int s = 0; s < 4; ++s) frames.push_back(server::seatName(bit(s), accounts[static_cast<std::size_t>(s)]));
    frames.push_back(server::userInfo(15, seatProfile(accounts[static_cast<std::size_t>(own)], own)));
    for (int s = 0; s < 4; ++s)
        frames.push_back(server::userInfo(bit(s), seatProfile(accounts[static_cast<std::size_t>(s)], s)));
    return frames;
}

std::vector<protocol::CommandFrame> dealtHand(int dealer, int own) {
    const SeatHands& hands = sampleHands();
    const auto tile = [&](int seat, int k) {
        return seat == own ? hands[static_cast<std::size_t>(seat)][static_cast<std::size_t>(k)] : rt::Integer{0};
    };
    std::vector<protocol::CommandFrame> frames{server::roundSetup(bit(dealer), 3, 4, 0x23, 0x22),
                                               server::handStart(bit(dealer), {3, 4, 2, 5})};
    for (int round = 0; round < 3; ++round)
        for (int step = 0; step < 4; ++step) {
            const int seat = (dealer + step) % 4;
            std::array<rt::Integer, 4> four{};
            for (int k = 0; k < 4; ++k) four[static_cast<std::size_t>(k)] = tile(seat, 4 * round + k);
            frames.push_back(server::dealFour(bit(seat), four));
        }
    for (int step = 0; step < 4; ++step) {
        const int seat = (dealer + step) % 4;
        frames.push_back(server::drawTile(bit(seat), tile(seat, 12)));
    }
    return frames;
}

} // namespace support
