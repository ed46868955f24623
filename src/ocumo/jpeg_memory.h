// In-memory JPEG on TurboJPEG: a JPEG held in memory decoded into a cDIBSection,
// and a cDIBSection encoded into a caller's buffer. Each call starts and frees
// its own codec; only the encoder's scratch memory is kept, one per thread.
// Frames come from other machines: oversized sides are refused from the header
// and the decoder limits a progressive picture's scans.
#pragma once

#include "ocumo/dib_section.h"

#include <QString>

#include <cstdint>
#include <functional>

namespace OcumoShow {

// JPEG sides above this are refused when the header is read, before anything is allocated.
inline constexpr int kMaxJpegSide = 2048;

// Where the decoder's messages go ("Failed to read JPG", ...).
using MessageSink = std::function<void(const QString& text)>;

// Decodes the `length` bytes at `address` into `dib` (upright, 24-bit, grey
// pictures through the grey colour space). False when the codec cannot start
// (message "Failed to initialise the IJL library: " and the code), when the
// header cannot be read or gives sides outside 1..kMaxJpegSide (message "Failed
// to read JPG"), when the DIB cannot be made, or when the image data is bad
// after a good header (no message; the DIB keeps what was decoded).
bool LoadJPGFromPtr(cDIBSection& dib, const std::uint8_t* address, long length, const MessageSink& message);

// The picture that LoadJPGFromPtr and cDIBSection::GetPicture give together
// (null where the DIB would be empty, black where bad data left nothing),
// decoded straight into the picture's rows. The messages are LoadJPGFromPtr's.
QImage LoadJPGPicture(const std::uint8_t* address, long length, const MessageSink& message);

// Encodes `dib` at `quality` (0..100) into the buffer at `address`. `length`
// holds the buffer's capacity on entry and the JPEG's size on success; false
// (and `length` unchanged) when the codec fails or the buffer is too small.
bool SaveJPGToPtr(const cDIBSection& dib, std::uint8_t* address, long& length, int quality);

// The same for 24-bit blue-green-red rows of `pitch` bytes held elsewhere:
// stored bottom-up (as a DIB stores them) or top-down.
bool SaveJPGRowsToPtr(const std::uint8_t* rows, int width, int height, int pitch, bool bottomUp, std::uint8_t* address,
                      long& length, int quality);

} // namespace OcumoShow
