// The link with the operator's props plug-in. Plugin is the client's view of the
// plug-in's members (LoadedPlugin for the library in the program folder); Props
// holds the link's state and steps under the system's names: the life cycle in
// props.cpp, the scheduler's props step in props_tick.cpp, the treasure-box round in
// treasure_boxes.cpp, the banners, coin panel and flights in prop_effects.cpp. Other
// rooms reach the plug-in's members only through callPlugin or a step of Props. The
// interface, the frames both ways and what turns the plug-in off: docs/props-plugin.md.
#pragma once

#include "protocol/command_frame.h"
#include "runtime/runtime.h"
#include "ui/picture.h"

#include "ui/timer.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class Client;

namespace props {

// Fixed arrays of the plug-in's start-up and settlement answers.
using Pair = rt::Array<rt::Long, 0, 1>;
using BoxPlaces = rt::Array<Pair, 0, 14>;
using SeatTargets = rt::Array<Pair, 0, 3>;
using EffectTiming = rt::Array<rt::Integer, 0, 1>;
// (0, seat) the seat's name text, (1, seat) its item texts joined by "|".
using ScoreTypes = rt::Array<rt::Array<QString, 0, 3>, 0, 1>;

// The members of the props plug-in that the client calls. A member that fails
// raises a run-time error (PluginFailed for a loaded plug-in library).
class Plugin {
public:
    virtual ~Plugin() = default;
    // Start-up: false abandons it. scale is 1 at full size, 2 in the scaled layout.
    virtual bool Initdll(const QString& account, const QString& credential, const QString& kind, const QString& game,
                         rt::Integer scale, rt::Integer launchArg) {
        (void)account, (void)credential, (void)kind, (void)game, (void)scale, (void)launchArg;
        return true;
    }
    // The treasure-box round's places, pictures and timing; true switches the round on.
    virtual bool GetBaoInfo(BoxPlaces& boxPlaces, Pair& flyPoint, SeatTargets& seatTargets, Pair& bannerCentre,
                            EffectTiming& effectTiming, ui::Picture& closedPicture, Pair& closedSize,
                            ui::Picture& openedPicture, Pair& openedSize) {
        (void)boxPlaces, (void)flyPoint, (void)seatTargets, (void)bannerCentre, (void)effectTiming;
        (void)closedPicture, (void)closedSize, (void)openedPicture, (void)openedSize;
        return false;
    }
    // Takes one raw received frame.
    virtual void Rec_MSG(protocol::CommandFrame& frame) = 0;
    // Tells the plug-in a state: kind 1, sound on; kind 2, the video pane of position
    // pos shows no video (true) or video (false); kind 3, the game server link is up or down.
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
    virtual rt::Long CheckSendBuff() { return 0; }
    // Fills its arguments with the next waiting item (see Props::Prop_ItemType).
    virtual void GetSendBuff(ui::Picture& picture, QString& text, QByteArray& frame, rt::Integer& itemType,
                             std::vector<rt::Long>& layout, std::vector<rt::Long>& params) {
        (void)picture, (void)text, (void)frame, (void)itemType, (void)layout, (void)params;
    }
    // 1 once the three settlement arrays are filled and ready.
    virtual rt::Integer GetScoreInfo(rt::Array<QString, 0, 3>& texts, rt::Array<double, 0, 3>& amounts,
                                     ScoreTypes& types) {
        (void)texts, (void)amounts, (void)types;
        return 0;
    }
    // Told false after the result sheet was shown, true when the box round ended.
    virtual void InitShowNext(bool flag) { (void)flag; }
    // The box-opening effect starts (true) or ends (false).
    virtual void ShowGif(rt::Integer effect, bool on) { (void)effect, (void)on; }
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

// A member of a loaded plug-in library failed (or is missing); number is the
// run-time error it reported.
class PluginFailed : public rt::RuntimeError {
public:
    PluginFailed(const char* member, int number) : rt::RuntimeError(number), m_member(member) {}
    const char* member() const { return m_member; }

private:
    const char* m_member;
};

class Props {
public:
    explicit Props(Client& client);

    // -1 unavailable, 0 not loaded, 1 loaded, 2 loaded in treasure-box mode.
    rt::Integer Prop_GameDllState = 0;
    // The plug-in object; its members are called only while Prop_GameDllState > 0,
    // and only through callPlugin (the pass's props step catches its own).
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
    ScoreTypes Prop_ScoreType;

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

    // What GetBaoInfo answered, kept for the treasure-box round: each box's left
    // and top, the flight's point, each display position's target, the banner's
    // centre and top, the effect's interval (ms) and steps, the closed and opened
    // box pictures and their sizes.
    BoxPlaces Prop_BoxPlaces;
    Pair Prop_FlyPoint;
    SeatTargets Prop_SeatTargets;
    Pair Prop_BannerCentre;
    EffectTiming Prop_EffectTiming;
    ui::Picture Prop_ClosedPicture;
    Pair Prop_ClosedSize;
    ui::Picture Prop_OpenedPicture;
    Pair Prop_OpenedSize;

    // A timed banner: shown, its length in TimerProp ticks, the ticks so far.
    rt::Integer Prop_BannerOn = 0;
    rt::Long Prop_BannerLength = 0;
    rt::Long Prop_BannerTicks = 0;

    // The treasure-box round: the box each display position opens (-1 none).
    rt::Array<rt::Integer, 0, 3> Prop_BaoChs;
    // The box-opening effect on TimerProp: running, steps done, steps in all.
    rt::Integer Prop_EffectRunning = 0;
    rt::Integer Prop_EffectCount = 0;
    rt::Integer Prop_EffectSteps = 0;
    // The coin panel of the effect: each position's name text, the amount added
    // per step and shown so far, the widest name (display columns) and the
    // characters of the largest gain.
    struct CoinLayout {
        rt::Array<float, 0, 3> Increment;
        rt::Array<double, 0, 3> Shown;
        rt::Integer NameWidth = 0;
        rt::Integer NumberWidth = 0;
    };
    rt::Array<QString, 0, 3> Prop_CoinNames;
    CoinLayout Prop_CoinLayout;

    // Hands a received frame to the plug-in when it is loaded.
    void Rec_MSG(protocol::CommandFrame& frame);
    // The props step of the scheduler's pass: the item pump, the settlement of a
    // finished hand, the treasure-box countdown. False ends the pass at once.
    bool PropsTick();
    // Tells the plug-in to exit; its object stays. Stops the banner, the box round
    // and its flights.
    void ExitProps(rt::Integer how);
    // A profile the plug-in refused, or one without props: the plug-in exits and
    // stays unavailable for the run; a box round under way is cleared, whether the
    // plug-in still ran or had already dropped, and its hand's sheet shows once.
    void ExitForTheRun();
    // Stops a running plug-in at the table (ExitProps(0)); one that has already
    // dropped leaves its treasure-box round cleared all the same.
    void ExitPropsAndClearRound();
    // The same, and the hand that ended before the plug-in stopped (its settlement
    // or its box round still under way) gets its sheet and gold there and then, once,
    // without the props lines.
    void ExitPropsShowingOwedSheet();
    // Empties Prop_Score, Prop_ScoreText and Prop_ScoreType for a new settlement.
    void clearScores();
    // Loads (once) and initialises the plug-in; true when it was started.
    bool InitProps();
    // The plug-in is loaded (its members may be called).
    bool loaded() const { return Prop_GameDllState > 0 && Prop_Obj; }
    // Calls a member of the loaded plug-in (nothing when it is not loaded). A member
    // that fails makes the plug-in unavailable for the run and is told on standard
    // error; false then, and no member of it is called again.
    bool callPlugin(const std::function<void(Plugin&)>& call);

    // --- The treasure-box round (treasure_boxes.cpp) ---------------------------------
    // After a settlement in treasure-box mode: the player's five boxes, or the other
    // seats' boxes with a box drawn for each, and the five-second countdown; the
    // sheet at once when no seat has a box record.
    void StartTreasureBoxes();
    // Opens `box` as the local player's choice, or (-1) the other seats' choices:
    // the boxes fly in, then the opening effect starts.
    void OpenTreasureBox(rt::Integer box);
    // The effect's last step: the opened boxes fly to their seats, then the sheet.
    void FinishBoxEffect();
    // At the next hand's start, whatever the plug-in's state: what the last round
    // left goes (ClearRoundFromTable), once per hand, and a loaded plug-in is told.
    void EndTreasureBoxes();
    // Clears what a round put on the table, wherever it stands: the countdown, the
    // opening effect, a timed banner, the flights and the second after the sheet
    // stop; every box and LbProp are hidden; the props lines of the hand are
    // dropped, so that no later sheet shows them.
    void ClearRoundFromTable();
    // Unloads the boxes loaded at run time (ImgProp(1) up); ImgProp(0) stays. A
    // flight under way stops with them.
    void unloadBoxes();
    // A seat has a box record when its name text or its item text is not empty.
    bool hasBoxRecord(int pos) const;

    // --- Banner, coin text and flights (prop_effects.cpp) ----------------------------
    // Shows the plug-in's banner text in MainForm.LbProp, laid out by layout (width,
    // height, left, top) and styled and timed by params (interval ms, ticks, font
    // size, colour, alignment); without a time it stays.
    void ShowPropBanner(const QString& text, const std::vector<rt::Long>& layout, const std::vector<rt::Long>& params);
    // TimerProp's tick: a timed banner's life and the box-opening effect's steps.
    void TimerProp_Timer();
    // The coin panel: -1 lays it out, 1..steps-1 shows a counting step, steps or
    // more the final amounts (also into the chat history and the system box).
    void ShowPropCoinText(rt::Integer step);
    // Flies box in to the fly point (then hides it), or opened from the fly point to
    // the seat's target; `then` runs after the flight's last step.
    void AnimatePropImage(rt::Integer box, bool flyIn, rt::Integer seat, std::function<void()> then);
    // Moves box from (x0, y0) to (x1, y1) in five steps, 37 ms apart on the flight
    // timer; `then` runs after the last one. False when the box is not loaded.
    bool MoveControlAnimated(rt::Long x0, rt::Long y0, rt::Long x1, rt::Long y1, rt::Integer box,
                             std::function<void()> then);
    // The flight's next step comes after ms milliseconds (a timer, never a wait).
    void WaitMs(rt::Integer ms);
    // Display columns: 2 for a double-byte character, 1 for any other.
    static rt::Integer TextDisplayWidth(const QString& text);
    // Runs a step of the props timers: a run-time error there takes the program's
    // fatal path, as one in the scheduler's pass does.
    void guarded(const std::function<void()>& step);
    // The treasure-box round has not shown the hand's sheet yet.
    bool sheetAwaitsBoxes() const { return Prop_BoxRoundOn || Prop_EffectRunning || m_flight.has_value(); }
    // A box flight, or the second after the round's sheet, is under way.
    bool flightRunning() const { return m_flight.has_value(); }
    bool pauseRunning() const { return m_pauseTimer.Enabled(); }

private:
    // Makes Prop_Obj from the library in the program folder; false leaves it empty.
    bool createPlugin();
    // A failed member of the plug-in: told on standard error, unavailable for the run.
    void dropPlugin(const PluginFailed& failure);
    // False when the plug-in went in the middle (the pass ends).
    bool pumpItems();
    void actOnItem();
    // A frame item goes to the server: 272 bytes, a command the plug-in is fed, a
    // playing client.
    bool itemFrameMayGo() const;
    // The item's number: the leading number of its text, halves to even; false
    // when it lies outside 16 bits.
    bool itemNumber(rt::Integer& k) const;
    // False when the pass ends.
    bool settle();
    void showSheet();
    // The treasure-box countdown step of the scheduler's pass.
    void boxCountdown();
    // LbProp centred on the banner point, `columns` display columns wide and
    // `height` high, in `colour`, showing `caption`, shown and in front.
    void showCentredBanner(rt::Long columns, rt::Long height, rt::Long colour, const QString& caption);
    // A box of a group of five, 0..4, drawn at random (0 and 4 half as likely).
    rt::Integer drawBox() const;
    // Box k at its place with the closed picture, shown and in front.
    void placeClosedBox(int k, bool enabled);
    bool boxLoaded(rt::Integer box) const;
    // The boxes fly, one after the other, in (or opened to their seats), then `then`.
    struct BoxFlight {
        rt::Integer box;
        rt::Integer seat;
    };
    void flyBoxes(std::vector<BoxFlight> flights, bool flyIn, std::function<void()> then);
    // OpenTreasureBox once the boxes have flown in: the effect starts.
    void startBoxEffect();
    // FinishBoxEffect once the boxes are at their seats: the sheet, then the pause.
    void showSheetAfterBoxes();
    void flightStep();
    void stopFlights();

    // One box flight: from (x0, y0) by (dx, dy) a step.
    struct Flight {
        rt::Integer box;
        double x0, y0;
        double dx, dy;
        int step;
        std::function<void()> then;
    };

    Client& m_client;
    std::optional<Flight> m_flight;
    // The flights' steps, and the second after the round's sheet before the banner goes.
    ui::Timer m_flightTimer;
    ui::Timer m_pauseTimer;
};

} // namespace props
