#include "ocumo/fragments.h"

#include <algorithm>
#include <limits>

namespace ocumo {

int partCount(qsizetype length) {
    const qsizetype parts = length / datagram::kFragmentPayload + (length % datagram::kFragmentPayload ? 1 : 0);
    return static_cast<int>(std::min<qsizetype>(parts, std::numeric_limits<int>::max()));
}

std::vector<QByteArray> cutFrame(rt::Integer frameNumber, const QString& ownId, const QByteArray& frame) {
    const int length = static_cast<int>(frame.size());
    const int total = partCount(frame.size());
    if (total > 255) rt::raise(rt::kOverflow);
    std::vector<QByteArray> out;
    out.reserve(total);
    for (int part = 1; part <= total; ++part) {
        const int start = (part - 1) * datagram::kFragmentPayload;
        const int size = part < total ? datagram::kFragmentPayload : length - start;
        out.push_back(datagram::fragment(frameNumber, total, part, ownId, frame.constData() + start, size));
    }
    return out;
}

void FrameParts::clearProgress() {
    partsReceived = 0;
    partTotal = 0;
    received.fill(0);
}

void FrameParts::reset() {
    lastFrameNumber = 0;
    clearProgress();
}

bool FrameParts::isNewer(rt::Integer number) const {
    if (number > lastFrameNumber) return true;
    if (number == lastFrameNumber) return false;
    const int fall = lastFrameNumber - number;
    return fall > kHalfRange || (number == 1 && fall > kLateFrames);
}

std::optional<QByteArray> FrameParts::take(const datagram::Fragment& fragment) {
    const int total = fragment.partTotal;
    const int part = fragment.partNumber;
    const bool newer = isNewer(fragment.frameNumber);
    if (!newer && fragment.frameNumber != lastFrameNumber) return std::nullopt; // an older frame
    if (total < 1 || part < 1 || part > total) return std::nullopt;

    if (total == 1) {
        // A whole frame in one datagram: it is the newest, and whatever was in
        // progress can no longer complete.
        lastFrameNumber = fragment.frameNumber;
        clearProgress();
        if (fragment.payload.isEmpty()) return std::nullopt;
        return fragment.payload;
    }

    if (!newer) {
        if (total != partTotal || part > kMaxPart) return std::nullopt;
    } else {
        // A newer frame gives up the one in progress.
        clearProgress();
        if (part > kMaxPart) return std::nullopt;
        partTotal = static_cast<rt::Integer>(total);
        lastFrameNumber = fragment.frameNumber;
    }
    parts[part] = fragment.payload;
    if (!received[part]) {
        received[part] = -1;
        ++partsReceived;
    }
    if (partsReceived < partTotal) return std::nullopt;

    partsReceived = 0;
    QByteArray frame;
    for (int i = 1; i <= partTotal; ++i) frame.append(parts[i]);
    // The frame is complete once; its repeated parts are not counted again.
    if (frame.isEmpty()) return std::nullopt;
    return frame;
}

} // namespace ocumo
