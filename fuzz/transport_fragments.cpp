// Arbitrary fragment sequences into the reassembly of one peer. Each record of
// the input is one fragment: frame number (2 bytes), part total, part number,
// payload length (1 byte), payload. Every frame given must be non-empty and
// made of exactly one payload per part of its frame.
#include "ocumo/fragments.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>

namespace dg = ocumo::datagram;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    ocumo::FrameParts parts;
    // The last payload stored per (frame, part), to check what a frame is made of.
    std::map<std::pair<int, int>, QByteArray> sent;
    std::size_t pos = 0;
    while (pos + 5 <= size) {
        dg::Fragment f;
        f.frameNumber = static_cast<rt::Integer>((data[pos] | data[pos + 1] << 8) & 0x7fff);
        f.partTotal = data[pos + 2] % 24;
        f.partNumber = data[pos + 3] % 24;
        std::size_t length = data[pos + 4];
        pos += 5;
        if (length > size - pos) length = size - pos;
        f.payload = QByteArray(reinterpret_cast<const char*>(data + pos), static_cast<qsizetype>(length));
        pos += length;
        f.senderId = QStringLiteral("peer");

        // Whether the reassembly takes the fragment, from its state before. Newer
        // is a higher number, a fall by more than half the range (the count went
        // round) or a fall to 1 by more than a few frames (the sender counts afresh).
        const rt::Integer before = parts.lastFrameNumber;
        const int fall = before - f.frameNumber;
        const bool newer = f.frameNumber > before || fall > ocumo::FrameParts::kHalfRange ||
                           (f.frameNumber == 1 && fall > ocumo::FrameParts::kLateFrames);
        const bool inFrame = f.partTotal >= 1 && f.partNumber >= 1 && f.partNumber <= f.partTotal;
        const bool stored = f.frameNumber == before ? f.partTotal == parts.partTotal : newer;
        const bool taken = inFrame && (newer || f.frameNumber == before) &&
                           (f.partTotal == 1 || (stored && f.partNumber <= ocumo::FrameParts::kMaxPart));
        const auto frame = parts.take(f);
        // The newest number moves only to a newer fragment's.
        if (parts.lastFrameNumber != before && (!newer || parts.lastFrameNumber != f.frameNumber)) std::abort();
        if (taken) sent[{f.frameNumber, f.partNumber}] = f.payload;
        if (frame && !taken) std::abort();
        if (!frame) continue;
        if (frame->isEmpty() || f.frameNumber != parts.lastFrameNumber) std::abort();
        QByteArray expected;
        for (int p = 1; p <= f.partTotal; ++p) {
            const auto it = sent.find({f.frameNumber, p});
            if (it == sent.end()) std::abort(); // a part that never arrived
            expected += it->second;
        }
        if (*frame != expected) std::abort();
    }
    return 0;
}
