#include "servers/demo_video_players.h"

#include "ocumo/bitmap_info.h"
#include "ocumo/dib_section.h"
#include "ocumo/frame_sources.h"
#include "ocumo/jpeg_memory.h"

#include <array>
#include <cstdint>

namespace loopback {

namespace {

constexpr int kJpegQuality = 60;
constexpr int kBorder = 8;
// Each player's frame colour (blue, green, red), and how far apart their pictures run.
constexpr std::array<std::array<std::uint8_t, 3>, 4> kColours{
    {{60, 180, 60}, {220, 140, 40}, {30, 120, 230}, {170, 60, 170}}};
constexpr int kFrameOffset = 37;

} // namespace

DemoVideoPlayers::DemoVideoPlayers(const QString& host, quint16 port, const QStringList& accounts, QObject* parent)
    : QObject(parent) {
    for (const QString& account : accounts) {
        auto player = std::make_unique<Player>();
        player->account = account;
        player->transport = std::make_unique<ocumo::P2PSocketControl>();
        Player& p = *player;
        p.transport->UserStateChange = [this, &p](short slot, short state) { linked(p, slot, state); };
        p.transport->setServerHost(host);
        p.transport->setServerPort(port);
        p.transport->Login(account);
        m_players.push_back(std::move(player));
    }
    connect(&m_timer, &QTimer::timeout, this, &DemoVideoPlayers::tick);
    m_timer.start(1000 / kFramesPerSecond);
    tick();
}

DemoVideoPlayers::~DemoVideoPlayers() = default;

int DemoVideoPlayers::loggedIn() const {
    int n = 0;
    for (const auto& p : m_players) n += p->transport->state(0) == ocumo::P2PSocketControl::LinkLoggedIn;
    return n;
}

QByteArray DemoVideoPlayers::picture(int index, int n) {
    std::vector<std::uint8_t> bits;
    OcumoShow::TestPattern::draw(bits, kWidth, kHeight, n + index * kFrameOffset);
    const int stride = OcumoShow::cDIBSection::bytesPerScanLine(kWidth);
    const auto& colour = kColours[static_cast<std::size_t>(index) % kColours.size()];
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            if (x >= kBorder && x < kWidth - kBorder && y >= kBorder && y < kHeight - kBorder) continue;
            std::uint8_t* px = bits.data() + static_cast<std::size_t>(y) * stride + 3 * x;
            for (int c = 0; c < 3; ++c) px[c] = colour[static_cast<std::size_t>(c)];
        }
    }
    std::vector<std::uint8_t> jpeg(bits.size());
    long length = static_cast<long>(jpeg.size());
    if (!OcumoShow::SaveJPGRowsToPtr(bits.data(), kWidth, kHeight, stride, true, jpeg.data(), length, kJpegQuality))
        return {};
    return OcumoShow::withTrailingZero(reinterpret_cast<const char*>(jpeg.data()), static_cast<int>(length));
}

// Every linked peer gets each player's next frame.
void DemoVideoPlayers::tick() {
    ++m_frameNumber;
    for (std::size_t i = 0; i < m_players.size(); ++i) {
        Player& p = *m_players[i];
        p.latest = picture(static_cast<int>(i), m_frameNumber);
        if (p.latest.isEmpty()) continue;
        for (short slot = 1; slot <= p.transport->UserCount(); ++slot) {
            const short state = p.transport->state(slot);
            if (state < ocumo::P2PSocketControl::LinkDirect) {
                p.linked[static_cast<std::size_t>(slot)] = false;
                continue;
            }
            if (!p.linked[static_cast<std::size_t>(slot)]) linked(p, slot, state);
            p.transport->SendFrame(slot, p.latest);
            ++m_framesSent;
        }
    }
}

// A new link gets the format, the rate and the latest frame at once, as a client's camera gives them.
void DemoVideoPlayers::linked(Player& player, short slot, short state) {
    if (slot < 1 || slot >= ocumo::P2PSocketControl::kSlots) return;
    player.linked[static_cast<std::size_t>(slot)] = true;
    const auto format = OcumoShow::BitmapInfo::rgb24(kWidth, kHeight, OcumoShow::cDIBSection::bytesPerScanLine(kWidth));
    player.transport->MakeFormat(slot, format.toArray());
    player.transport->MakeRate(slot, kFramesPerSecond);
    if (!player.latest.isEmpty()) player.transport->SendFrame(slot, player.latest);
    const bool relayed =
        state == ocumo::P2PSocketControl::LinkRelayFallback || state == ocumo::P2PSocketControl::LinkRelayed;
    if (log)
        log(QStringLiteral("video: %1 linked to %2 (%3)")
                .arg(player.account, player.transport->UserID(slot),
                     relayed ? QStringLiteral("through the server's relay") : QStringLiteral("directly")));
}

} // namespace loopback
