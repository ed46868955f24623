// The end of a hand: the four hand-end frames (each seat's amount, the fee and the
// capped-amount flags; a drawn hand's sheet) and the four hand-result frames of a won
// hand (each seat's result rows; then the result sheet or the props settlement).
#include "dispatch/dispatch.h"

#include "client/client.h"
#include "protocol/command_catalogue.h"
#include "runtime/gbk.h"
#include "shell/general.h"

namespace dispatch {

namespace layout = protocol::layout;

namespace {

// 9 hand end: byte 25 marks a seat whose amount reached the cap.
constexpr int kCappedFlag = 25;

// The display position of the frame's seat, stored back into the record.
int framePosition(Client& client, protocol::CommandRecord& rec) {
    rec.SeatBit = rec.SeatBit & 0x0F;
    const int pos = client.table.viewOfSeat(rec.SeatBit);
    rec.SeatBit = static_cast<rt::Byte>(pos);
    return pos;
}

// The seat's amount: bytes 16..23, a signed 64-bit little-endian number, which must
// fit a Long (error 6 otherwise).
rt::Long handAmount(const protocol::CommandFrame& msg) {
    constexpr int first = layout::kHandEndAmount;
    double h = 0;
    if (msg[first + 7] > 128) {
        h = 255 - msg[first + 7];
        for (int k = first + 6; k >= first; --k) h = h * 256 + (255 - msg[k]);
        // h + 1 is the magnitude; it must be a Long itself, so -2^31 does not fit either.
        return -rt::CLng(h + 1);
    }
    h = msg[first + 7];
    for (int k = first + 6; k >= first; --k) h = h * 256 + msg[k];
    return rt::CLng(h);
}

// The fee text of bytes 27..46: a byte of 0x80 or more starts a two-byte character
// (a lead byte at 46 takes byte 47); a zero byte gives a NUL character.
QString feeText(const protocol::CommandFrame& msg) {
    int i = layout::kFeeText;
    const int end = layout::kFeeText + layout::kFeeTextBytes;
    QString text;
    while (i < end) {
        if (msg[i] >= 0x80) {
            QByteArray pair;
            pair.append(static_cast<char>(msg[i])).append(static_cast<char>(msg[i + 1]));
            text += gbk::decode(pair);
            i += 2;
        } else {
            text += QChar(static_cast<char16_t>(msg[i]));
            i += 1;
        }
    }
    return text;
}

} // namespace

void Dispatcher::OnHandEnd(protocol::CommandRecord& rec) {
    table::Table& table = m_client.table;
    shell::Shell& shell = m_client.shell;
    const protocol::CommandFrame& msg = shell.Msg;

    g_bHoldPropA = -1;
    g_bHoldPropB = -1;
    g_byHeldPropA.fill(0);
    g_byHeldPropB.fill(0);
    g_bHoldLeave = -1;

    const int pos = framePosition(m_client, rec);
    g_bShowPrevResult = 0;
    results::ScoreForm& score = m_client.results.Score.get();
    score.State[pos].Clear();
    score.State[pos + 4].Clear();

    rt::Long amount = handAmount(msg);
    if (rec.value[1] == 0) amount = rt::subLng(0, amount);
    table.Players[pos].HandScore = amount;

    table.g_iResultCount = rt::addInt(table.g_iResultCount, 1);
    if (table.g_iResultCount == 4) {
        table.g_iResultCount = 0;
        bool drawn = true;
        for (const table::Player& player : table.Players)
            if (player.HandScore != 0) drawn = false;
        if (drawn) drawnHand();
    }

    g_byFeePercent = msg[layout::kFeePercent];
    if (g_lWealthMultiple != 0) g_iDrawResultFlag[pos] = msg[kCappedFlag];
    if (rec.value[1] == 1) g_sFeeText = feeText(msg);

    m_client.video.StopVideoChat();
}

void Dispatcher::drawnHand() {
    shell::Shell& shell = m_client.shell;
    shell::MainForm& main = m_client.MainForm;
    results::Results& results = m_client.results;
    props::Props& props = m_client.props;
    results::ScoreForm& score = results.Score.get();

    for (int i = 0; i < 4; ++i) {
        const rt::Integer avatar = rt::CIntText(RoundNames[i].PicIndex);
        shell.LoadGifResource(rt::CIntText(shell.g_sPicAvatar[avatar]), QStringLiteral("GIF"), score.Tou[i]);
        score.ID[i].setCaption(RoundNames[i].Name);
    }

    if (props.Prop_GameDllState >= 1) {
        props.Prop_ResultPending = -1;
        props.Prop_ResultStage = 1;
        props.Prop_DrawHand = -1;
        props.clearScores();
        // A plug-in that fails here is dropped; the pass's props step then shows the sheet.
        props.callPlugin([](props::Plugin& p) { p.InitShowEnd(); });
    } else {
        g_bHandRunning = 0;
        results::HeroForm& hero = results.Hero.get();
        hero.Num.AddItem(shell::PadRight(QString::number(juNum), 12));
        for (int t = 0; t < 4; ++t) {
            score.ID[t].setForeColor(0xFF);
            score.State[t].setForeColor(0);
            score.State[t].AddItem(QStringLiteral("      黄  庄"));
            score.State[t + 4].AddItem(QStringLiteral("最终分：0金币"));
            hero.Grade[t].AddItem(shell::PadRight(QStringLiteral("0"), 9) + QStringLiteral("金币"));
        }
        if (shell.g_bBossMode == 0) {
            // Centred on the main window (not on its table surface, as the result sheets are).
            shell::centreOverMainWindow(main, score);
            score.Show();
        }
        results.SaveRoundRecord(juNum);
        shell.StopTurnCountdown();
        shell.g_bTableReady = 0;
        results.OfferNextHand();
    }
    g_bHoldLeave = 0;
}

void Dispatcher::OnHandResult(protocol::CommandRecord& rec) {
    table::Table& table = m_client.table;
    props::Props& props = m_client.props;
    const protocol::CommandFrame& msg = m_client.shell.Msg;

    const int pos = framePosition(m_client, rec);
    g_iHandResult[pos][0] = rec.value[1];
    g_iHandResult[pos][1] = rec.value[3];
    g_byResultOption = rt::CByte(rec.value[2]);
    table.g_iResultFrames = rt::addInt(table.g_iResultFrames, 1);
    for (int t = 0; t <= 45; ++t) g_iHandResult[pos][t + 2] = msg[layout::kResultRow + t];

    if (table.g_iResultFrames != 4) return;
    table.g_iResultFrames = 0;
    if (props.Prop_GameDllState < 1) {
        // Shown here, so the props step has nothing left to settle.
        m_client.results.ShowResultSheet();
    } else {
        props.Prop_ResultPending = -1;
        props.Prop_ResultStage = 1;
        props.clearScores();
        props.callPlugin([](props::Plugin& p) { p.InitShowEnd(); });
    }
}

} // namespace dispatch
