// The demo table: the table engine's one-person case on the loopback game server.
// A client that logs in sits with three computer players (at `playerSeat`) and plays
// whole hands until it leaves; in watching mode four computer players play, and the
// client that logs in watches seat `playerSeat`. The player left without gold is sent
// away by the gold check, and the table waits for a new login. Everything of the hand
// (its flow, the checks, the payments, the gold check) is the engine's
// (table_engine.h); this facade keeps the demo's options, its one connection and its
// stays: a new connection or a leave starts a new stay, and each account's gold is kept
// from one stay to the next.
// The frames in their order, the checks, the gold rules and the options: docs/demo-table.md.
#pragma once

#include "protocol/command_frame.h"
#include "protocol/user_info.h"
#include "servers/game_server.h"
#include "table_engine/mahjong_rules.h"
#include "table_engine/table_engine.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace demotable {

// The engine's names that the demo's callers see through its facade.
using tableengine::EngineOptions;
using tableengine::Hand;
using tableengine::HandOutcome;
using tableengine::kWatcherSheetMs;
using tableengine::TableEngine;
using tableengine::Tile;

// The engine's options, and the demo's own: its one person's seat, or a watched table.
struct DemoOptions : EngineOptions {
    // Seat index (0..3) of the human player.
    int playerSeat = 0;
    // Four computer players; the client that logs in watches seat playerSeat.
    bool watch = false;
};

// The accounts of the three computer players who sit with the player.
QStringList computerAccounts();

// The user id of a seat's profile: the one a watching client names.
constexpr double watchedUserId(int seat) { return 1001 + seat; }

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
    ~DemoTable() override;

    Phase phase() const;
    int handsPlayed() const { return m_engine.handsPlayed(); }
    HandOutcome lastOutcome() const { return m_engine.lastOutcome(); }
    // Seat index of the last hand's winner; -1 none.
    int lastWinner() const { return m_engine.lastWinner(); }
    const std::vector<QString>& errors() const { return m_engine.errors(); }
    // The wall-clock time (milliseconds since the epoch) that the verbose log's
    // frame times count from.
    qint64 startedAtEpochMs() const { return m_startedAt; }
    // The seats' tiles (by seat index), as the table deals them.
    const Hand& hand(int seat) const { return m_engine.hand(seat); }
    const protocol::UserInfo& profile(int seat) const { return m_engine.profile(seat); }
    int dealer() const { return m_engine.dealer(); }
    Tile wildTile() const { return m_engine.wildTile(); }

private:
    enum class Stay { AwaitLogin, Seated, SentAway };

    void onConnected();
    void onFrame(const QByteArray& bytes);
    void login(const protocol::CommandFrame& frame);
    void watcherLogin();
    // A new stay: the engine's seats, the player's at playerSeat (none when watched).
    void newSitting();
    // The frames of a stay the gold check ended: a ready or a props settlement the client
    // sent before it took the check is only a note; its leave ends the stay.
    void sentAwayFrame(const protocol::CommandFrame& frame);
    // The stay ends (the player or the watcher left): the table waits for a new login.
    void endStay(const QString& line);

    loopback::GameServer& m_server;
    DemoOptions m_options;
    // The one connection, as the engine sees a person's.
    std::unique_ptr<tablehost::SeatLink> m_link;
    TableEngine m_engine;
    Stay m_stay = Stay::AwaitLogin;
    // Since the table started: the verbose log's frame times.
    QElapsedTimer m_sinceStart;
    qint64 m_startedAt = 0;
};

} // namespace demotable
