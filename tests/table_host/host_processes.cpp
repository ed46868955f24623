#include "host_processes.h"

#include "protocol/command_catalogue.h"
#include "runtime/gbk.h"
#include "servers/small_port.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QSettings>
#include <QTimer>

#include <algorithm>
#include <csignal>
#include <sys/stat.h>

namespace hosttest {

using namespace protocol;
namespace off = protocol::frame_offset;

bool waitFor(const std::function<bool()>& pred, int ms) {
    const QDeadlineTimer deadline(ms);
    while (!pred()) {
        if (deadline.hasExpired()) return false;
        // Sleeps until the next event or 20 ms: the processes under test keep the cores.
        QEventLoop loop;
        QTimer::singleShot(20, &loop, &QEventLoop::quit);
        loop.exec();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return true;
}

int commandOf(const QByteArray& f) { return static_cast<unsigned char>(f[off::kCmdLow]); }
int seatBitOf(const QByteArray& f) { return static_cast<unsigned char>(f[off::kSeatBit]); }
int valueOf(const QByteArray& f, int i) {
    return static_cast<unsigned char>(f[off::kValues + 2 * i]) << 8 |
           static_cast<unsigned char>(f[off::kValues + 2 * i + 1]);
}

QByteArray loginBytes(const QString& account, const QString& credential) {
    CommandFrame frame;
    writeLoginFrame(frame, account, credential);
    return frameBytes(frame);
}

// The account a frame names from byte `at` on (a seat name's, a login's).
QString accountAt(const QByteArray& f, int at) {
    const QByteArray name = f.mid(at, layout::kAccountBytes);
    return QString::fromLatin1(name.left(name.indexOf('\0') < 0 ? name.size() : name.indexOf('\0')));
}
QString seatNameOf(const QByteArray& f) { return accountAt(f, layout::kAccount); }

namespace {

QByteArray recordBytes(const CommandRecord& record) { return frameBytes(frameFromRecord(record)); }

} // namespace

// --- HostProcess

HostProcess::HostProcess(const QString& host, const QString& data, const QStringList& extra, quint16 port)
    : address(host) {
    // No pause before the table goes on after a discard: every frame comes as it would,
    // a hand of persons who answer at once takes seconds.
    QStringList args{QStringLiteral("--listen"), host, QStringLiteral("--port"),     QString::number(port),
                     QStringLiteral("--data"),   data, QStringLiteral("--no-video"), QStringLiteral("--pause-ms"),
                     QStringLiteral("0")};
    // HOST_TRACE: every frame the host receives in its log, shown as it comes.
    if (qEnvironmentVariableIsSet("HOST_TRACE")) args << QStringLiteral("--verbose");
    m_process.start(QStringLiteral(ORVANE_HOST_PROGRAM), args + extra);
    if (!m_process.waitForStarted(10000)) return;
    waitFor(
        [&] {
            read();
            return m_out.contains(QLatin1String("onlookers:")) || m_process.state() == QProcess::NotRunning;
        },
        20000);
    static const QRegularExpression tableLine(QStringLiteral("^table \\d+: invite code (\\S+)$"),
                                              QRegularExpression::MultilineOption);
    for (auto it = tableLine.globalMatch(m_out); it.hasNext();) m_codes << it.next().captured(1);
    static const QRegularExpression portOf(QStringLiteral("--port (\\d+) "));
    m_port = static_cast<quint16>(portOf.match(m_out).captured(1).toUInt());
}

HostProcess::~HostProcess() {
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
}

void HostProcess::read() {
    m_out += QString::fromUtf8(m_process.readAllStandardOutput());
    const QString more = QString::fromUtf8(m_process.readAllStandardError());
    m_log += more;
    if (!more.isEmpty() && qEnvironmentVariableIsSet("HOST_TRACE")) fprintf(stderr, "%s", qPrintable(more));
}

const QString& HostProcess::output() {
    read();
    return m_out;
}

const QString& HostProcess::log() {
    read();
    return m_log;
}

int HostProcess::logCount(const QString& text) {
    read();
    return static_cast<int>(m_log.count(text));
}

bool HostProcess::waitForLog(const QString& text, int ms, int count) {
    return waitFor([&] { return logCount(text) >= count; }, ms);
}

void HostProcess::kill() {
    ::kill(static_cast<pid_t>(m_process.processId()), SIGKILL);
    m_process.waitForFinished(5000);
    read();
}

bool HostProcess::terminate() {
    ::kill(static_cast<pid_t>(m_process.processId()), SIGTERM);
    const bool ended = m_process.waitForFinished(10000);
    read();
    return ended && m_process.exitStatus() == QProcess::NormalExit && m_process.exitCode() == 0;
}

std::map<QString, AccountRow> accounts(const QStringList& storeArguments) {
    QProcess p;
    p.start(QStringLiteral(ORVANE_HOST_PROGRAM), QStringList{QStringLiteral("--accounts")} + storeArguments);
    std::map<QString, AccountRow> out;
    if (!p.waitForFinished(20000)) {
        p.kill();
        p.waitForFinished(3000);
        return out;
    }
    for (const QString& line : QString::fromUtf8(p.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts)) {
        const QStringList f = line.split(u' ');
        if (f.size() == 4) out[f[0]] = {f[2].toDouble(), f[3].toInt()};
    }
    return out;
}

// --- RecordingProxy

RecordingProxy::RecordingProxy(const QString& listenAddress, const QString& hostAddress, quint16 hostPort)
    : m_hostAddress(hostAddress), m_hostPort(hostPort) {
    loopback::listenOnSmallPort([&](quint16 p) { return m_server.listen(QHostAddress(listenAddress), p); });
    connect(&m_server, &QTcpServer::newConnection, this, &RecordingProxy::accept);
}

RecordingProxy::~RecordingProxy() {
    for (auto& link : m_links) {
        delete link->client;
        delete link->host;
    }
}

void RecordingProxy::accept() {
    while (QTcpSocket* client = m_server.nextPendingConnection()) {
        client->setParent(nullptr);
        auto link = std::make_unique<Link>();
        Link* l = link.get();
        l->client = client;
        // A client back after a lost connection: the same person at the same seat.
        if (!m_links.empty()) {
            l->account = m_links.back()->account;
            l->seatBit = m_links.back()->seatBit;
        }
        l->host = new QTcpSocket;
        l->host->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        client->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        // The host's end is connected when the client's first bytes (its login) come, as a
        // client's own connection brings its login at once: the host lets one address hold
        // only two connections that have not logged in, and a real client takes a second
        // or so from its connection to its login, so four proxied clients starting together
        // would crowd each other out. What the client sends before the host's end is up
        // waits in its socket.
        connect(l->host, &QTcpSocket::connected, this, [this, l] { fromClient(*l); });
        connect(client, &QTcpSocket::readyRead, this, [this, l] {
            if (l->open && l->host->state() == QAbstractSocket::UnconnectedState)
                l->host->connectToHost(m_hostAddress, m_hostPort);
            fromClient(*l);
        });
        connect(l->host, &QTcpSocket::readyRead, this, [this, l] { fromHost(*l); });
        const auto close = [l] {
            if (!l->open) return;
            l->open = false;
            l->client->disconnectFromHost();
            l->host->disconnectFromHost();
        };
        connect(client, &QTcpSocket::disconnected, this, close);
        connect(l->host, &QTcpSocket::disconnected, this, close);
        m_links.push_back(std::move(link));
    }
}

void RecordingProxy::fromClient(Link& link) {
    if (link.host->state() != QAbstractSocket::ConnectedState) return;
    link.fromClient += link.client->readAll();
    while (link.fromClient.size() >= kFrameSize) {
        const QByteArray f = link.fromClient.left(kFrameSize);
        link.fromClient.remove(0, kFrameSize);
        if (commandOf(f) == CmdEnterTable || commandOf(f) == CmdReconnect)
            link.account = accountAt(f, layout::kLoginAccount);
        link.up.push_back(f);
        link.host->write(f);
    }
}

void RecordingProxy::fromHost(Link& link) {
    link.fromHost += link.host->readAll();
    while (link.fromHost.size() >= kFrameSize) {
        const QByteArray f = link.fromHost.left(kFrameSize);
        link.fromHost.remove(0, kFrameSize);
        link.down.push_back(f);
        pass(link, f);
    }
}

void RecordingProxy::pass(Link& link, const QByteArray& f) {
    // The client's seat, as it learns it: from the seat names, forgotten at another's leave.
    if (commandOf(f) == CmdSeatName && seatNameOf(f) == link.account)
        link.seatBit = static_cast<rt::Byte>(seatBitOf(f));
    if (commandOf(f) == CmdUserLeft && seatNameOf(f) != link.account) link.seatBit = 0;
    if (!hurryClient) {
        link.client->write(f);
        return;
    }
    QByteArray hurried = f;
    if (commandOf(f) == CmdEnterTable) hurried[layout::kAutoHideLimit] = 1;
    if (commandOf(f) == CmdTurnPrompt) hurried[layout::kPromptSeconds] = 2;
    // Another's leave before a hand: the shorter of the two ready countdowns.
    if (commandOf(f) == CmdUserLeft) hurried[layout::kLeftShortCountdown] = 1;
    link.client->write(hurried);
}

std::vector<QByteArray> RecordingProxy::allDown() const {
    std::vector<QByteArray> out;
    for (const auto& link : m_links) out.insert(out.end(), link->down.begin(), link->down.end());
    return out;
}

void RecordingProxy::inject(const QByteArray& frame) {
    Link* link = current();
    if (!link || !link->open) return;
    link->up.push_back(frame);
    link->host->write(frame);
}

void RecordingProxy::pressStart() {
    Link* link = current();
    if (!link || link->seatBit == 0) return;
    // A client that saw another's leave forgot its seating and readies by its own countdown.
    const bool leaveSeen = std::any_of(link->down.begin(), link->down.end(),
                                       [](const QByteArray& f) { return commandOf(f) == CmdUserLeft; });
    if (!leaveSeen) inject(recordBytes(readyRecord(link->seatBit)));
}

void RecordingProxy::cut() {
    Link* link = current();
    if (!link || !link->open) return;
    link->open = false;
    link->client->abort();
    link->host->abort();
}

// --- RealClient

RealClient::RealClient(const QString& name, const QString& host, quint16 port, const QString& token,
                       const QStringList& extra, const QString& display)
    : account(name) {
    const QString home = m_dir.path() + QStringLiteral("/home");
    const QString run = m_dir.path() + QStringLiteral("/run");
    const QString config = m_dir.path() + QStringLiteral("/config");
    for (const QString& folder : {home, run, config}) {
        QDir().mkpath(folder);
        ::chmod(QFile::encodeName(folder).constData(), 0700);
    }
    // Video off: no test reaches a video port it did not open.
    QFile ini(home + QStringLiteral("/vidiosetting.ini"));
    if (ini.open(QIODevice::WriteOnly)) ini.write("[vidiosetting]\r\nvidiovalue=0\r\n");
    ini.close();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home);
    env.remove(QStringLiteral("XDG_DATA_HOME"));
    env.insert(QStringLiteral("ORVANE_HOME"), home);
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), run);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), config);
    if (display.isEmpty()) {
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    } else {
        env.insert(QStringLiteral("DISPLAY"), display);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    }
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    env.insert(QStringLiteral("ASAN_OPTIONS"),
               QStringLiteral("intercept_tls_get_addr=0:new_delete_type_mismatch=0:detect_leaks=0"));
    m_lobby.setProcessEnvironment(env);
    m_lobby.setProcessChannelMode(QProcess::MergedChannels);
    m_lobby.start(QStringLiteral(ORVANE_LOBBY_PROGRAM),
                  QStringList{QStringLiteral("--console"), QStringLiteral("--host"), host, QStringLiteral("--port"),
                              QString::number(port), QStringLiteral("--account"), name, QStringLiteral("--token"),
                              token} +
                      extra + QStringList{QStringLiteral("--client"), QStringLiteral(ORVANE_CLIENT_PROGRAM)});
    m_lobby.waitForStarted(10000);
}

RealClient::~RealClient() {
    if (m_lobby.state() == QProcess::NotRunning) return;
    m_lobby.terminate();
    if (!m_lobby.waitForFinished(10000)) {
        if (const qint64 pid = clientPid()) ::kill(static_cast<pid_t>(pid), SIGKILL);
        m_lobby.kill();
        m_lobby.waitForFinished(3000);
    }
}

const QString& RealClient::lines() {
    m_lines += QString::fromUtf8(m_lobby.readAll());
    return m_lines;
}

bool RealClient::waitForLine(const QString& text, int ms) {
    return waitFor([&] { return lines().contains(text); }, ms);
}

void RealClient::order(const QString& word) {
    m_lobby.write((word + u'\n').toUtf8());
    m_lobby.waitForBytesWritten(1000);
}

qint64 RealClient::clientPid() const {
    const qint64 lobby = m_lobby.processId();
    if (lobby == 0) return 0;
    QFile children(QStringLiteral("/proc/%1/task/%1/children").arg(lobby));
    if (!children.open(QIODevice::ReadOnly)) return 0;
    return QString::fromLatin1(children.readAll()).split(u' ', Qt::SkipEmptyParts).value(0).toLongLong();
}

std::vector<HistoryHand> readHistory(const QString& file) {
    std::vector<HistoryHand> out;
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) return out;
    // The client writes the file in GBK, as its INI files are.
    QStringList lines;
    for (const QByteArray& bytes : f.readAll().split('\n')) lines << gbk::decode(QByteArrayView(bytes));
    HistoryHand* hand = nullptr;
    static const QRegularExpression amount(QStringLiteral("最终分[:：](-?[0-9.]+)"));
    for (const QString& raw : lines) {
        const QString line = raw.trimmed();
        if (line.startsWith(QLatin1String("[juNum:"))) {
            out.push_back({QStringList(4, QString()), std::vector<double>(4, 0)});
            hand = &out.back();
            continue;
        }
        if (!hand) continue;
        const qsizetype eq = line.indexOf(u'=');
        if (eq < 0) continue;
        const QString key = line.left(eq).trimmed().toLower();
        const QString value = line.mid(eq + 1);
        static const QRegularExpression nameKey(QStringLiteral("^name\\( (\\d) \\)$"));
        static const QRegularExpression finalKey(QStringLiteral("^count\\( ([4-7]) \\)\\( \\d+ \\)$"));
        if (const auto m = nameKey.match(key); m.hasMatch()) hand->names[m.captured(1).toInt()] = value.trimmed();
        if (const auto m = finalKey.match(key); m.hasMatch())
            if (const auto a = amount.match(value); a.hasMatch())
                hand->changes[static_cast<std::size_t>(m.captured(1).toInt() - 4)] = a.captured(1).toDouble();
    }
    return out;
}

// --- RawPerson

RawPerson::RawPerson(const QString& host, quint16 port, const QString& name, const QString& credential,
                     const QString& from, bool readyWhenSeated_)
    : m_rule(name), account(name), readyWhenSeated(readyWhenSeated_) {
    QObject::connect(&socket, &QTcpSocket::readyRead, [this] { read(); });
    QObject::connect(&socket, &QTcpSocket::connected,
                     [this, name, credential] { socket.write(loginBytes(name, credential)); });
    if (!from.isEmpty()) socket.bind(QHostAddress(from), 0);
    socket.connectToHost(host, port);
}

void RawPerson::ready() { socket.write(recordBytes(readyRecord(seatBit))); }

int RawPerson::count(int command) const {
    return static_cast<int>(
        std::count_if(received.begin(), received.end(), [&](const QByteArray& f) { return commandOf(f) == command; }));
}

void RawPerson::read() {
    m_partial += socket.readAll();
    while (m_partial.size() >= kFrameSize) {
        const QByteArray f = m_partial.left(kFrameSize);
        m_partial.remove(0, kFrameSize);
        received.push_back(f);
        act(f);
    }
}

void RawPerson::act(const QByteArray& f) {
    m_rule.play = play;
    m_rule.readyWhenSeated = play && readyWhenSeated;
    m_rule.readyAfterHand = play && readyAfterHand;
    for (const CommandRecord& answer : m_rule.answer(f)) socket.write(recordBytes(answer));
}

std::vector<std::unique_ptr<RawPerson>> seatPersons(HostProcess& host, const QStringList& names, const QString& from,
                                                    int table, bool* ok) {
    std::vector<std::unique_ptr<RawPerson>> persons;
    bool seated = true;
    for (const QString& name : names) {
        persons.push_back(
            std::make_unique<RawPerson>(host.address, host.port(), name, host.codes().value(table - 1), from, false));
        seated = seated && host.waitForLog(QStringLiteral("seated %1 at table %2").arg(name).arg(table), 20000);
        // Its seat known (the seat names come with the seating): the ready names it.
        RawPerson& p = *persons.back();
        seated = seated && waitFor([&] { return p.seatBit != 0 && p.count(CmdUserInfo) >= 5; }, 10000);
    }
    for (auto& p : persons) p->ready();
    if (ok) *ok = seated;
    return persons;
}

} // namespace hosttest
