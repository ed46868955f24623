// Arbitrary datagrams into every parser of the video transport: each either
// gives nothing or gives fields that lie inside the datagram.
#include "ocumo/datagram.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace dg = ocumo::datagram;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray d(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    if (const auto f = dg::parseFragment(d)) {
        if (f->payload.size() + dg::kFragmentHeader > d.size() || f->frameNumber < 0 || f->senderId.isEmpty())
            std::abort();
    }
    if (const auto f = dg::parseFormat(d)) {
        if (f->bytes.isEmpty() || f->bytes.size() + dg::kFormatHeader > d.size() || f->senderId.isEmpty()) std::abort();
    }
    if (const auto e = dg::parseRelay(d)) {
        if (e->inner.isEmpty() || e->inner.size() + dg::kRelayHeader > d.size()) std::abort();
        // What an envelope carries is never itself an envelope.
        if (static_cast<unsigned char>(e->inner[0]) == dg::MsgRelay) std::abort();
    }
    if (const auto r = dg::parseRate(d)) {
        if (r->rate < 0 || r->rate > 255 || r->senderId.isEmpty()) std::abort();
    }
    if (const auto sender = dg::relayedSender(d)) {
        if (sender->isEmpty()) std::abort();
    }
    (void)dg::idAt(d, 1);
    (void)dg::idAt(d, 17);
    const QString text = dg::bodyText(d);
    if (const auto a = dg::parseAddressText(text)) {
        if (a->id.size() + a->address.size() + 2 > text.size() || a->id.isEmpty()) std::abort();
        if (!(a->port >= 0 && a->port <= 65535)) std::abort();
    }
    if (const auto p = dg::parseProbeText(text)) {
        if (p->id.isEmpty()) std::abort();
    }
    return 0;
}
