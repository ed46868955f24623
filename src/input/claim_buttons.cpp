// The claim buttons (chow, pung, kong, win, pass) and the chow and kong choice
// pictures: a click on an offered button claims through the table's senders, or
// offers the choices when several chows or kongs are possible; the claims are
// spoken in the local user's own voice.
#include "shell/main_form.h"

#include "client/client.h"
#include "protocol/command_catalogue.h"
#include "table/table.h"

namespace shell {

namespace {

enum Button { kChow = 0, kPung = 1, kKong = 2, kWin = 3, kPass = 4 };
constexpr rt::Long kChowVolume = 3000;

// Plays the local user's claim voice with the claim's suffix, when sound is on.
bool playClaimVoice(Client& c, const char* suffix) {
    chat::Chat& chat = c.chat;
    if (chat.g_bSoundOn == 0) return false;
    chat.PlaySoundFile(chat.VoiceFileName(c.shell.Users[0], QString::fromLatin1(suffix)), 0);
    return true;
}

void showInactive(Client& c, int i) {
    Shell& s = c.shell;
    ui::Image& button = c.MainForm.Operation[i];
    s.LoadGifResource(rt::CIntText(s.g_sPicOperation[3 * i]), QStringLiteral("GIF"), button);
    button.setEnabled(false);
}

void hideButtons(MainForm& f, std::initializer_list<int> which) {
    for (int i : which) f.Operation[i].setVisible(false);
}

// A choice click switches the countdown task off where the countdown stands.
void haltCountdown(Shell& s) {
    s.g_vTurnCountOn = false;
    s.g_vTurnCountTicks = 0;
}

} // namespace

void MainForm::Operation_Click(int Index) {
    input::Input& in = m_client.input;
    Shell& s = m_client.shell;
    if (Index < 0 || Index > 4) return;
    if (in.g_iOperationState[Index] < 2 || s.g_bInGame == 0 || in.g_iActionState > 0) return;
    // A watching client claims nothing in the watched player's name.
    if (s.g_bOnlooker != 0) return;
    table::Table& t = m_client.table;
    dispatch::Dispatcher& d = m_client.dispatch;
    // A chow or pung whose tiles the hand does not hold (no discard known after a
    // snapshot restore) answers nothing: the prompt stays open.
    const rt::Integer discard = t.g_iLastDiscard;
    if (Index == kPung && t.findPungPair(discard & 0xFF) < 0) return;
    if (Index == kChow && t.ListChiCandidates(discard) == 0) return;

    in.g_iActionState = 2;
    for (int i = 0; i <= 4; ++i) in.g_iOperationState[i] = 0;
    showInactive(m_client, Index);
    if (Index != kPass) s.StopTurnCountdown();
    t.g_iTileWidth[0] = rt::CInt(48 * s.g_fScaleX);
    t.g_iTileHeight[0] = rt::CInt(78 * s.g_fScaleY);
    in.g_iTimeoutCount = 0;

    switch (Index) {
    case kChow:
        d.g_bClaimPrompt = 0;
        hideButtons(*this, {1, 2, 3, 4});
        if (playClaimVoice(m_client, "01.wav")) m_client.chat.SetSoundVolume(kChowVolume);
        t.OfferChi(t.g_iLastDiscard);
        break;
    case kPung:
        d.g_bClaimPrompt = 0;
        hideButtons(*this, {0, 1, 2, 3, 4});
        playClaimVoice(m_client, "02.wav");
        t.SendPeng(static_cast<rt::Byte>(t.g_iLastDiscard & 0xFF));
        break;
    case kKong:
        d.g_bClaimPrompt = 0;
        hideButtons(*this, {0, 1, 3, 4});
        if (d.g_byAllowedOps & protocol::OpConcealedKong) t.SortAndShowHand(0, t.Players[0].ConcealedCount);
        t.OfferKong();
        break;
    case kWin:
        d.g_bClaimPrompt = 0;
        t.SendHu();
        playClaimVoice(m_client, "09.wav");
        hideButtons(*this, {0, 1, 2, 3, 4});
        break;
    case kPass: in.PassOfferedClaim(); break;
    }
    for (int i = 0; i <= 4; ++i) showInactive(m_client, i);
    in.g_iActionState = 1;
}

void MainForm::Chi_Click(int Index) {
    Shell& s = m_client.shell;
    if (m_client.input.g_iActionState == 3 || s.g_bInGame == 0 || s.g_bOnlooker != 0) return;
    table::Table& t = m_client.table;
    haltCountdown(s);
    // Either picture of a pair stands for its chow; the pair goes to elements 0 and 1,
    // from which the confirmed chow is laid out.
    const int k = Index / 2;
    const rt::Integer a = t.g_iChiCandidate[2 * k];
    const rt::Integer b = t.g_iChiCandidate[2 * k + 1];
    t.g_iChiCandidate[0] = a;
    t.g_iChiCandidate[1] = b;
    t.SendChi(a, b);
    for (int i = 0; i <= 5; ++i) {
        Chi[i].setEnabled(false);
        Chi[i].setVisible(false);
    }
    Operation[kChow].setVisible(false);
}

void MainForm::Gang_Click(int Index) {
    Shell& s = m_client.shell;
    if (m_client.input.g_iActionState == 3 || s.g_bInGame == 0 || s.g_bOnlooker != 0) return;
    table::Table& t = m_client.table;
    haltCountdown(s);
    for (int i = 0; i <= 4; ++i) {
        Gang[i].setEnabled(false);
        Gang[i].setVisible(false);
    }
    hideButtons(*this, {0, 1, 2, 3, 4});

    const table::Player& own = t.Players[0];
    const rt::Integer mask = m_client.dispatch.g_byAllowedOps;
    const int slot = t.g_iKongCandidate[Index];
    const int end = own.FirstConcealed + own.ConcealedCount;
    const auto tile = [&](int k) { return own.Tiles[k].Tile; };
    const auto choose = [&] { t.g_iKongCandidate[0] = static_cast<rt::Integer>(slot); };
    // An added kong's tile has no equal neighbour in the concealed run.
    if (mask & protocol::OpAddedKong) {
        playClaimVoice(m_client, "03.wav");
        const int neighbour = slot + 1 < end ? slot + 1 : slot - 1;
        if (tile(slot) != tile(neighbour)) {
            choose();
            t.SendAddedKong(static_cast<rt::Integer>(slot));
            return;
        }
    }
    if (slot + 3 < end && (mask & protocol::OpConcealedKong) && tile(slot) == tile(slot + 3)) {
        playClaimVoice(m_client, "03.wav");
        choose();
        t.SendConcealedKong(static_cast<rt::Integer>(slot));
        return;
    }
    if (slot + 2 < end && (mask & protocol::OpExposedKong) && tile(slot) == tile(slot + 2)) {
        playClaimVoice(m_client, "03.wav");
        choose();
        t.SendExposedKong(static_cast<rt::Integer>(slot));
    }
}

} // namespace shell
