#include "platform/clipboard/clipboard.h"

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>

#include "platform/metafile/metafile.h"

namespace kv::clipboard {

namespace {

QByteArray encode(const QImage& image, const char* format) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // PNG at the fastest compression: bars and blank space shrink as well at the first
    // level, and a long symbol's raster is encoded in a fraction of the time.
    if (!image.save(&buffer, format, qstrcmp(format, "PNG") == 0 ? 85 : -1)) return {};
    return bytes;
}

// A screen bitmap enlarged pixel by pixel (no smoothing: bars and text edges stay crisp), with
// the resolution recorded so that it still prints at its screen size.
QImage printBitmap(const QImage& screen) {
    const int scale = PrintScaleFor(screen.width(), screen.height());
    QImage big = screen.convertToFormat(QImage::Format_RGB32)
                     .scaled(screen.width() * scale, screen.height() * scale,
                             Qt::IgnoreAspectRatio, Qt::FastTransformation);
    const int dpm = qRound(96.0 * scale / 0.0254);
    big.setDotsPerMeterX(dpm);
    big.setDotsPerMeterY(dpm);
    return big;
}

}  // namespace

int PrintScaleFor(int width, int height) {
    int scale = kPrintScale;
    while (scale > 1 && qint64(std::max(width, height)) * scale > kMaxRasterSide) --scale;
    return scale;
}

std::unique_ptr<QMimeData> MakePictureMimeData(PictureKind kind, const QImage& bitmap,
                                               const kv::metafile::Picture* vector) {
    if (kind != PictureKind::Bitmap && (vector == nullptr || vector->isNull())) {
        if (vector != nullptr) return nullptr;
        kind = PictureKind::Bitmap;
    }
    auto mime = std::make_unique<QMimeData>();
    if (kind == PictureKind::Bitmap) {
        if (bitmap.isNull()) return nullptr;
        const QImage big = printBitmap(bitmap);
        const QByteArray png = encode(big, "PNG");
        const QByteArray bmp = encode(big.convertToFormat(QImage::Format_RGB888), "BMP");
        if (png.isEmpty() || bmp.isEmpty()) return nullptr;
        mime->setData(QStringLiteral("image/png"), png);
        mime->setData(QStringLiteral("image/bmp"), bmp);
        mime->setImageData(big);  // for readers in this process that ask QClipboard::image()
        return mime;
    }
    const QByteArray meta = kind == PictureKind::EnhancedMetafile ? vector->toEmf() : vector->toWmf();
    const QImage raster = vector->toImage(PrintScaleFor(vector->width(), vector->height()));
    const QByteArray png = encode(raster, "PNG");
    if (meta.isEmpty() || png.isEmpty()) return nullptr;
    mime->setData(kind == PictureKind::EnhancedMetafile ? QStringLiteral("image/x-emf")
                                                        : QStringLiteral("image/x-wmf"),
                  meta);
    mime->setData(QStringLiteral("image/png"), png);
    mime->setImageData(raster);
    return mime;
}

bool PutPicture(PictureKind kind, const QImage& bitmap, const kv::metafile::Picture* vector) {
    QClipboard* cb = QGuiApplication::clipboard();
    if (cb == nullptr) return false;
    std::unique_ptr<QMimeData> mime = MakePictureMimeData(kind, bitmap, vector);
    if (!mime) {
        cb->clear();
        return false;
    }
    cb->setMimeData(mime.release());
    return true;
}

void Clear() {
    if (QClipboard* cb = QGuiApplication::clipboard()) cb->clear();
}

}  // namespace kv::clipboard
