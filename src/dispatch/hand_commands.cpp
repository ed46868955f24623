// The commands that frame a hand and deal it: round setup, hand start (parked props
// frames, dice, the wall break, the plaques), the wild tile, the reveal at the end of
// a hand with the hidden wall tiles, and the deal and the draws.
#include "dispatch/dispatch.h"

#include "client/client.h"
#include "protocol/command_catalogue.h"
#include "shell/general.h"

namespace dispatch {

namespace layout = protocol::layout;

namespace {

constexpr int kWallSize = 112;
constexpr int kWallSideStacks = 14;
// The draw modes of the table's draw routine: four tiles of the deal, or one.
constexpr rt::Byte kDealFour = 4;
constexpr rt::Byte kDrawOne = 1;
// Sound effects by their entry in the sound file table.
constexpr int kSoundDraw = 3;
constexpr rt::Long kFullVolume = 3000;
// The ready button's plain continue picture (entry of g_sPicAnNiu).
constexpr int kContinuePicture = 6;

// The wind character of the round's dealer, by the seat bit's index (0 for seat bit 0).
QString dealerWind(rt::Byte seatBit) {
    static const QString winds = QStringLiteral("北西南东北西南");
    return winds.mid(shell::SeatBitIndex(seatBit), 1);
}

// Sends a parked props frame once: the slot is freed after queueing.
void sendParkedFrame(Client& client, protocol::CommandFrame& frame, rt::Integer holdFlag) {
    if (frame[protocol::frame_offset::kCmdLow] == 0 || holdFlag != 0) return;
    frame[protocol::frame_offset::kSeatBit] = client.table.Players[0].SeatBit;
    client.shell.QueueRawFrame(frame);
    frame[protocol::frame_offset::kCmdLow] = 0;
}

} // namespace

// The wall images where the deal begins: the head from the dealer's position and the
// two rolls, the tail the upper tile of the stack just before it.
WallBreak wallBreak(int dealerPos, const rt::Array<rt::Integer, 0, 3>& dice) {
    const int side = (dealerPos + 13 - dice[0] - dice[1]) & 3;
    WallBreak wall;
    wall.head =
        static_cast<rt::Integer>((2 * (side * kWallSideStacks + dice[0] + dice[1] + dice[2] + dice[3])) % kWallSize);
    wall.tail = static_cast<rt::Integer>((wall.head + kWallSize - 2) % kWallSize);
    return wall;
}

// A hand starts: the leave dialog goes when the player has it open.
void Dispatcher::closeExitDialog() {
    shell::ExitForm* dialog = m_client.frmExit.peek();
    if (dialog && dialog->Visible()) dialog->Unload();
}

void Dispatcher::OnRoundSetup(protocol::CommandRecord& rec) {
    table::Table& table = m_client.table;
    shell::Shell& shell = m_client.shell;
    shell::MainForm& f = m_client.MainForm;

    for (int t = 0; t <= 2; ++t) m_client.input.g_bAnNiuLocked[t] = -1;
    table.ClearTable();
    table.ResetTableDisplay();
    table.ResetHandData();
    shell.g_bTableReady = -1;
    rec.SeatBit = rec.SeatBit & 0x0F;
    // Send, chat window and ready take their second picture; they stay enabled, since
    // nothing enables them again: the locks alone govern their clicks. A watcher's keep
    // their plain pictures, the ready button its continue picture: a watcher starts no
    // hand (that button only closes the sheet), and having no ready of its own, nothing
    // would give them back their plain pictures.
    for (int t = 0; t <= 2; ++t) {
        const int picture = shell.g_bOnlooker == 0 ? 2 * t + 1 : t == 2 ? kContinuePicture : 2 * t;
        shell.LoadGifResource(rt::CIntText(shell.g_sPicAnNiu[picture]), QStringLiteral("GIF"), f.AnNiu[t]);
    }
    f.Zhuang.setCaption(dealerWind(rec.SeatBit));
    f.Host.setVisible(true);
    f.Zhuang.setVisible(true);
    f.Zhuang.ZOrder(0);

    g_byDealerSeat = rec.SeatBit;
    table.g_iWildTile = rec.value[2];
    table.g_vWildInfo = rec.value[3];
    g_iRoundBreak[0] = rec.value[0];
    g_iRoundBreak[1] = rec.value[1];
}

void Dispatcher::JoinHandUnderWay() {
    juNum = 1;
    for (int p = 0; p <= 3; ++p) g_dStartGold[p] = m_client.shell.Users[p].Gold;
    callUnseen = true;
}

void Dispatcher::OnHandStart(protocol::CommandRecord& rec) {
    table::Table& table = m_client.table;
    shell::Shell& shell = m_client.shell;
    shell::MainForm& f = m_client.MainForm;
    const QString gif = QStringLiteral("GIF");

    sendParkedFrame(m_client, g_byHeldPropA, g_bHoldPropA);
    sendParkedFrame(m_client, g_byHeldPropB, g_bHoldPropB);
    g_bHoldPropA = 0;
    g_bHoldLeave = 0;
    g_bHandSinceLogin = 1;
    g_bSeatShuffle = 0;
    g_bPropsReinitDue = -1;
    // Whatever became of the plug-in: a round it dropped out of leaves nothing behind.
    m_client.props.EndTreasureBoxes();
    for (int p = 0; p <= 3; ++p) g_dStartGold[p] = shell.Users[p].Gold;
    callUnseen = false;
    f.Label3.setCaption(QString());
    closeExitDialog();
    shell.g_bGameOver = 0;
    if (m_client.video.g_bCameraOn == -1) m_client.video.ocumo1->StopCapture();
    if (shell.g_bOnlooker == -1) {
        table.ClearTable();
        table.ResetTableDisplay();
        table.ResetHandData();
        shell.g_bTableReady = -1;
    }
    shell.g_vBlinkOn = true;
    shell.g_vBlinkTicks = 0;
    g_bHandRunning = -1;
    for (int k = 0; k <= 3; ++k)
        if (f.OK.exists(k)) f.OK[k].setVisible(false);
    g_bShowPrevResult = -1;
    juNum = rt::addInt(juNum, 1);
    table.ResetTableDisplay();
    // The animations let events run: a table left meanwhile ends the hand start there.
    if (!table.StartHandDisplay()) return;

    int dealer = -1;
    for (int p = 0; p <= 3; ++p) {
        if (table.Players[p].SeatBit != rec.SeatBit) continue;
        dealer = p;
        table.Players[p].IsDealer = -1;
        if (!table.RollDice(rec.value)) return;
        const WallBreak wall = wallBreak(p, rec.value);
        table.g_iWallHead = wall.head;
        table.g_iWallTail = wall.tail;
        m_client.onlooker.RememberHandStartWall();
        break;
    }
    if (dealer < 0) {
        if (!shell.BoxAtTable(QStringLiteral("有玩家退出，游戏结束！"))) return;
        shell.RestoreLobbyAndEnd(QStringLiteral("the hand could not start: a player has left"));
    }

    g_iDiceDoubling = shell.Msg[layout::kDiceDoubling];
    if (g_iDiceDoubling != 0) {
        for (int i = 0; i <= 2; ++i) f.lbfont[i].setVisible(false);
        f.lblDifen.setCaption(QString::number(rec.value[2] + rec.value[3]));
        f.lblDifen.setVisible(true);
        f.imgBeishu.setVisible(true);
        shell.LoadGifResource(rt::CIntText(shell.g_sPicSmallDice[rec.value[2] - 1]), gif, f.imgsezi[0]);
        shell.LoadGifResource(rt::CIntText(shell.g_sPicSmallDice[rec.value[3] - 1]), gif, f.imgsezi[1]);
        f.imgsezi[0].setVisible(true);
        f.imgsezi[1].setVisible(true);
    } else {
        f.lblDifen.setVisible(false);
        f.imgBeishu.setVisible(false);
        f.imgsezi[0].setVisible(false);
        f.imgsezi[1].setVisible(false);
        for (int i = 0; i <= 2; ++i) {
            f.lbfont[i].setVisible(false);
            f.lbfont[i].ZOrder(0);
        }
    }

    if (g_lWealthMultiple != 0) {
        g_sBaseStake = f.lbwealth.Caption();
        f.Imgwealth.setVisible(true);
        f.lbwealth.setVisible(true);
    } else {
        f.Imgwealth.setVisible(false);
        f.lbwealth.setVisible(false);
    }

    f.ZhiNan.setVisible(true);
    f.Host.setVisible(true);
    f.Zhuang.setVisible(true);
    f.Zhuang.ZOrder(0);
    for (int t = 0; t <= 4; ++t) {
        if (!f.Operation.exists(t)) continue;
        ui::Image& button = f.Operation[t];
        button.setVisible(false);
        button.setEnabled(false);
        shell.LoadGifResource(rt::CIntText(shell.g_sPicOperation[3 * t]), gif, button);
    }
}

void Dispatcher::OnWildTile(protocol::CommandRecord& rec) {
    m_client.table.g_vWildInfo = static_cast<rt::Integer>(rec.value[3] & 0xFF);
    m_client.table.g_iWildTile = static_cast<rt::Integer>(rec.value[2] & 0xFF);
}

void Dispatcher::OnRevealHands(protocol::CommandRecord& rec) {
    table::Table& table = m_client.table;
    const protocol::CommandFrame& msg = m_client.shell.Msg;
    rec.SeatBit = rec.SeatBit & 0x0F;
    table.RevealHands(rec.SeatBit, rec.value);
    if (table.g_byHiddenWallCount != 0) return;

    // The wall tiles that would have come next, recorded once per hand: the next two
    // replacement tiles from the tail, then the next tiles from the head.
    rt::Byte count = 0;
    for (int i = 0; i < layout::kHiddenWallCount; ++i) {
        table.g_iHiddenWallTile[i] = msg[layout::kHiddenWall + i];
        if (msg[layout::kHiddenWall + i] != 0) ++count;
    }
    table.g_byHiddenWallCount = count;
    const rt::Integer tail = table.g_iWallTail;
    table.g_iHiddenWallImage[0] = tail;
    table.g_iHiddenWallImage[1] =
        static_cast<rt::Integer>(tail % 2 != 0 ? (tail + 109) % kWallSize : (tail + 1) % kWallSize);
    for (int i = 2; i < count; ++i)
        table.g_iHiddenWallImage[i] = static_cast<rt::Integer>((table.g_iWallHead + i - 2) % kWallSize);
}

void Dispatcher::OnDealFour(protocol::CommandRecord& rec) {
    video::VideoChat& video = m_client.video;
    chat::Chat& chat = m_client.chat;
    video.StartLocalCamera();
    video.LoginVideoServer();
    video.SetLocalVideo(video.g_bCameraOn, 0);
    m_client.table.g_bDiscardClaimed = 0;
    g_iCallStep = 0;
    m_client.input.UnloadDealerCall();
    // A watcher cannot ready, so the last hand's sheet goes when the next is dealt.
    if (m_client.shell.g_bOnlooker != 0) m_client.results.HideResultWindows();
    if (chat.g_bSoundOn == -1) {
        chat.PlaySoundFile(chat.g_sSoundFile[kSoundDraw], 0);
        chat.SetSoundVolume(kFullVolume);
    }
    if (m_client.shell.g_bOnlooker != 0)
        m_client.onlooker.OnlookerDraw(rec.SeatBit, kDealFour, rec.value);
    else
        m_client.table.JiePai(rec.SeatBit, kDealFour, rec.value);
}

void Dispatcher::OnDrawTile(protocol::CommandRecord& rec) {
    shell::Shell& shell = m_client.shell;
    shell.g_vReadyCountOn = false;
    if (shell.Msg[layout::kDrawNoSettle] == 1) m_client.table.g_bDrawNoSettle = -1;
    if (shell.g_bOnlooker != 0)
        m_client.onlooker.OnlookerDraw(rec.SeatBit, kDrawOne, rec.value);
    else
        m_client.table.JiePai(rec.SeatBit, kDrawOne, rec.value);
    if (m_client.video.g_bCameraOn == -1) m_client.video.ocumo1->StartCapture();
}

} // namespace dispatch
