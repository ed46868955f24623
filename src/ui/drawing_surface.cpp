#include "ui/drawing_surface.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace ui {

QFont toQFont(const Font& font) {
    QFont f;
    f.setFamilies({font.name, QStringLiteral("WenQuanYi Micro Hei")});
    // Points as the original 96-dpi screen shows them, so layouts keep their size.
    f.setPixelSize(std::max(1, static_cast<int>(std::lround(font.size * 96.0 / 72.0))));
    f.setBold(font.bold);
    f.setItalic(font.italic);
    f.setUnderline(font.underline);
    return f;
}

QImage& DrawingSurface::ensureSurface() {
    drawDeferred();
    if (m_surface.isNull())
        makeSurface();
    else if (m_surface.size() != surfacePixelSize())
        resizeSurface();
    return m_surface;
}

const QImage& DrawingSurface::surfaceImage() { return ensureSurface(); }

void DrawingSurface::paintSurface(QPainter& painter, const QSize& size) {
    drawDeferred();
    if (!m_surface.isNull()) {
        painter.drawImage(0, 0, ensureSurface());
        return;
    }
    painter.fillRect(QRect(QPoint(0, 0), size), toQColor(surfaceBackColor()));
    const Picture& picture = surfacePicture();
    if (!picture.isNull()) painter.drawImage(0, 0, picture.image());
}

void DrawingSurface::makeSurface() {
    const QSize size = surfacePixelSize();
    if (size.isEmpty()) {
        m_surface = QImage();
        return;
    }
    m_surface = QImage(size, QImage::Format_ARGB32_Premultiplied);
    m_surface.fill(toQColor(surfaceBackColor()));
    const Picture& picture = surfacePicture();
    if (!picture.isNull()) {
        QPainter p(&m_surface);
        p.drawImage(0, 0, picture.image());
    }
    surfaceChanged();
}

void DrawingSurface::restartSurface() {
    drawDeferred();
    // Made on first use, from the picture and colour of that moment.
    if (m_surface.isNull()) return;
    makeSurface();
}

void DrawingSurface::resizeSurface() {
    drawDeferred();
    if (m_surface.isNull()) return; // made on first use
    const QImage old = m_surface;
    makeSurface();
    if (m_surface.isNull()) return;
    QPainter p(&m_surface);
    p.drawImage(0, 0, old);
}

QPointF DrawingSurface::toPixels(double x, double y) const {
    const double upp = surfaceUnitsPerPixel();
    return QPointF(x / upp, y / upp);
}

void DrawingSurface::Cls() {
    restartSurface();
    CurrentX = 0;
    CurrentY = 0;
}

void DrawingSurface::Line(double x1, double y1, double x2, double y2, rt::Long colour, LineStyle style) {
    QImage& img = ensureSurface();
    if (img.isNull()) return;
    {
        QPainter p(&img);
        const QColor c = toQColor(colour);
        const QPointF a = toPixels(x1, y1);
        const QPointF b = toPixels(x2, y2);
        const QRectF box = QRectF(a, b).normalized();
        if (style == kFilledBox) {
            p.fillRect(QRectF(box.topLeft(), box.size() + QSizeF(1, 1)), c);
        } else {
            p.setPen(QPen(c, 0));
            if (style == kBox)
                p.drawRect(box);
            else
                p.drawLine(a, b);
        }
    }
    CurrentX = x2;
    CurrentY = y2;
    surfaceChanged();
}

void DrawingSurface::PSet(double x, double y, rt::Long colour) {
    QImage& img = ensureSurface();
    const QPointF pt = toPixels(x, y);
    const QPoint px(static_cast<int>(std::floor(pt.x())), static_cast<int>(std::floor(pt.y())));
    CurrentX = x;
    CurrentY = y;
    if (img.isNull() || !img.rect().contains(px)) return;
    img.setPixelColor(px, toQColor(colour));
    surfaceChanged();
}

rt::Long DrawingSurface::Point(double x, double y) {
    QImage& img = ensureSurface();
    const QPointF pt = toPixels(x, y);
    if (!(pt.x() >= 0 && pt.y() >= 0)) return -1;
    const QPoint px(static_cast<int>(std::floor(std::min(pt.x(), 1e7))),
                    static_cast<int>(std::floor(std::min(pt.y(), 1e7))));
    if (img.isNull() || !img.rect().contains(px)) return -1;
    return fromQColor(img.pixelColor(px));
}

QSizeF textExtent(const Font& font, const QString& text) {
    const QFontMetricsF fm(toQFont(font));
    double widest = 0;
    for (const QString& line : text.split(QLatin1Char('\n'))) widest = std::max(widest, fm.horizontalAdvance(line));
    return {widest, fm.height() * (text.count(QLatin1Char('\n')) + 1)};
}

double DrawingSurface::TextWidth(const QString& text) const {
    return textExtent(surfaceFont(), text).width() * surfaceUnitsPerPixel();
}

double DrawingSurface::TextHeight(const QString& text) const {
    return textExtent(surfaceFont(), text).height() * surfaceUnitsPerPixel();
}

void DrawingSurface::Print(const QString& text) {
    QImage& img = ensureSurface();
    if (!img.isNull()) {
        QPainter p(&img);
        const QFont f = toQFont(surfaceFont());
        p.setFont(f);
        p.setPen(toQColor(surfaceForeColor()));
        const QPointF at = toPixels(CurrentX, CurrentY);
        p.drawText(QPointF(at.x(), at.y() + QFontMetricsF(f).ascent()), text);
        surfaceChanged();
    }
    CurrentY += TextHeight(text);
    CurrentX = 0;
}

void DrawingSurface::PaintPicture(const Picture& picture, double x, double y, double width, double height, double srcX,
                                  double srcY, double srcWidth, double srcHeight) {
    if (picture.isNull()) rt::raise(kInvalidPicture);
    QImage& img = ensureSurface();
    if (img.isNull()) return;
    const double upp = surfaceUnitsPerPixel();
    const QPointF src = toPixels(srcX, srcY);
    const double sw = srcWidth < 0 ? picture.width() - src.x() : srcWidth / upp;
    const double sh = srcHeight < 0 ? picture.height() - src.y() : srcHeight / upp;
    const double dw = width < 0 ? picture.width() : width / upp;
    const double dh = height < 0 ? picture.height() : height / upp;
    {
        QPainter p(&img);
        p.setRenderHint(QPainter::SmoothPixmapTransform, false);
        p.drawImage(QRectF(toPixels(x, y), QSizeF(dw, dh)), picture.image(), QRectF(src, QSizeF(sw, sh)));
    }
    surfaceChanged();
}

} // namespace ui
