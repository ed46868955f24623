#include "ui/picture.h"

#include <QBuffer>
#include <QImageReader>

namespace ui {

Picture Picture::decodedOnFirstUse(const QByteArray& data, int resourceId) {
    Picture picture;
    picture.m_resourceId = resourceId;
    auto deferred = std::make_shared<Deferred>();
    deferred->data = data;
    QBuffer buffer(&deferred->data);
    QImageReader reader(&buffer);
    deferred->size = reader.size();
    // Data whose header gives no size is no picture.
    if (!deferred->size.isEmpty()) picture.m_deferred = std::move(deferred);
    return picture;
}

const QImage& Picture::Deferred::decoded() {
    if (!data.isEmpty()) {
        image = drawableImage(QImage::fromData(data));
        data.clear();
    }
    return image;
}

QImage drawableImage(const QImage& image) {
    if (image.isNull()) return image;
    return image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
}

} // namespace ui
