// Reconnection after the game connection was lost: the hidden retry window and
// one attempt, which turns the kept login frame into the reconnect frame (command
// 28, the echo tag, the reconnect id bit for bit in bytes 268-271). One attempt a
// tick of TimerCount, never two at once; they end once a link carries game frames
// (connected and, through a proxy, its handshake done), and after 21 failed ones the
// "重连失败" box ends the program. Any leave (the lobby's leave order and a release
// request it obeys among them) and a connect order end a running reconnection
// (EndReconnection): nothing of it comes after, not even the end of a "重连失败" box
// that was up.
#include "client/client.h"
#include "protocol/command_catalogue.h"
#include "shell/reconnect_form.h"

#include <cstdint>

namespace shell {

ReconnectForm::ReconnectForm(Client& client)
    : ui::Form(ui::Toolkit::from(client.services()), QStringLiteral("frmReconnect")),
      TimerReconnect(*this, QStringLiteral("TimerReconnect"), 1000),
      TimerCount(*this, QStringLiteral("TimerCount"), 3000), m_client(client) {
    TimerReconnect.Timer_ = [this] { TimerReconnect_Timer(); };
    TimerCount.Timer_ = [this] { TimerCount_Timer(); };
}

void ReconnectForm::Form_Load() {
    Shell& shell = m_client.shell;
    shell.g_iReconnectAttempts = 0;
    shell.g_iReconnectCountdown = 1;
    TimerReconnect.setEnabled(true);
    TimerCount.setEnabled(false);
}

void ReconnectForm::TimerReconnect_Timer() {
    Shell& shell = m_client.shell;
    shell.g_iReconnectCountdown = rt::subInt(shell.g_iReconnectCountdown, 1);
    if (shell.g_iReconnectCountdown < 1) {
        TimerReconnect.setEnabled(false);
        shell.g_iReconnectCountdown = 1;
        TimerCount.setEnabled(true);
    }
}

void ReconnectForm::TimerCount_Timer() {
    Shell& shell = m_client.shell;
    const platform::Services& services = m_client.services();
    // Through the proxy the socket is connected before the handshake is done: only a
    // link that carries game frames ends the attempts. A handshake still running at
    // the next tick counts as a failed attempt, and the next one begins.
    if (services.gameSocket->State() == platform::TcpSocket::Connected && shell.g_bLinkReady) {
        TimerCount.setEnabled(false);
        Unload();
        return;
    }
    if (shell.g_iReconnectAttempts < kMaxAttempts) {
        // Through the proxy an attempt waits for the proxy's connection while events
        // run; a tick that comes meanwhile must not start a second attempt on top.
        if (m_attemptRunning) return;
        m_attemptRunning = true;
        const struct Done {
            bool& flag;
            ~Done() { flag = false; }
        } done{m_attemptRunning};
        shell.g_iReconnectAttempts = rt::addInt(shell.g_iReconnectAttempts, 1);
        shell.ReconnectServer(shell.LoginFrame);
        return;
    }
    // The box is modal and its loop runs the timers: no second box over it.
    TimerCount.setEnabled(false);
    services.dialogs->messageBox(QStringLiteral("重连失败，请检查您的网络！"), platform::Dialogs::Ok);
    // A leave or a lobby order while the box was up ended the reconnection: its result stands.
    if (!isLoaded()) return;
    shell.RestoreLobbyAndEnd(
        QStringLiteral("the connection to the game server was lost and every reconnection failed"));
}

void Shell::ReconnectServer(protocol::CommandFrame& frame) {
    MainForm& form = m_client.MainForm;
    form.Sysmsg[0].Clear();
    form.Sysmsg[1].Clear();
    form.Sysmsg[0].AddItem(QStringLiteral("正在重新连接服务器..."));

    // The reconnect frame: command 28, the current echo tag, and the reconnect id
    // little-endian in bytes 268-271, exactly the bits the server handed out.
    protocol::writeReconnectFrame(frame, {g_byEchoTag[0], g_byEchoTag[1]}, g_lReconnectId);

    g_bLinkReady = -1;
    platform::TcpSocket& sock = *m_client.services().gameSocket;
    sock.Close();
    if (ConnMode == 0) {
        // The rings stay as they are; the login task sends the frame once connected,
        // ahead of every frame that waits.
        ConnectDirectly();
    } else if (ConnMode == 5) {
        g_vLoginOn = false;
        ConnectViaProxy();
    }
}

bool Shell::Reconnecting() const { return m_client.frmReconnect.isLoaded(); }

void Shell::EndReconnection() {
    if (ReconnectForm* retry = m_client.frmReconnect.peek()) retry->Unload();
    g_bCanRecon = 0;
    // A proxy attempt waiting for its connection gives up quietly, as when a new
    // connect takes the socket over.
    ++m_proxyConnects;
}

} // namespace shell
