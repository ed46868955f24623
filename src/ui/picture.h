// A picture as the controls hold it: the decoded image and the resource id it
// was loaded from (0 when it did not come from a resource).
#pragma once

#include <QImage>

namespace ui {

class Picture {
public:
    Picture() = default;
    explicit Picture(QImage image, int resourceId = 0) : m_image(std::move(image)), m_resourceId(resourceId) {}

    bool isNull() const { return m_image.isNull(); }
    int resourceId() const { return m_resourceId; }
    const QImage& image() const { return m_image; }
    int width() const { return m_image.width(); }
    int height() const { return m_image.height(); }

private:
    QImage m_image;
    int m_resourceId = 0;
};

} // namespace ui
