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
        if (f->payload.size() + dg::kFragmentHeader > d.size() || f->frameNumber < 0) std::abort();
    }
    if (const auto f = dg::parseFormat(d)) {
        if (f->bytes.isEmpty() || f->bytes.size() + dg::kFormatHeader > d.size()) std::abort();
    }
    if (const auto e = dg::parseRelay(d)) {
        if (e->inner.isEmpty() || e->inner.size() + dg::kRelayHeader > d.size()) std::abort();
    }
    if (const auto r = dg::parseRate(d)) {
        if (r->rate < 0 || r->rate > 255) std::abort();
    }
    (void)dg::idAt(d, 1);
    (void)dg::idAt(d, 17);
    const QString text = dg::bodyText(d);
    if (const auto a = dg::parseAddressText(text)) {
        if (a->id.size() + a->address.size() + 2 > text.size()) std::abort();
    }
    (void)dg::parseProbeText(text);
    return 0;
}
