#include "platform/clipboard/clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHash>
#include <QStringList>

#include "platform/clipboard/bmp.h"
#include "platform/metafile/metafile.h"

namespace kv::clipboard {

namespace {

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

namespace {

// The picture's forms are made when a reader asks for one, not when the picture is put: a
// drawing that nobody pastes (a scripted run that ends at once, a drawing replaced by the
// next) costs no encoding. Each form is made once.
class PictureMimeData : public QMimeData {
public:
    PictureMimeData(PictureKind kind, const QImage& bitmap, const kv::metafile::Picture* vector)
        : kind_(kind), bitmap_(bitmap) {
        if (kind != PictureKind::Bitmap) vector_ = *vector;
    }

    QStringList formats() const override {
        switch (kind_) {
        case PictureKind::Bitmap: return {kPng, kBmp, kQtImage};
        case PictureKind::EnhancedMetafile: return {kEmf, kPng, kQtImage};
        case PictureKind::MetafilePicture: return {kWmf, kPng, kQtImage};
        }
        return {};
    }
    bool hasFormat(const QString& mimeType) const override { return formats().contains(mimeType); }

protected:
    QVariant retrieveData(const QString& mimeType, QMetaType type) const override {
        if (mimeType == kQtImage) return QVariant::fromValue(raster());
        if (!hasFormat(mimeType)) return {};
        auto cached = bytes_.find(mimeType);
        if (cached == bytes_.end()) cached = bytes_.insert(mimeType, make(mimeType));
        Q_UNUSED(type);
        return *cached;
    }

private:
    static inline const QString kPng = QStringLiteral("image/png");
    static inline const QString kBmp = QStringLiteral("image/bmp");
    static inline const QString kEmf = QStringLiteral("image/x-emf");
    static inline const QString kWmf = QStringLiteral("image/x-wmf");
    static inline const QString kQtImage = QStringLiteral("application/x-qt-image");

    // The raster at print resolution: the bitmap enlarged, or the metafile painted.
    const QImage& raster() const {
        if (raster_.isNull()) {
            raster_ = kind_ == PictureKind::Bitmap
                          ? printBitmap(bitmap_)
                          : vector_.toImage(PrintScaleFor(vector_.width(), vector_.height()));
        }
        return raster_;
    }
    QByteArray make(const QString& mimeType) const {
        if (mimeType == kPng) return ImageFile(raster(), "PNG");
        if (mimeType == kBmp) return ImageFile(raster().convertToFormat(QImage::Format_RGB888), "BMP");
        if (mimeType == kEmf) return vector_.toEmf();
        if (mimeType == kWmf) return vector_.toWmf();
        return {};
    }

    PictureKind kind_;
    QImage bitmap_;
    kv::metafile::Picture vector_;
    mutable QImage raster_;
    mutable QHash<QString, QByteArray> bytes_;
};

}  // namespace

std::unique_ptr<QMimeData> MakePictureMimeData(PictureKind kind, const QImage& bitmap,
                                               const kv::metafile::Picture* vector) {
    if (kind != PictureKind::Bitmap && (vector == nullptr || vector->isNull())) {
        if (vector != nullptr) return nullptr;
        kind = PictureKind::Bitmap;
    }
    if (kind == PictureKind::Bitmap && bitmap.isNull()) return nullptr;
    return std::make_unique<PictureMimeData>(kind, bitmap, vector);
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
