#include "support/virtual_display.h"

#include <QElapsedTimer>
#include <QFile>
#include <QStandardPaths>
#include <QtEndian>

#include <bit>

namespace support {

namespace {

constexpr char kServerProgram[] = "Xvfb";

// The dump's header: 25 big-endian 32-bit fields.
enum Field {
    HeaderSize,
    FileVersion,
    PixmapFormat,
    PixmapDepth,
    PixmapWidth,
    PixmapHeight,
    XOffset,
    ByteOrder,
    BitmapUnit,
    BitmapBitOrder,
    BitmapPad,
    BitsPerPixel,
    BytesPerLine,
    VisualClass,
    RedMask,
    GreenMask,
    BlueMask,
    BitsPerRgb,
    ColormapEntries,
    ColourCount,
    FieldCount = 25,
};
constexpr quint32 kDumpVersion = 7;
constexpr quint32 kZPixmap = 2;
constexpr qsizetype kColourEntryBytes = 12;

// The 8-bit value of the channel that `mask` selects.
int channel(quint32 pixel, quint32 mask) {
    if (mask == 0) return 0;
    const quint32 value = (pixel & mask) >> std::countr_zero(mask);
    const int bits = std::popcount(mask);
    return bits >= 8 ? static_cast<int>(value >> (bits - 8)) : static_cast<int>(value << (8 - bits));
}

} // namespace

QImage imageFromWindowDump(const QByteArray& dump) {
    if (dump.size() < FieldCount * 4) return {};
    quint32 h[FieldCount];
    for (int i = 0; i < FieldCount; ++i) h[i] = qFromBigEndian<quint32>(dump.constData() + 4 * i);
    if (h[FileVersion] != kDumpVersion || h[PixmapFormat] != kZPixmap || h[BitsPerPixel] != 32) return {};
    const qint64 width = h[PixmapWidth], height = h[PixmapHeight], stride = h[BytesPerLine];
    if (width <= 0 || height <= 0 || width > 16384 || height > 16384 || stride < 4 * width) return {};
    const qint64 start = qint64{h[HeaderSize]} + qint64{h[ColourCount]} * kColourEntryBytes;
    if (start + stride * height > dump.size()) return {};

    QImage image(static_cast<int>(width), static_cast<int>(height), QImage::Format_RGB32);
    const bool bigEndian = h[ByteOrder] != 0;
    for (qint64 y = 0; y < height; ++y) {
        const char* row = dump.constData() + start + y * stride;
        auto* out = reinterpret_cast<QRgb*>(image.scanLine(static_cast<int>(y)));
        for (qint64 x = 0; x < width; ++x) {
            const quint32 p =
                bigEndian ? qFromBigEndian<quint32>(row + 4 * x) : qFromLittleEndian<quint32>(row + 4 * x);
            out[x] = qRgb(channel(p, h[RedMask]), channel(p, h[GreenMask]), channel(p, h[BlueMask]));
        }
    }
    return image;
}

VirtualDisplay::VirtualDisplay(int width, int height, int waitMs) {
    if (!m_dir.isValid() || !available()) return;
    // The server writes the display number it took, and a line end, on standard output.
    m_server.start(QString::fromLatin1(kServerProgram),
                   {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"),
                    QStringLiteral("tcp"), QStringLiteral("-screen"), QStringLiteral("0"),
                    QStringLiteral("%1x%2x24").arg(width).arg(height), QStringLiteral("-fbdir"), m_dir.path()});
    QElapsedTimer waited;
    waited.start();
    QByteArray out;
    while (!out.contains('\n') && waited.elapsed() < waitMs && m_server.state() != QProcess::NotRunning) {
        m_server.waitForReadyRead(200);
        out += m_server.readAllStandardOutput();
    }
    bool ok = false;
    const int number = out.trimmed().toInt(&ok);
    if (ok && out.contains('\n')) m_name = QStringLiteral(":%1").arg(number);
}

VirtualDisplay::~VirtualDisplay() {
    if (m_server.state() == QProcess::NotRunning) return;
    m_server.terminate();
    if (!m_server.waitForFinished(5000)) {
        m_server.kill();
        m_server.waitForFinished(5000);
    }
}

bool VirtualDisplay::available() {
    return !QStandardPaths::findExecutable(QString::fromLatin1(kServerProgram)).isEmpty();
}

QImage VirtualDisplay::grab() const {
    QFile screen(m_dir.filePath(QStringLiteral("Xvfb_screen0")));
    if (m_name.isEmpty() || !screen.open(QIODevice::ReadOnly)) return {};
    return imageFromWindowDump(screen.readAll());
}

QString VirtualDisplay::messages() { return QString::fromLocal8Bit(m_server.readAllStandardError()); }

} // namespace support
