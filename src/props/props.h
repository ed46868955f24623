// The link with the operator's props plug-in.
#pragma once

#include "protocol/command_frame.h"
#include "runtime/runtime.h"
#include "ui/picture.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <vector>

class Client;

namespace props {

// The members of the props plug-in that the client calls.
class Plugin {
public:
    virtual ~Plugin() = default;
    // Takes one raw received frame.
    virtual void Rec_MSG(protocol::CommandFrame& frame) = 0;
    // Tells the plug-in a state: kind 2, the video pane of position pos shows no
    // video (true) or video (false); kind 3, the game server link is up or down.
    virtual void rec_state(rt::Integer kind, bool state, rt::Integer pos = 0) {
        (void)kind;
        (void)state;
        (void)pos;
    }
    // Told before the plug-in stops: 0 from the table, 1 when the client closes.
    virtual void InitExit(rt::Integer closing) { (void)closing; }
    // Forgets the user at display position pos (1..3).
    virtual void ClearUser(rt::Integer pos) { (void)pos; }
    // Re-initialises the plug-in from the named file.
    virtual void Ainit(const QString& xmlName) { (void)xmlName; }
    // Gives the plug-in a user's profile; false when it refuses it.
    virtual bool SetUserinfo(const QString& nickname, const QString& account, rt::Byte seatBit, rt::Integer pos,
                             bool credit, rt::Byte sex, const QString& title, const QString& avatar) {
        (void)nickname, (void)account, (void)seatBit, (void)pos, (void)credit, (void)sex, (void)title, (void)avatar;
        return true;
    }
    // A hand ended: the plug-in starts its settlement of the hand.
    virtual void InitShowEnd() {}
    // The number of items waiting for the client.
    virtual rt::Integer CheckSendBuff() { return 0; }
    // Fills its arguments with the next waiting item (see Props::Prop_ItemType).
    virtual void GetSendBuff(ui::Picture& picture, QString& text, QByteArray& frame, rt::Integer& itemType,
                             std::vector<rt::Long>& layout, std::vector<rt::Long>& params) {
        (void)picture, (void)text, (void)frame, (void)itemType, (void)layout, (void)params;
    }
    // 1 once the three settlement arrays are filled and ready.
    virtual rt::Integer GetScoreInfo(rt::Array<QString, 0, 3>& texts, rt::Array<double, 0, 3>& amounts,
                                     rt::Array<QString, 0, 3>& types) {
        (void)texts, (void)amounts, (void)types;
        return 0;
    }
    // Told false after the result sheet was shown.
    virtual void InitShowNext(bool flag) { (void)flag; }
    // The keys F1..F6 pressed on the main window.
    virtual void SetKeyDown(rt::Integer keyCode) { (void)keyCode; }
    // The table window was restored.
    virtual void FixBuffPos() {}
    // Told false before the player leaves through the exit dialog.
    virtual void UpdataMyProp(bool flag) { (void)flag; }
    // The warehouse state: 0 from the warehouse button, 2 when the table opens one
    // of its own windows over the table.
    virtual void setbankstate(rt::Integer state) { (void)state; }
};

class Props {
public:
    explicit Props(Client& client);

    // -1 unavailable, 0 not loaded, 1 loaded, 2 loaded in treasure-box mode.
    rt::Integer Prop_GameDllState = 0;
    // The plug-in object; its members are called only while Prop_GameDllState > 0.
    std::unique_ptr<Plugin> Prop_Obj;
    // From the lobby command line: the account and token, the plug-in switch and its start value.
    QString Prop_Account;
    QString Prop_Credential;
    rt::Integer Prop_swicth = 0;
    rt::Integer Prop_LaunchArg = 0;
    // -1 once the plug-in's score frame (command 46) arrived for the hand's settlement.
    rt::Integer Prop_ScoreArrived = 0;
    // The props settlement of a hand: quit after the result, its stage, the hand ended
    // drawn, the treasure-box round ended. The table's reset clears them for a new hand.
    rt::Integer Prop_QuitAfterResult = 0;
    rt::Integer Prop_ResultStage = 0;
    rt::Integer Prop_DrawHand = 0;
    rt::Integer Prop_BoxRoundEnded = 0;

    // -1 from a hand's end until its result is shown.
    rt::Integer Prop_ResultPending = 0;
    // Each seat's prop coin change and its lines joined by "|", from the settlement.
    rt::Array<double, 0, 3> Prop_Score;
    rt::Array<QString, 0, 3> Prop_ScoreText;
    rt::Array<QString, 0, 3> Prop_ScoreType;

    // -1 once the plug-in has initialised: the scheduler pumps its items, runs the
    // settlement and the treasure-box countdown; 0 again after ExitProps.
    rt::Integer Prop_PumpOn = 0;
    // The treasure-box round: running, its ticks (20 a second), the seconds left, and
    // the local player has clicked a box.
    rt::Integer Prop_BoxRoundOn = 0;
    rt::Integer Prop_BoxTicks = 0;
    rt::Integer Prop_BoxSeconds = 0;
    rt::Integer Prop_BoxChosen = 0;
    // The item that GetSendBuff handed over last: 0 a text line, 1 a banner, 2 a frame
    // for the server, 3 a click on an avatar, 4 a table key, 5 the pointer over an avatar.
    ui::Picture Prop_ItemPicture;
    QString Prop_ItemText;
    QByteArray Prop_ItemFrame;
    rt::Integer Prop_ItemType = 0;
    std::vector<rt::Long> Prop_ItemLayout;
    std::vector<rt::Long> Prop_ItemParams;

    // Hands a received frame to the plug-in when it is loaded.
    void Rec_MSG(protocol::CommandFrame& frame);
    // Ends a running treasure-box round once (completed by the props link's work).
    void EndTreasureBoxes();
    // Tells the plug-in to exit; its object stays.
    void ExitProps(rt::Integer how);
    // Empties Prop_Score, Prop_ScoreText and Prop_ScoreType for a new settlement.
    void clearScores();
    // Creates and initialises the plug-in (completed by the props link's work).
    void InitProps();
    // Starts the treasure-box round after a hand (completed by the props link's work).
    bool StartTreasureBoxes();
    // Opens box for the local player, -1 none chosen (completed by the props link's work).
    void OpenTreasureBox(rt::Integer box);
    // Shows the plug-in's banner text in MainForm.LbProp, laid out by layout (elements
    // 0..3) and timed by params (completed by the props link's work).
    void ShowPropBanner(const QString& text, const std::vector<rt::Long>& layout, const std::vector<rt::Long>& params);

private:
    [[maybe_unused]] Client& m_client;
};

} // namespace props
