// The steps the result windows share: amounts as text, a window centred over the
// table, the continue lines and the ready countdown that OfferNextHand gives after
// every sheet, the props plug-in's lines in a seat's column (settlePropsLines) and its
// exit after a result, and the windows hidden or emptied when the table is left
// (ClearRoundWindows and HidePlayerInformation, through Shell::CloseOldTableWindows).
#include "results/results.h"

#include "client/client.h"
#include "runtime/strings.h"

#include <algorithm>

namespace results {

QString amountText(double value) { return rt::CStr(value); }

double bookedPropsChange(double change, double gold) { return std::max(change, gold > 0 ? -gold : 0.0); }

Results::Results(Client& client)
    : Score([&client] { return std::make_unique<ScoreForm>(client); }),
      Hero([&client] { return std::make_unique<HeroForm>(client); }),
      Information([&client] { return std::make_unique<InformationForm>(client); }), m_client(client) {}

void Results::CentreOverTable(ui::Form& window) {
    const shell::MainForm& main = m_client.MainForm;
    window.Move(main.Left() + main.Pic1.Left() + (main.Pic1.Width() - window.Width()) / 2,
                main.Top() + main.Pic1.Top() + (main.Pic1.Height() - window.Height()) / 2);
}

void Results::ShowContinueLines() {
    // A watcher cannot ready and has no ready countdown: the lines are not for it.
    if (m_client.shell.g_bOnlooker != 0) return;
    shell::MainForm& main = m_client.MainForm;
    main.Sysmsg[0].Clear();
    main.Sysmsg[0].AddItem(QStringLiteral("请点击【继续】按钮继续游戏！"));
    main.Sysmsg[1].Clear();
    main.Sysmsg[1].AddItem(QStringLiteral("游戏将在15秒内开始"));
}

void Results::StartReadyCountdown() {
    shell::Shell& shell = m_client.shell;
    shell::MainForm& main = m_client.MainForm;
    shell.StartReadyCountdownTask();
    shell.g_iCountdown = 15;
    main.Number.setCaption(QStringLiteral("15"));
    main.Number.setForeColor(0xFF00);
    main.Number.setVisible(true);
    main.Time_Img.setVisible(true);
    main.Time_Img.ZOrder(0);
    main.Number.ZOrder(0);
}

void Results::OfferNextHand() {
    shell::Shell& shell = m_client.shell;
    if (shell.TableLeft() || shell.g_bGameOver) return;
    ShowContinueLines();
    m_client.input.g_bAnNiuLocked[2] = 0;
    if (!shell.g_bOnlooker) StartReadyCountdown();
}

void Results::settlePropsLines(int seat, bool takeColours) {
    props::Props& props = m_client.props;
    if (props.Prop_ScoreText[seat].isEmpty()) return;
    ui::ListBox& column = Score->State[seat];
    const QStringList Prop_SplitLines = props.Prop_ScoreText[seat].split(u'|');
    column.AddItem(QString());
    for (QString item : Prop_SplitLines) {
        if (takeColours) {
            // The last eight characters name the colour of the whole column; the last
            // valid one wins. They are not part of the line.
            const QString colour = item.right(8);
            if (rt::IsNumeric(colour)) {
                const double value = rt::CDblText(colour);
                if (value >= 0 && value <= 16777215) column.setForeColor(static_cast<rt::Long>(value));
            }
            if (item.size() >= 8) item.chop(8);
        }
        column.AddItem(item);
    }
    column.AddItem(QString());
    // A settlement takes the seat's gold no lower than 0, as the table books it: the
    // panel and both totals take at most what the seat has; the lines stay the plug-in's.
    protocol::UserInfo& user = m_client.shell.Users[seat];
    const double change = bookedPropsChange(props.Prop_Score[seat], user.Gold);
    m_client.table.g_dHandGold[seat] += change;
    user.Gold += change;
    m_client.dispatch.g_dSessionGold[seat] += change;
    props.Prop_Score[seat] = 0;
    props.Prop_ScoreText[seat].clear();
    for (auto& row : props.Prop_ScoreType) row.fill(QString());
}

double Results::PropsChangeToBook(int seat) const {
    // The sheet adds the hand's gold first, keeping the seat at 0 or above; a drawn
    // hand moves none.
    const double gold = m_client.shell.Users[seat].Gold;
    const double handGold = m_client.props.Prop_DrawHand ? 0.0 : handGoldOf(seat);
    return bookedPropsChange(m_client.props.Prop_Score[seat], std::max(gold + handGold, 0.0));
}

void Results::endPropsResult() {
    props::Props& props = m_client.props;
    if (props.Prop_QuitAfterResult == -1) {
        props.ExitPropsAndClearRound();
        props.Prop_ResultStage = 0;
    } else {
        props.Prop_ResultStage = 2;
    }
}

void Results::HideResultWindows() {
    if (HeroForm* hero = Hero.peek()) hero->setVisible(false);
    if (ScoreForm* score = Score.peek()) score->setVisible(false);
}

void Results::ClearRoundWindows() {
    // A window never loaded holds nothing of a table: asking would only load it.
    if (HeroForm* hero = Hero.peek()) {
        hero->Num.Clear();
        for (int i = 0; i < 4; ++i) {
            hero->Tou[i].setPicture(ui::Picture());
            hero->ID[i].setCaption(QString());
            hero->Grade[i].Clear();
            hero->sumScore[i].setCaption(QString());
        }
        hero->setVisible(false);
    }
    if (ScoreForm* score = Score.peek()) {
        for (int i = 0; i < 4; ++i) {
            score->Tou[i].setPicture(ui::Picture());
            score->ID[i].setCaption(QString());
            score->State[i].Clear();
            score->State[i + 4].Clear();
        }
        score->setVisible(false);
    }
}

void Results::HidePlayerInformation() {
    // A pop-up never loaded is not up: asking would only load it.
    if (InformationForm* info = Information.peek()) info->setVisible(false);
}

} // namespace results
