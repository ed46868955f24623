// Hand results and round history: the result sheets of a won or drawn hand with the
// scoring breakdown, the history of the hands played at the table, the history file
// "info.qx" in the player's folder, and the result, history and player-information
// windows. Every sheet (won, drawn, and the dispatcher's own drawn-hand sheet) ends
// the turn countdown with its plaque (Shell::StopTurnCountdown) and offers the next
// hand through OfferNextHand.
//
// Files: result_sheet.cpp, score_detail.cpp, draw_result.cpp, round_history.cpp,
// results.cpp (the shared steps), result_forms.{h,cpp}, main_form_results.cpp.
#pragma once

#include "results/result_forms.h"
#include "runtime/runtime.h"

#include <QString>

class Client;

namespace results {

// An amount as the sheets write it (the runtime's CStr): a whole amount without a
// decimal point, any other in its shortest decimal form.
QString amountText(double value);

// A props settlement books a seat's change no lower than taking all the gold the
// seat has: the change booked for a seat that has `gold`.
double bookedPropsChange(double change, double gold);

// The history file's keys for one hand, as the file spells them.
namespace history_key {
QString section(rt::Integer hand); // juNum:3
QString name(int seat);            // name( 0 )
QString picture(int seat);         // PicIndex( 0 )
QString count(int list);           // count( 5 )
QString line(int list, int line);  // count( 5 )( 2 )
QString colour(int list);          // count( 0 ) ForeColor
} // namespace history_key

class Results {
public:
    explicit Results(Client& client);

    // The windows, created (hidden) on first use.
    ui::FormSlot<ScoreForm> Score;
    ui::FormSlot<HeroForm> Hero;
    ui::FormSlot<InformationForm> Information;

    // The result sheet of a won hand, from the four hand-result frames' rows.
    void ShowResultSheet();
    // The scoring breakdown of a won hand, appended to the four columns.
    void ShowScoreDetail();
    // The drawn-hand sheet of the props path.
    void ShowDrawResult();

    // The history file: "info.qx" in the player's folder; empty without one.
    QString RoundHistoryFile() const;
    // Writes the result window as hand juNum into the history file.
    void SaveRoundRecord(rt::Integer juNum);
    // Fills the result window from hand n of the history file; n = 0 does nothing.
    void LoadRoundRecord(rt::Integer n);

    // Places a window centred over the table surface (MainForm.Pic1).
    void CentreOverTable(ui::Form& window);
    // The two system lines after a hand: press continue, the game starts in 15 seconds
    // (a player's only: a watcher gets none).
    void ShowContinueLines();
    // The 15-second ready countdown on MainForm.Number and its plaque.
    void StartReadyCountdown();
    // What a hand's sheet offers for the next hand: the continue lines, the ready
    // button free and, for a player, the ready countdown. Nothing at a table the
    // client has left (the server's notice, the gold-short end, ...) or whose game is
    // over for it (the gold-short end's sheet before its leave): no next hand comes
    // there, and its ready would go nowhere.
    void OfferNextHand();
    // Hides the history and result windows (the player gets ready for the next hand).
    void HideResultWindows();
    // Empties the result and history windows and hides them (leaving the table).
    void ClearRoundWindows();
    // Takes the player-information pop-up away with the table it shows a player of:
    // only the pointer on an avatar of the next table brings it back.
    void HidePlayerInformation();

    // The prop coin change that the hand's sheet books for a seat, asked before the
    // sheet (the treasure-box round's coin panel): the plug-in's change, taking no more
    // than the gold the seat has once the hand's own change is in.
    double PropsChangeToBook(int seat) const;

private:
    // The seat's props lines into its column (with their colours and cut when
    // takeColours), and its prop coin change added to the hand, the gold and the
    // session; the props arrays of the seat are emptied.
    void settlePropsLines(int seat, bool takeColours);
    // After a sheet: the props plug-in leaves with the table, or waits for the next hand.
    void endPropsResult();
    // A won hand's gold change for a seat, from its hand-result row: an unsigned
    // little-endian amount, negative when the row's sign byte is 2.
    double handGoldOf(int seat) const;

    Client& m_client;
};

} // namespace results
