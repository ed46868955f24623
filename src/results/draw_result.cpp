// The drawn-hand sheet of the props path: the dispatcher has already cleared the
// columns and set the names and avatars; this adds the drawn-hand line and the props
// settlement of each seat. Every amount is in 金币.
#include "results/results.h"

#include "client/client.h"
#include "shell/general.h"

namespace results {

void Results::ShowDrawResult() {
    dispatch::Dispatcher& dispatch = m_client.dispatch;
    shell::Shell& shell = m_client.shell;
    shell::MainForm& main = m_client.MainForm;
    ScoreForm& score = Score.get();
    HeroForm& hero = Hero.get();
    const QString unit = QStringLiteral("金币");

    dispatch.g_bHandRunning = 0;
    hero.Num.AddItem(shell::PadRight(QString::number(dispatch.juNum), 12));

    for (int seat = 0; seat < 4; ++seat) {
        score.State[seat].AddItem(QStringLiteral("      黄  庄"));
        m_client.table.g_dHandGold[seat] = 0;
        settlePropsLines(seat, false);
        const double gold = m_client.table.g_dHandGold[seat];
        main.Cash[seat].setCaption(amountText(shell.Users[seat].Gold) + unit);
        score.State[seat + 4].AddItem(QStringLiteral("最终分：") + amountText(gold) + unit);
        hero.Grade[seat].AddItem(shell::PadRight(amountText(gold), 9) + unit);
        hero.sumScore[seat].setCaption(amountText(dispatch.g_dSessionGold[seat]) + unit);
    }

    if (!shell.g_bBossMode) {
        CentreOverTable(score);
        score.setVisible(true);
    }

    SaveRoundRecord(dispatch.juNum);
    endPropsResult();

    shell.StopTurnCountdown();
    shell.g_bTableReady = 0;
    OfferNextHand();
}

} // namespace results
