/*
 * Draws a QR symbol from its settings: the code is converted to CP932, QrEncode fills a module
 * array, and the dark modules are painted into a QrPicture as either a bitmap or a metafile. That
 * picture can then be shown, copied to the clipboard or saved. Result codes map to user-facing
 * texts, and QrUnencodableReason names the first character CP932 cannot hold. The overload taking
 * a view starts from the picture the view holds and copies to the clipboard only after the view
 * has the new picture.
 */
#include "barcode/qr/qrdraw.h"

#include <QPainter>
#include <vector>

#include "barcode/qr/qrencode.h"
#include "platform/clipboard/bmp.h"
#include "platform/clipboard/clipboard.h"
#include "platform/text/cp932.h"

namespace kd::qr {

QString QrStatusText(int result) {
    switch (result) {
    // Success gives the empty string, and any unknown code gives the generic message.
    case QrOk: return QString();
    case QrBadVersion: return QStringLiteral("ＱＲバージョン指定エラー");
    case QrBadLevel: return QStringLiteral("誤り訂正レベル指定エラー");
    case QrTooLong: return QStringLiteral("文字数オーバー");
    case QrEncodeError: return QStringLiteral("エンコードエラー");
    default: return QStringLiteral("その他のエラー");
    }
}

QString QrUnencodableReason(const QString& code, const QString& status) {
    int place = 0;
    for (qsizetype i = 0; i < code.size(); ++i) {
        // A surrogate pair counts as one character, both for the conversion and for the 1-based
        // place in the message.
        const qsizetype n = code.at(i).isHighSurrogate() && i + 1 < code.size() ? 2 : 1;
        const QString ch = code.mid(i, n);
        ++place;
        QByteArray bytes;
        if (!kv::text::toCp932(ch, bytes))
            return QStringLiteral("%1: CP932 にない文字「%2」があります（%3文字目）").arg(status, ch).arg(place);
        i += n - 1;
    }
    // When every character converts, the given status is returned unchanged.
    return status;
}

int DrawQRCode(const QrDrawSettings& s, QrPicture& picture, QString& statusText) {
    // Returns without touching the picture or statusText.
    if (s.code.isEmpty()) return QrNothingToDraw;
    const int level = s.levelIndex + 1;
    const int version = s.version;
    int result = QrOk;
    std::vector<int32_t> modules;
    QByteArray bytes;
    if (!kv::text::toCp932(s.code, bytes)) {
        result = QrEncodeError;  // never a silent '?' in the symbol
    } else {
        // QrArraySize is only called for versions 1..40; any other version gets a one-element
        // array.
        modules.resize(version >= 1 && version <= 40 ? QrArraySize(version) : 1);
        result = QrEncode(version, level, std::string_view(bytes.constData(), std::size_t(bytes.size())), modules.data());
    }
    statusText = QrStatusText(result);
    if (result != QrOk) return result;

    // Element 0 holds the side in modules; the cells follow row by row from element 1, and a value
    // of 1 or more is dark.
    const int w = modules[0];
    // The module size is 1..3 pixels, with out-of-range indexes taken as 1; for example, 21
    // modules at scale 2 give a side of 43.
    const int scale = s.thinIndex >= 0 && s.thinIndex <= 2 ? s.thinIndex + 1 : 1;
    const int side = w * scale + 1;  // the last row and column keep the background colour
    const int32_t* m = modules.data() + 1;

    QrPicture out;
    out.width_ = side;
    out.height_ = side;
    out.kind_ = s.barPicture == QrEnhancedMetafile || s.barPicture == QrMetafilePicture ? s.barPicture : QrBitmap;
    if (out.kind_ == QrBitmap) {
        out.bitmap_ = QImage(side, side, QImage::Format_RGB32);
        out.bitmap_.fill(s.backColor);
        QPainter p(&out.bitmap_);
        for (int r = 0; r < w; ++r)
            for (int c = 0; c < w; ++c)
                if (m[r * w + c] >= 1) p.fillRect(c * scale, r * scale, scale, scale, s.barColor);
    } else {
        // Light modules are the background already; runs of dark modules in a row become one
        // rectangle, which keeps a version-40 metafile small and paints the same pixels.
        out.metafile_ = kv::metafile::Picture(side, side);
        out.metafile_.fillRect(0, 0, side, side, s.backColor);
        for (int r = 0; r < w; ++r) {
            for (int c = 0; c < w;) {
                if (m[r * w + c] < 1) {
                    ++c;
                    continue;
                }
                int e = c;
                while (e < w && m[r * w + e] >= 1) ++e;
                // A dark run from column 3 through 5 becomes one rectangle from 3*scale to
                // 6*scale.
                out.metafile_.fillRect(c * scale, r * scale, e * scale, r * scale + scale, s.barColor);
                c = e;
            }
        }
    }
    // The caller's picture is replaced only on success; after any error it keeps its previous
    // contents.
    picture = std::move(out);
    if (s.autoCopy) picture.copyToClipboard();
    return QrOk;
}

QImage QrPicture::toImage() const {
    if (isNull()) return {};
    if (kind_ == QrBitmap) return bitmap_;
    return metafile_.toImage(1);
}

bool QrPicture::copyToClipboard() const {
    if (isNull()) {
        kv::clipboard::Clear();
        return false;
    }
    const auto kind = static_cast<kv::clipboard::PictureKind>(kind_);
    // The picture kind number is passed directly as the clipboard kind, and the bitmap is passed
    // even for metafiles.
    return kv::clipboard::PutPicture(kind, bitmap_, kind_ == QrBitmap ? nullptr : &metafile_);
}

bool QrPicture::save(const QString& path, QString* error) const {
    if (isNull()) return false;
    switch (kind_) {
    case QrEnhancedMetafile: return kv::metafile::saveEmf(metafile_, path, error);
    case QrMetafilePicture: return kv::metafile::saveWmf(metafile_, path, error);
    default:
        // A .png ending, in any case, saves as PNG and anything else as BMP, in the bitmap's own
        // format.
        return kv::clipboard::SaveImage(bitmap_, path, path.endsWith(QLatin1String(".png"), Qt::CaseInsensitive) ? "PNG" : "BMP",
                                        error);
    }
}

QrPictureView::QrPictureView(QWidget* parent) : QLabel(parent) {
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

void QrPictureView::setPicture(const QrPicture& picture) {
    picture_ = picture;
    if (picture_.isNull()) {
        clear();
        return;
    }
    // The label is fixed to the picture's size and shows it rendered at 1:1.
    setFixedSize(picture_.width(), picture_.height());
    setPixmap(QPixmap::fromImage(picture_.toImage()));
}

int DrawQRCode(const QrDrawSettings& settings, QrPictureView& image1, QString& statusText) {
    // Starting from the view's current picture means a failed draw leaves the view unchanged.
    QrPicture picture = image1.picture();
    const bool autoCopy = settings.autoCopy;
    QrDrawSettings s = settings;
    s.autoCopy = false;  // copy after the view holds the picture
    const int rc = DrawQRCode(s, picture, statusText);
    if (rc == QrOk) {
        image1.setPicture(picture);
        if (autoCopy) image1.picture().copyToClipboard();
    }
    return rc;
}

}  // namespace kd::qr
