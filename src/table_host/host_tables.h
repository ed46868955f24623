// The host's tables: how the program makes one. A host table is the table engine
// with up to four people at it and computer players in the other seats; its rules
// (seats, leaving, reconnections, watchers, the turn's countdown, the ready deadline) are in
// docs/demo-table.md, "The host's table".
#pragma once

#include "table_engine/host_table.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

namespace tablehost {

struct TableOptions {
    // 0: every deal from the system's random source; any other value replays the same hands (a host
    // gives each table its own, e.g. seed + table number).
    std::uint32_t seed = 0;
    // The countdown the prompts carry; a person who has not answered once it and
    // graceSeconds have passed is played for, as the client's time-out plays.
    int turnSeconds = 15;
    int graceSeconds = 3;
    // Pauses, milliseconds: before a computer player acts, between deal frames (0 in tests).
    int computerDelayMs = 800;
    int dealDelayMs = 120;
    // With a watcher at the table the next hand comes no sooner than this after a hand's
    // end: its client shows the end and then the sheet, which the next deal takes away.
    // -1: the engine's pause for a watcher's end and sheet (16 s).
    int watcherSheetMs = -1;
    // Between hands a person not ready this long after every other person is ready
    // leaves the table (nobody holds the others hostage); -1: never.
    int readyDeadlineMs = 60000;
    // A person the ready deadline sent away who logs in again before the next deal waits
    // for that hand's end and then has this long to ready; sent away so again, the
    // account sits at this table again only after notReadyBarMs.
    int notReadyReturnMs = 15000;
    int notReadyBarMs = 600000;
    // Also log every frame received, by seat (the host's --verbose).
    bool logFrames = false;
    // Runs `work` once `ms` milliseconds have passed, for every pause and countdown
    // of the table; empty: a timer of the Qt event loop. (A test's clock.)
    std::function<void(int ms, std::function<void()> work)> after;
};

// Whether an account name is a computer player's (whatever its letters' case): a
// person under it would share a name with a seat of the table's own.
bool computerPlayerName(const QString& account);

// The kind of a table's refusal line, by which the log throttles it: the line without
// the account it names.
QString refusalKind(const QString& line);

// A table of the host, numbered from 1 (the log's "table <n>"). Set its onSettled,
// onLeft and log before the first login.
std::unique_ptr<HostTable> makeHostTable(int tableNumber, TableOptions options);

} // namespace tablehost
