// The capture control "OcumoShow.ocumo": the camera's preview in the control and
// its frames, rate-limited, optionally thinned by the same-frame check and
// compressed to JPEG, raised through Frame.
#pragma once

#include "ocumo/ocumo_show.h"

#include <optional>

namespace OcumoShow {

class ocumo : public VisibleControl {
public:
    static constexpr const char* kProgId = "OcumoShow.ocumo";

    // Shows the device's format dialog; there is none on this platform.
    virtual void CallDlg() = 0;
    // Creates the capture window: 0 when it was created, 1 when not.
    virtual short Init() = 0;
    virtual void Destroy() = 0;
    // Connects camera 0 and starts the preview and the frames: 0 on success,
    // 1 without a capture window or when the camera is missing or in use.
    virtual short StartCapture() = 0;
    virtual void StopCapture() = 0;
    virtual void ReSize() = 0;
    virtual void zoom(float beishu) = 0;

    // The control's size in twips.
    virtual std::int32_t Width() const = 0;
    virtual void setWidth(std::int32_t twips) = 0;
    virtual std::int32_t Height() const = 0;
    virtual void setHeight(std::int32_t twips) = 0;
    // Frames per second let through (shared by the thread's capture controls).
    virtual short rate() const = 0;
    virtual void setRate(short framesPerSecond) = 0;
    virtual bool AutoResize() const = 0;
    virtual void setAutoResize(bool on) = 0;
    virtual std::int32_t ZoomFactor() const = 0;
    // Outside -32768..32767 the put fails with error 6.
    virtual void setZoomFactor(std::int32_t factor) = 0;
    virtual bool useJPG() const = 0;
    virtual void setUseJPG(bool on) = 0;
    virtual bool useCheckSame() const = 0;
    virtual void setUseCheckSame(bool on) = 0;
    // The latest frame's format (44 bytes and a zero); nothing without a capture window.
    virtual std::optional<ByteArray> BitmapFormat() const = 0;

    // Processes one raw frame of the last format.
    virtual void CallFrame(ByteArray& VideoData) = 0;
    // Takes the frame's format (at most 44 bytes), then CallFrame.
    virtual void CallNewFrame(ByteArray& VideoData, ByteArray& VideoBMIData) = 0;

    // Events.
    std::function<void(ByteArray& data)> Frame;
};

} // namespace OcumoShow
