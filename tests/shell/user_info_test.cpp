#include "client/client.h"
#include "protocol/user_info.h"
#include "support/fakes.h"
#include "support/frame_builder.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using frames::FrameBuilder;
using protocol::UserInfo;

// A user information frame as the server sends it, every field filled.
FrameBuilder fullProfile() {
    FrameBuilder b(20);
    b.seatBit(2)
        .text(16, QStringLiteral("李雷lei"))
        .text(48, QStringLiteral("f3"))
        .byte(64, 1)
        .text(72, QStringLiteral("北京"))
        .u64le(80, 10000)
        .u64le(88, 98)
        .u64le(96, 123456789012ull)
        .u64le(104, 1)
        .text(112, QStringLiteral("黄金会员"))
        .u64le(128, 2)
        .u64le(136, 3)
        .u64le(144, 4)
        .u32le(152, 321)
        .u32le(156, 7)
        .u32le(160, 150)
        .u32le(164, 149)
        .text(168, QStringLiteral("lilei01"))
        .text(184, QStringLiteral("雀神"))
        .bytes(208, QByteArray("\xFF\xFF", 2))
        .text(210, QStringLiteral("27"))
        .text(218, QStringLiteral("10"))
        .u64le(226, 9007199254740993ull)
        .byte(255, 5);
    return b;
}

TEST(UserInfoRecord, DecodesEveryFieldOfAFullProfile) {
    UserInfo user;
    user.VoiceKind = 3;
    user.ShowHand = 7;
    protocol::DecodeUserInfo(user, fullProfile().frame());
    EXPECT_EQ(user.Nickname, QStringLiteral("李雷lei"));
    EXPECT_EQ(user.Avatar, QStringLiteral("f3"));
    EXPECT_EQ(user.Sex, 1);
    EXPECT_EQ(user.Location, QStringLiteral("北京"));
    EXPECT_EQ(user.Points, 10000.0);
    EXPECT_EQ(user.Credit, 98.0);
    EXPECT_EQ(user.Gold, 123456789012.0);
    EXPECT_EQ(user.Extra40, 1.0);
    EXPECT_EQ(user.LevelName, QStringLiteral("黄金会员"));
    EXPECT_EQ(user.Extra52, 2.0);
    EXPECT_EQ(user.Extra60, 3.0);
    EXPECT_EQ(user.Extra68, 4.0);
    EXPECT_EQ(user.LoginCount, 321);
    EXPECT_EQ(user.DropCount, 7);
    EXPECT_EQ(user.Wins, 150);
    EXPECT_EQ(user.Losses, 149);
    EXPECT_EQ(user.Account, QStringLiteral("lilei01"));
    EXPECT_EQ(user.Title, QStringLiteral("雀神"));
    EXPECT_EQ(user.VoiceGroup, QStringLiteral("27"));
    EXPECT_EQ(user.VoiceNo, QStringLiteral("10"));
    // Beyond 2^53 the amount is as exact as a double built byte by byte gets.
    EXPECT_EQ(user.UserId, 9007199254740992.0);
    EXPECT_EQ(user.VoiceKind, 3);
    EXPECT_EQ(user.ShowHand, 7);
}

struct FieldCase {
    const char* name;
    std::function<void(FrameBuilder&)> edit;
    std::function<void(const UserInfo&)> check;
};

void PrintTo(const FieldCase& c, std::ostream* os) { *os << c.name; }

class UserInfoFields : public ::testing::TestWithParam<FieldCase> {};

TEST_P(UserInfoFields, DecodeAsTheRecordSays) {
    FrameBuilder frame = fullProfile();
    GetParam().edit(frame);
    UserInfo user;
    protocol::DecodeUserInfo(user, frame.frame());
    GetParam().check(user);
}

INSTANTIATE_TEST_SUITE_P(
    EdgeCases, UserInfoFields,
    ::testing::Values(
        FieldCase{"empty_avatar_is_m1", [](FrameBuilder& f) { f.bytes(48, QByteArray(16, '\0')); },
                  [](const UserInfo& u) { EXPECT_EQ(u.Avatar, QStringLiteral("m1")); }},
        FieldCase{"nickname_of_32_bytes_without_nul", [](FrameBuilder& f) { f.bytes(16, QByteArray(32, 'n')); },
                  [](const UserInfo& u) { EXPECT_EQ(u.Nickname, QString(32, u'n')); }},
        FieldCase{"nickname_ending_in_its_first_byte", [](FrameBuilder& f) { f.byte(16, 0); },
                  [](const UserInfo& u) { EXPECT_TRUE(u.Nickname.isEmpty()); }},
        FieldCase{"nickname_lead_byte_in_the_last_position",
                  [](FrameBuilder& f) { f.bytes(16, QByteArray(31, 'n') + "\xC0"); },
                  [](const UserInfo& u) {
                      EXPECT_EQ(u.Nickname.size(), 32);
                      EXPECT_TRUE(u.Nickname.startsWith(QString(31, u'n')));
                  }},
        FieldCase{"level_name_of_eight_double_byte_characters",
                  [](FrameBuilder& f) { f.text(112, QStringLiteral("黄金会员黄金会员")); },
                  [](const UserInfo& u) { EXPECT_EQ(u.LevelName, QStringLiteral("黄金会员黄金会员")); }},
        FieldCase{"points_10000", [](FrameBuilder& f) { f.bytes(80, QByteArray("\x10\x27\0\0\0\0\0\0", 8)); },
                  [](const UserInfo& u) { EXPECT_EQ(u.Points, 10000.0); }},
        FieldCase{"user_id_1", [](FrameBuilder& f) { f.bytes(226, QByteArray("\x01\0\0\0\0\0\0\0", 8)); },
                  [](const UserInfo& u) { EXPECT_EQ(u.UserId, 1.0); }},
        FieldCase{"largest_amount", [](FrameBuilder& f) { f.bytes(96, QByteArray(8, '\xFF')); },
                  [](const UserInfo& u) { EXPECT_EQ(u.Gold, 18446744073709551615.0); }},
        FieldCase{"count_with_its_top_bit_set_reads_negative", [](FrameBuilder& f) { f.u32le(156, 0xFFFFFFFEu); },
                  [](const UserInfo& u) { EXPECT_EQ(u.DropCount, -2); }},
        FieldCase{"sex_zero", [](FrameBuilder& f) { f.byte(64, 0); }, [](const UserInfo& u) { EXPECT_EQ(u.Sex, 0); }},
        FieldCase{"account_of_16_bytes_stops_at_the_title", [](FrameBuilder& f) { f.bytes(168, QByteArray(16, 'a')); },
                  [](const UserInfo& u) {
                      EXPECT_EQ(u.Account, QString(16, u'a'));
                      EXPECT_EQ(u.Title, QStringLiteral("雀神"));
                  }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(UserInfoRecord, ProfilesOfTheTableAreKeptByDisplayPosition) {
    fakes::FakePlatform platform;
    Client client(platform.services());
    protocol::DecodeUserInfo(client.shell.Users[2], fullProfile().frame());
    EXPECT_EQ(client.shell.Users[2].Account, QStringLiteral("lilei01"));
    EXPECT_TRUE(client.shell.Users[0].Account.isEmpty());
    EXPECT_THROW((void)client.shell.Users[4], rt::RuntimeError);
}

} // namespace
