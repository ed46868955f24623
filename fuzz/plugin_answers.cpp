// Arbitrary answers of the props plug-in, through LoadedPlugin into a Client on the
// fakes, over whole hands: the client is seated with props on, then plays hands
// that end won or drawn, with or without the plug-in's score frame, while the
// scheduler runs the pump, the settlement and the treasure-box round on virtual
// time, and the player clicks a box when the input says. The plug-in is an object
// of the plug-in interface made here, whose every member answers from the input:
// statuses (failures included), item counts, items with any type, text, frame,
// layout and parameters and sizes they claim, settlements with any coin change and
// texts, box places, sizes and timing.
//
// Findings (an abort): the program ended or the scheduler's timer stopped, after
// any step; a hand whose sheet did not come (with its box round, flights and the
// pause after it) within the hand's bound; a locked ready button or no ready
// countdown once the sheet is up; at the next hand's start, the coin panel LbProp
// or a box still on the table.
//
// Input: byte 0: bit 0 the treasure-box round, bits 1-2 the hands less one;
// byte 1: per hand (bits 0-3) a drawn hand, (bits 4-7) no score frame before the
// hand's end; byte 2: a member left out of the plug-in's table (its index + 1,
// among those that may fail); then records of answers: a member's index (or the
// player's, after the members), a length and that many bytes, which the member
// reads call by call (each call its status byte first). A member whose answers ran
// out answers success and zeros: no items, a settlement ready without coins or
// texts. The player's answers are two bytes a hand: when to click (0: no click;
// n: n - 1 passes after the boxes showed) and which of the boxes that take a
// click then.
#include "../tests/support/laid_out_table.h"
#include "client/client.h"
#include "harness_platform.h"
#include "platform/pluvet.h"
#include "props/loaded_plugin.h"
#include "protocol/command_catalogue.h"
#include "support/run_settings.h"

#include <QDir>
#include <QGuiApplication>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace {

constexpr std::size_t kHeaderSize = 3;
constexpr int kTickMs = 50;
// A hand's sheet comes within this many passes of its last frame: the box round's
// five seconds and the second they end on, the boxes' flights in and out, the pause
// after the sheet, with room to spare; the box-opening effect's own length and the
// passes the settlement is not ready add to it.
constexpr int kRoundPasses = 300;
// The box-opening effect's timing as the plug-in answers it is kept within these (a
// longer effect only takes longer: the client counts its steps the same way), so no
// input waits more than a few seconds of virtual time for it.
constexpr std::int16_t kLongestEffectInterval = 200;
constexpr std::int16_t kMostEffectSteps = 20;
// The interval the client gives an effect whose interval is below 1 ms.
constexpr int kDefaultEffectInterval = 50;

// --- The answers -------------------------------------------------------------------------

class Answers {
public:
    void clear() {
        m_bytes.clear();
        m_at = 0;
    }
    void append(const std::uint8_t* data, std::size_t size) { m_bytes.insert(m_bytes.end(), data, data + size); }
    std::size_t size() const { return m_bytes.size(); }
    // The next byte; 0 once the member's answers ran out.
    std::uint8_t byte() { return m_at < m_bytes.size() ? m_bytes[m_at++] : 0; }
    template <typename T> T raw() {
        std::uint8_t bytes[sizeof(T)] = {};
        for (std::uint8_t& b : bytes) b = byte();
        T value;
        std::memcpy(&value, bytes, sizeof value);
        return value;
    }
    // A count or size: small mostly, any 32- or 64-bit value when the byte's top bit is set.
    std::int32_t count32() {
        const std::uint8_t b = byte();
        return b & 0x80 ? raw<std::int32_t>() : b % 16;
    }
    std::size_t size64(std::size_t small) {
        const std::uint8_t b = byte();
        return b & 0x80 ? raw<std::uint64_t>() : b % (small + 1);
    }
    // A coin amount: 0, a small whole one, any bit pattern, or one of the edges.
    double amount() {
        static const double edges[] = {std::numeric_limits<double>::quiet_NaN(),
                                       std::numeric_limits<double>::infinity(),
                                       -std::numeric_limits<double>::infinity(),
                                       1e300,
                                       1e12,
                                       -1e12,
                                       1e12 + 1,
                                       std::numeric_limits<double>::max(),
                                       std::numeric_limits<double>::denorm_min(),
                                       2147483648.0};
        switch (byte() % 4) {
        case 0: return 0;
        case 1: return raw<std::int16_t>();
        case 2: return raw<double>();
        default: return edges[byte() % std::size(edges)];
        }
    }

private:
    std::vector<std::uint8_t> m_bytes;
    std::size_t m_at = 0;
};

// --- The plug-in object ---------------------------------------------------------------------

// The members in the table's order, and those whose failure the harness plays.
// InitShowEnd (the dispatcher at a hand's end), SetUserinfo and rec_state (the
// dispatcher at a profile) are called outside the props room's guard and a failure
// of theirs still ends the program: they join once every member call goes through
// the one guarded step.
enum Member {
    MInitdll,
    MGetBaoInfo,
    MCheckSendBuff,
    MGetSendBuff,
    MGetScoreInfo,
    MRec_MSG,
    MSetUserinfo,
    MClearUser,
    MAinit,
    MInitShowEnd,
    MInitShowNext,
    MShowGif,
    MInitExit,
    MUpdataMyProp,
    MFixBuffPos,
    MSetKeyDown,
    Msetbankstate,
    Mrec_state,
    kMembers
};

// The player's answers follow the members' (see the input above).
constexpr int kPlayer = kMembers;
// Each member's answers, read call by call, and the player's.
Answers answersOf[kMembers + 1];

// A member's status: mostly success; a failure (any number the interface allows or
// not) for a byte from 0xF8 up.
int status(Member member) {
    const std::uint8_t b = answersOf[member].byte();
    if (b < 0xF8) return PLUVET_OK;
    static const int failures[] = {5, 438, 1, 0xFFFF, 0x10000, -1, std::numeric_limits<int>::min(), 91};
    return failures[b - 0xF8];
}

// What an object hands over stays valid until the next call into it.
struct FuzzPlugin {
    PluvetObject base;
    PluvetFunctions table;
    // Started with the value 2, it asks for the treasure-box round.
    bool boxRound = false;
    std::string texts[13];
    std::vector<std::uint8_t> frame, picture;
    std::vector<std::int32_t> layout, params;
    // The box-opening effect's length (ms) as last answered, and the items handed
    // over that show a banner or press a table key (they may show LbProp, ready the
    // player or hide the sheet on their own).
    int effectMs = 0;
    int banners = 0;
    int tableKeys = 0;
};

FuzzPlugin* of(PluvetObject* o) { return reinterpret_cast<FuzzPlugin*>(o); }

// A text: up to 64 bytes of the input, or (byte 0xFF) 8191 bytes with no end in the first 4096.
const char* text(Answers& a, std::string& keep) {
    const std::uint8_t n = a.byte();
    if (n == 0xFF) {
        keep.assign(8191, 'x');
        return keep.c_str();
    }
    keep.clear();
    for (int i = 0; i < n % 65; ++i) keep.push_back(static_cast<char>(a.byte()));
    return n == 0x40 ? nullptr : keep.c_str();
}

// A number array: a count the input claims and up to eight values behind it.
const std::int32_t* numbers(Answers& a, std::vector<std::int32_t>& keep, std::size_t& count) {
    count = a.size64(9);
    keep.assign(8, 0);
    for (std::int32_t& v : keep) v = a.byte() & 1 ? a.raw<std::int32_t>() : a.byte();
    return count == 0 && a.byte() & 1 ? nullptr : keep.data();
}

void pair(Answers& a, std::int32_t (&p)[2]) {
    p[0] = a.raw<std::int32_t>();
    p[1] = a.raw<std::int32_t>();
}

int initdll(PluvetObject* o, const char*, const char*, const char*, const char*, std::int16_t, std::int16_t launchArg,
            PluvetBool* ok) {
    if (const int s = status(MInitdll)) return s;
    of(o)->boxRound = launchArg == 2;
    *ok = answersOf[MInitdll].byte() != 1;
    return PLUVET_OK;
}

int getBaoInfo(PluvetObject* o, PluvetBoxInfo* info, PluvetBool* boxRound) {
    if (const int s = status(MGetBaoInfo)) return s;
    Answers& a = answersOf[MGetBaoInfo];
    for (auto& place : info->box_places) pair(a, place);
    pair(a, info->fly_point);
    for (auto& target : info->seat_targets) pair(a, target);
    pair(a, info->banner_centre);
    const auto interval = std::min(a.raw<std::int16_t>(), kLongestEffectInterval);
    const auto steps = std::min(a.raw<std::int16_t>(), kMostEffectSteps);
    info->effect_timing[0] = interval;
    info->effect_timing[1] = steps;
    FuzzPlugin* p = of(o);
    p->effectMs = (interval >= 1 ? interval : kDefaultEffectInterval) * (std::max<int>(steps, 1) + 1);
    pair(a, info->closed_size);
    pair(a, info->opened_size);
    // A picture: none, or up to 32 bytes of the input (not a picture, mostly).
    p->picture.resize(a.byte() % 33);
    for (std::uint8_t& b : p->picture) b = a.byte();
    info->closed_picture = {p->picture.data(), p->picture.size()};
    info->opened_picture = {p->picture.data(), p->picture.size()};
    *boxRound = p->boxRound;
    return PLUVET_OK;
}

int checkSendBuff(PluvetObject*, std::int32_t* waiting) {
    if (const int s = status(MCheckSendBuff)) return s;
    *waiting = answersOf[MCheckSendBuff].count32();
    return PLUVET_OK;
}

int getSendBuff(PluvetObject* o, PluvetItem* item) {
    if (const int s = status(MGetSendBuff)) return s;
    FuzzPlugin* p = of(o);
    Answers& a = answersOf[MGetSendBuff];
    item->type = static_cast<std::int8_t>(a.byte());
    if (item->type == 1) ++p->banners;
    if (item->type == 4) ++p->tableKeys;
    item->text = text(a, p->texts[0]);
    // A frame: a whole one of the input, with a command the plug-in is fed mostly,
    // claiming any size; or none.
    const std::uint8_t kind = a.byte();
    if (kind % 4 != 0) {
        p->frame.assign(protocol::kFrameSize, 0);
        for (int i = 0; i < 16; ++i) p->frame[static_cast<std::size_t>(i)] = a.byte();
        if (kind % 4 == 1) p->frame[2] = 0, p->frame[3] = 45;
        item->frame = p->frame.data();
        item->frame_size = kind % 4 == 3 ? a.size64(300) : protocol::kFrameSize;
    }
    item->layout = numbers(a, p->layout, item->layout_count);
    item->params = numbers(a, p->params, item->params_count);
    return PLUVET_OK;
}

int getScoreInfo(PluvetObject* o, PluvetScore* score, std::int16_t* ready) {
    if (const int s = status(MGetScoreInfo)) return s;
    FuzzPlugin* p = of(o);
    Answers& a = answersOf[MGetScoreInfo];
    const std::uint8_t r = a.byte();
    *ready = r == 0 ? 1 : static_cast<std::int16_t>(static_cast<std::int8_t>(r));
    for (int seat = 0; seat < 4; ++seat) {
        score->amounts[seat] = a.amount();
        score->texts[seat] = text(a, p->texts[1 + seat]);
        score->types[0][seat] = text(a, p->texts[5 + seat]);
        score->types[1][seat] = text(a, p->texts[9 + seat]);
    }
    return PLUVET_OK;
}

int setUserinfo(PluvetObject*, const char*, const char*, std::uint8_t, std::int16_t, PluvetBool, std::uint8_t,
                const char*, const char*, PluvetBool* accepted) {
    if (const int s = status(MSetUserinfo)) return s;
    *accepted = answersOf[MSetUserinfo].byte() != 1;
    return PLUVET_OK;
}

void release(PluvetObject*) {}
int recMsg(PluvetObject*, const std::uint8_t*) { return status(MRec_MSG); }
int clearUser(PluvetObject*, std::int16_t) { return status(MClearUser); }
int ainit(PluvetObject*, const char*) { return status(MAinit); }
int initShowEnd(PluvetObject*) { return status(MInitShowEnd); }
int initShowNext(PluvetObject*, PluvetBool) { return status(MInitShowNext); }
int showGif(PluvetObject*, std::int16_t, PluvetBool) { return status(MShowGif); }
int initExit(PluvetObject*, std::int16_t) { return status(MInitExit); }
int updataMyProp(PluvetObject*, PluvetBool) { return status(MUpdataMyProp); }
int fixBuffPos(PluvetObject*) { return status(MFixBuffPos); }
int setKeyDown(PluvetObject*, std::int16_t) { return status(MSetKeyDown); }
int setbankstate(PluvetObject*, std::int16_t) { return status(Msetbankstate); }
int recState(PluvetObject*, std::int16_t, PluvetBool, std::int16_t) { return status(Mrec_state); }

// A new object of this input, its table without member `missing` (kMembers: none).
PluvetObject* makePlugin(FuzzPlugin& p, int missing) {
    p = FuzzPlugin{};
    PluvetFunctions& t = p.table;
    t.version = PLUVET_INTERFACE_VERSION;
    t.Release = release;
    t.Initdll = missing == MInitdll ? nullptr : initdll;
    t.GetBaoInfo = missing == MGetBaoInfo ? nullptr : getBaoInfo;
    t.CheckSendBuff = missing == MCheckSendBuff ? nullptr : checkSendBuff;
    t.GetSendBuff = missing == MGetSendBuff ? nullptr : getSendBuff;
    t.GetScoreInfo = missing == MGetScoreInfo ? nullptr : getScoreInfo;
    t.Rec_MSG = missing == MRec_MSG ? nullptr : recMsg;
    t.SetUserinfo = missing == MSetUserinfo ? nullptr : setUserinfo;
    t.ClearUser = missing == MClearUser ? nullptr : clearUser;
    t.Ainit = missing == MAinit ? nullptr : ainit;
    t.InitShowEnd = missing == MInitShowEnd ? nullptr : initShowEnd;
    t.InitShowNext = missing == MInitShowNext ? nullptr : initShowNext;
    t.ShowGif = missing == MShowGif ? nullptr : showGif;
    t.InitExit = missing == MInitExit ? nullptr : initExit;
    t.UpdataMyProp = missing == MUpdataMyProp ? nullptr : updataMyProp;
    t.FixBuffPos = missing == MFixBuffPos ? nullptr : fixBuffPos;
    t.SetKeyDown = missing == MSetKeyDown ? nullptr : setKeyDown;
    t.setbankstate = missing == Msetbankstate ? nullptr : setbankstate;
    t.rec_state = missing == Mrec_state ? nullptr : recState;
    p.base.functions = &p.table;
    return &p.base;
}

// --- The table ---------------------------------------------------------------------------------

using Harness = fuzzing::FakesHarness;
constexpr int kOwnSeat = 0;
const QString kAccounts[4] = {QStringLiteral("me"), QStringLiteral("east"), QStringLiteral("west"),
                              QStringLiteral("north")};

rt::Byte bit(int seat) { return static_cast<rt::Byte>(1 << seat); }

protocol::UserInfo profile(int seat) {
    protocol::UserInfo u;
    u.Account = kAccounts[seat];
    u.Nickname = kAccounts[seat].toUpper();
    u.Avatar = QStringLiteral("m%1").arg(seat + 1);
    u.Gold = 10000;
    u.LevelName = QStringLiteral("长工");
    u.UserId = 500 + seat;
    return u;
}

std::vector<protocol::CommandFrame> seating() {
    namespace server = protocol::server;
    const server::ProfileExtras props{.noProps = false};
    std::vector<protocol::CommandFrame> frames{server::enterTableResult(protocol::EnterAccepted)};
    for (int s = 0; s < 4; ++s) frames.push_back(server::seatName(bit(s), kAccounts[s]));
    frames.push_back(server::userInfo(15, profile(kOwnSeat), props));
    for (int s = 0; s < 4; ++s) frames.push_back(server::userInfo(bit(s), profile(s), props));
    return frames;
}

// A hand's opening: the round setup and the hand's start.
std::vector<protocol::CommandFrame> opening(int dealer) {
    namespace server = protocol::server;
    return {server::roundSetup(bit(dealer), 3, 4, 0x23, 0x22), server::handStart(bit(dealer), {3, 4, 2, 5})};
}

// The rest of a hand: the deal, one draw each, then (won by the dealer, or drawn)
// the plug-in's score frame, the hand-end and the result frames.
std::vector<protocol::CommandFrame> play(int dealer, bool drawn, bool scoreFrame) {
    namespace server = protocol::server;
    std::vector<protocol::CommandFrame> frames;
    static const rt::Integer own[13] = {0x11, 0x12, 0x13, 0x14, 0x16, 0x16, 0x21, 0x24, 0x27, 0x41, 0x44, 0x47, 0x89};
    for (int round = 0; round < 3; ++round)
        for (int step = 0; step < 4; ++step) {
            const int seat = (dealer + step) % 4;
            std::array<rt::Integer, 4> four{};
            if (seat == kOwnSeat)
                for (int k = 0; k < 4; ++k) four[static_cast<std::size_t>(k)] = own[4 * round + k];
            frames.push_back(server::dealFour(bit(seat), four));
        }
    for (int step = 0; step < 4; ++step) {
        const int seat = (dealer + step) % 4;
        frames.push_back(server::drawTile(bit(seat), seat == kOwnSeat ? own[12] : 0));
    }
    if (scoreFrame) {
        protocol::CommandFrame score{};
        score[protocol::frame_offset::kCmdLow] = protocol::CmdPropsScore;
        score[protocol::frame_offset::kSeatBit] = bit(kOwnSeat);
        frames.push_back(score);
    }
    const std::int64_t stake = 100;
    for (int s = 0; s < 4; ++s)
        frames.push_back(server::handEnd(bit(s), drawn ? 0 : (s == dealer ? 3 * stake : -stake)));
    if (!drawn) {
        for (int s = 0; s < 4; ++s) {
            std::array<rt::Byte, 46> rows{};
            const std::uint64_t magnitude = s == dealer ? 3 * stake : stake;
            for (int i = 0; i < 8; ++i)
                rows[static_cast<std::size_t>(20 + i)] = static_cast<rt::Byte>(magnitude >> (8 * i));
            rows[28] = s == dealer ? 0 : 2;
            frames.push_back(server::handResult(bit(s), stake, 1, 0, rows));
        }
    }
    return frames;
}

// A finding: the program ended, the scheduler stopped, a hand stalled or left
// something on the table.
[[noreturn]] void finding(const char* what) {
    std::fprintf(stderr, "plugin_answers: %s\n", what);
    std::abort();
}

// When the player clicks a box in a hand: `after` passes after the boxes showed,
// the `which`-th of those that take a click then; never without `click`.
struct BoxClick {
    bool click = false;
    int after = 0;
    int which = 0;
};

BoxClick boxClick(Answers& player) {
    const std::uint8_t when = player.byte();
    const std::uint8_t which = player.byte();
    return {when != 0, when - 1, which};
}

class Table {
public:
    Table(Harness& h, const FuzzPlugin& plugin) : m_h(h), m_client(h.client()), m_plugin(plugin) {}

    // Time passes: `passes` of the scheduler and whatever timers fall due.
    void run(int passes) {
        try {
            m_h.platform.timers.advance(static_cast<std::int64_t>(passes) * kTickMs);
        } catch (const platform::ProgramEnded&) { finding("the program ended"); }
        if (!m_client.MainForm.TimerBong.Enabled()) finding("the scheduler's timer stopped");
    }
    // The frames arrive on the socket and are taken, one a pass.
    void receive(const std::vector<protocol::CommandFrame>& frames) {
        for (const protocol::CommandFrame& f : frames) {
            try {
                m_h.platform.gameSocket.deliver(protocol::frameBytes(f));
            } catch (const platform::ProgramEnded&) { finding("the program ended"); }
            run(1);
        }
        const shell::Shell& s = m_client.shell;
        for (int i = 0; i < 10 && protocol::ringBytesWaiting(s.g_lRecvWrite, s.g_lRecvRead) > 0; ++i) run(1);
        run(2);
    }
    // A hand's opening: nothing of the last hand's box round may be left on the table.
    void open(int dealer) {
        const int banners = m_plugin.banners;
        receive(opening(dealer));
        const shell::MainForm& form = m_client.MainForm;
        // A banner item handed over meanwhile shows LbProp anew.
        if (form.LbProp.Visible() && m_plugin.banners == banners)
            finding("the coin panel LbProp is still up at the next hand's start");
        for (int k = 0; k <= form.ImgProp.UBound(); ++k)
            if (form.ImgProp.exists(k) && form.ImgProp[k].Visible())
                finding("a treasure box is still on the table at the next hand's start");
    }
    // Until the hand's sheet is up and no box round, flight or pause runs, the player
    // clicking a box on the way. False when a table key of the plug-in's may have
    // hidden the sheet or readied the player: the input ends there.
    bool settle(const BoxClick& click) {
        const int keys = m_plugin.tableKeys;
        const int bound =
            kRoundPasses + m_plugin.effectMs / kTickMs + static_cast<int>(answersOf[MGetScoreInfo].size());
        int boxesShown = -1;
        for (int pass = 0; !settled(); ++pass) {
            if (pass == bound) {
                if (m_plugin.tableKeys != keys) return false;
                finding("the hand's sheet did not come within its bound");
            }
            if (click.click) {
                if (boxesShown < 0 && !clickableBoxes().empty()) boxesShown = pass;
                if (boxesShown >= 0 && pass - boxesShown == click.after) clickBox(click.which);
            }
            run(1);
        }
        if (m_plugin.tableKeys != keys) return false;
        if (m_client.input.g_bAnNiuLocked[2]) finding("the ready button is locked after the hand's sheet");
        if (!m_client.shell.g_vReadyCountOn) finding("no ready countdown after the hand's sheet");
        return true;
    }
    // The ready countdown runs out at the next pass, readying the player.
    void ready() {
        m_client.shell.g_iCountdown = 0;
        run(2);
    }

private:
    bool settled() const {
        const results::ScoreForm* sheet = m_client.results.Score.peek();
        const props::Props& p = m_client.props;
        return sheet && sheet->Visible() && !p.Prop_ResultPending && !p.sheetAwaitsBoxes() && !p.pauseRunning();
    }
    // The boxes a player can click: shown and taking clicks.
    std::vector<int> clickableBoxes() const {
        const shell::MainForm& form = m_client.MainForm;
        std::vector<int> boxes;
        for (int k = 0; k <= form.ImgProp.UBound(); ++k)
            if (form.ImgProp.exists(k) && form.ImgProp[k].Visible() && form.ImgProp[k].Enabled()) boxes.push_back(k);
        return boxes;
    }
    void clickBox(int which) {
        const std::vector<int> boxes = clickableBoxes();
        if (boxes.empty()) return;
        const int box = boxes[static_cast<std::size_t>(which) % boxes.size()];
        try {
            m_client.MainForm.ImgProp[box].fireClick();
        } catch (const platform::ProgramEnded&) { finding("the program ended"); }
    }

    Harness& m_h;
    Client& m_client;
    const FuzzPlugin& m_plugin;
};

void setUp(Harness& h) {
    Client& client = h.client();
    client.shell.g_sLobbyTitle = QStringLiteral("lobby");
    support::layOutTable(client);
    support::loadOtherSeatPanels(client);
    // The account of the lobby's command line, as the seat names give it.
    client.table.Players[0].Name = kAccounts[kOwnSeat];
    h.platform.gameSocket.state = platform::TcpSocket::Connected;
    client.shell.g_bLinkReady = -1;
    client.shell.g_vRecvOn = true;
    client.MainForm.TimerBong.setEnabled(true);
}

// The round history is not kept here: its file is a folder, which the client leaves
// alone (the round_history harness fuzzes that file). Read, rewritten and flushed to
// the disk at every sheet, it was the largest part of an input, and the flush's wait
// set the pace on a busy disk.
void withoutRoundHistory(Harness& h) { QDir(h.platform.programFolder.path()).mkdir(QStringLiteral("info.qx")); }

} // namespace

// The Client is made anew for every input (a new run: the plug-in is loaded once a
// run), on fakes kept for the whole run; what the fakes hold is emptied between.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < kHeaderSize) return 0;
    static Harness* harness = [] {
        // Items act as clicks and hovers on the table, whose windows measure their
        // texts: the toolkit's fonts need an application (no window is shown).
        static int argc = 1;
        static char name[] = "fuzz_plugin_answers";
        static char* argv[] = {name, nullptr};
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        new QGuiApplication(argc, argv);
        auto* made = new Harness;
        made->platform.lobby.windows.insert(QStringLiteral("lobby"));
        withoutRoundHistory(*made);
        return made;
    }();
    static FuzzPlugin plugin;
    harness->rebuildClient();
    setUp(*harness);
    Client& client = harness->client();

    const bool boxes = data[0] & 1;
    const int hands = 1 + (data[0] >> 1 & 3);
    const std::uint8_t handKinds = data[1];
    int missing = data[2] % (kMembers + 1) - 1;
    if (missing < 0) missing = kMembers;
    // Records of the answers: a member or the player (its index, modulo their
    // number), a length, that many bytes for its answers.
    for (Answers& a : answersOf) a.clear();
    for (std::size_t at = kHeaderSize; at + 2 <= size;) {
        Answers& a = answersOf[data[at] % std::size(answersOf)];
        const std::size_t length = std::min<std::size_t>(data[at + 1], size - at - 2);
        a.append(data + at + 2, length);
        at += 2 + length;
    }

    props::Props& p = client.props;
    p.Prop_Account = QStringLiteral("me");
    p.Prop_Credential = QStringLiteral("token");
    p.Prop_swicth = 1;
    p.Prop_LaunchArg = boxes ? 2 : 0;
    // The plug-in of this input, as the loader would hand it over.
    p.Prop_Obj = std::make_unique<props::LoadedPlugin>(makePlugin(plugin, missing));

    Table table(*harness, plugin);
    table.receive(seating());
    for (int h = 0; h < hands; ++h) {
        const bool drawn = handKinds >> h & 1;
        const bool scoreFrame = !(handKinds >> (4 + h) & 1);
        table.open(h % 4);
        table.receive(play(h % 4, drawn, scoreFrame));
        // The server deals the next hand only once the player is ready.
        if (!table.settle(boxClick(answersOf[kPlayer]))) return 0;
        table.ready();
    }
    // The next hand's opening shows what the last one left.
    table.open(hands % 4);
    return 0;
}

// The Client is made anew for each input, but the fakes and the toolkit's caches
// live for the run; leaks are still reported when the run ends.
std::vector<const char*> fuzzing::harnessFlags() { return {"-detect_leaks=0"}; }

// An input here allocates about 400 KB and frees nearly all of it, so 4 MB of
// quarantine still holds what the last ten inputs freed: a use after a free within
// an input is caught as before. With the shared 32 MB each input worked on memory
// last touched eighty inputs ago, and the cache misses took half of its time.
// No stack is recorded at an allocation or a free: an input makes and frees a few
// thousand blocks, and walking and storing their stacks took a fifth of the run. A
// finding still names where the bad access happened; for where the block was made
// and freed, replay it with ASAN_OPTIONS=malloc_context_size=30.
const char* fuzzing::harnessAsanOptions() { return "quarantine_size_mb=4:malloc_context_size=0"; }

// The font library that the application loads keeps a cache it does not free at
// exit; it is not the client's.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so"; }
