// The table tasks of the scheduler's pass: the blink of the last discard and of
// the chat button, the turn and ready countdowns, the claim bubble's expiry and
// the deferred display of the own camera pane (four passes after it was asked for).
// The two countdowns share g_iCountdown (starting one stops the other) and step once
// a second of the monotonic clock while in a game: green above 5, red from 5 down
// (the turn's with a tick). A turn's time-out answers an open dealer's call with 5
// and 5, presses the boss key at g_iAutoHideLimit time-outs and lets the client play;
// the ready countdown's end clears a table not yet ready, sends the ready (not when
// watching) and starts a seat change that waits.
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
// Passes before the own camera pane shows.
constexpr rt::Integer kLocalVideoTicks = 4;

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

void Shell::StartTurnCountdownTask() {
    g_vReadyCountOn = false;
    g_vReadyCountTicks = 0;
    g_vTurnCountOn = true;
    g_vTurnCountTicks = 0;
}

void Shell::StartReadyCountdownTask() {
    g_vTurnCountOn = false;
    g_vTurnCountTicks = 0;
    g_vReadyCountOn = true;
    g_vReadyCountTicks = 0;
}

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
