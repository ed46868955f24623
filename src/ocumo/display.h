// The display control "OcumoShow.vshow": shows received frames, JPEG files or raw
// DIB bits, as the control's picture.
#pragma once

#include "ocumo/ocumo_show.h"

namespace OcumoShow {

class vshow : public VisibleControl {
public:
    static constexpr const char* kProgId = "OcumoShow.vshow";

    virtual short rate() const = 0;
    virtual void setRate(short value) = 0;
    // True: frames are JPEG files (with their trailing zero); false: raw DIB bits.
    virtual bool userJPG() const = 0;
    virtual void setUserJPG(bool on) = 0;
    // True: a JPEG frame is stretched over the control.
    virtual bool AutoResize() const = 0;
    virtual void setAutoResize(bool on) = 0;
    // The format of raw frames: up to 44 bytes of VFormat.
    virtual void StartDecompress(const ByteArray& VFormat) = 0;
    virtual void StopDecompress() = 0;
    // Shows one frame; a frame without elements fails the call with error 9.
    virtual void Frame(const ByteArray& VData) = 0;
    virtual void Clear() = 0;
    // Saves nothing.
    virtual void SaveImage(const QString& filename) = 0;
};

} // namespace OcumoShow
