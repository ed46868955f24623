// A player made of a socket and the client's time-out rule, for the demo
// table's tests and benchmarks: it logs in, readies when seated and when asked
// to continue, calls 5 头 5 摸 (or what it is told) when it deals, passes every
// claim and discards its drawn tile. It keeps every frame it receives.
#pragma once

#include "protocol/command_catalogue.h"

#include <QByteArray>
#include <QTcpSocket>

#include <functional>
#include <vector>

namespace demotable {

int valueOf(const QByteArray& frame, int i);
int commandOf(const QByteArray& frame);
int seatOf(const QByteArray& frame);
// The signed 64-bit amount of a hand-end frame.
std::int64_t amountOf(const QByteArray& frame);

class ScriptedPlayer {
public:
    explicit ScriptedPlayer(rt::Byte seatBit);

    void connectTo(quint16 port);
    void login();
    void send(const protocol::CommandFrame& frame);
    void send(const protocol::CommandRecord& rec) { send(protocol::frameFromRecord(rec)); }
    int count(int command) const;

    QTcpSocket socket;
    std::vector<QByteArray> received;
    std::vector<int> hand;
    bool autoPlay = true;       // answers prompts and the dealer's call
    bool autoReady = true;      // readies once seated
    bool readyAfterHand = true; // readies when asked to continue
    int callTou = 5, callMo = 5;
    // Answers an own turn prompt instead of the time-out rule when it returns true.
    std::function<bool(const QByteArray& prompt)> answerPrompt;

private:
    void read();
    void act(const QByteArray& f);

    rt::Byte m_seat;
    int m_profiles = 0;
    bool m_readyAgain = false;
    int m_callFrames = 0;
};

} // namespace demotable
