// The client's own moves, frame by frame, for the scripted persons of the table
// tests: it learns its seat from the seat names naming its account (or keeps the one
// it is given), keeps its hand, readies when seated, again after another's leave
// between hands (with seat bit 0, once its own profile frees the start button) and
// when asked to continue; it calls 5 头 5 摸 (or what it is told) when it deals,
// passes every claim and discards its drawn tile, as the client's time-out move does.
#pragma once

#include "protocol/command_catalogue.h"

#include <QByteArray>
#include <QString>

#include <utility>
#include <vector>

namespace peers {

class TimeOutRule {
public:
    explicit TimeOutRule(QString account = {}) : account(std::move(account)) {}

    // Seat names naming it give the seat, another's leave forgets it; empty: the seat stays.
    QString account;
    rt::Byte seatBit = 0;
    std::vector<int> hand;
    bool play = true;            // the turn and claim prompts, the dealer's call
    bool readyWhenSeated = true; // and again after another's leave
    bool readyAfterHand = true;  // when asked to continue
    int callTou = 5, callMo = 5;

    // What the seat sends in answer to `frame`.
    std::vector<protocol::CommandRecord> answer(const QByteArray& frame);

private:
    int m_profiles = 0;
    int m_callFrames = 0;
    bool m_readyAgain = false;
};

} // namespace peers
