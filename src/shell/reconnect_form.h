// frmReconnect: a window that is loaded hidden and never shown. Its two timers
// make the hidden reconnection attempts after the game connection was lost: a
// countdown of one second, then one attempt every three seconds.
#pragma once

#include "ui/form.h"
#include "ui/timer.h"

class Client;

namespace shell {

class ReconnectForm : public ui::Form {
public:
    explicit ReconnectForm(Client& client);

    // The countdown before the first attempt (1000 ms).
    ui::Timer TimerReconnect;
    // One attempt per tick (3000 ms).
    ui::Timer TimerCount;

    void Form_Load() override;
    void TimerReconnect_Timer();
    void TimerCount_Timer();

    // Attempts before giving up.
    static constexpr int kMaxAttempts = 21;

private:
    Client& m_client;
    // An attempt is in progress (its proxy wait lets timer events run).
    bool m_attemptRunning = false;
};

} // namespace shell
