#include "platform/clipboard/bmp.h"

#include <QBuffer>
#include <QtEndian>
#include <limits>

#include "platform/file/wholefile.h"

namespace kv::clipboard {

namespace {

constexpr int kHeaders = 14 + 40;

}  // namespace

QByteArray BmpFile(const QImage& image) {
    if (image.isNull() || image.depth() < 16 || image.hasAlphaChannel()) return {};
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    const qint64 w = rgb.width(), h = rgb.height();
    const qint64 row = (w * 24 + 31) / 32 * 4;
    const qint64 size = kHeaders + row * h;
    if (size > std::numeric_limits<qint32>::max()) return {};
    QByteArray out(size, '\0');
    auto* p = reinterpret_cast<uchar*>(out.data());
    auto put16 = [p](int at, quint16 v) { qToLittleEndian(v, p + at); };
    auto put32 = [p](int at, qint64 v) { qToLittleEndian(quint32(v), p + at); };
    p[0] = 'B';
    p[1] = 'M';
    put32(2, size);
    put32(10, kHeaders);
    put32(14, 40);
    put32(18, w);
    put32(22, h);
    put16(26, 1);
    put16(28, 24);
    put32(34, row * h);
    put32(38, rgb.dotsPerMeterX());
    put32(42, rgb.dotsPerMeterY());
    for (qint64 y = 0; y < h; ++y) {
        const auto* src = reinterpret_cast<const QRgb*>(rgb.constScanLine(int(h - 1 - y)));
        uchar* dst = p + kHeaders + y * row;
        for (qint64 x = 0; x < w; ++x) {
            dst[3 * x] = uchar(qBlue(src[x]));
            dst[3 * x + 1] = uchar(qGreen(src[x]));
            dst[3 * x + 2] = uchar(qRed(src[x]));
        }
    }
    return out;
}

QByteArray ImageFile(const QImage& image, const char* format) {
    if (qstrcmp(format, "BMP") == 0)
        if (QByteArray bytes = BmpFile(image); !bytes.isEmpty()) return bytes;
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // PNG at the fastest compression: bars and blank space shrink as well at the first
    // level, and a long symbol's raster is encoded in a fraction of the time.
    if (!image.save(&buffer, format, qstrcmp(format, "PNG") == 0 ? 85 : -1)) return {};
    return bytes;
}

bool SaveImage(const QImage& image, const QString& path, const char* format, QString* error) {
    const QByteArray bytes = ImageFile(image, format);
    if (bytes.isEmpty()) {
        if (error) *error = path + QStringLiteral(": the picture cannot be encoded");
        return false;
    }
    return kv::file::WriteWhole(path, bytes, error);
}

}  // namespace kv::clipboard
