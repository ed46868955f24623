// The continue request between hands (the ready plaque, the random seat change,
// the wealth multiple) and the next table's set-up (its dealer, the reconnect id).
// The two messages that end the game at the table are in end_of_table.cpp.
#include "dispatch/dispatch.h"

#include "client/client.h"
#include "protocol/command_catalogue.h"
#include "shell/general.h"

namespace dispatch {

namespace layout = protocol::layout;

namespace {

// The seat-change display's caption cycle.
constexpr int kShuffleStepMs = 300;
// The wind of the next table's dealer by seat index, counted from 1.
const QString kDealerWinds = QStringLiteral("北西南东北西南");

// A 32-bit little-endian number from four bytes of the frame, as the sum of
// its bytes: one that does not fit a Long (top byte 128 or more) is error 6.
rt::Long longFromBytes(const protocol::CommandFrame& msg, int first) {
    double sum = 0;
    for (int i = 3; i >= 0; --i) sum = sum * 256 + msg[first + i];
    return rt::CLng(sum);
}

} // namespace

void Dispatcher::OnContinue(protocol::CommandRecord& rec) {
    const int kind = rec.value[3] & 0xFF;
    if (kind == protocol::ContinueAsk)
        continueAsk(rec);
    else if (kind == protocol::ContinuePlayersLeft)
        playersLeft(rec);
    else if (kind == protocol::ContinueNextTable)
        nextTable(rec);
    else
        goldCheck(rec);
}

void Dispatcher::StartSeatShuffleDisplay() {
    shell::MainForm& form = m_client.MainForm;
    form.ImgShuffle.setVisible(true);
    form.ImgShuffle.ZOrder(0);
    form.LblShuffle.setVisible(true);
    form.LblShuffle.ZOrder(0);
    form.TimerShuffle.setInterval(kShuffleStepMs);
    form.TimerShuffle.setEnabled(true);
    form.LblShuffle.setCaption(g_sShuffleCaption[0]);
    g_bShuffleOn = -1;
    g_iShuffleStep = 0;
    form.WebBrowser2.Navigate(m_client.shell.g_sAdPage);
    form.WebBrowser2.ZOrder(0);
    form.WebBrowser2.setVisible(true);
}

void Dispatcher::StartPendingSeatShuffle() {
    if (!g_bShufflePending || !g_bSeatShuffle) return;
    m_client.table.ClearSeatBitsForSeatChange();
    StartSeatShuffleDisplay();
    g_bShufflePending = 0;
}

void Dispatcher::continueAsk(protocol::CommandRecord& rec) {
    shell::Shell& s = m_client.shell;
    shell::MainForm& form = m_client.MainForm;
    table::Table& t = m_client.table;
    const protocol::CommandFrame& msg = s.Msg;
    const bool showShuffleNow = (rec.value[2] & 0xFF) == 1;

    // The ready plaque and the seat change are laid out once per table.
    if (t.g_bTableFresh != 0) {
        t.g_bTableFresh = 0;
        g_bHandRunning = 0;
        if (s.g_bOnlooker == 0) {
            const float sx = s.g_fScaleX;
            const float sy = s.g_fScaleY;
            if (msg[layout::kContinueSeatShuffle] == 1) g_bSeatShuffle = -1;
            form.Time_Img.Move(form.Imgwealth.Left(), form.Imgwealth.Top() + 200 * sy);
            form.Number.Move(form.Time_Img.Left() + 48 * sx, form.Time_Img.Top() + 5 * sy);
            form.ImgShuffle.Move(136 * sx, 520 * sy);
            form.LblShuffle.Move(form.ImgShuffle.Left(), form.ImgShuffle.Top() + 6 * sy);
            g_bShufflePending = -1;
            form.WebBrowser2.setLeft(form.ImgShuffle.Left());
            form.WebBrowser2.setTop(form.ImgShuffle.Top() + form.ImgShuffle.Height());
            form.WebBrowser2.setHeight(2 * form.ImgShuffle.Height());
            form.WebBrowser2.setWidth(form.ImgShuffle.Width());
            // The pending change stays for the ready that follows.
            if (showShuffleNow) StartSeatShuffleDisplay();
        }
    }
    // A message that starts the seat change leaves the wealth multiple as it is.
    if (showShuffleNow) return;

    // The multiple is taken only at a table that has one (the user information sets it).
    if (g_lWealthMultiple == 0) {
        form.Imgwealth.setVisible(false);
        form.lbwealth.setVisible(false);
        return;
    }
    g_lWealthMultiple = longFromBytes(msg, layout::kContinueWealth);
    form.lbwealth.setCaption(QString::number(g_lWealthMultiple));
    const float sx = s.g_fScaleX;
    const float sy = s.g_fScaleY;
    const bool wide = g_lWealthMultiple >= 100;
    form.lbwealth.setFontSize(wide ? 13 : 18);
    if (sx >= 1)
        form.lbwealth.Move(wide ? 52 * sx : 56 * sx, wide ? 622 * sy : 616 * sy);
    else
        form.lbwealth.Move(wide ? 52 * sx + 10 : 56 * sx + 8, wide ? 619 * sy : 620 * sy);
    form.Imgwealth.setVisible(true);
    form.lbwealth.setVisible(true);
}

void Dispatcher::nextTable(protocol::CommandRecord& rec) {
    shell::Shell& s = m_client.shell;
    shell::MainForm& form = m_client.MainForm;
    table::Table& t = m_client.table;

    form.Zhuang.setCaption(kDealerWinds.mid(shell::SeatBitIndex(rec.SeatBit), 1));
    for (table::Player& player : t.Players) {
        if (player.SeatBit != rec.SeatBit) continue;
        player.IsDealer = -1;
        break;
    }

    // Back in front for the next table, unless the boss key hid it.
    if (form.WindowState() != 0 && s.g_bBossMode == 0) {
        form.setWindowState(0);
        s.MinimizeLobbyWindow();
        form.SetFocus();
    }

    // Kept bit for bit: an id with its top bit set is a valid id, not an overflow.
    const protocol::CommandFrame& msg = s.Msg;
    std::uint32_t id = 0;
    for (int i = 3; i >= 0; --i) id = id << 8 | msg[layout::kReconnectId + i];
    s.g_lReconnectId = static_cast<rt::Long>(id);

    form.ImgShuffle.setVisible(false);
    form.LblShuffle.setVisible(false);
    form.WebBrowser2.setVisible(false);
    t.g_bTableFresh = -1;
}

} // namespace dispatch
