// The table engine: one table of four seats, each held by a person (a connection,
// `tablehost::SeatLink`) or a computer player. It runs the round setup, dice, deal
// and dealer's call, the draws, discards and claims, prompts each person with the
// claims its hand can make, ends each hand (won or drawn) with its reveal, amounts
// and result rows, asks to continue and deals the next hand once every seat is
// ready. Nobody pays more than its gold: a computer player left without gold gets
// its starting gold back before the next deal, and a person left without gold (by a
// hand or by a props settlement) is sent away by the gold check before the next deal.
//
// Every frame it sends comes from the command catalogue's builders, and goes to each
// connection of its audience as that connection may see it: no frame carries another
// seat's concealed tiles before the reveal, and none carries any to a watcher. Every frame a person sends is checked
// against that person's seat and the moment of the hand; a wrong one is an error line and never leaves the table
// waiting (a refused claim counts as a pass, a refused move on the own turn is prompted again, a refused dealer's call
// is taken as the call the client's time-out makes).
//
// The demo table (demo_table.h) is its one-person case on the loopback; the host's
// tables (host_tables.h) seat up to four people. Event-driven on the Qt event loop,
// no threads. The frames in their order, the checks and the gold rules:
// docs/demo-table.md.
#pragma once

#include "protocol/command_frame.h"
#include "protocol/user_info.h"
#include "table_engine/host_table.h"
#include "table_engine/mahjong_rules.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace tableengine {

// The most a watching client takes to show a hand's end: the last discard, the win (2 s), 27 frames at
// 50 ms, and 2 s for a busy desktop (a sheet came 4.5 s after the hand's end on a loaded machine).
constexpr int kWatcherEndDisplayMs = 6000;
// How long a watcher's sheet stays up at the least before the next deal takes it away.
constexpr int kWatcherSheetMs = 10000;
// Prompts that ran out in a row before a computer player takes the seat of a connected person.
constexpr int kLateTurnsForComputer = 3;
// The refusal lines errors() keeps: the latest ones.
constexpr std::size_t kKeptErrors = 100;
// The accounts whose gold the table keeps for their return within the run, besides the
// computer players': the ones seen last.
constexpr std::size_t kKeptAccounts = 1024;

// The code a client draws as a tile lying face down (honours rank 9, no tile in play):
// what another seat's concealed kong shows before the reveal.
constexpr Tile kFaceDownTile = 0x19;
// The tag of a concealed kong's entries in a snapshot as the table builds it; never
// sent: each connection gets them as open entries, face down unless it sees the seat.
constexpr rt::Byte kSnapshotConcealedKongTag = 0x30;

enum class HandOutcome { None, Won, Drawn };

// value(i) of a frame as a 16-bit big-endian number.
int valueOf(const protocol::CommandFrame& f, int i);

// The seat index of a single seat bit, -1 for anything else.
int seatOfBit(int seatBit);

// The computer players' accounts, nicknames and starting gold; computer `c` (0..3).
int computerCount();
protocol::UserInfo computerProfile(int c);

// A line of the table's own for the system box of the connection with `seatBit`
// (0 for one not seated yet).
protocol::CommandFrame systemLine(rt::Byte seatBit, const QString& text);

// What the engine and its facades set.
struct EngineOptions {
    // 0: every deal from the system's random source; any other value replays the same hands.
    std::uint32_t seed = 0;
    // Dealer of the first hand of a sitting; -1 draws one.
    int firstDealer = -1;
    // Pauses, milliseconds: before a computer player acts, between deal frames.
    int computerDelayMs = 800;
    int dealDelayMs = 120;
    // The turn countdown the prompts carry and the enter-table result announces.
    int turnSeconds = 15;
    // False: the computer players never declare a win.
    bool computersWin = true;
    // The advert page that the enter-table result names (empty: none).
    QString adPage;
    // The one seat change, announced at the first request to continue, and its pause.
    bool seatShuffle = false;
    int seatChangeMs = 4000;
    // With a watcher at the table the next hand comes no sooner than this after a hand's end.
    int watchedSheetMs = kWatcherEndDisplayMs + kWatcherSheetMs;
    // Also report what is received but ignored as harmless.
    bool logFrames = false;
    // Props on at the table (the profiles allow the plug-in, the props score frame, settlements).
    bool props = false;
    // A computer player's turn is prompted and then held (a benchmark's table).
    bool holdComputerTurns = false;
    // A person who has not answered its prompt this long after it is played for, as the
    // client's time-out plays; -1: never (the demo's client plays by its own time-out).
    int lateAfterMs = -1;
    // Between hands a person not ready this long after every other person is ready
    // leaves the table, as by a leave; -1: never.
    int readyDeadlineMs = -1;
    // Deals with no person seated (a watched demo table); else the table waits for one.
    bool dealsWithoutPersons = false;
    // At most this many chat lines of a person are passed on in chatWindowMs (0: no limit).
    int chatLines = 0;
    int chatWindowMs = 5000;
    // Each person gets a reconnect id at every deal (the next-table frame), kept for a lost connection.
    bool reconnectIds = false;
    // The profiles' location.
    QString location = QStringLiteral("演示");
    // Gold that earlier stays left to accounts (by account name).
    std::map<QString, double> keptGold;
    // Every line the table reports: seating, hand ends, errors.
    std::function<void(const QString&)> log;
    // The table's own events an operator needs (a seat played for after its countdowns
    // ran out, a seat lost mid-hand, a person sent away for not readying); empty: to `log`.
    std::function<void(const QString&)> events;
    // Runs `work` once `ms` milliseconds have passed; empty: a timer of the Qt event loop.
    std::function<void(int ms, std::function<void()> work)> after;
    // While it holds, pending work is dropped (a watched demo table whose watcher is gone).
    std::function<bool()> paused;
};

class TableEngine : public QObject {
public:
    enum class Phase {
        Idle,        // no sitting: nobody at the table, or the table stopped
        AwaitReady,  // between hands: the seats get ready
        Dealing,     // the table is busy: no person's frame is due
        AwaitCall,   // a person deals and makes the dealer's call
        PersonTurn,  // a person discards (or kongs, or wins)
        PersonClaim, // persons claim the discard or pass
        ComputerAct, // a computer player is about to act
    };

    explicit TableEngine(EngineOptions options);

    // --- What a facade reads.
    Phase phase() const { return m_phase; }
    int handsPlayed() const { return m_handsPlayed; }
    HandOutcome lastOutcome() const { return m_lastOutcome; }
    int lastWinner() const { return m_lastWinner; }
    const std::vector<QString>& errors() const { return m_errors; }
    const Hand& hand(int seat) const { return seatAt(seat).hand; }
    const protocol::UserInfo& profile(int seat) const { return seatAt(seat).profile; }
    int dealer() const { return m_dealer; }
    Tile wildTile() const { return m_wild; }
    bool handRunning() const { return m_handRunning; }
    // Whether a person holds the seat (connected, lost or leaving at the hand's end).
    bool personAt(int seat) const { return seatAt(seat).person; }
    // Whether the seat's person still holds its account here (not yet told free by onSeatFreed).
    bool holdsAccount(int seat) const { return seatAt(seat).person && !seatAt(seat).released; }
    tablehost::SeatLink* linkAt(int seat) const { return seatAt(seat).link; }
    // The seat of a person's connection, or of the seat a watcher watches; -1 none.
    int seatOfLink(const tablehost::SeatLink& link) const;
    bool watching(const tablehost::SeatLink& link) const;
    int personCount() const;
    EngineOptions& options() { return m_options; }
    // The accounts whose gold the table keeps (kKeptAccounts at most, and the computer players').
    std::size_t keptAccounts() const { return m_gold.size(); }

    // --- Events for the facades.
    // Each hand's end (won or drawn), with each seat's gold change, before the gold check.
    std::function<void(const std::array<std::int64_t, 4>& changes)> onHandEnd;
    // A person's seat was sent away by the gold check (the gold-short end went out).
    std::function<void(int seat, const QString& account)> onSentAway;
    // A person who left, was lost or was sent away: its account is free here (its seat a
    // computer player's again, or the table stopped).
    std::function<void(const QString& account, tablehost::LeaveReason why)> onSeatFreed;
    // A person's leave frame (checked against its seat).
    std::function<void(tablehost::SeatLink& link)> onLeave;
    // A hand is over and settled: the table is between hands (or stopped, nobody staying).
    std::function<void()> onBetweenHands;
    // A watcher was sent away (the person it watched left the seat): the table keeps it no more.
    std::function<void(tablehost::SeatLink& link)> onWatcherSentAway;

    // --- Seats (table_seats.cpp).
    // A new sitting: the seats hold computer player `computerOf[s]` each (kept gold as
    // their accounts last had it), no person, a first dealer; nothing is sent.
    void newSitting(const std::array<int, 4>& computerOf);
    // A person sits at a computer player's seat (between hands, or at a new sitting):
    // the enter-table result and the seating to it, the computer's leave and the new
    // profile to the others; the ready round starts when it is the first person.
    // `answered`: the enter-table result went out already (it waited for a hand's end).
    void seatPerson(int seat, tablehost::SeatLink& link, const protocol::UserInfo& profile, bool answered = false);
    // Whether a person may sit at the seat now (a computer player holds it, or the
    // person who held it went and no hand runs).
    bool seatFree(int seat) const;
    // A profile for a person of `account` at `seat` with `gold`.
    protocol::UserInfo personProfile(int seat, const QString& account, double gold, double userId) const;
    // The gold an account's last stay left it; `otherwise` when none, or none left.
    double keptGoldOf(const QString& account, double otherwise) const;
    // The person of `link` leaves (its leave frame, or its connection is lost): between
    // hands the seat is a computer player's at once; during a hand a computer player
    // plays it to the hand's end, charged to the person, and a lost one may come back.
    void personGone(const tablehost::SeatLink& link, tablehost::LeaveReason why);
    // A lost person's connection comes back with its account and its reconnect id during
    // the hand: the seat, the snapshot and the hand go on through `link`. False: no such seat.
    bool reattach(tablehost::SeatLink& link, const QString& account, std::uint32_t reconnectId);
    // Whether `reattach` would take the account back with the id, once its connection is
    // lost (it may still hold the seat now, silent). Changes nothing.
    bool keepsReconnect(const QString& account, std::uint32_t reconnectId) const;
    // A watcher of `seat`: the seat names and four profiles (no own profile); while a hand
    // runs the round setup before the fourth profile, then the snapshot. A watcher sees no
    // concealed tile of any seat before the reveal, the watched one's included.
    void addWatcher(tablehost::SeatLink& link, int seat);
    void removeWatcher(const tablehost::SeatLink& link);
    // The sitting ends: pending work dropped, the running hand abandoned (nobody charged).
    void stop();
    // While the table's records wait to be saved, no hand is dealt (the ready round may
    // finish) and nobody is sent away for not readying; false: the deal goes on if due.
    void waitForRecords(bool waiting);
    bool waitsForRecords() const { return m_recordsWait; }
    // Tells a connection that the table waits for its records: both lines of its system
    // box, so no line of its client's own that a deal is coming stays beside it.
    void tellRecordsWait(tablehost::SeatLink& link);
    // A person who comes back after the ready deadline sent it away has `ms` to ready,
    // not the table's whole time (until its seat changes hands).
    void shortenReadyTime(int seat, int ms);
    // A line of the table's own to a connection at the table, in its system box.
    void tell(tablehost::SeatLink& link, const QString& text);
    // The same line to every connection at the table, each with its own seat bit.
    void tellEverybody(const QString& text);
    // Every connection at the table (persons and watchers).
    std::vector<tablehost::SeatLink*> links() const;

    // --- The demo's watched table (table_seats.cpp): the first hand is dealt and called
    // before the watcher of `seat` comes in, then its seating, snapshot and the hand.
    void watchFromTheDeal(tablehost::SeatLink& link, int seat);

    // --- Frames (table_intake.cpp). A person's frame, checked against its seat and the
    // moment; a refused one is an error line. A watcher's frame likewise.
    tablehost::FrameVerdict frameFrom(tablehost::SeatLink& link, const protocol::CommandFrame& frame);

    // Reports a line.
    void report(const QString& line);
    // Reports one of the table's own events an operator needs.
    void notable(const QString& line);
    // Reports "error: command <command> <why>", kept in errors() too; false.
    bool reject(const QString& why, int command);
    // A refusal of a frame that an honest client sends when its move crosses the
    // table's own: reported as `reject` does, and the frame's verdict is Crossed.
    bool crossed(const QString& why, int command);

private:
    struct Seat {
        protocol::UserInfo profile;
        // A person's seat; else a computer player's (computer, an index of the computer players).
        bool person = false;
        int computer = 0;
        // The person's connection; null while it is lost or after it left.
        tablehost::SeatLink* link = nullptr;
        // The person left or was lost during the hand: a computer player plays the seat
        // to the hand's end, then the seat is freed (why: its reason).
        bool leaving = false;
        tablehost::LeaveReason why = tablehost::LeaveReason::Left;
        bool released = false; // onSeatFreed has told it
        // The person let kLateTurnsForComputer prompts in a row run out: a computer player
        // plays for it until it acts again.
        bool away = false;
        int lateTurns = 0;
        // The person's client has cleared its seat bits and not yet taken the seating that
        // names them again (no frame with its seat bit has come since).
        bool seatBitsCleared = false;
        // A leave between hands made the client forget its seating: its next ready is
        // answered with the seating; no hand is dealt before.
        bool seatingDue = false;
        std::uint32_t reconnectId = 0;
        std::deque<qint64> chatTimes;
        bool ready = false;
        // Between hands: this person's time to ready once another person is ready (-1:
        // the table's readyDeadlineMs), what is left of it in the running countdown, and
        // whether the person has been told that the others wait for it since it was asked.
        int readyTimeMs = -1;
        int readyLeftMs = 0;
        bool readyWarned = false;
        // The prompt the table last played for the person when its countdown ran out: the
        // person's own answer to it may still come, crossing the table's move.
        Phase latePrompt = Phase::Idle;
        int lateMask = 0;
        Hand hand;
        // The discards still in its row (not claimed), for a snapshot.
        std::vector<Tile> discards;
        // The gold of the profile before any stay: a computer player left without gold gets it back.
        double startingGold = 0;
    };
    struct Watcher {
        tablehost::SeatLink* link = nullptr;
        int seat = 0;
    };
    // A claim on the current discard.
    struct Claim {
        int seat = -1;
        int op = 0; // an operation bit
        std::array<Tile, 3> tiles{};
    };

    Seat& seatAt(int seat) { return m_seats[static_cast<std::size_t>(seat)]; }
    const Seat& seatAt(int seat) const { return m_seats[static_cast<std::size_t>(seat)]; }
    static rt::Byte bit(int seat) { return static_cast<rt::Byte>(1 << seat); }
    protocol::UserInfo seatedComputer(int c, int seat) const;
    static int next(int seat) { return (seat + 1) % 4; }
    // Whether a computer player decides for the seat now.
    bool computer(int seat) const;
    void later(int ms, std::function<void()> work);

    // --- Sending (table_seats.cpp). Every frame goes to its audience (audienceOf), and to
    // each connection as that connection may see it (asSeenFrom).
    // Who a frame is for, beside what each connection may see of it.
    enum class Audience {
        Everyone,        // every connection at the table
        Person,          // the person of the seat it is for, never a watcher
        SeatAndWatchers, // the person of the seat it is for and that seat's watchers
    };
    // The one table of audiences: by the frame's command, and for a prompt, a continue
    // request or a chat line by what kind it is.
    static Audience audienceOf(const protocol::CommandFrame& frame);
    // The frame to its audience: every connection, or those of the seat its seat bit names.
    void send(const protocol::CommandFrame& frame);
    // The frame to its audience among the connections of `seat` (for a frame whose seat
    // bits name other seats: the gold check, the next table's reconnect id, a whisper).
    void sendToSeat(int seat, const protocol::CommandFrame& frame);
    // Whether a connection that sees as `viewer` (viewerOf) may see the concealed tiles
    // (and the moves a prompt offers) of `seat`: the one rule of every send.
    static bool seesConcealed(int seat, int viewer);
    // The seat whose concealed tiles a connection sees: its person's; -1 for a watcher,
    // whose screen shows every hand face down until the reveal, and for nobody.
    int viewerOf(const tablehost::SeatLink& link) const;
    // One connection (an answer to it, its seating, its snapshot), the frame as that
    // connection may see it; a watcher is never sent a person's frame.
    void sendTo(tablehost::SeatLink& link, const protocol::CommandFrame& frame);
    // The frame as `viewer` may see it (seesConcealed): deals and draws of another seat
    // without tiles, its concealed kong face down, its prompt without moves, its
    // snapshot's concealed tiles without codes and its concealed kongs face down.
    static protocol::CommandFrame asSeenFrom(const protocol::CommandFrame& frame, int viewer);
    // The persons and watchers of a seat.
    std::vector<tablehost::SeatLink*> linksOfSeat(int seat) const;

    // --- Seats (table_seats.cpp).
    void readyFrom(int seat);
    // A person readied: the table's countdown starts again for the persons not ready yet,
    // and the person is told whom the table waits for.
    void awaitLatePersons(int seat);
    // A person holding the seat who keeps the others waiting between hands.
    bool latePerson(int seat) const;
    bool anyPersonReady() const;
    // Every person not ready gets its whole time again, the countdown runs for the
    // shortest, and each one not told yet is told that the others wait for it.
    void restartReadyDeadline();
    // The countdown ran out between hands: the persons whose time is out (taken before
    // any of them leaves) leave the table; the others' countdown goes on.
    void readyDeadlinePassed();
    void sendAwayNotReady(int seat);
    int readyTimeOf(int seat) const;
    static int secondsOf(int ms);
    // The next hand, once every seat is ready and the pause after that is over, a person
    // sits (unless the table deals without one), and a watcher's sheet has had its time.
    void dealWhenDue();
    bool everySeatReady() const;
    bool seatChanging() const;
    void askToContinue();
    // The seat names, then the own profile (a person's) and one profile per seat, to `link`.
    void sendSeating(tablehost::SeatLink& link, int seat, bool own);
    void sendSeatingToAll();
    // The ready marks of the seats that are ready, after a seating that cleared them.
    void sendReadyMarks(tablehost::SeatLink& link);
    // A computer player of the seat's own takes it (the others get the leave and its profile).
    void computerTakesSeat(int seat);
    // The seat has a new profile: every other person gets the leave of `leaving` and the
    // new profile; a watcher, whose client ends its watch at any leave, the seating again.
    void tellSeatChange(int seat, const QString& leaving);
    // The seat bit of `seat`'s profile to the person at `viewer` right after a leave.
    static rt::Byte seatBitAfterLeave(int seat, int viewer);
    // The watchers of a seat whose person leaves it: each gets the leave of the person it
    // watched, which ends its client's watch, and the table keeps it no more.
    void sendWatchersAway(int seat);
    // The persons other than the seat's, whose clients forget their seating at a leave (21).
    void othersForgetSeating(int seat);
    // A person whose ready the table cleared sees it: the seating again (its ready mark
    // goes, 继续 is free), the others' ready marks and a line asking it to ready.
    void askToReadyAgain(int seat);
    // Each person who left, was lost or was sent away: its account is free, and its seat
    // a computer player's unless nobody stays, when the table stops (the seats keep their
    // last profiles until the next sitting). False when the table stopped.
    bool releaseGoneSeats();
    // The gold of the accounts seated, kept for the run.
    void keepAccounts();
    // Keeps an account's gold; beyond kKeptAccounts the account stored longest ago is
    // forgotten (never a computer player's).
    void keepGold(const QString& account, double gold);
    void topUpComputers();
    // The snapshot of the hand under way, as the connection may see it.
    void sendSnapshot(tablehost::SeatLink& link);
    // The snapshot's tail value for the wall's tail now.
    int snapshotTail() const;
    void dealSilently();
    void sendReconnectIds();
    // A person who acted is played for by the table no longer.
    void personActs(int seat);
    // Whether a discard or claim does not answer the person's present prompt but one the
    // table played for it earlier in the hand: refused as crossed, the prompt stays open.
    bool lateAnswer(int seat, const protocol::CommandFrame& frame) const;

    // --- A hand (table_engine.cpp).
    void endHand();
    std::array<std::int64_t, 4> settle(int winner, bool selfDrawn);
    void continueOrSendAway();
    bool outOfGold(int seat) const;
    void sendAway(int seat);
    void startHand();
    void shuffleAndCut();
    void dealRound(int round, int seat);
    void openCall();
    void finishCall(int tou, int mo);
    void drawFor(int seat, bool fromTail);
    void turn(int seat, bool afterDraw);
    int turnMask(int seat, bool afterDraw) const;
    void computerTurn(int seat, bool afterDraw);
    void discard(int seat, Tile tile);
    void openClaims();
    std::optional<Claim> computerClaim(int seat) const;
    // A person's answer to the claim prompt (none: a pass); the claims resolve once every
    // person prompted has answered.
    void claimAnswer(int seat, std::optional<Claim> claim);
    void resolveClaims();
    void applyClaim(const Claim& claim);
    void kong(int seat, int op, Tile tile);
    void win(int seat, bool selfDrawn, Tile winningTile);
    void drawnHand();
    void revealHands(int winner, Tile winningTile);
    void propsScore(int outcome);
    // A prompt of a person's runs out after lateAfterMs: the table plays for it.
    void armCountdown();
    void countdownRanOut(unsigned prompt);
    // The table's one countdown, for the prompt or the ready round of the moment:
    // restarted, never a timer per prompt.
    enum class Countdown { Prompt, Ready };
    void restartCountdown(int ms, Countdown what);
    void stopCountdown();
    void countdownDue();
    // The table plays the seat's part of the moment now (a computer took it over).
    void playForSeat(int seat);

    // --- A person's frames (table_intake.cpp).
    bool intake(tablehost::SeatLink& link, const protocol::CommandFrame& frame);
    // Whether a discard or claim of the seat's answers a prompt the table played for it.
    bool answersPlayedPrompt(int seat, const protocol::CommandFrame& frame) const;
    bool personFrame(int seat, const protocol::CommandFrame& frame);
    bool watcherFrame(tablehost::SeatLink& link, const protocol::CommandFrame& frame);
    bool fromPerson(int seat, const protocol::CommandFrame& frame);
    bool continueFrom(int seat, const protocol::CommandFrame& frame);
    bool dealerCallFrom(int seat, const protocol::CommandFrame& frame);
    bool turnFrame(int seat, const protocol::CommandFrame& frame);
    bool claimFrame(int seat, const protocol::CommandFrame& frame);
    bool repromptTurn(const QString& why, int command);
    bool refuseClaim(int seat, const QString& why, int command);
    bool propsFrom(int seat, const protocol::CommandFrame& frame);
    std::optional<std::array<std::int32_t, 4>> settlementOf(const protocol::CommandFrame& frame);
    void bookSettlement(const std::array<std::int32_t, 4>& changes);

    // --- Chat (table_chat.cpp).
    bool chatFrom(int seat, const protocol::CommandFrame& frame);
    bool overChatRate(int seat);
    // Refuses a person's chat line (`why` logged) and tells the sender, in a system line, `told`;
    // `crossing`: a line an honest client sends too (over the rate), not counted against it.
    bool refuseChat(int seat, const QString& why, const QString& told, bool crossing = false);
    void afterPungChat(int seat);
    void atWinChat(int seat);
    void sayPhrase(int seat, int list, int phraseNo, const char16_t* text);

    EngineOptions m_options;
    SeededRandom m_random;
    // The computer players' chat draws from its own generator: the hands of a seed stay
    // the same whatever is said.
    SeededRandom m_chatRandom;
    QElapsedTimer m_clock;
    Phase m_phase = Phase::Idle;
    unsigned m_epoch = 0; // bumped when a sitting ends: pending work of it is dropped
    std::array<Seat, 4> m_seats;
    std::vector<Watcher> m_watchers;
    bool m_handRunning = false;
    std::optional<Wall> m_wall;
    int m_wallStartHead = 0;
    int m_dealer = 0;
    int m_callTou = 1;
    int m_callMo = 0;
    Tile m_wild = 0;
    Tile m_indicator = 0;
    std::array<int, 4> m_dice{};
    int m_turnSeat = 0;
    bool m_turnAfterDraw = false;
    Tile m_lastDrawn = 0;
    int m_discarder = -1;
    Tile m_discard = 0;
    // The mask the person whose turn it is was offered.
    int m_offeredMask = 0;
    // On a discard: each seat's claim prompt (its mask, its claims) and answer.
    std::array<int, 4> m_claimMask{};
    std::array<DiscardClaims, 4> m_claimsOf{};
    std::array<std::optional<Claim>, 4> m_answers{};
    int m_awaitingClaims = 0; // seat bits of persons whose answer is due
    // Each prompt of a person's is numbered; its countdown runs out only for that prompt.
    unsigned m_prompt = 0;
    int m_handsPlayed = 0;
    // Between hands: ready rounds are numbered, so a pause of an earlier one deals nothing.
    unsigned m_readyRound = 0;
    bool m_dealPauseOver = false;
    bool m_watcherSheetUp = false;
    bool m_propsSettlementDue = false;
    // Kept gold by account, and when it was stored (a count).
    struct KeptGold {
        double gold = 0;
        std::uint64_t stored = 0;
    };
    std::map<QString, KeptGold> m_gold;
    std::uint64_t m_goldStores = 0;
    // The table's one countdown (a timer of the Qt event loop unless options.after
    // runs the table's time), what it counts for, and the prompt it counts.
    QTimer m_countdown;
    Countdown m_countdownFor = Countdown::Prompt;
    unsigned m_countdownPrompt = 0;
    unsigned m_countdownRun = 0; // restarts, so a run out of an earlier one under options.after does nothing
    bool m_recordsWait = false;
    // The length of the ready countdown running between hands.
    int m_readyCountdownMs = 0;
    HandOutcome m_lastOutcome = HandOutcome::None;
    int m_lastWinner = -1;
    std::vector<QString> m_errors;
    // The frame being checked was refused as one that crossed the table's move.
    bool m_crossed = false;
};

} // namespace tableengine
