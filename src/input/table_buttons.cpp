// The nine table buttons AnNiu(0..8) under the table: what a click on each does
// (AnNiu_Click routes each to a member of its own), the hover picture and tooltip of
// a button under the mouse, and the caption cycle of the random seat change that the
// ready button starts. A watching client's send and ready buttons send nothing: its
// ready only closes the result windows. The rules page is on a reserved example host
// until the operator's is known.
#include "shell/main_form.h"

#include "client/client.h"
#include "input/table_windows.h"
#include "protocol/command_catalogue.h"
#include "runtime/strings.h"
#include "ui/window_effects.h"

namespace shell {

namespace {

enum Button { kSend = 0, kChatWindow, kReady, kSettings, kMinimise, kResult, kHistory, kRules, kLeave };

// The tooltip of each button, set on every mouse move over it.
const QString& buttonTip(int index) {
    static const QString tips[9] = {
        QStringLiteral("发送信息，快捷键为回车键"),
        QStringLiteral("点击打开聊天窗口"),
        QStringLiteral("点击开始新一局游戏"),
        QStringLiteral("游戏的基本设置"),
        QStringLiteral("最小化窗口，快捷键为F1"),
        QStringLiteral("可以查看当前牌局详细结果"),
        QStringLiteral("可以查看本次游戏的所有牌局详细结果"),
        QStringLiteral("点击这里了解游戏规则"),
        QStringLiteral("退出游戏"),
    };
    return tips[index];
}

// Entries of g_sPicAnNiu: pairs (normal, hover); the ready button has the start pair
// 4/5 and the continue pair 6/7, so buttons from 3 on are two entries further.
constexpr int kStartHover = 5;
constexpr int kContinueNormal = 6;
constexpr int kContinueHover = 7;
constexpr int hoverPicture(int index) { return index <= 1 ? 2 * index + 1 : 2 * index + 3; }

// The rules page on the operator's web host.
const QString kRulesPage = QStringLiteral("http://www.orvane.example/gameinfo/orvane/index.php");

constexpr rt::Integer kBossKey = 112;
constexpr int kTwipsPerPixel = 15;

} // namespace

void MainForm::AnNiu_Click(int Index) {
    switch (Index) {
    case kSend: sendChatLine(); return;
    case kChatWindow: toggleChatWindow(); return;
    case kReady: pressReady(); return;
    case kSettings: toggleSoundSettings(); return;
    case kMinimise: minimiseTable(); return;
    case kResult: toggleResultSheet(); return;
    case kHistory: toggleRoundHistory(); return;
    case kRules: m_client.services().launcher->openUrl(kRulesPage); return;
    case kLeave: openLeaveDialog(); return;
    default: return;
    }
}

void MainForm::sendChatLine() { m_client.chat.SendButtonLine(); }

void MainForm::toggleChatWindow() { m_client.chat.ToggleTalk(); }

void MainForm::pressReady() {
    Client& c = m_client;
    Shell& s = c.shell;
    table::Table& t = c.table;
    input::Input& in = c.input;
    c.results.HideResultWindows();
    // A watching client only closes the result windows.
    if (s.g_bOnlooker) return;
    if (s.g_bGameOver) {
        // The game at the table is over: back to the lobby.
        s.ResetTableAfterLeaving();
        s.g_lLobbyHwnd = s.FindLobbyWindow();
        if (s.g_lLobbyHwnd == 0) s.EndWithoutLobby();
        setWindowState(1);
        s.RestoreLobbyWindow();
        return;
    }
    if (in.g_bAnNiuLocked[kReady]) return;
    s.g_bAwaitFirstReady = 0;
    s.LoadGifResource(rt::CIntText(s.g_sPicAnNiu[kContinueNormal]), QStringLiteral("GIF"), AnNiu[kReady]);
    OK[0].setVisible(true);
    OK[0].ZOrder(0);
    Label3.setVisible(false);
    s.g_vReadyCountOn = false;
    Number.setVisible(false);
    Time_Img.setVisible(false);
    in.g_bAnNiuLocked[kReady] = -1;
    in.g_bReadyClicked = -1;
    // The server's ready handling may have cleared the table already.
    if (!s.g_bTableReady) {
        t.ClearTable();
        t.ResetTableDisplay();
        t.ResetHandDataOnReady();
        s.g_bTableReady = -1;
    }
    s.SendCommand(protocol::readyRecord(t.Players[0].SeatBit));
    c.dispatch.StartPendingSeatShuffle();
}

void MainForm::toggleSoundSettings() {
    chat::VosSetForm& settings = m_client.chat.VosSet();
    if (settings.Visible()) {
        settings.setVisible(false);
    } else {
        // Above the lower right corner of the table.
        settings.setTop(Top() + Pic1.Top() + Pic1.Height() - 1.35 * settings.Height());
        settings.setLeft(Left() + Pic1.Left() + Pic1.Width() - 1.1 * settings.Width());
        settings.ShowSwitches();
        settings.Show();
    }
    input::TellPropsWindowOpened(m_client);
}

void MainForm::minimiseTable() {
    setWindowState(1);
    m_client.results.Hero->setVisible(false);
    m_client.results.Score->setVisible(false);
    m_client.chat.Talk->setVisible(false);
    m_client.chat.VosSet->setVisible(false);
    m_client.chat.huifu->setVisible(false);
    // The main window's own boss key: unlike F1 on the table it keeps the turn
    // length and the sound.
    Form_KeyDown(kBossKey, 0);
}

void MainForm::toggleResultSheet() {
    results::ScoreForm& score = m_client.results.Score();
    ui::SetTopMost(score, -1);
    const rt::Long x = rt::CLng((Left() + (Width() - score.Width()) / 2) / kTwipsPerPixel);
    const rt::Long y = rt::CLng((Top() + (Height() - score.Height()) / 2) / kTwipsPerPixel);
    score.Move(static_cast<double>(x) * kTwipsPerPixel, static_cast<double>(y) * kTwipsPerPixel);
    if (score.Visible()) {
        score.setVisible(false);
    } else {
        // During a hand the previous hand is shown; hand 0 loads nothing.
        const dispatch::Dispatcher& d = m_client.dispatch;
        m_client.results.LoadRoundRecord(d.g_bShowPrevResult ? rt::subInt(d.juNum, 1) : d.juNum);
        score.Show();
    }
    input::TellPropsWindowOpened(m_client);
}

void MainForm::toggleRoundHistory() {
    results::HeroForm& hero = m_client.results.Hero();
    if (hero.Visible()) {
        hero.setVisible(false);
    } else {
        hero.setTop(Top() + Pic1.Top() + (Pic1.Height() - hero.Height()) / 2);
        hero.setLeft(Left() + Pic1.Left() + (Pic1.Width() - hero.Width()) / 2);
        hero.Show();
    }
    input::TellPropsWindowOpened(m_client);
}

void MainForm::openLeaveDialog() {
    Client& c = m_client;
    input::TellPropsWindowOpened(c);
    // An open dialog closes; otherwise the result windows and the dealer's call
    // make way for it.
    if (c.frmExit.isLoaded() && c.frmExit->Visible()) {
        c.shell.ShowExitDialog();
        return;
    }
    c.results.Score->setVisible(false);
    c.results.Hero->setVisible(false);
    c.input.tishi->setVisible(false);
    c.shell.ShowExitDialog();
}

void MainForm::AnNiu_MouseMove(int Index, int, int, double, double) {
    using rt::skipOnError;
    if (Index < 0 || Index > 8) return;
    Shell& s = m_client.shell;
    input::Input& in = m_client.input;
    skipOnError([&] {
        if (in.g_bAnNiuHover[Index]) return;
        in.g_bAnNiuHover[Index] = -1;
        int picture = hoverPicture(Index);
        if (Index == kReady)
            picture = m_client.dispatch.juNum < 1 && s.g_bAwaitFirstReady ? kStartHover : kContinueHover;
        s.LoadGifResource(rt::CIntText(s.g_sPicAnNiu[picture]), QStringLiteral("GIF"), AnNiu[Index]);
    });
    skipOnError([&] { AnNiu[Index].setToolTipText(buttonTip(Index)); });
}

void MainForm::TimerShuffle_Timer() {
    dispatch::Dispatcher& d = m_client.dispatch;
    LblShuffle.setCaption(d.g_sShuffleCaption[d.g_iShuffleStep]);
    d.g_iShuffleStep = static_cast<rt::Integer>((d.g_iShuffleStep + 1) % 4);
}

} // namespace shell
