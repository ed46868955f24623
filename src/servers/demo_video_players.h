// The demo table's computer players on video. Each logs in to the video server
// under its seat account with a transport of its own (its own UDP socket, as any
// client's), takes the calls of whoever links to it and sends every linked peer
// a moving picture of its own twice a second: the test pattern framed in the
// player's colour, as JPEG frames like a camera's. To the video server they are
// ordinary users; it treats them as it treats everybody.
#pragma once

#include "ocumo/p2p_socket_control.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <array>
#include <functional>
#include <memory>
#include <vector>

namespace loopback {

class DemoVideoPlayers : public QObject {
public:
    static constexpr int kWidth = 160;
    static constexpr int kHeight = 120;
    static constexpr int kFramesPerSecond = 2;

    // Logs `accounts` in to the video server at host:port.
    DemoVideoPlayers(const QString& host, quint16 port, const QStringList& accounts, QObject* parent = nullptr);
    ~DemoVideoPlayers() override;

    // How many are logged in; frames sent in all.
    int loggedIn() const;
    int framesSent() const { return m_framesSent; }

    // Frame `n` of player `index`'s picture: a JPEG with one zero byte after it,
    // as the capture control raises its frames.
    static QByteArray picture(int index, int n);

    // A line for each link made, for the demo program's log.
    std::function<void(const QString&)> log;

private:
    struct Player {
        QString account;
        std::unique_ptr<ocumo::P2PSocketControl> transport;
        QByteArray latest;
        // Slots whose link was taken up (format, rate, first frame, log line).
        std::array<bool, ocumo::P2PSocketControl::kSlots> linked{};
    };
    void tick();
    // A slot of a player is linked, whichever way: the transport says so only for
    // some of them (a relay probe taken, an answer), so the tick finds the others.
    void linked(Player& player, short slot, short state);

    std::vector<std::unique_ptr<Player>> m_players;
    QTimer m_timer;
    int m_frameNumber = 0;
    int m_framesSent = 0;
};

} // namespace loopback
