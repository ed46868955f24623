// The seam between the host's connections and its tables. The listener
// (host_listener) owns the sockets: framing, limits, time-outs, the login gate
// and the invite codes. A table (HostTable) owns everything from a checked login
// on: seats, hands, computer players, reconnections, watchers. Neither reaches
// into the other's state; each talks to the other only through this header.
#pragma once

#include "protocol/command_frame.h"

#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace tablehost {

// One person's connection, as a table sees it. The listener implements it; a
// table never keeps it past `lost` or `leave`.
class SeatLink {
public:
    virtual ~SeatLink() = default;
    // Sends one whole 272-byte frame to this connection.
    // Never calls back into the table (a connection that fails reports its loss later).
    virtual void sendFrame(const protocol::CommandFrame& frame) = 0;
    // The address the connection comes from, for the log ("refused <address>: …").
    virtual QString peerAddress() const = 0;
};

// An account as the store keeps it (read at login, written at each settlement).
struct Account {
    QString name;      // the login's account, at most 16 one-byte characters
    double userId = 0; // stable, shown in the profile; a watching line names it
    double gold = 0;
    std::int64_t handsPlayed = 0;
};

// A hand's settlement: what the store writes in one transaction.
struct Settlement {
    int table = 0; // 1-based table number of this host
    int hand = 0;  // the hand's number at that table since the host started
    struct SeatResult {
        QString account; // empty for a computer player
        double goldChange = 0;
        double goldAfter = 0;
    };
    std::array<SeatResult, 4> seats;
};

// What a table answers to a login with its code.
enum class Entry {
    Seated,          // at a free seat now (the enter-table result and seating are sent)
    WaitsForHandEnd, // a hand runs: seated at its end
    Watching,        // a watcher of the seat whose user id it named
    Full,            // four persons, or the account is at this table already: value(3) 2
    UnknownWatched,  // a watching login names no seated person: value(3) 2
    Barred,          // the account may not sit here for a while: told why in the server notice (22) after the
                     // enter-table result, and let go as a person sent away is (onLeft)
};

// What a table did with a frame of a seated person or watcher.
enum class FrameVerdict {
    Taken,   // acted on, or harmless at this moment
    Crossed, // refused, but an honest client sends it when its move crosses the table's own (a ready
             // after the deal, a discard after the countdown, a chat line over the rate): not counted
    Refused, // no honest client sends it (another seat's bit, a move never offered, a tile not held)
};

// Why a person left a table, for the log line "left <account> from table <n> (<why>)".
// NotReady: not ready long after the others were, between hands. SeatTaken: another
// host seats the account now (this run's lease of it was taken).
enum class LeaveReason { Left, Lost, SentAway, HostClosing, NotReady, SeatTaken };

class HostTable {
public:
    virtual ~HostTable() = default;

    // A login (command 18) whose credential held this table's code; `account` is
    // as the store read it (and locked to this host). `watchUserId` is set when the
    // login watches a seated person. The table sends the frames the answer needs.
    virtual Entry enter(SeatLink& link, const protocol::CommandFrame& login, const Account& account,
                        std::optional<double> watchUserId) = 0;
    // A reconnection (command 28): true when its id is the one a seat of a hand
    // under way kept for a lost person; the seat, its snapshot (40) and the hand go
    // on through `link`. False: refused (the listener counts it, the table sent the
    // refusal).
    virtual bool reconnect(SeatLink& link, const protocol::CommandFrame& frame) = 0;
    // Whether a reconnection of `account` with `reconnectId` is one this table takes:
    // the account's seat keeps that id for the hand under way. Asked before anything
    // is changed for the reconnection; it changes nothing.
    virtual bool keepsReconnect(const QString& account, std::uint32_t reconnectId) const = 0;
    // A frame of a seated person or watcher, and what the table made of it; the
    // listener counts the refused ones and closes a connection at 20.
    virtual FrameVerdict frameFrom(SeatLink& link, const protocol::CommandFrame& frame) = 0;
    // The connection closed or timed out without a leave frame.
    virtual void lost(SeatLink& link) = 0;
    // The host is closing: a running hand is abandoned (nobody is charged), every
    // person gets the server notice (22) that the host closes.
    virtual void close() = 0;
    // While a settlement of this table is not yet saved, the table deals no new hand:
    // its people are told in the system box that the table waits for its records, and
    // the log says why. `waiting` false: the records are saved, dealing goes on.
    virtual void waitForRecords(bool waiting) = 0;
    // Another host seats the account of this connection now: the person is sent away
    // with the server's notice (22), as by a leave (a computer player plays a running
    // hand's seat to its end); the table says so through onLeft.
    virtual void seatTaken(SeatLink& link) = 0;

    // Set by the host before the first login.
    std::function<void(const Settlement&)> onSettled;                // one transaction in the store
    std::function<void(const QString& account, LeaveReason)> onLeft; // the account is free again
    std::function<void(const QString& line)> log;                    // one event per line, no code or token
    // A person sat down at the table (the host prints a watch link for the user id).
    std::function<void(const QString& account, double userId)> onSeated;
};

} // namespace tablehost
