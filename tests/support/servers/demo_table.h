// The demo table: a game server for one human player and three computer players,
// on top of the loopback game server. After the login it seats the four, runs
// the round setup, dice, deal and dealer's call, the draws, discards and claims,
// prompts the player with the claims a server offers, ends each hand (won or
// drawn) with its reveal, amounts and result rows, asks to continue and starts
// the next hand once everybody is ready, until the player leaves.
//
// Every frame it sends comes from the command catalogue's builders; every frame
// the client sends is checked against what the protocol allows at that moment,
// and a wrong one is reported as an error line and otherwise ignored.
// Event-driven on the Qt event loop (timers for the computer players' pauses),
// no threads: with pauses of 0 a test runs whole hands as fast as frames flow.
#pragma once

#include "servers/game_server.h"
#include "servers/mahjong_rules.h"
#include "shell/command_frame.h"
#include "shell/user_info.h"

#include <QObject>
#include <QString>

#include <array>
#include <functional>
#include <optional>
#include <vector>

namespace demotable {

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
    // Props on at the table: the profiles allow the props plug-in, and each hand's
    // end brings the props score frame (command 46) before the results.
    bool props = false;
    // Receives every line the table reports: frames received and errors.
    std::function<void(const QString&)> log;
};

enum class HandOutcome { None, Won, Drawn };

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
    };

    DemoTable(loopback::GameServer& server, DemoOptions options);

    Phase phase() const { return m_phase; }
    int handsPlayed() const { return m_handsPlayed; }
    HandOutcome lastOutcome() const { return m_lastOutcome; }
    // Seat index of the last hand's winner; -1 none.
    int lastWinner() const { return m_lastWinner; }
    const std::vector<QString>& errors() const { return m_errors; }
    // The seats' tiles (by seat index), as the table deals them.
    const Hand& hand(int seat) const { return m_seats[static_cast<std::size_t>(seat)].hand; }
    const shell::UserInfo& profile(int seat) const { return m_seats[static_cast<std::size_t>(seat)].profile; }
    int dealer() const { return m_dealer; }
    Tile wildTile() const { return m_wild; }

private:
    struct Seat {
        shell::UserInfo profile;
        bool computer = true;
        bool ready = false;
        Hand hand;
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
    void send(const shell::CommandFrame& frame);
    void later(int ms, std::function<void()> work);
    static rt::Byte bit(int seat) { return static_cast<rt::Byte>(1 << seat); }
    int next(int seat) const { return (seat + 1) % 4; }

    // Table steps.
    void login(const shell::CommandFrame& frame);
    void readyFrom(int seat);
    void startHand();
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
    // The props score frame of the hand that ends, when props are on.
    void propsScore();

    // The player's frames in each phase.
    void playerTurnFrame(const shell::CommandFrame& frame);
    void playerClaimFrame(const shell::CommandFrame& frame);

    loopback::GameServer& m_server;
    DemoOptions m_options;
    SeededRandom m_random;
    Phase m_phase = Phase::AwaitLogin;
    unsigned m_epoch = 0; // bumped when the player goes: pending work of the old table is dropped
    std::array<Seat, 4> m_seats;
    std::optional<Wall> m_wall;
    int m_dealer = 0;
    int m_callTou = 1;
    int m_callMo = 0;
    Tile m_wild = 0;
    Tile m_indicator = 0;
    int m_turnSeat = 0;
    Tile m_lastDrawn = 0;
    bool m_lastDrawFromTail = false;
    int m_discarder = -1;
    Tile m_discard = 0;
    int m_offeredMask = 0;
    DiscardClaims m_playerClaims;
    int m_handsPlayed = 0;
    HandOutcome m_lastOutcome = HandOutcome::None;
    int m_lastWinner = -1;
    std::vector<QString> m_errors;
};

} // namespace demotable
