// The dealer's call (command 8): the first frame of a hand opens the dialog tishi, with
// the choices for the local (or watched) dealer and a six-second countdown, as a
// waiting notice for another dealer; every later frame closes it and shows the call
// made on the hand's information board.
#include "dispatch/dispatch.h"

#include "client/client.h"
#include "dispatch/hand_display.h"
#include "ui/window_effects.h"

namespace dispatch {

namespace {

// The seconds the local dealer has to call, boss mode included.
constexpr rt::Integer kCallSeconds = 6;
constexpr rt::Integer kDefaultChoice = 5;

} // namespace

void Dispatcher::OnDealerCall(protocol::CommandRecord& rec) {
    input::Input& in = m_client.input;
    shell::Shell& shell = m_client.shell;
    shell::MainForm& f = m_client.MainForm;

    g_iCallChoice1 = kDefaultChoice;
    g_iCallChoice2 = kDefaultChoice;
    g_iCallStep = rt::addInt(g_iCallStep, 1);
    in.g_iActionState = 0;

    if (g_iCallStep != 1) {
        in.UnloadDealerCall();
        g_iCallChoice1 = rec.value[1];
        g_iCallChoice2 = rec.value[3];
        callUnseen = false;
        g_sCallText.clear();
        f.Label3.setVisible(true);
        f.Label3.ZOrder(0);
        QString call = QString::number(rec.value[1]) + QStringLiteral("头");
        if (rec.value[3] >= 1) call += QString::number(rec.value[3]) + QStringLiteral("摸");
        f.Label3.setCaption(call);
        g_sCallText = f.Label3.Caption();
        return;
    }

    rec.SeatBit = rec.SeatBit & 0x0F;
    const int pos = m_client.table.viewOfSeat(rec.SeatBit);
    in.g_bCallOpen = pos == 0 ? -1 : 0;
    input::DealerCallForm& tishi = in.tishi.get();
    ui::SetTopMost(tishi, -1);
    // Another seat's call only asks the player to wait: the notice takes no keys.
    tishi.setRefusesKeyboard(pos != 0);
    tishi.Show();
    if (pos != 0) {
        tishi.Label1.setVisible(true);
        tishi.Label1.setCaption(shell.Users[pos].Nickname + QStringLiteral("正在叫头，请稍候..."));
        tishi.Label2.setVisible(false);
        tishi.Label3.setVisible(false);
        tishi.Frame1.setVisible(false);
        tishi.Frame2.setVisible(false);
        tishi.Image1.setVisible(false);
        return;
    }
    tishi.Frame1.setVisible(true);
    tishi.Frame2.setVisible(true);
    tishi.Image1.setVisible(true);
    tishi.Image1.setEnabled(true);
    tishi.Frame1.setEnabled(true);
    tishi.Frame2.setEnabled(true);
    tishi.Label2.setEnabled(true);
    tishi.Label3.setEnabled(true);
    tishi.Label1.setEnabled(false);
    shell.g_iCountdown = kCallSeconds;
    startTurnCountdown(m_client);
}

} // namespace dispatch
