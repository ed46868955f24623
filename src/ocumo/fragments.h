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
// How many parts cutFrame makes of a frame of `length` bytes.
int partCount(qsizetype length);

// A slot's frame count: 1 to 32767, then back to 1.
constexpr rt::Integer kLastFrameNumber = 32767;
constexpr rt::Integer nextFrameNumber(rt::Integer number) { return number >= kLastFrameNumber ? 1 : number + 1; }

// The reassembly of the frames coming from one peer.
struct FrameParts {
    static constexpr int kMaxPart = 20;
    // A number that falls by more than this from the newest is the count gone
    // round: a newer frame.
    static constexpr int kHalfRange = 16384;
    // A fall to 1 by more than this many frames is the sender counting afresh; a
    // fall by fewer is a straggler of an older frame.
    static constexpr int kLateFrames = 3;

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
    // Whether frame `number` comes after the newest seen: a higher number, one
    // that fell by more than half the range (the count went round), or 1 after
    // more than kLateFrames (the sender counts afresh).
    bool isNewer(rt::Integer number) const;

private:
    void clearProgress();
};

} // namespace ocumo
