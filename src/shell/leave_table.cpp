// Leaving the table: the goodbye to the server and the return to the idle table.
#include "client/client.h"

#include <QByteArray>

namespace shell {

namespace {

constexpr rt::Byte kCmdContinue = 16;

// Everything the scheduler does while seated at a table stops.
void stopTableTasks(Shell& shell, MainForm& form) {
    shell.g_vLoginOn = false;
    shell.g_vWatchdogOn = false;
    shell.g_vWatchdogTicks = 0;
    form.TimerBong.setEnabled(false);
    form.TimerKeepAlive.setEnabled(false);
}

} // namespace

void Shell::LeaveTable() {
    // The leave frame: command 16 with value(3) = 0 takes the seat off the table.
    QByteArray frame(kFrameSize, '\0');
    frame[frame_offset::kCmdLow] = static_cast<char>(kCmdContinue);
    frame[frame_offset::kSeatBit] = static_cast<char>(m_client.table.Players[0].SeatBit);

    platform::TcpSocket& socket = *m_client.services().gameSocket;
    if (socket.State() == platform::TcpSocket::Connected) socket.SendData(frame);

    stopTableTasks(*this, m_client.MainForm);

    // Give the server time to take the seat off before the socket closes;
    // events keep flowing meanwhile.
    WaitSeconds(g_bReconnected ? 0.8f : 0.4f);
    g_bCanRecon = 0;
}

void Shell::ResetTableToIdle() {
    m_client.dispatch.g_bHandRunning = 0;
    stopTableTasks(*this, m_client.MainForm);

    platform::TcpSocket& socket = *m_client.services().gameSocket;
    socket.Close();
    g_bLoginPending = 0;
    while (socket.State() == platform::TcpSocket::Connected) m_client.services().pacer->processEvents();

    for (table::Player& player : m_client.table.Players) player.SeatBit = 0;

    // The main window goes to the task bar; the lobby takes the screen.
    m_client.MainForm.setWindowState(1);
}

} // namespace shell
