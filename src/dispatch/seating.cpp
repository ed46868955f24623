// Seating: the seat names (3), the users' profiles (20) and their ready marks (23).
#include "dispatch/dispatch.h"

#include "client/client.h"
#include "protocol/command_catalogue.h"
#include "results/result_forms.h"
#include "results/results.h"
#include "shell/general.h"

#include <cmath>

namespace dispatch {

namespace layout = protocol::layout;

namespace {

constexpr rt::Integer kOwnProfileSeat = 15;

// The signed 32-bit little-endian wealth multiple of bytes 234..237; a top byte of
// 128 or more does not fit the field (overflow).
rt::Long wealthMultiple(const protocol::CommandFrame& msg) {
    long long value = 0;
    for (int i = 3; i >= 0; --i) value = value * 256 + msg[layout::kWealthMultiple + i];
    return rt::CLng(value);
}

QString goldText(double gold) { return QString::number(gold, 'f', 0); }

// Only the own profile writes position 0: false for a profile that would land
// there without being the own (a seat byte that names no seat, a seatless one
// when the three other panels are full).
bool landsOnItsOwnPanel(Client& client, rt::Byte seat, rt::Integer userCount) {
    const table::Table& t = client.table;
    switch (seat) {
    case kOwnProfileSeat: return true;
    case 1:
    case 2:
    case 4:
    case 8: return seat == t.Players[0].SeatBit || t.viewOfSeat(seat) != 0;
    case 0:
        if (userCount < 1) return true;
        for (int p = 1; p <= 3; ++p)
            if (client.MainForm.Nid[p].Caption().isEmpty()) return true;
        return false;
    default: return false;
    }
}

} // namespace

rt::Integer AvatarIndex(const QString& code) {
    const bool digits = code.size() >= 2 && code.size() <= 3 && std::all_of(code.begin() + 1, code.end(), [](QChar c) {
                            return c.isDigit() && c.unicode() < 128;
                        });
    int index = 0;
    if (digits) index = code.mid(1).toInt() - 1;
    if (index > 9 || index < 0) index = 0;
    if (code.startsWith(u'w')) index += 10;
    return static_cast<rt::Integer>(index);
}

void Dispatcher::OnSeatName(protocol::CommandRecord&) {
    shell::Shell& s = m_client.shell;
    table::Table& t = m_client.table;
    shell::MainForm& form = m_client.MainForm;
    g_bSeatShuffle = 0;
    if (s.g_bOnlooker == 0) form.TimerKeepAlive.setEnabled(false);
    // While watching, a new seating starts a new collection of the four profiles.
    if (s.g_bOnlooker != 0)
        for (protocol::CommandFrame& slot : g_byOnlookerUserFrames) slot.fill(0);
    for (int k = 0; k <= 3; ++k) {
        form.OK[k].setVisible(false);
        t.Players[k].IsDealer = 0;
    }
    t.g_iFrameCount = rt::addInt(t.g_iFrameCount, 1);
    t.g_bSeatNamesDone = -1;
    if (t.g_iFrameCount != 4) return;

    t.g_iFrameCount = 0;
    s.LoadGifResource(rt::CIntText(s.g_sPicAnNiu[6]), QStringLiteral("GIF"), form.AnNiu[2]);
    m_client.input.g_bAnNiuLocked[2] = -1;
    for (int i = 3; i >= 0; --i) {
        if (s.g_sSeatName[i] != t.Players[0].Name) continue;
        for (int k = 0; k <= 3; ++k) {
            t.Players[k].SeatBit = static_cast<rt::Byte>(shell::PowerOfTwo((i + 4 - k) % 4));
            t.Players[k].Name = s.g_sSeatName[shell::SeatBitIndex(t.Players[k].SeatBit)];
        }
        break;
    }
    props::Props& props = m_client.props;
    for (int p = 1; p <= 3; ++p) props.callPlugin([p](props::Plugin& plugin) { plugin.ClearUser(p); });
}

void Dispatcher::OnUserInfo(protocol::CommandRecord& rec) {
    shell::Shell& s = m_client.shell;
    table::Table& t = m_client.table;
    shell::MainForm& form = m_client.MainForm;
    const protocol::CommandFrame& msg = s.Msg;

    rec.SeatBit &= 0x0F;
    s.g_bGameOver = 0;
    if (s.g_bOnlooker == -1) {
        int k = 0;
        while (k <= 3 && g_byOnlookerUserFrames[k][protocol::frame_offset::kCmdLow] != 0) ++k;
        // A profile beyond the four of the watched seating finds no slot: ignored.
        if (k > 3) return;
        g_byOnlookerUserFrames[k] = msg;
        if (k < 3) return;
        m_client.onlooker.LoadTableUsers();
    }
    // Ignored as a fifth profile is while watching: it never overwrites the own panel.
    if (!landsOnItsOwnPanel(m_client, rec.SeatBit, g_iUserCount)) return;
    if (form.TimerShuffle.Enabled() || form.LblShuffle.Visible() || g_bShufflePending != 0) {
        form.TimerShuffle.setEnabled(false);
        form.LblShuffle.setVisible(false);
        form.ImgShuffle.setVisible(false);
        g_bShufflePending = 0;
        g_bShuffleOn = 0;
    }
    form.WebBrowser2.setVisible(false);
    const QString account = protocol::bytesAsChars(msg, layout::kProfileAccount, layout::kAccountBytes);
    if (t.g_bSeatNamesDone == -1) t.g_iFrameCount = rt::addInt(t.g_iFrameCount, 1);

    rt::Integer pos = 0;
    const rt::Byte seat = rec.SeatBit;
    if (seat == kOwnProfileSeat) {
        m_client.input.g_bAnNiuLocked[2] = 0;
    } else if (seat == 1 || seat == 2 || seat == 4 || seat == 8) {
        ResetRemotePanes();
        if (seat == t.Players[0].SeatBit) {
            UpdatePropsOwnUser();
            g_lWealthMultiple = wealthMultiple(msg);
            if (g_lWealthMultiple != 0) {
                s.g_lSeatWealth[0] = g_lWealthMultiple;
                form.lbwealth.setCaption(QString::number(s.MinPositiveWealth()));
                form.lbwealth.setVisible(true);
                form.Imgwealth.setVisible(true);
            } else {
                form.lbwealth.setVisible(false);
                form.Imgwealth.setVisible(false);
            }
            finishUserInfoSeries();
            return;
        }
        pos = static_cast<rt::Integer>(t.viewOfSeat(seat));
    } else if (seat == 0) {
        pos = 1;
        if (g_iUserCount >= 1) {
            pos = 0;
            for (int p = 1; p <= 3 && pos == 0; ++p)
                if (form.Nid[p].Caption().isEmpty()) pos = static_cast<rt::Integer>(p);
        }
        t.Players[pos].Name = account;
        AssignVideoSlot(pos);
        g_iUserCount = rt::addInt(g_iUserCount, 1);
        if (g_iUserCount == 3 && g_bHandSinceLogin == 0) {
            form.setWindowState(0);
            s.MinimizeLobbyWindow();
            form.SetFocus();
        }
    }

    t.Players[pos].Name = account;
    if (pos == 0 && m_client.video.g_bCameraOn == 0 && s.g_bOnlooker == 0) m_client.video.SetUpOwnCamera();
    if (msg[layout::kProfileReady] == 1) {
        form.OK[pos].setVisible(true);
        form.OK[pos].ZOrder(0);
    }
    protocol::UserInfo& user = s.Users[pos];
    protocol::DecodeUserInfo(user, msg);
    // The own nickname heads every chat line the player sends.
    if (pos == 0) m_client.chat.FitChatLimit();
    UpdatePropsUser(pos);
    clearTableWhenAllReady();

    const rt::Integer index = AvatarIndex(user.Avatar);
    const rt::Integer avatarPicture = rt::CIntText(s.g_sPicAvatar[index]);
    results::Results& res = m_client.results;
    res.Score->Tou[pos].setTag(QString::number(index));
    s.LoadGifResource(avatarPicture, QStringLiteral("GIF"), form.Tou[pos]);
    form.Nid[pos].setCaption(u'[' + user.Title + QStringLiteral("] ") + user.Nickname);
    form.Cash[pos].setCaption(goldText(user.Gold) + QStringLiteral("金币"));
    form.Level[pos].setCaption(user.LevelName);
    res.Hero->ID[pos].setCaption(user.Nickname);
    s.LoadGifResource(avatarPicture, QStringLiteral("GIF"), res.Hero->Tou[pos]);
    RoundNames[pos].PicIndex = QString::number(index);
    RoundNames[pos].Name = user.Nickname;

    if (g_iUserCount == 3 && s.g_bTableReady == 0) {
        t.ClearTable();
        t.ResetTableDisplay();
        t.ResetHandData();
        s.g_bTableReady = -1;
        form.Sysmsg[0].Clear();
        form.Sysmsg[0].AddItem(QStringLiteral("游戏将在15秒内开始"));
    }

    g_lWealthMultiple = wealthMultiple(msg);
    form.lbfont[0].setVisible(msg[layout::kRuleCaption] != 0);
    if (g_lWealthMultiple != 0) {
        form.lbfont[1].setVisible(true);
        form.lbfont[2].setVisible(true);
        s.g_lSeatWealth[pos] = g_lWealthMultiple;
        const rt::Long shown = s.MinPositiveWealth();
        form.lbwealth.setCaption(QString::number(shown));
        const double sx = s.g_fScaleX;
        const double sy = s.g_fScaleY;
        const bool large = shown >= 100;
        form.lbwealth.setFontSize(large ? 13 : 18);
        if (sx >= 1)
            form.lbwealth.Move(large ? 56 * sx - 4 * sx : 56 * sx, large ? 619 * sy + 3 * sy : 618 * sy);
        else
            form.lbwealth.Move(large ? 56 * sx - 4 * sx + 10 : 56 * sx + 8, large ? 620 * sy + 3 * sy : 620 * sy);
        form.Imgwealth.setVisible(true);
        form.lbwealth.setVisible(true);
    } else {
        form.Imgwealth.setVisible(false);
        form.lbwealth.setVisible(false);
    }
    if (pos == 0) m_client.video.StartLocalCamera();
    finishUserInfoSeries();
}

void Dispatcher::finishUserInfoSeries() {
    table::Table& t = m_client.table;
    if (t.g_bSeatNamesDone != -1 || t.g_iFrameCount != 4) return;
    t.g_bSeatNamesDone = 0;
    t.g_iFrameCount = 5;
    t.ShowSeatDraw(shell::SeatBitIndex(t.Players[0].SeatBit));
    t.ShowCompass();
    m_client.input.g_bAnNiuLocked[5] = 0;
    m_client.input.g_bAnNiuLocked[6] = 0;
    AssignVoices();
}

void Dispatcher::AssignVoices() {
    shell::Shell& s = m_client.shell;
    static const QString kVoiceNo[] = {QStringLiteral("10"), QStringLiteral("20"), QStringLiteral("30"),
                                       QStringLiteral("40")};
    bool taken[2][4] = {};
    for (int t = 0; t <= 3; ++t) {
        protocol::UserInfo& user = s.Users[t];
        if (user.Sex > 1) continue;
        bool* own = taken[user.Sex];
        int n = static_cast<int>(std::floor(m_client.services().random->next() * 3));
        if (own[n])
            for (int free = 0; free <= 3; ++free)
                if (!own[free]) {
                    n = free;
                    break;
                }
        own[n] = true;
        user.VoiceGroup = QStringLiteral("27");
        user.VoiceNo = kVoiceNo[n];
    }
    for (int t = 0; t <= 3; ++t) {
        g_sVoiceNoSaved[t] = s.Users[t].VoiceNo;
        s.Users[t].VoiceKind = s.Users[t].Sex == 0 ? 2 : 3;
    }
}

void Dispatcher::clearTableWhenAllReady() {
    shell::MainForm& form = m_client.MainForm;
    if (!(form.OK[1].Visible() && form.OK[2].Visible() && form.OK[3].Visible() && g_bHandSinceLogin > 0)) return;
    // The hand stays on the table until the treasure-box round has shown its sheet.
    if (m_client.props.sheetAwaitsBoxes()) return;
    shell::Shell& s = m_client.shell;
    s.LoadGifResource(rt::CIntText(s.g_sPicAnNiu[6]), QStringLiteral("GIF"), form.AnNiu[2]);
    m_client.table.ClearTable();
    m_client.table.ResetTableDisplay();
    m_client.table.ResetHandData();
    s.g_bTableReady = -1;
}

void Dispatcher::OnPlayerReady(protocol::CommandRecord& rec) {
    const QString name = protocol::bytesAsChars(m_client.shell.Msg, layout::kAccount, layout::kAccountBytes);
    shell::MainForm& form = m_client.MainForm;
    if (rec.value[3] == 1)
        for (int t = 0; t <= 3; ++t)
            if (!form.Nid[t].Caption().isEmpty() && m_client.table.Players[t].Name == name) {
                form.OK[t].setVisible(true);
                form.OK[t].ZOrder(0);
            }
    clearTableWhenAllReady();
}

// --- The video and props steps of a profile ---------------------------------------------

void Dispatcher::ResetRemotePanes() {
    video::VideoChat& video = m_client.video;
    for (int i = 1; i <= 3; ++i) {
        video.TakeRemotePaneDown(i);
        video.UnloadZoomWindow(i, false);
    }
}

void Dispatcher::AssignVideoSlot(rt::Integer pos) {
    video::VideoChat& video = m_client.video;
    if (pos == 0 || video.g_bVideoReady != -1 || m_client.shell.g_bOnlooker != 0) return;
    video::PeerTransport& p2p = *video.P2PSocket1;
    const QString& name = m_client.table.Players[pos].Name;
    if (name.isEmpty()) return;
    rt::Integer channel = pos;
    for (rt::Integer j = 1; j <= p2p.UserCount(); ++j) {
        if (p2p.UserID(j) == name) {
            channel = j;
            break;
        }
        if (p2p.UserID(channel) != name && p2p.state(j) < 1) channel = j;
    }
    if (p2p.state(channel) < 10 && p2p.UserCount() >= channel) p2p.Connect(channel, name);
}

namespace {

// Offers the loaded plug-in the user at pos; a refusal stops it and marks it
// unavailable. The seat's picture stays: the plug-in has no window to draw it in.
void offerUser(Client& client, rt::Integer pos, rt::Byte seatBit) {
    props::Props& props = client.props;
    const protocol::UserInfo& user = client.shell.Users[pos];
    const QString& account = client.table.Players[pos].Name;
    bool accepted = true;
    props.callPlugin([&](props::Plugin& p) {
        accepted =
            p.SetUserinfo(user.Nickname, account, seatBit, pos, user.Credit != 0, user.Sex, user.Title, user.Avatar);
    });
    if (!accepted) props.ExitForTheRun();
}

} // namespace

void Dispatcher::UpdatePropsOwnUser() {
    if (!m_client.props.loaded() || m_client.shell.Users[0].Gold <= 0) return;
    offerUser(m_client, 0, m_client.table.Players[0].SeatBit);
}

void Dispatcher::UpdatePropsUser(rt::Integer pos) {
    props::Props& props = m_client.props;
    if (m_client.shell.Msg[layout::kNoProps] == 0 && props.Prop_swicth == 1) {
        if (props.Prop_GameDllState == 0) props.InitProps();
    } else {
        // A profile without props: a running plug-in exits first, as on a refusal.
        props.ExitForTheRun();
    }
    if (!props.loaded() || m_client.shell.Users[pos].Gold <= 0) return;
    const rt::Byte seatBit = m_client.table.Players[pos].SeatBit;
    offerUser(m_client, pos, seatBit != 0 ? seatBit : static_cast<rt::Byte>(shell::PowerOfTwo(pos)));
    // Refused or failed: the panes go on as without a plug-in.
    if (!props.loaded()) return;
    if (pos == 0 && m_client.video.g_bCameraOn != 0) {
        props.callPlugin([](props::Plugin& p) { p.rec_state(2, false, 0); });
        return;
    }
    if (pos != 0) {
        m_client.video.g_bPeerShown[pos] = false;
        m_client.MainForm.vshow1[pos].setVisible(false);
        m_client.MainForm.ImgKuang[pos].setVisible(false);
    }
    props.callPlugin([pos](props::Plugin& p) { p.rec_state(2, true, pos); });
}

} // namespace dispatch
