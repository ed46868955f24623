// The real programs of a table host test: orvane-host started on an address and
// port of the test's own with a temporary data folder, a recording proxy between a
// real client and the host (every frame each way, kept by connection), the real
// orvane started by its real orvane-lobby --console with folders of its own and
// video off, and raw-socket persons that answer every prompt at once.
#pragma once

#include "protocol/command_frame.h"
#include "support/peers/time_out_rule.h"

#include <QByteArray>
#include <QHostAddress>
#include <QProcess>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <functional>
#include <memory>
#include <vector>

namespace hosttest {

// Runs the event loop until pred() holds or `ms` pass (bounded); returns pred().
bool waitFor(const std::function<bool()>& pred, int ms);

int commandOf(const QByteArray& frame);
int seatBitOf(const QByteArray& frame);
int valueOf(const QByteArray& frame, int i);
// The account a seat-name frame names.
QString seatNameOf(const QByteArray& frame);
QByteArray loginBytes(const QString& account, const QString& credential);

// orvane-host as a program. Its log (standard error) and output are read as they come.
class HostProcess {
public:
    // Starts it on `address` (port 0: a free small one) with `data` as its data
    // folder, video off, and the extra arguments; waits for its printed codes.
    HostProcess(const QString& address, const QString& data, const QStringList& extra = {}, quint16 port = 0);
    ~HostProcess();
    bool started() const { return m_port != 0; }
    quint16 port() const { return m_port; }
    const QStringList& codes() const { return m_codes; }
    // What it printed so far (standard output: the codes and links).
    const QString& output();
    // The log so far.
    const QString& log();
    // How many of the log's lines contain `text`.
    int logCount(const QString& text);
    bool waitForLog(const QString& text, int ms, int count = 1);
    // Settled hands in the log.
    int settled() { return logCount(QStringLiteral(" settled: ")); }
    void kill();      // SIGKILL
    bool terminate(); // SIGTERM, and waits for its end
    qint64 processId() const { return m_process.processId(); }
    QString address;

private:
    void read();
    QProcess m_process;
    QString m_out;
    QString m_log;
    QStringList m_codes;
    quint16 m_port = 0;
};

// `orvane-host --accounts --data DIR`: account name to its gold and hands played.
struct AccountRow {
    double gold = 0;
    int hands = 0;
};
std::map<QString, AccountRow> accounts(const QStringList& storeArguments);

// A proxy on an address of the test's own, on a small port: each connection to it
// is one to the host; every frame each way is kept and passed on.
class RecordingProxy : public QObject {
public:
    struct Link {
        QTcpSocket* client = nullptr;
        QTcpSocket* host = nullptr;
        QByteArray fromClient, fromHost; // partial frames
        std::vector<QByteArray> down;    // host to client, whole frames
        std::vector<QByteArray> up;      // client to host
        bool open = true;
        rt::Byte seatBit = 0;
        QString account;
    };

    RecordingProxy(const QString& listenAddress, const QString& hostAddress, quint16 hostPort);
    ~RecordingProxy() override;
    quint16 port() const { return m_server.serverPort(); }
    QString address() const { return m_server.serverAddress().toString(); }

    // Hurries the client: its turns are given two seconds, its table entry tells it to
    // hide after one time-out (hidden, it plays its own turns at a one-second
    // countdown), and another's leave before a hand starts its shorter ready countdown
    // (ten seconds, not fifteen). The host's own countdown (the dealer's call among it)
    // is left as it is.
    bool hurryClient = false;
    // Every link so far, the newest last.
    std::vector<std::unique_ptr<Link>>& links() { return m_links; }
    Link* current() { return m_links.empty() ? nullptr : m_links.back().get(); }
    // Every frame the host sent to the client, over every link.
    std::vector<QByteArray> allDown() const;
    // Sends a frame to the host as the client's (on the current link).
    void inject(const QByteArray& frame);
    // Drops the current link both ways, as a network that fails does.
    void cut();
    // The start button: the ready the client sends when its person clicks it. The
    // client readies by itself only at the countdown after a hand or another's leave:
    // a client that saw a leave is left to that countdown.
    void pressStart();

private:
    void accept();
    void fromClient(Link& link);
    void fromHost(Link& link);
    void pass(Link& link, const QByteArray& frame);
    QTcpServer m_server;
    QString m_hostAddress;
    quint16 m_hostPort;
    std::vector<std::unique_ptr<Link>> m_links;
};

// The real client started by the real lobby (--console), its files in folders of its
// own, video off. The lobby's lines (the client's marked as its own) are read as they come.
class RealClient {
public:
    // `extra`: more lobby options (--watch, say); `display`: an X display for its windows
    // (else they are offscreen).
    RealClient(const QString& account, const QString& host, quint16 port, const QString& token,
               const QStringList& extra = {}, const QString& display = {});
    ~RealClient();
    const QString& lines();
    bool waitForLine(const QString& text, int ms);
    void order(const QString& word);
    // The client program's process id (the lobby's child), 0 when none runs.
    qint64 clientPid() const;
    // The round history file the client keeps (its sheets, hand after hand).
    QString historyFile() const { return m_dir.path() + QStringLiteral("/home/info.qx"); }
    QString account;

private:
    QTemporaryDir m_dir;
    QProcess m_lobby;
    QString m_lines;
};

// The sheets of a round history file: each hand's section, each seat's name and its
// "最终分" (the hand's gold change as the client showed it).
struct HistoryHand {
    QStringList names;
    std::vector<double> changes;
};
std::vector<HistoryHand> readHistory(const QString& file);

// A raw-socket person: logs in and plays by the client's time-out rule (its seat from
// the seat names). Keeps every frame it receives.
class RawPerson {
public:
    RawPerson(const QString& host, quint16 port, const QString& account, const QString& credential,
              const QString& from = QString(), bool readyWhenSeated = true);

private:
    peers::TimeOutRule m_rule;

public:
    QTcpSocket socket;
    QString account;
    std::vector<QByteArray> received;
    rt::Byte& seatBit = m_rule.seatBit;
    bool play = true;
    bool readyAfterHand = true; // readies when asked to continue
    bool readyWhenSeated = true;
    // Readies now (the start button).
    void ready();
    int count(int command) const;
    bool closed() const { return socket.state() == QAbstractSocket::UnconnectedState; }

private:
    void read();
    void act(const QByteArray& f);
    QByteArray m_partial;
};

// Raw persons of `names` at table `table` of `host`, from the address `from`: each
// seated before the next logs in, and all of them ready once all are seated, so the
// first hand is dealt to them all. False in `ok` when one was not seated.
std::vector<std::unique_ptr<RawPerson>> seatPersons(HostProcess& host, const QStringList& names, const QString& from,
                                                    int table = 1, bool* ok = nullptr);

} // namespace hosttest
