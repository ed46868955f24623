// The result sheet of a won hand: from the rows of the four hand-result frames
// (dispatch.g_iHandResult), each seat's hand score and the dispatcher's hand data
// (start and session gold, stake, multiples, fee, RoundNames), with the scoring
// breakdown and the props settlement; then the history window's line, the hand saved
// to the history file and the next hand offered.
#include "results/results.h"

#include "client/client.h"
#include "runtime/gbk.h"
#include "shell/general.h"

#include <array>
#include <cstdint>
#include <optional>

namespace results {

namespace {

const QString kDashes30 = QString(30, u'-');

// A caption or stored text taken as a whole number (the runtime's Val, rounded).
rt::Long wholeNumber(const QString& text) { return rt::CLng(rt::Val(text)); }

} // namespace

double Results::handGoldOf(int seat) const {
    const auto& row = m_client.dispatch.g_iHandResult[seat];
    double gold = row[29];
    for (int i = 28; i >= 22; --i) gold = gold * 256 + row[i];
    return row[30] == 2 ? -gold : gold;
}

void Results::ShowResultSheet() {
    dispatch::Dispatcher& dispatch = m_client.dispatch;
    table::Table& table = m_client.table;
    shell::Shell& shell = m_client.shell;
    shell::MainForm& main = m_client.MainForm;
    const auto& rows = dispatch.g_iHandResult;
    ScoreForm& score = Score.get();
    HeroForm& hero = Hero.get();

    for (int k = 0; k < 8; ++k) score.State[k].Clear();

    // Each seat's gold change and its new level name.
    for (int seat = 0; seat < 4; ++seat) {
        const double gold = handGoldOf(seat);
        table.g_dHandGold[seat] = gold;
        dispatch.g_dSessionGold[seat] += gold;

        std::array<std::uint8_t, 16> field{};
        for (int j = 0; j < 16; ++j) field[j] = static_cast<std::uint8_t>(rows[seat][31 + j]);
        const QString level = gbk::decodePairs(field);
        shell.Users[seat].LevelName = level;
        main.Level[seat].setCaption(level);
    }

    hero.Num.AddItem(shell::PadRight(QString::number(dispatch.juNum), 12));

    auto unit = [&](int seat) { return (rows[seat][1] & 0xFF) == 1 ? QStringLiteral("金币") : QStringLiteral("金条"); };
    auto forEachSeat = [&](auto line) {
        for (int seat = 0; seat < 4; ++seat) score.State[seat].AddItem(line(seat));
    };

    for (int seat = 0; seat < 4; ++seat) {
        ui::ListBox& column = score.State[seat];
        column.AddItem(QStringLiteral("   房间底金:  ") + QString::number(rows[seat][0]));
        column.AddItem(QStringLiteral(" "));
        column.AddItem(QStringLiteral("初始金币:") + amountText(dispatch.g_dStartGold[seat]));
        column.AddItem(QStringLiteral(" "));
    }
    forEachSeat([&](int seat) { return rows[seat][14] > 0 ? QStringLiteral("庄家") : QStringLiteral(" "); });
    forEachSeat([&](int) { return kDashes30; });

    ShowScoreDetail();

    forEachSeat([&](int) { return kDashes30; });
    forEachSeat([&](int) { return QStringLiteral(" "); });

    const rt::Long dice = wholeNumber(main.lblDifen.Caption());
    const rt::Long wealth = wholeNumber(main.lbwealth.Caption());
    for (int seat = 0; seat < 4; ++seat) {
        ui::ListBox& column = score.State[seat];
        protocol::UserInfo& user = shell.Users[seat];
        const double gold = table.g_dHandGold[seat];
        const rt::Long handScore = table.Players[seat].HandScore;

        user.Gold += gold;
        if (user.Gold < 0) user.Gold = 0;
        if (gold > 0 || (gold == 0 && handScore > 0))
            user.Wins = rt::addLng(user.Wins, 1);
        else
            user.Losses = rt::addLng(user.Losses, 1);

        // The subtotal: the hand score before the dice and wealth doublings. A zero
        // stake caption leaves the line out rather than dividing by it.
        const bool wealthOn = wealth != 0 && dispatch.g_lWealthMultiple != 0;
        const bool diceOn = dice != 0 && dispatch.g_iDiceDoubling != 0;
        const rt::Long stake = wholeNumber(dispatch.g_sBaseStake);
        std::optional<double> subtotal;
        if (wealthOn && diceOn && stake != 0)
            subtotal = static_cast<double>(handScore) / stake / dice;
        else if (wealthOn && !diceOn && stake != 0)
            subtotal = static_cast<double>(handScore) / stake;
        else if (diceOn && !wealthOn)
            subtotal = static_cast<double>(handScore) / dice;
        if (subtotal)
            column.AddItem(QStringLiteral("小计:") + QString::number(rt::CLng(*subtotal)) + QStringLiteral("金币"));

        if (dispatch.g_iDiceDoubling != 0) column.AddItem(QStringLiteral("骰子加倍 ×") + main.lblDifen.Caption());
        if (dispatch.g_lWealthMultiple != 0) column.AddItem(QStringLiteral("财富加倍 ×") + dispatch.g_sBaseStake);

        user.Points += gold;
        if (user.Points < 0) user.Points = 1;

        column.AddItem(QStringLiteral("胡牌总分：") + QString::number(handScore) + unit(seat));
        column.AddItem(QString());
        column.AddItem(dispatch.g_iDrawResultFlag[seat] != 0 && dispatch.g_lWealthMultiple != 0 ? QStringLiteral("封顶")
                                                                                                : QStringLiteral(" "));
    }

    if (dispatch.g_byResultOption == 0) {
        // The fee text ends at its first NUL, as a list line does; the percentage follows it.
        const QString fee = dispatch.g_sFeeText.left(dispatch.g_sFeeText.indexOf(QChar(u'\0')));
        forEachSeat([&](int seat) {
            return table.g_dHandGold[seat] > 0 ? fee + QString::number(dispatch.g_byFeePercent) + u'%'
                                               : QStringLiteral(" ");
        });
    }

    for (int seat = 0; seat < 4; ++seat) {
        ui::ListBox& column = score.State[seat];
        column.AddItem(QStringLiteral("最终分:") + amountText(table.g_dHandGold[seat]) + unit(seat));
        column.setForeColor(0);
        settlePropsLines(seat, true);
        const double gold = table.g_dHandGold[seat];
        main.Cash[seat].setCaption(amountText(shell.Users[seat].Gold) + unit(seat));
        score.State[seat + 4].AddItem(QStringLiteral("最终分：") + amountText(gold) + unit(seat));
        hero.Grade[seat].AddItem(shell::PadRight(amountText(gold), 9) + unit(seat));
        hero.sumScore[seat].setCaption(amountText(dispatch.g_dSessionGold[seat]) + unit(seat));
    }

    for (int seat = 0; seat < 4; ++seat) {
        const rt::Integer avatar = rt::CIntText(dispatch.RoundNames[seat].PicIndex);
        shell.LoadGifResource(rt::CIntText(shell.g_sPicAvatar[avatar]), QStringLiteral("GIF"), score.Tou[seat]);
        score.ID[seat].setCaption(dispatch.RoundNames[seat].Name);
    }

    if (main.WindowState() != 1) {
        CentreOverTable(score);
        score.Show();
    }

    // The turn count ends with its plaque: a watcher, who gets no ready countdown,
    // keeps no frozen number beside a seat.
    shell.StopTurnCountdown();
    dispatch.g_bHandRunning = 0;
    m_client.input.g_bReadyClicked = 0;
    shell.g_bTableReady = 0;
    dispatch.g_bHoldLeave = 0;
    OfferNextHand();

    SaveRoundRecord(dispatch.juNum);
    endPropsResult();
}

} // namespace results
