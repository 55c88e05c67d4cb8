#pragma once
// Drawing of the QR symbol for the barcode maker's main window: runs the encoder on the code
// text and paints the modules into the window's QR picture, as a bitmap or as a metafile.
#include <QColor>
#include <QImage>
#include <QLabel>
#include <QString>

#include "platform/metafile/metafile.h"

namespace kd::qr {

// Picture kinds, same values as the barcode component's BarPicture (pbarBMP, pbarEMF, pbarWMF).
enum QrPictureKind : int { QrBitmap = 0, QrEnhancedMetafile = 1, QrMetafilePicture = 2 };

// The main window's state that the drawing reads.
struct QrDrawSettings {
    QString code;                  // EditCode's text; turned into CP932 bytes for the encoder
    int version = 4;               // QRVer, 1..40
    int levelIndex = 0;            // QRErr item index: 0 L, 1 M, 2 Q, 3 H
    int thinIndex = 0;             // ThinWd item index: 0..2 gives 1..3 pixels per module
    QColor barColor = Qt::black;   // BarColorSetting: dark modules
    QColor backColor = Qt::white;  // BackColorSetting: light modules and the border
    int barPicture = QrBitmap;     // BarImage1.BarPicture
    bool autoCopy = false;         // the "自動コピー(&A)" menu check
};

// The QR picture (the window's Image1): a bitmap or a metafile of (W x s + 1) pixels a side.
class QrPicture {
public:
    bool isNull() const { return width_ <= 0; }
    int width() const { return width_; }
    int height() const { return height_; }
    int kind() const { return kind_; }
    bool isMetafile() const { return kind_ != QrBitmap; }
    const QImage& bitmap() const { return bitmap_; }                   // valid for QrBitmap
    const kv::metafile::Picture& metafile() const { return metafile_; }  // valid otherwise
    // What the screen shows, whatever the kind.
    QImage toImage() const;
    // Puts the picture on the clipboard: a bitmap, an enhanced metafile or a metafile picture,
    // as drawn. False (and an emptied clipboard) when there is no picture.
    bool copyToClipboard() const;
    // A bitmap as BMP (PNG when the name ends in .png); a metafile as EMF or placeable WMF.
    bool save(const QString& path, QString* error = nullptr) const;

private:
    friend int DrawQRCode(const QrDrawSettings&, QrPicture&, QString&);
    int kind_ = QrBitmap;
    int width_ = 0;
    int height_ = 0;
    QImage bitmap_;
    kv::metafile::Picture metafile_;
};

// Status bar text for an encoder result ("" for success).
QString QrStatusText(int result);
// The encoding error's status text with the first character of `code` that CP932 cannot
// hold named, and its place; the text alone when there is none.
QString QrUnencodableReason(const QString& code, const QString& status);

// Result of DrawQRCode when the code text is empty: nothing was done.
constexpr int QrNothingToDraw = 1;

// Encodes settings.code and repaints `picture`. Returns the encoder's result (QrEncodeError
// also for a character that CP932 cannot hold), or QrNothingToDraw for an empty text, which
// leaves the picture and `statusText` alone. Otherwise `statusText` is set from the result;
// on failure the previous picture stays. With autoCopy the new picture goes on the clipboard.
int DrawQRCode(const QrDrawSettings& settings, QrPicture& picture, QString& statusText);

// A widget that shows a QR picture at its own size (the window's Image1 and the dialog's).
class QrPictureView : public QLabel {
    Q_OBJECT
public:
    explicit QrPictureView(QWidget* parent = nullptr);
    void setPicture(const QrPicture& picture);
    const QrPicture& picture() const { return picture_; }

private:
    QrPicture picture_;
};

// DrawQRCode into a view: draws, and on success shows the new picture at its size.
int DrawQRCode(const QrDrawSettings& settings, QrPictureView& image1, QString& statusText);

}  // namespace kd::qr
