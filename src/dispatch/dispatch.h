// The server command dispatcher: the one entry for received commands, one
// handler per command, and the table state that the handlers keep. The handlers
// are grouped by command in this folder's files (docs/protocol.md names each one's).
// They act through the other rooms' steps: the table's or, while watching, the
// onlooker's, the video chat's, the props plug-in's (each call through
// Props::callPlugin) and the notice that the game ended (frmOtherExit).
#pragma once

#include "protocol/command_frame.h"
#include "runtime/runtime.h"

#include <QString>

class Client;

namespace dispatch {

// A seat's display name and avatar index (as text) from the user information.
struct RoundNameRecord {
    QString Name;
    QString PicIndex;
};

// The index into the avatar pictures of an avatar code: m1..m10 give 0..9, w1..w10
// give 10..19, larger numbers 0 or 10. A code that is not a letter and one or two
// digits, or the number 0, gives the first portrait of its kind.
rt::Integer AvatarIndex(const QString& code);

// The wall images where a hand's deal begins (head) and where replacement tiles are
// taken (tail), from the dealer's display position and the four dice of the hand start.
struct WallBreak {
    rt::Integer head = 0;
    rt::Integer tail = 0;
};
WallBreak wallBreak(int dealerPos, const rt::Array<rt::Integer, 0, 3>& dice);

class Dispatcher {
public:
    explicit Dispatcher(Client& client);

    // Acts on the received command in `rec` (always the shell's info, with the
    // frame in Msg). A run-time error restores the lobby window and ends the program.
    void DispatchCommand(protocol::CommandRecord& rec);

    // -1 from a hand start until the hand ends.
    rt::Integer g_bHandRunning = 0;
    // -1 from a hand's end until it is settled: a received command 21 waits in the ring.
    rt::Integer g_bHoldLeave = 0;
    // Props frames held back by the send task until the next hand start.
    rt::Integer g_bHoldPropA = 0;
    rt::Integer g_bHoldPropB = 0;
    protocol::CommandFrame g_byHeldPropA;
    protocol::CommandFrame g_byHeldPropB;
    // Dealer's-call rounds of the current hand.
    rt::Integer g_iCallStep = 0;
    // The number of the current hand at the table.
    rt::Integer juNum = 0;
    // -1 from a hand start until its end: the result button shows the previous hand.
    rt::Integer g_bShowPrevResult = 0;
    // Names of the players who left, and their count.
    rt::Array<QString, 1, 3> g_sLeftNames;
    rt::Integer g_iLeftCount = 0;
    // Users counted at the table.
    rt::Integer g_iUserCount = 0;
    // The hand-result rows of each display position (command 17).
    rt::Array<rt::Array<rt::Integer, 0, 47>, 0, 3> g_iHandResult;
    // The table's wealth multiplier (commands 16 and 20); 0 off.
    rt::Long g_lWealthMultiple = 0;
    // -1 while the local player is on turn with 3n + 2 concealed tiles.
    rt::Integer g_bClaimPrompt = 0;
    // -1 once a claim, pass or discard went out for the current prompt.
    rt::Integer g_bOperationSent = 0;
    // The operation mask of the last prompt that offered a kong.
    rt::Integer g_byAllowedOps = 0;
    // 1 after a hand start, 0 after the enter-table result.
    rt::Integer g_bHandSinceLogin = 0;
    // The random seat change between hands.
    rt::Integer g_bSeatShuffle = 0;
    rt::Integer g_bShufflePending = 0;
    rt::Integer g_bShuffleOn = 0;
    rt::Integer g_iShuffleStep = 0;
    rt::Array<QString, 0, 3> g_sShuffleCaption;
    // Starts the seat-change display: the plaque and its caption in front, the caption
    // cycle running from its first caption, the seat-change page shown.
    void StartSeatShuffleDisplay();
    // At the own ready: a seat change that waits starts now; the seat bits are unknown
    // until the new seating.
    void StartPendingSeatShuffle();

    // --- Hand end and hand results: what the result sheets read --------------------
    // value(2) of the hand-result frames: 0 shows the fee line.
    rt::Byte g_byResultOption = 0;
    // Fee percentage and text, and each seat's capped-amount flag, of the hand-end frames.
    rt::Byte g_byFeePercent = 0;
    QString g_sFeeText;
    rt::Array<rt::Integer, 0, 3> g_iDrawResultFlag;
    // Each seat's gold at the hand start.
    rt::Array<double, 0, 3> g_dStartGold;
    // Dice doubling of the hand (0 off) and the wealth caption taken at the hand start.
    rt::Integer g_iDiceDoubling = 0;
    QString g_sBaseStake;
    // The dealer's call of the hand: the text shown and the counts of 头 and 摸.
    QString g_sCallText;
    rt::Integer g_iCallChoice1 = 0;
    rt::Integer g_iCallChoice2 = 0;
    // True while the running hand's dealer's call is unknown (a hand joined under way
    // until a call is seen): the sheet then writes no factor of the call.
    bool callUnseen = false;
    // A hand joined under way (watching, or started into it): it is numbered 1, each
    // seat's gold now is its starting gold, and its dealer's call is unknown.
    void JoinHandUnderWay();

    // --- Table entry, leaving and gold ------------------------------------------------
    // Gold won or lost since entering the table, by display position.
    rt::Array<double, 0, 3> g_dSessionGold;
    // -1 from each hand start until the first user leaves: that leave re-initialises
    // the props plug-in.
    rt::Integer g_bPropsReinitDue = 0;
    // Shows g_lWealthMultiple's caption on its plaque: the smallest positive seat
    // multiple, the font and place by its width (the plaque rows of commands 16 and 21).
    void ShowWealthPlaque();

    // --- Round setup (command 41) --------------------------------------------------------
    // The dealer's seat bit and the two wall-break values of the running round.
    rt::Byte g_byDealerSeat = 0;
    rt::Array<rt::Integer, 0, 1> g_iRoundBreak;

    // --- Seating ------------------------------------------------------------------------
    // While watching: the four user-information frames of the watched table, filled in
    // arrival order (byte 3 marks a used slot) and emptied by a seat-name frame.
    rt::Array<protocol::CommandFrame, 0, 3> g_byOnlookerUserFrames;
    // Display name and avatar index of each seat, by display position.
    rt::Array<RoundNameRecord, 0, 3> RoundNames;
    // Each user's voice number after the voice assignment.
    rt::Array<QString, 0, 3> g_sVoiceNoSaved;
    // The video and props steps of a user-information frame.
    void ResetRemotePanes();
    void AssignVideoSlot(rt::Integer pos);
    void UpdatePropsOwnUser();
    void UpdatePropsUser(rt::Integer pos);
    // Gives every seated user a voice, distinct within each sex.
    void AssignVoices();

    // --- Handlers, one per command (the table of routes is in dispatch_command.cpp) ---
    // Each takes the received record (the shell's info) and may write to it.
    void OnDealFour(protocol::CommandRecord& rec);
    void OnDiscard(protocol::CommandRecord& rec);
    void OnSeatName(protocol::CommandRecord& rec);
    void OnHandStart(protocol::CommandRecord& rec);
    void OnDrawTile(protocol::CommandRecord& rec);
    void OnTurnPrompt(protocol::CommandRecord& rec);
    void OnOperation(protocol::CommandRecord& rec);
    void OnDealerCall(protocol::CommandRecord& rec);
    void OnHandEnd(protocol::CommandRecord& rec);
    void OnWildTile(protocol::CommandRecord& rec);
    void OnRevealHands(protocol::CommandRecord& rec);
    void OnContinue(protocol::CommandRecord& rec);
    void OnHandResult(protocol::CommandRecord& rec);
    void OnEnterTable(protocol::CommandRecord& rec);
    void OnChat(protocol::CommandRecord& rec);
    void OnUserInfo(protocol::CommandRecord& rec);
    void OnUserLeft(protocol::CommandRecord& rec);
    void OnServerNotice(protocol::CommandRecord& rec);
    void OnPlayerReady(protocol::CommandRecord& rec);
    void OnReconnectResult(protocol::CommandRecord& rec);
    void OnTableSnapshot(protocol::CommandRecord& rec);
    void OnRoundSetup(protocol::CommandRecord& rec);
    void OnPropsMessage(protocol::CommandRecord& rec);
    void OnPropsScore(protocol::CommandRecord& rec);
    void OnOwnGold(protocol::CommandRecord& rec);
    void OnUserGold(protocol::CommandRecord& rec);

    // Whether the frames of command number cmd are handed to the props plug-in:
    // its own commands and every number without a handler.
    static bool FeedsProps(rt::Integer cmd);

private:
    using Handler = void (Dispatcher::*)(protocol::CommandRecord&);
    // The handler of a command number; none for a number without one.
    static Handler handlerFor(rt::Integer cmd);
    // Gives the frame in Msg to the props plug-in when it is loaded.
    void handToProps();
    // The fourth hand-end frame of a drawn hand: its sheet, or the props settlement.
    void drawnHand();
    // The end of the user-information series: seat draw, compass, voices.
    void finishUserInfoSeries();
    // Once the three other seats are ready after a hand, the table is cleared for the next.
    void clearTableWhenAllReady();
    // The four messages of command 16: the continue request, the next table
    // (continue_request.cpp), players who left during play and the gold check
    // (end_of_table.cpp).
    void continueAsk(protocol::CommandRecord& rec);
    void nextTable(protocol::CommandRecord& rec);
    void playersLeft(protocol::CommandRecord& rec);
    void goldCheck(protocol::CommandRecord& rec);
    // A seat of the watched table left: a watching client says so and ends.
    void endWatching();
    // The server took the own seat (a watcher: the watched one) off the table: one
    // line on standard error says so before the end with status 0.
    void announceTakenOff();
    // Empties the panel and the profile of display position p (1..3); the
    // account, title, voices and id stay.
    void clearSeat(int p);
    // Takes the video pane of display position p (1..3) down.
    void clearVideoPane(int p);
    // The hand commands: unloads the leave dialog when it is shown (hand start); the
    // follow-the-dealer bubble beside display position pos (1..3).
    void closeExitDialog();
    void showFollowBubble(int pos);

    Client& m_client;
};

} // namespace dispatch
