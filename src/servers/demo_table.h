// The demo table: a game server for one human player and three computer players,
// on top of the loopback game server. After the login it seats the four, runs
// the round setup, dice, deal and dealer's call, the draws, discards and claims,
// prompts the player with the claims it can make, ends each hand (won or drawn)
// with its reveal, amounts and result rows, asks to continue and starts the next
// hand once everybody is ready, until the player leaves. Nobody pays more than its
// gold: a computer player left without gold gets its starting gold back before the
// next deal, and the player left without gold (by a hand or by a props settlement)
// is sent away by the gold check before the next deal. In watching mode four
// computer players play, and the client that logs in watches seat `playerSeat`.
//
// Every frame it sends comes from the command catalogue's builders; every frame
// the client sends is checked against what the protocol allows at that moment,
// and a wrong one is reported as an error line. A refused frame never leaves the
// table waiting: a refused claim counts as a pass, a refused move on the own turn
// is answered with the turn prompt again, a refused dealer's call is taken as the
// call the client's time-out makes.
// Event-driven on the Qt event loop (timers for the computer players' pauses),
// no threads: with pauses of 0 a test runs whole hands as fast as frames flow.
// The frames in their order, the checks, the gold rules and the options: docs/demo-table.md.
#pragma once

#include "protocol/command_frame.h"
#include "protocol/user_info.h"
#include "servers/game_server.h"
#include "servers/mahjong_rules.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace demotable {

// The most a watching client takes to show a hand's end: the last discard, the win (2 s), 27 frames at
// 50 ms, and 2 s for a busy desktop (a sheet came 4.5 s after the hand's end on a loaded machine).
constexpr int kWatcherEndDisplayMs = 6000;
// How long a watcher's sheet stays up at the least before the next deal takes it away.
constexpr int kWatcherSheetMs = 10000;

struct DemoOptions {
    // 0: a seed from the clock; any other value replays the same hands.
    std::uint32_t seed = 0;
    // Seat index (0..3) of the human player.
    int playerSeat = 0;
    // Dealer of the first hand; -1 draws one.
    int firstDealer = -1;
    // Pauses, milliseconds: before a computer player acts, between deal frames.
    int computerDelayMs = 800;
    int dealDelayMs = 120;
    // The turn countdown the prompts carry and the login result announces.
    int turnSeconds = 15;
    // False: the computer players never declare a win (a hand the player does not
    // win then runs the wall out).
    bool computersWin = true;
    // The advert page that the enter-table result names (empty: none); the client
    // shows it over the logo and its ".gamead" page during a seat change.
    QString adPage;
    // The table announces a seat change at its first request to continue; the hand
    // after it is dealt seatChangeMs after the last player is ready, while the
    // client shows the seat change.
    bool seatShuffle = false;
    int seatChangeMs = 4000;
    // Four computer players; the client that logs in watches seat playerSeat.
    bool watch = false;
    // A watched table deals the next hand no sooner than this after a hand's end: its
    // watcher's client shows the hand's end, then the sheet, which the deal takes away
    // (four computer players are ready at once).
    int watchedSheetMs = kWatcherEndDisplayMs + kWatcherSheetMs;
    // Also report every frame received (frameLogLine), and what is received but
    // ignored as harmless.
    bool logFrames = false;
    // Props on at the table: the profiles allow the props plug-in, each hand's end
    // brings the props score frame (command 46) before the results, and the
    // plug-in's settlement of the hand that follows it goes into the accounts.
    bool props = false;
    // A computer player's turn is held: the table prompts the seat and then waits
    // for its discard until the player leaves, reporting "holding the turn of seat N"
    // (so the client can be measured as it waits mid-hand on another seat).
    bool holdComputerTurns = false;
    // Gold that earlier stays left to accounts (by account name), as the table keeps
    // it from one stay to the next: a seat of such an account sits down with it.
    std::map<QString, double> keptGold;
    // Receives every line the table reports: seating, hand ends, errors (and frames).
    std::function<void(const QString&)> log;
    // Runs `work` once `ms` milliseconds have passed, for every pause of the table;
    // empty: a timer of the Qt event loop. (A test puts the table on its virtual clock.)
    std::function<void(int ms, std::function<void()> work)> after;
};

// The accounts of the three computer players who sit with the player.
QStringList computerAccounts();

enum class HandOutcome { None, Won, Drawn };

// The user id of a seat's profile: the one a watching client names.
constexpr double watchedUserId(int seat) { return 1001 + seat; }

// value(i) of a frame as a 16-bit big-endian number.
int valueOf(const protocol::CommandFrame& f, int i);

// A frame from the client as the verbose log prints it: the time since the table
// started, the command's name from the protocol's catalogue, the seat its seat
// bit names and its four values, e.g.
// "frame +12.345 s: CmdOperation (7), seat 0, values 0x0001 0x2023 0x0000 0x0000".
QString frameLogLine(const protocol::CommandFrame& f, qint64 msSinceStart);

class DemoTable : public QObject {
public:
    enum class Phase {
        AwaitLogin,
        AwaitReady,  // between hands: the continue (ready) frame
        Dealing,     // the table is busy: no frame of the player is due
        AwaitCall,   // the player deals and makes the dealer's call
        PlayerTurn,  // the player discards (or kongs, or wins)
        PlayerClaim, // the player claims the discard or passes
        ComputerAct, // a computer player is about to act
        SentAway,    // the player has no gold left: the gold check sent it away
    };

    DemoTable(loopback::GameServer& server, DemoOptions options);

    Phase phase() const { return m_phase; }
    int handsPlayed() const { return m_handsPlayed; }
    HandOutcome lastOutcome() const { return m_lastOutcome; }
    // Seat index of the last hand's winner; -1 none.
    int lastWinner() const { return m_lastWinner; }
    const std::vector<QString>& errors() const { return m_errors; }
    // The wall-clock time (milliseconds since the epoch) that the verbose log's
    // frame times count from.
    qint64 startedAtEpochMs() const { return m_startedAt; }
    // The seats' tiles (by seat index), as the table deals them.
    const Hand& hand(int seat) const { return m_seats[static_cast<std::size_t>(seat)].hand; }
    const protocol::UserInfo& profile(int seat) const { return m_seats[static_cast<std::size_t>(seat)].profile; }
    int dealer() const { return m_dealer; }
    Tile wildTile() const { return m_wild; }

private:
    struct Seat {
        protocol::UserInfo profile;
        bool computer = true;
        bool ready = false;
        Hand hand;
        // The gold of the profile before any stay: a computer player left without
        // gold gets it back.
        double startingGold = 0;
    };
    // A claim on the current discard.
    struct Claim {
        int seat = -1;
        int op = 0; // an operation bit
        std::array<Tile, 3> tiles{};
    };

    void onConnected();
    void onFrame(const QByteArray& bytes);
    void report(const QString& line);
    void reject(const QString& why, int command);
    void send(const protocol::CommandFrame& frame);
    void later(int ms, std::function<void()> work);
    static rt::Byte bit(int seat) { return static_cast<rt::Byte>(1 << seat); }
    int next(int seat) const { return (seat + 1) % 4; }
    bool computer(int seat) const { return m_seats[static_cast<std::size_t>(seat)].computer; }

    // Table steps.
    void login(const protocol::CommandFrame& frame);
    void seatFour(const QString& account);
    void watcherLogin();
    void dealSilently();
    void sendSnapshot();
    void watcherFrame(const protocol::CommandFrame& frame);
    void readyFrom(int seat);
    // The next hand, once every seat is ready and the pause after that is over, and
    // at a watched table the watcher's sheet has had its time.
    void dealWhenDue();
    // Whether the next hand comes after the one seat change the table announces.
    bool seatChanging() const;
    void askToContinue();
    // The hand's payments: a loser pays what it owes, at most its gold; the winner
    // gets what was paid. Each seat's gold changes by its amount.
    std::array<std::int64_t, 4> settle(int winner, bool selfDrawn);
    // After a hand's sheets (won or drawn): the request to continue, or the gold-short
    // end when the player's own seat has no gold left.
    void continueOrSendAway();
    // Whether the player's own seat has no gold left (a watched table has no player).
    bool playerOutOfGold() const;
    // The gold-short end: the gold check names the three other seats as staying, and
    // the table waits for a new login. Nothing of this stay is booked after it.
    void sendAway();
    // Before a deal: each computer player without gold gets its starting gold back,
    // with a system line to the table.
    void topUpComputers();
    // The seat names, then the own profile and one profile per seat.
    void sendSeating();
    void startHand();
    void shuffleAndCut();
    void dealRound(int round, int seat);
    void openCall();
    void finishCall(int tou, int mo);
    void drawFor(int seat, bool fromTail);
    void turn(int seat, bool afterDraw);
    void computerTurn(int seat, bool afterDraw);
    void discard(int seat, Tile tile);
    void openClaims();
    std::optional<Claim> computerClaim(int seat) const;
    void resolveClaims(std::optional<Claim> playerClaim);
    void applyClaim(const Claim& claim);
    void kong(int seat, int op, Tile tile);
    void win(int seat, bool selfDrawn, Tile winningTile);
    void drawnHand();
    void revealHands(int winner, Tile winningTile);
    void endHand();
    // The props score frame of the hand that ends, when props are on; it opens the
    // hand's props settlement.
    void propsScore(int outcome);
    // The plug-in's props message: a hand's settlement goes into the accounts, and
    // the gold check follows when it leaves the player without gold.
    void propsFrom(const protocol::CommandFrame& frame);
    // A settlement's coin change of each seat; none (an error line) when a change is
    // beyond what the demo's items give.
    std::optional<std::array<std::int32_t, 4>> settlementOf(const protocol::CommandFrame& frame);
    // Each seat's gold moves by its change, never below 0.
    void bookSettlement(const std::array<std::int32_t, 4>& changes);
    // The seated accounts' gold kept for the run, so a new stay at the table
    // (after a leave, a reconnection) finds it as it was left.
    void keepAccounts();

    // Whether a frame of the player's names its seat. Until its client takes a
    // seating (after the login, and from its ready for a seat change) the client
    // sends with seat bit 0: a chat line or keep-alive is the player's then. A
    // frame that names another seat is refused (an error line).
    bool fromPlayer(const protocol::CommandFrame& frame);
    // The continue frame: the player's ready, or its leave.
    void continueFrom(const protocol::CommandFrame& frame);

    // The player's frames in each phase.
    void playerTurnFrame(const protocol::CommandFrame& frame);
    void playerClaimFrame(const protocol::CommandFrame& frame);
    // A refused frame of the player's own turn: the turn prompt again.
    void repromptTurn(const QString& why, int command);
    // A refused frame of a claim prompt: taken as the player's pass.
    void refuseClaim(const QString& why, int command);

    // Chat at the table (demo_table_chat.cpp): the player's line checked and passed
    // back to the table; now and then a computer player's quick phrase.
    void chatFrom(const protocol::CommandFrame& frame);
    void afterPungChat(int seat);
    void atWinChat(int seat);
    // A computer seat says phrase phraseNo of list 1 or 2 (its text) to the table.
    void sayPhrase(int seat, int list, int phraseNo, const char16_t* text);

    loopback::GameServer& m_server;
    DemoOptions m_options;
    SeededRandom m_random;
    // Since the table started: the verbose log's frame times.
    QElapsedTimer m_sinceStart;
    qint64 m_startedAt = 0;
    // The computer players' chat draws from its own generator: the hands of a seed
    // stay the same whatever is said.
    SeededRandom m_chatRandom{m_options.seed * 2654435761u + 1};
    Phase m_phase = Phase::AwaitLogin;
    unsigned m_epoch = 0; // bumped when the player goes: pending work of the old table is dropped
    std::array<Seat, 4> m_seats;
    std::optional<Wall> m_wall;
    int m_dealer = 0;
    int m_callTou = 1;
    int m_callMo = 0;
    Tile m_wild = 0;
    Tile m_indicator = 0;
    std::array<int, 4> m_dice{};
    int m_turnSeat = 0;
    Tile m_lastDrawn = 0;
    bool m_lastDrawFromTail = false;
    int m_discarder = -1;
    Tile m_discard = 0;
    int m_offeredMask = 0;
    DiscardClaims m_playerClaims;
    int m_handsPlayed = 0;
    // Between hands: the pause after the last ready is over; a watcher's sheet is
    // still up for its time.
    bool m_dealPauseOver = false;
    bool m_watcherSheetUp = false;
    // A props score frame went out and the plug-in's settlement of its hand has not come.
    bool m_propsSettlementDue = false;
    // The player's client has cleared its seat bits and not yet taken the seating
    // that names them again (no frame with its seat bit has come since).
    bool m_seatBitsCleared = false;
    // Each account's gold as its last stay left it, by account name.
    std::map<QString, double> m_gold;
    HandOutcome m_lastOutcome = HandOutcome::None;
    int m_lastWinner = -1;
    std::vector<QString> m_errors;
};

} // namespace demotable
