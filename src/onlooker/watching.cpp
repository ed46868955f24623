// Watching set-up: the four watched players seated around the watched one. The
// dispatcher keeps the four user-information frames of the watched seating (a seat-name
// frame empties them, a fifth is ignored) and the fourth runs LoadTableUsers: the
// watched user (by user id) at position 0, the others by seat bit, the compass, the
// dealer and the wall from the round setup (its head remembered as the hand's first
// picture), the panels, the result and history windows' names and avatars, RoundNames
// and the voices.
#include "onlooker/onlooker.h"

#include "client/client.h"
#include "results/result_forms.h"
#include "results/results.h"
#include "shell/general.h"

namespace onlooker {

namespace {

constexpr int kWallSize = 112;
constexpr int kStacksPerSide = 14;

} // namespace

void Onlooker::LoadTableUsers() {
    dispatch::Dispatcher& d = m_client.dispatch;
    std::array<protocol::UserInfo, 4> users;
    for (int f = 0; f <= 3; ++f) {
        const protocol::CommandFrame frame = d.g_byOnlookerUserFrames[f];
        protocol::DecodeUserInfo(users[f], frame);
    }
    seatPlayers(users);
    placeDealerAndWall();
    fillPanels();
    // Every spoken call of the watched table needs each user's voice.
    d.AssignVoices();
}

void Onlooker::seatPlayers(std::array<protocol::UserInfo, 4>& users) {
    dispatch::Dispatcher& d = m_client.dispatch;
    table::Table& t = m_client.table;
    shell::Shell& s = m_client.shell;
    for (int f = 0; f <= 3; ++f) {
        if (users[f].UserId != s.Users[0].UserId) continue;
        const auto own = static_cast<rt::Byte>(d.g_byOnlookerUserFrames[f][protocol::frame_offset::kSeatBit] & 0x0F);
        t.Players[0].SeatBit = own;
        t.Players[0].Name = users[f].Account;
        t.ShowCompass();
        s.Users[0] = users[f];
        for (int g = 0; g <= 3; ++g) {
            rt::Byte& seatByte = d.g_byOnlookerUserFrames[g][protocol::frame_offset::kSeatBit];
            seatByte &= 0x0F;
            const int bit = seatByte;
            const int ownBit = t.Players[0].SeatBit;
            // Three independent tests: the next seat, the opposite one, the previous one.
            const bool tests[4] = {false, ownBit == 2 * bit || (bit == 8 && ownBit == 1),
                                   bit == 4 * ownBit || ownBit == 4 * bit,
                                   bit == 2 * ownBit || (bit == 1 && ownBit == 8)};
            for (int k = 1; k <= 3; ++k) {
                if (!tests[k]) continue;
                t.Players[k].SeatBit = static_cast<rt::Byte>(bit);
                t.Players[k].Name = users[g].Account;
                s.Users[k] = users[g];
            }
        }
        return;
    }
}

void Onlooker::placeDealerAndWall() {
    dispatch::Dispatcher& d = m_client.dispatch;
    table::Table& t = m_client.table;
    for (int p = 0; p <= 3; ++p) {
        if (t.Players[p].SeatBit != d.g_byDealerSeat) continue;
        t.Players[p].IsDealer = -1;
        const rt::Integer b0 = d.g_iRoundBreak[0];
        const rt::Integer b1 = d.g_iRoundBreak[1];
        // The side of the wall the break counts from, then b0 + b1 stacks into it.
        const auto side = static_cast<rt::Integer>(rt::mod(rt::subInt(static_cast<rt::Integer>(p + 13), b0), 4));
        const rt::Integer stacks = rt::addInt(rt::addInt(rt::mulInt(side, kStacksPerSide), b0), b1);
        t.g_iWallHead = static_cast<rt::Integer>(rt::mod(rt::mulInt(2, stacks), kWallSize));
        t.g_iWallTail = static_cast<rt::Integer>(rt::mod(t.g_iWallHead + 110, kWallSize));
        // A snapshot of the running hand lays it from here.
        RememberHandStartWall();
        return;
    }
}

void Onlooker::fillPanels() {
    shell::Shell& s = m_client.shell;
    shell::MainForm& form = m_client.MainForm;
    results::Results& res = m_client.results;
    dispatch::Dispatcher& d = m_client.dispatch;
    for (int p = 0; p <= 3; ++p) {
        const protocol::UserInfo& u = s.Users[p];
        // The avatar rule of the user information, so a bad code shows the first portrait.
        const rt::Integer index = dispatch::AvatarIndex(u.Avatar);
        const rt::Integer picture = rt::CIntText(s.g_sPicAvatar[index]);
        s.LoadGifResource(picture, QStringLiteral("GIF"), form.Tou[p]);
        form.Nid[p].setCaption(u'[' + u.Title + QStringLiteral("] ") + u.Nickname);
        form.Cash[p].setCaption(QString::number(u.Gold, 'f', 0) + QStringLiteral("金币"));
        form.Level[p].setCaption(u.LevelName);
        res.Score->ID[p].setCaption(u.Nickname);
        res.Score->Tou[p].setTag(QString::number(index));
        s.LoadGifResource(picture, QStringLiteral("GIF"), res.Score->Tou[p]);
        res.Hero->ID[p].setCaption(u.Nickname);
        s.LoadGifResource(picture, QStringLiteral("GIF"), res.Hero->Tou[p]);
        // The result sheet at the hand's end reads each seat's name and portrait here.
        d.RoundNames[p].PicIndex = QString::number(index);
        d.RoundNames[p].Name = u.Nickname;
    }
}

} // namespace onlooker
