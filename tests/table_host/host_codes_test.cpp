// The login gate's readings: invite codes (their alphabet, their length, no two
// alike), the constant-time comparison, and what a login frame's account and
// credential may hold.
#include "protocol/command_catalogue.h"
#include "table_host/host_codes.h"

#include <gtest/gtest.h>

#include <set>

namespace {

using tablehost::readAccount;
using tablehost::readCredential;

TEST(InviteCodes, AreTenCharactersWithoutLookAlikesAndNeverRepeat) {
    std::set<QString> seen;
    for (int i = 0; i < 2000; ++i) {
        const QString code = tablehost::makeInviteCode();
        ASSERT_EQ(code.size(), tablehost::kCodeLength);
        for (QChar c : code)
            ASSERT_TRUE(QByteArray(tablehost::kCodeAlphabet).contains(char(c.unicode()))) << code.toStdString();
        seen.insert(code);
    }
    EXPECT_EQ(seen.size(), 2000u);
    for (char lookAlike : {'0', 'O', '1', 'I', 'L'})
        EXPECT_FALSE(QByteArray(tablehost::kCodeAlphabet).contains(lookAlike));
}

TEST(InviteCodes, SameCodeOnlyForTheWholeCode) {
    EXPECT_TRUE(tablehost::sameCode("K7M2X9QHTR", "K7M2X9QHTR"));
    for (const char* other : {"K7M2X9QHT", "K7M2X9QHTRS", "", "K7M2X9QHTS", "k7m2x9qhtr"})
        EXPECT_FALSE(tablehost::sameCode(other, "K7M2X9QHTR")) << other;
}

TEST(LoginReading, AccountAndCredentialAreTakenOnlyInTheFormsTheLoginCarries) {
    const struct {
        const char* account;
        const char* credential;
        const char* readAccount; // nullptr: refused
        const char* readCode;    // nullptr: refused
        double watchUserId;      // 0: none
    } cases[] = {
        {"alice", "k7m2x9qhtr", "alice", "K7M2X9QHTR", 0},
        {"sixteen_chars_ab", "K7M2X9QHTR:1001", "sixteen_chars_ab", "K7M2X9QHTR", 1001},
        {"", "K7M2X9QHTR", nullptr, "K7M2X9QHTR", 0},
        {"a$b", "K7M2X9QHTR", nullptr, "K7M2X9QHTR", 0},
        {" lead", "K7M2X9QHTR", nullptr, "K7M2X9QHTR", 0},
        {"trail ", "K7M2X9QHTR", nullptr, "K7M2X9QHTR", 0},
        {"bob", "", "bob", nullptr, 0},
        {"bob", ":1001", "bob", nullptr, 0},
        {"bob", "K7M2X9QHTR:", "bob", nullptr, 0},
        {"bob", "K7M2X9QHTR:10x1", "bob", nullptr, 0},
        {"bob", "K7M2X9QHTR:1234567890123456", "bob", nullptr, 0},
        {"bob", "K7M2X9\tQHTR", "bob", nullptr, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.account) + " / " + c.credential);
        protocol::CommandFrame frame;
        protocol::writeLoginFrame(frame, QString::fromLatin1(c.account), QString::fromLatin1(c.credential));
        const auto account = readAccount(frame);
        EXPECT_EQ(account.has_value(), c.readAccount != nullptr);
        if (account && c.readAccount) EXPECT_EQ(*account, QString::fromLatin1(c.readAccount));
        const auto credential = readCredential(frame);
        EXPECT_EQ(credential.has_value(), c.readCode != nullptr);
        if (!credential || !c.readCode) continue;
        EXPECT_EQ(credential->code, QByteArray(c.readCode));
        EXPECT_EQ(credential->watchUserId.has_value(), c.watchUserId != 0);
        if (credential->watchUserId) EXPECT_EQ(*credential->watchUserId, c.watchUserId);
    }
}

} // namespace
