// A camera through V4L2: memory-mapped streaming, frames taken when the device's
// file is readable (QSocketNotifier on the UI thread), converted from YUYV,
// MJPEG or BGR24 into 24-bit DIB rows.
#pragma once

#include "ocumo/ocumo_show.h"

#include <QElapsedTimer>
#include <QString>

#include <memory>
#include <vector>

class QSocketNotifier;

namespace OcumoShow {

class V4l2Camera final : public FrameSource {
public:
    explicit V4l2Camera(QString devicePath);
    ~V4l2Camera() override;

    // Opens the device and claims it; false when it is missing, not a capture
    // device, or busy with another program.
    bool connect() override;
    void disconnect() override;
    bool connected() const override { return m_fd >= 0; }
    void requestSize(int width, int height) override;
    int width() const override { return m_width; }
    int height() const override { return m_height; }
    void startPreview(int milliseconds) override;
    void stopPreview() override;

private:
    struct Mapping {
        void* start = nullptr;
        std::size_t length = 0;
    };
    bool setFormat(int width, int height);
    void readFrame();
    void convert(const std::uint8_t* data, std::size_t size);

    QString m_path;
    int m_fd = -1;
    int m_width = 0;
    int m_height = 0;
    std::uint32_t m_pixelFormat = 0;
    std::vector<Mapping> m_buffers;
    std::unique_ptr<QSocketNotifier> m_notifier;
    bool m_streaming = false;
    std::int64_t m_intervalMs = 0;
    std::int64_t m_lastFrameMs = -1;
    QElapsedTimer m_clock;
    std::vector<std::uint8_t> m_bits;
};

} // namespace OcumoShow
