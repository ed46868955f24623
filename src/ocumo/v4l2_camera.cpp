#include "ocumo/v4l2_camera.h"

#include "ocumo/dib_section.h"

#include <QElapsedTimer>
#include <QSocketNotifier>

#include <turbojpeg.h>

#include <linux/videodev2.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <unistd.h>

namespace OcumoShow {
namespace {

int xioctl(int fd, unsigned long request, void* arg) {
    int r;
    do { r = ioctl(fd, request, arg); } while (r == -1 && errno == EINTR);
    return r;
}

std::uint8_t clampByte(int v) { return static_cast<std::uint8_t>(std::clamp(v, 0, 255)); }

} // namespace

V4l2Camera::V4l2Camera(QString devicePath) : m_path(std::move(devicePath)) { m_clock.start(); }

V4l2Camera::~V4l2Camera() { disconnect(); }

bool V4l2Camera::connect() {
    if (m_fd >= 0) return true;
    m_fd = ::open(m_path.toLocal8Bit().constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (m_fd < 0) return false;
    v4l2_capability caps{};
    const bool capture = xioctl(m_fd, VIDIOC_QUERYCAP, &caps) == 0 && (caps.capabilities & V4L2_CAP_VIDEO_CAPTURE) &&
                         (caps.capabilities & V4L2_CAP_STREAMING);
    // Setting a format claims the device: another program streaming from it makes this fail (EBUSY).
    if (!capture || !setFormat(160, 120)) {
        disconnect();
        return false;
    }
    return true;
}

void V4l2Camera::disconnect() {
    stopPreview();
    if (m_fd >= 0) ::close(m_fd);
    m_fd = -1;
}

bool V4l2Camera::setFormat(int width, int height) {
    for (const std::uint32_t fourcc : {V4L2_PIX_FMT_YUYV, V4L2_PIX_FMT_MJPEG, V4L2_PIX_FMT_BGR24}) {
        v4l2_format format{};
        format.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        format.fmt.pix.width = static_cast<std::uint32_t>(width);
        format.fmt.pix.height = static_cast<std::uint32_t>(height);
        format.fmt.pix.pixelformat = fourcc;
        format.fmt.pix.field = V4L2_FIELD_ANY;
        if (xioctl(m_fd, VIDIOC_S_FMT, &format) != 0) {
            if (errno == EBUSY) return false;
            continue;
        }
        if (format.fmt.pix.pixelformat != fourcc) continue;
        const int w = static_cast<int>(format.fmt.pix.width), h = static_cast<int>(format.fmt.pix.height);
        if (w < 1 || h < 1 || w > cDIBSection::kMaxSide || h > cDIBSection::kMaxSide) return false;
        m_width = w;
        m_height = h;
        m_pixelFormat = fourcc;
        return true;
    }
    return false;
}

void V4l2Camera::requestSize(int width, int height) {
    if (m_fd < 0 || (width == m_width && height == m_height)) return;
    const bool streaming = m_streaming;
    const std::int64_t interval = m_intervalMs;
    stopPreview();
    // A device that cannot give the size keeps its own.
    const int oldWidth = m_width, oldHeight = m_height;
    if (!setFormat(width, height)) setFormat(oldWidth, oldHeight);
    if (streaming) startPreview(static_cast<int>(interval));
}

void V4l2Camera::startPreview(int milliseconds) {
    m_intervalMs = milliseconds;
    if (m_fd < 0 || m_streaming) return;
    v4l2_requestbuffers request{};
    request.count = 4;
    request.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    request.memory = V4L2_MEMORY_MMAP;
    if (xioctl(m_fd, VIDIOC_REQBUFS, &request) != 0 || request.count < 1) return;
    for (std::uint32_t i = 0; i < request.count; ++i) {
        v4l2_buffer buffer{};
        buffer.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        buffer.memory = V4L2_MEMORY_MMAP;
        buffer.index = i;
        if (xioctl(m_fd, VIDIOC_QUERYBUF, &buffer) != 0) break;
        void* start = mmap(nullptr, buffer.length, PROT_READ | PROT_WRITE, MAP_SHARED, m_fd, buffer.m.offset);
        if (start == MAP_FAILED) break;
        m_buffers.push_back({start, buffer.length});
        xioctl(m_fd, VIDIOC_QBUF, &buffer);
    }
    v4l2_buf_type type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    m_streaming = !m_buffers.empty() && xioctl(m_fd, VIDIOC_STREAMON, &type) == 0;
    if (!m_streaming) {
        stopPreview();
        return;
    }
    m_notifier = std::make_unique<QSocketNotifier>(m_fd, QSocketNotifier::Read);
    QObject::connect(m_notifier.get(), &QSocketNotifier::activated, [this] { readFrame(); });
}

void V4l2Camera::stopPreview() {
    m_notifier.reset();
    if (m_fd >= 0 && m_streaming) {
        v4l2_buf_type type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        xioctl(m_fd, VIDIOC_STREAMOFF, &type);
    }
    m_streaming = false;
    for (const Mapping& m : m_buffers) munmap(m.start, m.length);
    m_buffers.clear();
    if (m_fd >= 0) {
        v4l2_requestbuffers release{};
        release.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        release.memory = V4L2_MEMORY_MMAP;
        xioctl(m_fd, VIDIOC_REQBUFS, &release);
    }
}

void V4l2Camera::readFrame() {
    v4l2_buffer buffer{};
    buffer.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    buffer.memory = V4L2_MEMORY_MMAP;
    if (xioctl(m_fd, VIDIOC_DQBUF, &buffer) != 0) return;
    const std::int64_t now = m_clock.elapsed();
    const bool due = m_lastFrameMs < 0 || now - m_lastFrameMs >= m_intervalMs;
    if (due && buffer.index < m_buffers.size()) {
        m_lastFrameMs = now;
        const Mapping& m = m_buffers[buffer.index];
        convert(static_cast<const std::uint8_t*>(m.start), std::min<std::size_t>(buffer.bytesused, m.length));
    }
    xioctl(m_fd, VIDIOC_QBUF, &buffer);
    if (due && Frame && !m_bits.empty()) Frame(m_bits.data(), static_cast<int>(m_bits.size()));
}

void V4l2Camera::convert(const std::uint8_t* data, std::size_t size) {
    const int stride = cDIBSection::bytesPerScanLine(m_width);
    m_bits.assign(static_cast<std::size_t>(stride) * m_height, 0);
    if (m_pixelFormat == V4L2_PIX_FMT_MJPEG) {
        tjhandle codec = tjInitDecompress();
        if (!codec) return;
        int w = 0, h = 0, sub = 0, cs = 0;
        if (tjDecompressHeader3(codec, data, size, &w, &h, &sub, &cs) == 0 && w == m_width && h == m_height)
            tjDecompress2(codec, data, size, m_bits.data(), m_width, stride, m_height, TJPF_BGR, TJFLAG_BOTTOMUP);
        tjDestroy(codec);
        return;
    }
    const std::size_t sourceStride = static_cast<std::size_t>(m_width) * (m_pixelFormat == V4L2_PIX_FMT_YUYV ? 2 : 3);
    for (int y = 0; y < m_height && (y + 1) * sourceStride <= size; ++y) {
        const std::uint8_t* from = data + y * sourceStride;
        std::uint8_t* to = m_bits.data() + static_cast<std::size_t>(m_height - 1 - y) * stride;
        if (m_pixelFormat == V4L2_PIX_FMT_BGR24) {
            std::memcpy(to, from, sourceStride);
            continue;
        }
        for (int x = 0; x + 1 < m_width; x += 2) {
            const int u = from[2 * x + 1] - 128, v = from[2 * x + 3] - 128;
            for (int k = 0; k < 2; ++k) {
                const int c = (from[2 * x + 2 * k] - 16) * 298;
                std::uint8_t* px = to + 3 * (x + k);
                px[0] = clampByte((c + 516 * u + 128) >> 8);
                px[1] = clampByte((c - 100 * u - 208 * v + 128) >> 8);
                px[2] = clampByte((c + 409 * v + 128) >> 8);
            }
        }
    }
}

} // namespace OcumoShow
