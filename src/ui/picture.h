// A picture as the controls hold it: the decoded image and the resource id it
// was loaded from (0 when it did not come from a resource).
#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>

#include <memory>

namespace ui {

class Picture {
public:
    Picture() = default;
    explicit Picture(QImage image, int resourceId = 0) : m_image(std::move(image)), m_resourceId(resourceId) {}

    // A picture of encoded data that is decoded when it is first drawn. Its size
    // comes from the data's header, so the layout can use it before the decode; a
    // large background then costs nothing until the screen shows it. Copies share
    // the one decode.
    static Picture decodedOnFirstUse(const QByteArray& data, int resourceId = 0);

    bool isNull() const { return m_deferred ? m_deferred->size.isEmpty() : m_image.isNull(); }
    int resourceId() const { return m_resourceId; }
    const QImage& image() const { return m_deferred ? m_deferred->decoded() : m_image; }
    int width() const { return m_deferred ? m_deferred->size.width() : m_image.width(); }
    int height() const { return m_deferred ? m_deferred->size.height() : m_image.height(); }
    // Whether both show the very same pixels: copies of one picture (one decode or
    // one image), or both null.
    bool sameAs(const Picture& other) const {
        if (m_deferred || other.m_deferred) return m_deferred == other.m_deferred;
        return m_image.cacheKey() == other.m_image.cacheKey();
    }

private:
    struct Deferred {
        QByteArray data;
        QSize size;
        QImage image;
        const QImage& decoded();
    };

    QImage m_image;
    std::shared_ptr<Deferred> m_deferred;
    int m_resourceId = 0;
};

// The pixel format pictures are kept in for drawing: a picture with transparency
// premultiplied, any other as 32-bit RGB, so every draw is a plain copy rather than
// a conversion from a palette.
QImage drawableImage(const QImage& image);

} // namespace ui
