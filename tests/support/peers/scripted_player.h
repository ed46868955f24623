// A player made of a socket and the client's time-out rule (peers::TimeOutRule) at
// a seat of its own, for the demo table's tests and benchmarks: it logs in and plays
// by the rule. It keeps every frame it receives.
#pragma once

#include "protocol/command_catalogue.h"
#include "support/peers/time_out_rule.h"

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

private:
    peers::TimeOutRule m_rule;

public:
    QTcpSocket socket;
    std::vector<QByteArray> received;
    std::vector<int>& hand = m_rule.hand;
    bool autoPlay = true;       // answers prompts and the dealer's call
    bool autoReady = true;      // readies once seated
    bool readyAfterHand = true; // readies when asked to continue
    int callTou = 5, callMo = 5;
    // Answers an own turn prompt instead of the time-out rule when it returns true.
    std::function<bool(const QByteArray& prompt)> answerPrompt;

private:
    void read();
    void act(const QByteArray& f);
};

} // namespace demotable
