// The table tasks of the scheduler's pass: the blink of the last discard and of
// the chat button, the turn and ready countdowns, the claim bubble's expiry, the
// props plug-in's item pump, settlement and treasure-box countdown, and the
// deferred display of the own camera pane.
#include "client/client.h"
#include "protocol/command_catalogue.h"

namespace shell {

namespace {

// The countdown colours (blue-green-red Long colours): green above 5, red from 5 down.
constexpr rt::Long kCountdownGreen = 0x00FF00;
constexpr rt::Long kCountdownRed = 0x0000FF;
// The sound file of the last seconds' tick, and its volume (full).
constexpr int kTickSound = 6;
constexpr rt::Long kFullVolume = 3000;
// The dealer's call answered for the player at a time-out.
constexpr rt::Integer kTimeoutCallAnswer = 5;
// The boss key that the time-out sends once the table hides itself.
constexpr rt::Integer kBossKey = 112;
// The treasure-box countdown counts seconds of 20 passes.
constexpr rt::Integer kBoxTicksPerSecond = 20;
// The plug-in's treasure-box mode.
constexpr rt::Integer kPropsBoxMode = 2;
// Passes before the own camera pane shows.
constexpr rt::Integer kLocalVideoTicks = 4;

// The hand's result: the drawn hand's sheet or the won hand's.
void showHandResult(Client& client) {
    if (client.props.Prop_DrawHand)
        client.results.ShowDrawResult();
    else
        client.results.ShowResultSheet();
}

// Acts on the item that GetSendBuff handed over.
void pumpPropsItem(Client& client) {
    props::Props& p = client.props;
    MainForm& form = client.MainForm;
    switch (p.Prop_ItemType) {
    case 0: // a text line
        if (!p.Prop_ItemText.isEmpty()) {
            client.chat.AddSystemMessage(p.Prop_ItemText);
            p.Prop_ItemText.clear();
        }
        break;
    case 1: // a banner
        if (!p.Prop_ItemText.isEmpty() && p.Prop_ItemLayout.size() == 4) {
            p.ShowPropBanner(p.Prop_ItemText, p.Prop_ItemLayout, p.Prop_ItemParams);
            p.Prop_ItemText.clear();
            p.Prop_ItemLayout.clear();
            p.Prop_ItemParams.clear();
        }
        break;
    case 2: // a frame for the server
        if (p.Prop_ItemFrame.size() == protocol::kFrameSize) {
            protocol::CommandFrame frame;
            for (int i = 0; i < protocol::kFrameSize; ++i)
                frame[i] = static_cast<rt::Byte>(p.Prop_ItemFrame[i]);
            client.shell.QueueRawFrame(frame);
        }
        break;
    case 3: { // a click on another player's avatar
        const rt::Integer n = rt::CIntText(p.Prop_ItemText);
        if (n >= 1 && n <= 3 && form.Tou.Click) form.Tou.Click(n);
        break;
    }
    case 4: // a table key
        form.Pic1_KeyDown(rt::CIntText(p.Prop_ItemText), 0);
        break;
    case 5: { // the pointer over an avatar
        const rt::Integer n = rt::CIntText(p.Prop_ItemText);
        if (n >= 0 && n <= 3 && form.Tou.MouseMove) form.Tou.MouseMove(n, 0, 0, 0, 0);
        break;
    }
    default: break;
    }
}

// A countdown runs once a second of the clock has passed since its stamp (or the
// clock went back); the run takes the clock as its new stamp.
bool countdownDue(Client& client, double& stamp) {
    if (!client.shell.g_bInGame) return false;
    const double now = client.services().clock->seconds();
    if (now - stamp < 1.0 && now - stamp >= 0.0) return false;
    stamp = now;
    return true;
}

// One second less on the countdown label, green above 5 and red from 5 down.
void showCountdown(Client& client, bool tick) {
    MainForm& form = client.MainForm;
    rt::Integer& count = client.shell.g_iCountdown;
    --count;
    form.Number.setCaption(QString::number(count));
    if (count > 5) {
        form.Number.setForeColor(kCountdownGreen);
        return;
    }
    form.Number.setForeColor(kCountdownRed);
    chat::Chat& chat = client.chat;
    if (tick && chat.g_bSoundOn == -1) {
        chat.PlaySoundFile(chat.g_sSoundFile[kTickSound], 0);
        chat.SetSoundVolume(kFullVolume);
    }
}

} // namespace

void Shell::schedulerBlinkTask() {
    if (!(g_vBlinkTicks >= 8 && g_vBlinkOn)) return;
    table::Table& t = m_client.table;
    MainForm& form = m_client.MainForm;
    if (t.g_iBlinkCount > 0) {
        --t.g_iBlinkCount;
        if (t.g_iBlinkImage > -1 && t.g_iBlinkImage != t.g_iLastDiscardImage)
            form.MJ_Image[t.g_iBlinkImage].setVisible(true);
        if (t.g_iLastDiscardImage > -1) {
            ui::Image& last = form.MJ_Image[t.g_iLastDiscardImage];
            last.setVisible(!last.Visible());
        }
        t.g_iBlinkImage = t.g_iLastDiscardImage;
    } else if (t.g_iLastDiscardImage > -1) {
        form.MJ_Image[t.g_iLastDiscardImage].setVisible(true);
    }
    // The chat button blinks while lines of others wait unseen, and ends on its normal picture.
    int picture = 2;
    if (g_iChatBlink > 0) {
        --g_iChatBlink;
        picture = g_iChatBlink % 2 == 0 ? 3 : 2;
    }
    LoadGifResource(rt::CIntText(g_sPicAnNiu[picture]), QStringLiteral("GIF"), form.AnNiu[1]);
    g_vBlinkTicks = 0;
}

void Shell::schedulerTurnCountdownTask() {
    if (g_vTurnCountOn && countdownDue(m_client, m_client.MainForm.g_vTurnStamp)) {
        input::Input& in = m_client.input;
        MainForm& form = m_client.MainForm;
        if (g_iCountdown > 0) {
            showCountdown(m_client, true);
        } else if (in.g_iActionState < 2) {
            // The turn timed out: the client plays for the player.
            in.g_iActionState = 3;
            // Only a playing client counts its time-outs: a watcher can never act to reset
            // the count, so it is never hidden for it.
            if (!g_bBossMode && !g_bOnlooker) {
                in.g_iTimeoutCount = rt::addInt(in.g_iTimeoutCount, 1);
                if (g_iAutoHideLimit > 0 && in.g_iTimeoutCount >= g_iAutoHideLimit) form.Pic1_KeyDown(kBossKey, 0);
            }
            if (in.g_bCallOpen == -1) {
                in.g_bCallOpen = 0;
                in.g_iCallAnswered = 1;
                protocol::CommandRecord call;
                call.cmd = protocol::CmdDealerCall;
                call.SeatBit = m_client.table.Players[0].SeatBit;
                call.value[1] = kTimeoutCallAnswer;
                call.value[3] = kTimeoutCallAnswer;
                // A watching client never calls in the watched player's name.
                if (!g_bOnlooker) SendCommand(call);
                in.UnloadDealerCall();
            }
            StopTurnCountdown();
            if (m_client.table.Players[0].ConcealedCount > 0) in.AITimeoutPlay();
        }
        g_vTurnCountTicks = 0;
    }
    if (g_vTurnCountTicks >= 20) g_vTurnCountTicks = 0;
}

void Shell::schedulerReadyCountdownTask() {
    if (g_vReadyCountOn && countdownDue(m_client, m_client.MainForm.g_fReadyStamp)) {
        MainForm& form = m_client.MainForm;
        if (g_iCountdown > 0) {
            showCountdown(m_client, false);
        } else {
            m_client.results.HideResultWindows();
            form.Number.setVisible(false);
            form.Time_Img.setVisible(false);
            table::Table& t = m_client.table;
            if (g_bTableReady == 0) {
                LoadGifResource(rt::CIntText(g_sPicAnNiu[6]), QStringLiteral("GIF"), form.AnNiu[2]);
                m_client.input.g_bAnNiuLocked[2] = -1;
                t.ClearTable();
                t.ResetTableDisplay();
                t.ResetHandDataOnReady();
                g_bTableReady = -1;
            }
            // Ready for the next hand; a watching client speaks for nobody.
            if (!g_bOnlooker) {
                protocol::CommandRecord ready;
                ready.cmd = protocol::CmdContinue;
                ready.SeatBit = t.Players[0].SeatBit;
                ready.value[3] = 1;
                SendCommand(ready);
            }
            m_client.dispatch.StartPendingSeatShuffle();
            g_vReadyCountOn = false;
        }
        g_vReadyCountTicks = 0;
    }
    if (g_vReadyCountTicks >= 20) g_vReadyCountTicks = 0;
}

void Shell::schedulerBubbleTask() {
    table::Table& t = m_client.table;
    if (!(g_vBubbleTicks >= 40 && t.g_bBubbleShown)) return;
    MainForm& form = m_client.MainForm;
    if (form.Speak.exists(t.g_iBubbleView)) form.Speak[t.g_iBubbleView].setVisible(false);
    if (form.tsSpeak.exists(t.g_iBubbleView)) form.tsSpeak[t.g_iBubbleView].setVisible(false);
    form.Words.setVisible(false);
    g_vBubbleTicks = 0;
}

bool Shell::schedulerPropsTasks() {
    props::Props& p = m_client.props;
    if (!p.Prop_PumpOn) return true;
    auto loaded = [&p] { return p.Prop_GameDllState > 0 && p.Prop_Obj; };

    // The plug-in's items for the table and the server.
    if (loaded()) {
        const rt::Integer n = p.Prop_Obj->CheckSendBuff();
        for (rt::Integer k = 1; k <= n; ++k) {
            p.Prop_ItemType = -1;
            if (!loaded()) return false;
            p.Prop_Obj->GetSendBuff(p.Prop_ItemPicture, p.Prop_ItemText, p.Prop_ItemFrame, p.Prop_ItemType,
                                    p.Prop_ItemLayout, p.Prop_ItemParams);
            pumpPropsItem(m_client);
        }
    }

    // The settlement of a hand that ended: the result once the plug-in's score is in
    // (or never coming), the treasure boxes in their mode.
    if (p.Prop_ResultPending) {
        if (loaded() && p.Prop_ScoreArrived) {
            if (p.Prop_Obj->GetScoreInfo(p.Prop_ScoreText, p.Prop_Score, p.Prop_ScoreType) == 1) {
                p.Prop_ScoreArrived = 0;
                p.Prop_ResultPending = 0;
                p.Prop_BoxChosen = 0;
                if (p.Prop_GameDllState == kPropsBoxMode) {
                    p.StartTreasureBoxes();
                } else {
                    showHandResult(m_client);
                    if (loaded()) p.Prop_Obj->InitShowNext(false);
                }
            }
        } else if (loaded()) {
            p.Prop_ResultPending = 0;
            showHandResult(m_client);
            if (loaded()) p.Prop_Obj->InitShowNext(false);
        } else {
            p.Prop_ResultPending = 0;
            showHandResult(m_client);
            return false;
        }
    }

    // The treasure-box round counts down its seconds in the banner.
    if (p.Prop_BoxRoundOn) {
        p.Prop_BoxTicks = rt::addInt(p.Prop_BoxTicks, 1);
        if (p.Prop_BoxTicks == kBoxTicksPerSecond) {
            p.Prop_BoxTicks = 0;
            p.Prop_BoxSeconds = rt::subInt(p.Prop_BoxSeconds, 1);
            ui::Label& banner = m_client.MainForm.LbProp;
            if (p.Prop_BoxChosen) {
                p.Prop_BoxRoundOn = 0;
            } else if (p.Prop_Score[0] <= 0 && p.Prop_ScoreType[0].isEmpty()) {
                // Nothing won and no items: only the others choose.
                banner.setCaption(QStringLiteral("请等待玩家打开宝箱\n%1").arg(p.Prop_BoxSeconds));
                if (p.Prop_BoxSeconds <= 2) {
                    p.Prop_BoxRoundOn = 0;
                    p.OpenTreasureBox(-1);
                }
            } else {
                banner.setCaption(QStringLiteral("请选择一个宝箱打开\n%1").arg(p.Prop_BoxSeconds));
                if (p.Prop_BoxSeconds <= 0) {
                    p.Prop_BoxRoundOn = 0;
                    // Time is up: a box at random (0..4, halves to even).
                    p.OpenTreasureBox(rt::CInt(m_client.services().random->next() * 4));
                }
            }
        }
    }
    return true;
}

void Shell::schedulerLocalVideoTask() {
    video::VideoChat& v = m_client.video;
    if (!v.g_bLocalVideoPending) return;
    v.g_iLocalVideoTicks = rt::addInt(v.g_iLocalVideoTicks, 1);
    if (v.g_iLocalVideoTicks == kLocalVideoTicks) {
        v.g_bLocalVideoPending = 0;
        v.g_iLocalVideoTicks = 0;
        v.SetLocalVideo(v.g_bCameraOn, 0);
    }
}

} // namespace shell
