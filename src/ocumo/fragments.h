// Video frames cut into fragments of at most 1350 payload bytes, and put
// together again from the fragments of one peer.
#pragma once

#include "ocumo/datagram.h"
#include "runtime/runtime.h"

#include <QByteArray>

#include <array>
#include <optional>
#include <vector>

namespace ocumo {

// The fragments of one frame: part total n = ceil(L / 1350), each part 1350
// bytes but the last. An empty frame has no fragments; more than 255 parts fail
// with an overflow error.
std::vector<QByteArray> cutFrame(rt::Integer frameNumber, const QString& ownId, const QByteArray& frame);

// The reassembly of the frames coming from one peer.
struct FrameParts {
    static constexpr int kMaxPart = 20;

    rt::Integer lastFrameNumber = 0;
    rt::Integer partTotal = 0;
    rt::Integer partsReceived = 0;
    std::array<QByteArray, kMaxPart + 1> parts;
    std::array<rt::Integer, kMaxPart + 1> received{};

    // Forgets the frame in progress and the newest frame number.
    void reset();
    // Takes one fragment; gives the frame it completes. A fragment of an older
    // frame, with a part total of 0, a part number outside 1..part total or above
    // 20, or a part total other than the frame's in progress changes nothing; a
    // part that arrives again is not counted again; an empty frame is never given.
    std::optional<QByteArray> take(const datagram::Fragment& fragment);

private:
    void clearProgress();
};

} // namespace ocumo
