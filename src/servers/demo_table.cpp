#include "servers/demo_table.h"

#include "protocol/command_catalogue.h"
#include "table_engine/log_text.h"

#include <QDateTime>

namespace demotable {

using tableengine::computerProfile;
using tableengine::seatOfBit;
using tableengine::valueOf;
namespace {

using protocol::CommandFrame;
namespace off = protocol::frame_offset;
using namespace protocol;

// The player's starting gold.
constexpr double kPlayerGold = 10000;

// The demo's one connection: the loopback game server's client.
class LoopbackLink : public tablehost::SeatLink {
public:
    explicit LoopbackLink(loopback::GameServer& server) : m_server(server) {}
    void sendFrame(const CommandFrame& frame) override { m_server.send(frameBytes(frame)); }
    QString peerAddress() const override { return QStringLiteral("127.0.0.1"); }

private:
    loopback::GameServer& m_server;
};

EngineOptions engineOptionsOf(const DemoOptions& o, loopback::GameServer& server) {
    EngineOptions e = o;
    // A watched table plays four computer players, and pauses once its watcher is gone.
    e.dealsWithoutPersons = o.watch;
    if (o.watch) e.paused = [&server] { return !server.hasClient(); };
    return e;
}

} // namespace

QStringList computerAccounts() {
    QStringList accounts;
    for (int c = 0; c < 3; ++c) accounts << computerProfile(c).Account;
    return accounts;
}

DemoTable::DemoTable(loopback::GameServer& server, DemoOptions options)
    : m_server(server), m_options(std::move(options)), m_link(std::make_unique<LoopbackLink>(server)),
      m_engine(engineOptionsOf(m_options, server)) {
    m_server.onClientConnected = [this] { onConnected(); };
    m_server.onFrame = [this](const QByteArray& bytes) { onFrame(bytes); };
    m_engine.onLeave = [this](tablehost::SeatLink&) {
        endStay(m_options.watch ? QStringLiteral("the watcher left") : QStringLiteral("the player left the table"));
    };
    m_engine.onSentAway = [this](int, const QString&) {
        m_stay = Stay::SentAway;
        m_engine.report(QStringLiteral("the player has no gold left and is sent away from the table"));
    };
    m_sinceStart.start();
    m_startedAt = QDateTime::currentMSecsSinceEpoch();
}

DemoTable::~DemoTable() {
    m_server.onClientConnected = nullptr;
    m_server.onFrame = nullptr;
}

DemoTable::Phase DemoTable::phase() const {
    if (m_stay == Stay::AwaitLogin) return Phase::AwaitLogin;
    if (m_stay == Stay::SentAway) return Phase::SentAway;
    switch (m_engine.phase()) {
    case TableEngine::Phase::AwaitReady: return Phase::AwaitReady;
    case TableEngine::Phase::AwaitCall: return Phase::AwaitCall;
    case TableEngine::Phase::PersonTurn: return Phase::PlayerTurn;
    case TableEngine::Phase::PersonClaim: return Phase::PlayerClaim;
    case TableEngine::Phase::ComputerAct: return Phase::ComputerAct;
    case TableEngine::Phase::Idle:
    case TableEngine::Phase::Dealing: break;
    }
    return Phase::Dealing;
}

void DemoTable::onConnected() {
    // A new connection starts a new stay at the table.
    m_engine.stop();
    m_stay = Stay::AwaitLogin;
    m_engine.report(QStringLiteral("client connected"));
}

void DemoTable::onFrame(const QByteArray& bytes) {
    CommandFrame frame;
    for (int i = 0; i < protocol::kFrameSize; ++i) frame[i] = static_cast<rt::Byte>(bytes[i]);
    const int command = frame[off::kCmdLow];
    if (m_options.logFrames) m_engine.report(frameLogLine(frame, m_sinceStart.elapsed()));
    switch (m_stay) {
    case Stay::AwaitLogin:
        if (command != CmdEnterTable || frame[layout::kLoginMark] != 1)
            m_engine.reject(QStringLiteral("before the login"), command);
        else if (m_options.watch)
            watcherLogin();
        else
            login(frame);
        return;
    case Stay::SentAway: sentAwayFrame(frame); return;
    case Stay::Seated: m_engine.frameFrom(*m_link, frame); return;
    }
}

void DemoTable::newSitting() {
    std::array<int, 4> computerOf{};
    for (int s = 0, c = 0; s < 4; ++s)
        computerOf[static_cast<std::size_t>(s)] = s == m_options.playerSeat && !m_options.watch ? 3 : c++;
    m_engine.newSitting(computerOf);
}

void DemoTable::login(const CommandFrame& frame) {
    const int player = m_options.playerSeat;
    QString account = protocol::bytesAsChars(frame, layout::kLoginAccount, layout::kAccountBytes);
    if (account.isEmpty()) account = QStringLiteral("player");
    newSitting();
    m_engine.seatPerson(
        player, *m_link,
        m_engine.personProfile(player, account, m_engine.keptGoldOf(account, kPlayerGold), watchedUserId(player)));
    m_stay = Stay::Seated;
    m_engine.report(QStringLiteral("seated %1 at seat %2 with three computer players").arg(account).arg(player));
}

void DemoTable::watcherLogin() {
    newSitting();
    m_engine.watchFromTheDeal(*m_link, m_options.playerSeat);
    m_stay = Stay::Seated;
}

void DemoTable::sentAwayFrame(const CommandFrame& frame) {
    const int command = frame[off::kCmdLow];
    if (command == CmdKeepAlive) return;
    if (command == CmdContinue && valueOf(frame, 3) == ContinueLeave) {
        endStay(QStringLiteral("the player left the table"));
        return;
    }
    if (command == CmdContinue && valueOf(frame, 3) == ContinueReady) {
        if (m_options.logFrames) m_engine.report(QStringLiteral("a ready after the gold check, ignored"));
        return;
    }
    if (command == CmdPropsMessage) {
        if (m_options.logFrames) m_engine.report(QStringLiteral("a props settlement after the gold check, not booked"));
        return;
    }
    m_engine.reject(QStringLiteral("arrives after the gold check"), command);
}

void DemoTable::endStay(const QString& line) {
    m_engine.report(line);
    m_engine.stop();
    m_stay = Stay::AwaitLogin;
}

} // namespace demotable
