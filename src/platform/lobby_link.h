// The link between the client and the lobby program: window messages addressed
// by the lobby window's title. On Linux every window that takes part is a local
// socket endpoint in a per-user folder of mode 0700; the endpoint's name is a
// hash of the title (the title never becomes a path), and a peer running as
// another user is refused.
#pragma once

#include <QObject>
#include <QString>

#include <sys/types.h>

#include <cstdint>
#include <functional>

class QLocalServer;
class QLocalSocket;

namespace platform {

// A window message: number and its two parameters.
struct WindowMessage {
    std::uint32_t msg = 0;
    std::uint32_t wParam = 0;
    std::uint32_t lParam = 0;
    bool operator==(const WindowMessage&) const = default;
};

// The system command that restores or minimises a window, with its two values.
constexpr std::uint32_t kWmSysCommand = 0x112;
constexpr std::uint32_t kScRestore = 0xF120;
constexpr std::uint32_t kScMinimize = 0xF020;
constexpr std::uint32_t kScClose = 0xF060;

class LobbyLink {
public:
    virtual ~LobbyLink() = default;
    // Whether a lobby window of this title exists now.
    virtual bool findWindow(const QString& title) = 0;
    // Restores or minimises the lobby window and returns once the lobby has done
    // it, or once the wait for its answer runs out (a slow lobby is still there);
    // false only when no window of that title exists. No other event of the
    // client runs meanwhile.
    virtual bool restore(const QString& title) = 0;
    virtual bool minimize(const QString& title) = 0;
    // Posts a message to the lobby window without waiting for it to be handled
    // and without letting any other event run; false when there is no such window.
    virtual bool post(const QString& title, const WindowMessage& message) = 0;
    // Starts taking messages addressed to the client's own window; each one is
    // handed to onMessage, whose result goes back to a sender that waits for it.
    virtual bool listen() = 0;
    std::function<std::int32_t(const WindowMessage&)> onMessage;
};

namespace lobby {

// How long a sender waits for an endpoint to take or answer a message.
constexpr int kDefaultTimeoutMs = 3000;

// The variable that hands a run's private folder under /tmp down to the programs it starts.
constexpr char kFolderVariable[] = "ORVANE_LOBBY_FOLDER";

// $XDG_RUNTIME_DIR/orvane-lobby; without one, or when that path is too long for the
// endpoints' local sockets, the run's private folder: the one named by
// kFolderVariable, else one made now under /tmp with a random name (mode 0700),
// named in kFolderVariable for the programs this one starts and removed at the
// run's end.
QString defaultFolder();
// Why defaultFolder() passed over $XDG_RUNTIME_DIR (its path is too long for a
// local socket), or nothing.
QString defaultFolderNote();
// Whether an endpoint of any of the link's names fits a local socket's path in `folder`.
bool folderFitsEndpoints(const QString& folder);
// Creates the folder with mode 0700 when it is missing, then checks that it is a
// real folder (not a link) owned by `uid` with mode exactly 0700. On refusal
// `error` says why.
bool prepareFolder(const QString& path, uid_t uid, QString* error = nullptr);
// The endpoint name of the window with this title, and of a client process.
QString windowEndpointName(const QString& title);
QString clientEndpointName(qint64 pid);
// Removes the endpoint file that a client process which has ended left in `folder`
// (the client ends without closing its endpoint); a live endpoint stays.
void removeClientEndpoint(const QString& folder, qint64 pid);
// Whether the process at the other end of the connected local socket `fd` runs
// as `uid`.
bool peerHasUid(qintptr fd, uid_t uid);

// The record on the wire: kind, msg, wParam, lParam, four 32-bit little-endian
// numbers. A sent message is answered with its 32-bit result.
enum class Kind : std::uint32_t { Post = 1, Send = 2 };
constexpr int kRecordSize = 16;
constexpr int kAnswerSize = 4;

// How a delivery went: no endpoint of that name (nothing listening, or a peer of
// another user), the record taken but no answer (a post, or a send whose answer
// did not come in time), or answered.
enum class Delivery { NoEndpoint, Delivered, Answered };

// Delivers a message to the endpoint `name` in `folder` on a plain blocking
// socket: nothing of the caller's event loop runs meanwhile, so no other event
// of the caller can come in between. A post returns once the record is written;
// a send waits up to timeoutMs for the answer (into *result).
Delivery deliver(const QString& folder, const QString& name, Kind kind, const WindowMessage& message,
                 int timeoutMs = kDefaultTimeoutMs, std::int32_t* result = nullptr);

} // namespace lobby

// One window's endpoint: it listens under its name and hands each message that
// a peer of the same user delivers to `handler`.
class LobbyEndpoint : public QObject {
    Q_OBJECT
public:
    explicit LobbyEndpoint(QString folder, QObject* parent = nullptr);
    ~LobbyEndpoint() override;

    // Opens the endpoint; a leftover endpoint file that nobody answers on is
    // replaced, a live one of the same name is an error.
    bool open(const QString& name, QString* error = nullptr);
    void close();
    bool isOpen() const;
    QString path() const;

    // The second argument says whether the sender waits for the result. The
    // handler runs from the event loop, never inside the connection's own
    // signals, so it may let events run and outlive the connection.
    std::function<std::int32_t(const WindowMessage&, bool sent)> handler;

private:
    void accept();
    void readRecord(QLocalSocket* socket);

    QString m_folder;
    QLocalServer* m_server = nullptr;
};

// The client's side of the link on Linux: finds lobby windows by their endpoint
// and listens on its own endpoint, named after its process id.
class QtLobbyLink : public LobbyLink {
public:
    explicit QtLobbyLink(QString folder = lobby::defaultFolder(), int timeoutMs = lobby::kDefaultTimeoutMs);
    bool findWindow(const QString& title) override;
    bool restore(const QString& title) override;
    bool minimize(const QString& title) override;
    bool post(const QString& title, const WindowMessage& message) override;
    bool listen() override;

private:
    bool folderReady();
    bool sendSystemCommand(const QString& title, std::uint32_t command);

    QString m_folder;
    int m_timeoutMs;
    LobbyEndpoint m_own;
};

} // namespace platform
