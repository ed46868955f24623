// The display control: each frame becomes the control's picture.
#include "ocumo/control_classes.h"
#include "ocumo/display.h"
#include "ocumo/jpeg_memory.h"
#include "ocumo/settings.h"

#include <cmath>

namespace OcumoShow {
namespace {

class DisplayControl final : public vshow {
public:
    explicit DisplayControl(Host& host) : m_host(host), m_backColor(initialBackColor()) {}

    const char* progId() const override { return kProgId; }
    std::uint32_t backColor() const override { return m_backColor; }
    QImage picture() const override { return m_picture; }
    bool labelVisible() const override { return m_firstFramePending; }
    QString labelCaption() const override { return QStringLiteral("等待视频"); }

    short rate() const override { return m_rate; }
    void setRate(short value) override { m_rate = value; }
    bool userJPG() const override { return m_userJPG; }
    void setUserJPG(bool on) override { m_userJPG = on; }
    bool AutoResize() const override { return m_autoResize; }
    void setAutoResize(bool on) override { m_autoResize = on; }

    void StartDecompress(const ByteArray& VFormat) override {
        m_rawFormat.copyFrom(VFormat.constData(), upperBound(VFormat));
    }
    void StopDecompress() override {}

    void Frame(const ByteArray& VData) override {
        if (m_firstFramePending) {
            m_firstFramePending = false;
            m_host.viewChanged();
        }
        if (VData.isEmpty()) throw CallFailed(9);
        m_picture = m_userJPG ? jpegPicture(VData) : rawPicture(VData);
        m_host.viewChanged();
    }

    void Clear() override {
        m_picture = QImage();
        m_host.viewChanged();
    }
    void SaveImage(const QString&) override {}

private:
    // The JPEG file is the array without its trailing zero. Undecodable frames
    // come from other machines: their messages go to the host without a modal box.
    // The picture is decoded straight into its own rows, upright, with no DIB
    // between (the same picture as a DIB's GetPicture).
    QImage jpegPicture(const ByteArray& data) const {
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(data.constData());
        QImage picture = LoadJPGPicture(bytes, upperBound(data), [this](const QString& text) { m_host.notice(text); });
        if (!m_autoResize) return picture;
        return cDIBSection::stretched(picture, pixels(extentWidth()), pixels(extentHeight()));
    }

    QImage rawPicture(const ByteArray& data) const {
        return cDIBSection::pictureOfRaw(m_rawFormat, reinterpret_cast<const std::uint8_t*>(data.constData()),
                                         static_cast<std::size_t>(data.size()));
    }

    // Twips to whole pixels: rounded to a whole number of twips, then divided by 15.
    static std::int32_t pixels(double twips) { return static_cast<std::int32_t>(std::nearbyint(twips)) / 15; }

    Host& m_host;
    std::uint32_t m_backColor;
    short m_rate = 0;
    bool m_userJPG = false;
    bool m_autoResize = false;
    bool m_firstFramePending = true;
    BitmapInfo m_rawFormat;
    QImage m_picture;
};

} // namespace

Control* createDisplayControl(Host& host) { return new DisplayControl(host); }

} // namespace OcumoShow
