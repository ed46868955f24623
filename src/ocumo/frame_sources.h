// The cameras the capture control can drive: a V4L2 device, and a synthetic
// moving test pattern for machines without one (tests, CI, the demo).
#pragma once

#include "ocumo/ocumo_show.h"

#include <QSize>
#include <QString>

#include <memory>
#include <vector>

namespace OcumoShow {

// Selects the camera: the environment variable OCUMO_CAMERA names a V4L2 device
// path, or "test-pattern"; unset, camera `index` is /dev/video<index>.
inline constexpr char kCameraVariable[] = "OCUMO_CAMERA";
inline constexpr char kTestPatternName[] = "test-pattern";
std::unique_ptr<FrameSource> openDefaultCamera(Host& host, int index);

// A camera as the wire carries it: pictures larger than 160 x 120 are scaled
// down to fit inside it, keeping their shape, so that each frame's JPEG fits the
// parts a receiver joins; smaller pictures pass unchanged. Width and height are
// those of the frames it gives.
class WireSizedSource final : public FrameSource {
public:
    static constexpr int kWireWidth = 160;
    static constexpr int kWireHeight = 120;

    explicit WireSizedSource(std::unique_ptr<FrameSource> camera);
    bool connect() override { return m_camera->connect(); }
    void disconnect() override { m_camera->disconnect(); }
    bool connected() const override { return m_camera->connected(); }
    void requestSize(int width, int height) override { m_camera->requestSize(width, height); }
    int width() const override;
    int height() const override;
    void startPreview(int milliseconds) override { m_camera->startPreview(milliseconds); }
    void stopPreview() override { m_camera->stopPreview(); }

    // The size a picture of width x height is given: itself when it fits inside
    // 160 x 120, else scaled down to fit.
    static QSize fitted(int width, int height);

private:
    void onFrame(const std::uint8_t* bits, int bytesUsed);

    std::unique_ptr<FrameSource> m_camera;
    std::vector<std::uint8_t> m_bits;
};

// A moving picture drawn afresh for every frame on a host timer: colour bars,
// a scrolling band and a bouncing square. Any size from 1 x 1 to 1024 x 1024.
class TestPattern final : public FrameSource {
public:
    explicit TestPattern(Host& host);
    bool connect() override;
    void disconnect() override;
    bool connected() const override { return m_connected; }
    void requestSize(int width, int height) override;
    int width() const override { return m_width; }
    int height() const override { return m_height; }
    void startPreview(int milliseconds) override;
    void stopPreview() override;

    // Draws frame number `n` into `bits` (DIB rows of width x height).
    static void draw(std::vector<std::uint8_t>& bits, int width, int height, int n);

private:
    void tick();

    std::unique_ptr<HostTimer> m_timer;
    bool m_connected = false;
    int m_width = 320;
    int m_height = 240;
    int m_frameNumber = 0;
    std::vector<std::uint8_t> m_bits;
};

} // namespace OcumoShow
