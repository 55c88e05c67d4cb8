/*
 * Builds the barcode picture: each setter stores its value and, when it affects the drawing and
 * Code is set, calls RebuildBar, which runs Draw. Draw calls Encode for the element pattern, then
 * Measure (refuse oversized pictures, place the parts), then MakeCanvas, then DrawBars and
 * DrawTexts. The Canvas subclasses let this one drawing path paint either the bitmap through
 * QPainter or the metafile recording. Draw, Encode and Measure share their results through member
 * state: pattern_, symbolText_, errorText_, barDisped_, pictureIsMetafile_ and the width_/height_
 * size, which later calls such as CopyToClipboard and SavePicture read.
 */
#include "barcode/picture/TBarImage.h"

#include <QFileInfo>
#include <QFontMetrics>
#include <QPainter>

#include "barcode/encoders/symbologies.h"
#include "platform/clipboard/bmp.h"
#include "platform/clipboard/clipboard.h"

using namespace kd;

// What a build draws on: the bitmap through QPainter, or the metafile recording.
class TBarImage::Canvas {
public:
    virtual ~Canvas() = default;
    // Rectangles run from (l, t) up to but not including (r, b); BitmapCanvas skips empty or
    // inverted ones, while MetafileCanvas hands them to the picture as given.
    virtual void fill(int l, int t, int r, int b, const QColor& colour) = 0;
    virtual void text(int x, int y, const QString& s, const QFont& font, const QColor& colour) = 0;
};

namespace {

class BitmapCanvas final : public TBarImage::Canvas {
public:
    explicit BitmapCanvas(QImage& image) : painter_(&image) {}
    void fill(int l, int t, int r, int b, const QColor& colour) override {
        if (r > l && b > t) painter_.fillRect(QRect(l, t, r - l, b - t), colour);
    }
    void text(int x, int y, const QString& s, const QFont& font, const QColor& colour) override {
        painter_.setFont(font);
        painter_.setPen(colour);
        // Callers pass the top of the text line, but QPainter's point form of drawText takes the
        // baseline, so the font's ascent is added.
        painter_.drawText(QPoint(x, y + QFontMetrics(font).ascent()), s);
    }

private:
    // The painter stays active on the image for the canvas's whole lifetime, so the image must
    // outlive the canvas and must not be replaced while it is open; Draw scopes the canvas in its
    // own block for this reason.
    QPainter painter_;
};

class MetafileCanvas final : public TBarImage::Canvas {
public:
    explicit MetafileCanvas(kv::metafile::Picture& picture) : picture_(picture) {}
    void fill(int l, int t, int r, int b, const QColor& colour) override { picture_.fillRect(l, t, r, b, colour); }
    void text(int x, int y, const QString& s, const QFont& font, const QColor& colour) override {
        picture_.drawText(x, y, s, font, colour);
    }

private:
    kv::metafile::Picture& picture_;
};

QImage blankBitmap(int w, int h) {
    // Sizes are clamped to at least 1×1, so a zero or negative control size still yields a
    // non-null white image.
    QImage image(std::max(w, 1), std::max(h, 1), QImage::Format_RGB32);
    image.fill(Qt::white);
    return image;
}

}  // namespace

TBarImage::TBarImage(QObject* owner) : QObject(owner) {}

TBarImage::~TBarImage() = default;

// ---------------------------------------------------------------- setters

void TBarImage::setBarType(int v) {
    barType_ = v;
    // Like most setters below, this stores the value and rebuilds only while Code is not empty;
    // RebuildBar itself does nothing between BeginUpdate and EndUpdate.
    if (codeSet()) RebuildBar();
}

void TBarImage::setCode(const QString& v) {
    code_ = v;
    // Setting an empty code rebuilds nothing, so the previous picture, BarDisped and ErrorText
    // stay as they were.
    if (!v.isEmpty()) RebuildBar();
}

void TBarImage::setCommentUp(const QString& v) {
    commentUp_ = v;
    if (codeSet()) RebuildBar();
}

void TBarImage::setCommentUpLoc(int v) {
    commentUpLoc_ = v;
    // The location only matters when there is a comment to place.
    if (codeSet() && !commentUp_.isEmpty()) RebuildBar();
}

void TBarImage::setCommentDown(const QString& v) {
    commentDown_ = v;
    if (codeSet()) RebuildBar();
}

void TBarImage::setCommentDownLoc(int v) {
    commentDownLoc_ = v;
    if (codeSet() && !commentDown_.isEmpty()) RebuildBar();
}

// Maps anything outside 'A'..'D' to 'A'; for example, lowercase 'a' becomes 'A'.
static QChar startStop(QChar v) { return v >= u'A' && v <= u'D' ? v : QChar(u'A'); }

void TBarImage::setStartChar(QChar v) {
    startChar_ = startStop(v);
    // The start character also serves as the start code set of some symbologies, so either option
    // triggers a rebuild; the stop character only matters under kStartStop.
    if (SymbologyTakes(barType_, SymbologyOption(kStartStop | kStartCodeSet)) && codeSet()) RebuildBar();
}

void TBarImage::setStopChar(QChar v) {
    stopChar_ = startStop(v);
    if (SymbologyTakes(barType_, kStartStop) && codeSet()) RebuildBar();
}

void TBarImage::setCD(bool v) {
    cd_ = v;
    if (SymbologyTakes(barType_, kCheckDigit) && codeSet()) RebuildBar();
}

void TBarImage::setScale(int v) {
    scale_ = v;
    if (codeSet()) RebuildBar();
}

void TBarImage::setSymbolDisp(bool v) {
    symbolDisp_ = v;
    if (codeSet()) RebuildBar();
}

void TBarImage::setBarFont(const QFont& v) {
    barFont_ = v;
    if (codeSet() && symbolDisp_) RebuildBar();
}

void TBarImage::setBarFontColor(const QColor& v) {
    barFontColor_ = v;
    if (codeSet()) RebuildBar();
}

void TBarImage::setTransparent(bool v) {
    transparent_ = v;
    if (v) {
        // Keeps the rule that Transparent and Match are never both true, and that BarPicture is
        // BMP whenever Match is false.
        match_ = false;
        barPicture_ = pbarBMP;
    }
    if (codeSet()) RebuildBar();
}

void TBarImage::setBarColor(const QColor& v) {
    barColor_ = v;
    if (codeSet()) RebuildBar();
}

void TBarImage::setBackColor(const QColor& v) {
    backColor_ = v;
    if (codeSet()) RebuildBar();
}

void TBarImage::setBarHeight(int v) {
    barHeight_ = v;
    // The postal customer code takes its height from Scale (set in Measure), so BarHeight has no
    // effect on it.
    if (codeSet() && barType_ != cbarCUSTOMER) RebuildBar();
}

void TBarImage::setBarLeft(int v) {
    barLeft_ = v;
    if (codeSet()) RebuildBar();
}

void TBarImage::setBarTop(int v) {
    barTop_ = v;
    if (codeSet()) RebuildBar();
}

void TBarImage::setBarSpaceUp(int v) {
    barSpaceUp_ = std::max(v, 0);
    if (codeSet()) RebuildBar();
}

void TBarImage::setBarSpaceDown(int v) {
    barSpaceDown_ = std::max(v, 0);
    if (codeSet()) RebuildBar();
}

void TBarImage::setBarSpaceLeft(int v) {
    barSpaceLeft_ = std::max(v, 0);
    if (codeSet()) RebuildBar();
}

void TBarImage::setBarSpaceRight(int v) {
    barSpaceRight_ = std::max(v, 0);
    if (codeSet()) RebuildBar();
}

void TBarImage::setMatch(bool v) {
    match_ = v;
    if (!v) barPicture_ = pbarBMP;
    else transparent_ = false;
    if (codeSet()) RebuildBar();
}

void TBarImage::setBarPicture(int v) {
    // While Match is false the requested kind is discarded, BMP is forced, and nothing is rebuilt.
    if (!match_) {
        barPicture_ = pbarBMP;
        return;
    }
    barPicture_ = v;
    if (codeSet()) RebuildBar();
}

void TBarImage::setElementRatio(int v) {
    elementRatio_ = v;
    if (IsTwoWidth(barType_) && codeSet()) RebuildBar();
}

void TBarImage::setBarEnabled(bool v) {
    // Setting the same value does nothing; disabling never rebuilds, so the last picture stays
    // until the component is enabled again.
    if (v == barEnabled_) return;
    barEnabled_ = v;
    if (v && codeSet()) RebuildBar();
}

void TBarImage::setBarFrame(int v) {
    barFrame_ = v;
    if (codeSet()) RebuildBar();
}

void TBarImage::setAutoSize(bool v) {
    autoSize_ = v;
    if (!v) return;
    // Copies the current picture's size into the control size without rebuilding; with no bitmap
    // and no metafile the size is left unchanged.
    if (pictureIsMetafile_) {
        width_ = metafile_.width();
        height_ = metafile_.height();
    } else if (!bitmap_.isNull()) {
        width_ = bitmap_.width();
        height_ = bitmap_.height();
    }
}

// ---------------------------------------------------------------- operations

void TBarImage::PaintBar() { emit OnPaintBar(this); }
void TBarImage::PaintedBar() { emit OnPaintedBar(this); }

void TBarImage::Redraw() { RebuildBar(); }

void TBarImage::RebuildBar() {
    // During an update nothing happens at all, not even OnPaintBar; when disabled, only OnPaintBar
    // is emitted.
    if (updating_ > 0) return;
    PaintBar();
    if (!barEnabled_) return;
    if (pictureIsMetafile_) {
        // Leaving a metafile picture also drops the bitmap, so the next build starts on a fresh
        // blank bitmap; a metafile build that fails afterwards therefore leaves a blank bitmap as
        // the picture.
        pictureIsMetafile_ = false;
        metafile_ = kv::metafile::Picture();
        bitmap_ = QImage();
    }
    // The bitmap starts at the control size; MakeCanvas replaces it with one of the drawing's size
    // when Match is on.
    if (bitmap_.isNull()) bitmap_ = blankBitmap(width_, height_);
    if (barPicture_ == pbarBMP) DrawBitmap();
    else DrawMetafile();
    PaintedBar();
}

std::string TBarImage::Encode() {
    // Cleared first, so a rejected code or an unknown symbology leaves Pattern and SymbolText
    // empty.
    pattern_.clear();
    symbolText_.clear();
    const Encoder encoder = EncoderFor(barType_);
    if (encoder == nullptr) {
        errorText_ = QStringLiteral("バーコードの種類 %1 はありません").arg(barType_);
        return {};
    }
    EncodeContext c;
    c.Code = code_.toStdString();
    c.CD = cd_;
    c.StartChar = startChar_.toLatin1();
    c.StopChar = stopChar_.toLatin1();
    std::string pattern = encoder(c);
    // For Code 128, whatever the encoder left in c.StartChar is copied back into StartChar
    // directly, without going through setStartChar, so no further rebuild follows.
    if (barType_ == cbarCODE128) startChar_ = QChar::fromLatin1(c.StartChar);
    symbolText_ = QString::fromStdString(c.SymbolText);
    errorText_ = QString::fromStdString(c.Error);
    pattern_ = pattern;
    return pattern;
}

void TBarImage::DrawBitmap() { Draw(false); }
void TBarImage::DrawMetafile() { Draw(true); }

void TBarImage::Draw(bool metafile) {
    // Marked as not drawn first, so every early return below reports that nothing was drawn.
    barDisped_ = false;
    errorText_.clear();
    if (code_.isEmpty()) {
        errorText_ = QString::fromStdString(EmptyCodeReason());
        return;
    }
    // AutoSize and Stretch are switched off for the build and restored on every exit path once
    // encoding has begun.
    const bool keepAutoSize = autoSize_;
    const bool keepStretch = stretch_;
    autoSize_ = false;
    stretch_ = false;
    const auto restore = [&] {
        autoSize_ = keepAutoSize;
        stretch_ = keepStretch;
    };

    const std::string pattern = Encode();
    DrawLayout l;
    // An empty pattern means the encoder rejected the code (its reason is already in errorText_);
    // Measure sets its own reason. The bitmap keeps its previous drawing in both cases.
    if (pattern.empty() || !Measure(pattern, l)) {
        restore();
        return;
    }
    {
        // The canvas, and with it any QPainter, is destroyed at the end of this block, before the
        // metafile is resized and the build is marked drawn.
        const std::unique_ptr<Canvas> canvas = MakeCanvas(metafile, l);
        DrawBars(*canvas, pattern, l);
        DrawTexts(*canvas, l);
    }
    if (metafile) {
        metafile_.setSize(l.width + 1, l.height + 1);
        pictureIsMetafile_ = true;
    }
    restore();
    // With AutoSize restored to true, setAutoSize copies the new picture's size into Width and
    // Height.
    if (autoSize_) setAutoSize(true);
    barDisped_ = true;
}

bool TBarImage::Measure(const std::string& pattern, DrawLayout& l) {
    // A picture too large for any surface is refused before anything is measured or
    // allocated for it (the text of a long code takes as long to measure as to draw).
    const qint64 p64 = barType_ == cbarCUSTOMER ? CustomerBarsWidth(pattern, scale_)
                                                : PatternWidth(barType_, pattern, scale_, elementRatio_);
    // Computed in 64 bits so that large scales cannot overflow. With BarLeft 0 and the default
    // side spaces of 10 each, patterns up to 32747 pixels wide pass this check.
    const qint64 around = qint64(barLeft_) + barSpaceLeft_ + barSpaceRight_;
    if (p64 + around > MaxPictureSide) {
        errorText_ = QStringLiteral("バーコードが大きすぎます: 幅 %1 ピクセル（最大 %2 ピクセル）")
                         .arg(p64 + around).arg(MaxPictureSide);
        return false;
    }

    // Sized in pixels, so the measure and every surface agree whatever their resolution.
    l.font = kv::metafile::pixelFont(barFont_);
    const QFontMetrics fm(l.font);
    l.textWidth = symbolDisp_ ? fm.horizontalAdvance(symbolText_) : 0;
    l.textHeight = symbolDisp_ ? fm.height() : 0;
    l.upHeight = commentUp_.isEmpty() ? 0 : fm.height();
    l.downHeight = commentDown_.isEmpty() ? 0 : fm.height();

    // The cast is safe because p64 is at most MaxPictureSide here.
    l.bars = int(p64);
    if (barType_ == cbarCUSTOMER) {
        l.barsHeight = 6 * scale_;
    } else {
        // Raises the BarHeight property permanently so that the bars are at least 6 pixels tall;
        // for example, a text height of 15 with BarHeight 10 becomes BarHeight 21 with 6-pixel
        // bars.
        if (barHeight_ < l.textHeight + 6) barHeight_ = l.textHeight + 6;
        l.barsHeight = barHeight_ - l.textHeight;
    }
    if (l.bars == 0) {
        errorText_ = QStringLiteral("バーのないバーコードです");
        return false;
    }
    // The symbol area is as wide as the wider of the bars and the text; DrawBars and DrawTexts
    // center the narrower one.
    const int textWidth = std::max(l.bars, l.textWidth);
    const qint64 w64 = around + textWidth;
    // Comment heights are not added: the upper comment is drawn at BarTop and the lower one ends
    // at the bottom edge, so they take room from BarSpaceUp and BarSpaceDown. For non-customer
    // codes BarHeight already includes the text.
    const qint64 h64 = qint64(barTop_) + barSpaceUp_ +
                       (barType_ == cbarCUSTOMER ? l.barsHeight + l.textHeight : barHeight_) + barSpaceDown_;
    if (w64 > MaxPictureSide || h64 > MaxPictureSide) {
        errorText_ = QStringLiteral("バーコードが大きすぎます: %1 × %2 ピクセル（最大 %3 ピクセル）")
                         .arg(w64).arg(h64).arg(MaxPictureSide);
        return false;
    }
    // BarWidth and the customer code's BarHeight are written only when the picture fits.
    barWidth_ = textWidth;
    if (barType_ == cbarCUSTOMER) barHeight_ = l.barsHeight + l.textHeight;
    l.width = int(w64);
    l.height = int(h64);
    return true;
}

std::unique_ptr<TBarImage::Canvas> TBarImage::MakeCanvas(bool metafile, const DrawLayout& l) {
    std::unique_ptr<Canvas> canvas;
    if (metafile) {
        width_ = l.width;
        height_ = l.height;
        // A metafile is always exactly the drawing's size and gets a full background, whatever
        // Match or Transparent say.
        metafile_ = kv::metafile::Picture(width_, height_);
        canvas = std::make_unique<MetafileCanvas>(metafile_);
        canvas->fill(0, 0, width_, height_, backColor_);
    } else {
        if (match_) {
            width_ = l.width;
            height_ = l.height;
            bitmap_ = blankBitmap(width_, height_);
        }
        canvas = std::make_unique<BitmapCanvas>(bitmap_);
        if (!transparent_) {
            // Without Match the drawing goes into the existing bitmap at the control size,
            // QPainter clips whatever falls outside, and the area left of BarLeft and above BarTop
            // keeps its old content.
            if (match_) canvas->fill(0, 0, l.width, l.height, backColor_);
            else canvas->fill(barLeft_, barTop_, l.width, l.height, backColor_);
        }
    }
    return canvas;
}

void TBarImage::DrawBars(Canvas& canvas, const std::string& pattern, const DrawLayout& l) {
    // Bars are offset to sit centered under wider text; for example, bars 100 wide under text 140
    // wide start 20 pixels in.
    const int bx = l.bars > l.textWidth ? 0 : (l.textWidth - l.bars) / 2;
    const int x0 = barLeft_ + barSpaceLeft_;
    const int y0 = barTop_ + barSpaceUp_;
    if (barType_ == cbarCUSTOMER) {
        const int s = scale_;
        for (int i = 0; i < int(pattern.size()); ++i) {
            const int v = pattern[i] - '0';
            for (int k = 0; k < 3; ++k) {
                // Each pattern digit is a 3-bit mask: 4 fills the top band, 2 the middle and 1 the
                // bottom, each band 2*Scale tall, 6*Scale in all. For example, '5' fills the top
                // and bottom bands.
                if (v & (4 >> k))
                    canvas.fill(x0 + bx + i * s - s, y0 + 2 * k * s, x0 + bx + i * s, y0 + 2 * (k + 1) * s,
                                barColor_);
            }
        }
    } else {
        int x = bx;
        for (char d : pattern) {
            const int ew = ElementWidth(barType_, d, scale_, elementRatio_);
            // Elements alternate, and an odd digit is a bar ('1' or '3' in the two-width
            // notation), an even digit a space; every element advances x by its width.
            if ((d - '0') % 2) canvas.fill(x0 + x, y0, x0 + x + ew, y0 + l.barsHeight, barColor_);
            x += ew;
        }
    }
}

void TBarImage::DrawTexts(Canvas& canvas, const DrawLayout& l) {
    const int tx = l.bars > l.textWidth ? (l.bars - l.textWidth) / 2 : 0;
    const int x0 = barLeft_ + barSpaceLeft_;
    const int y0 = barTop_ + barSpaceUp_;
    if (symbolDisp_ && !symbolText_.isEmpty())
        canvas.text(x0 + tx, y0 + l.barsHeight, symbolText_, l.font, barFontColor_);

    if (barFrame_ > 0) {
        // For ITF the frame encloses only the bar rows; for other symbologies it spans the whole
        // picture except the comment lines. In both cases it runs horizontally from BarLeft to the
        // picture's right edge.
        if (barType_ == cbarITF) DrawFrame(canvas, barLeft_, y0, l.width, y0 + l.barsHeight);
        else DrawFrame(canvas, barLeft_, barTop_ + l.upHeight, l.width, l.height - l.downHeight);
    }

    const QFontMetrics fm(l.font);
    const int area = barSpaceLeft_ + barWidth_ + barSpaceRight_;
    const auto commentX = [&](const QString& text, int loc) {
        const int cw = fm.horizontalAdvance(text);
        // Comments are placed within the side spaces plus the symbol width. For example, in an
        // area 120 wide a centered comment 40 wide starts at 40; a comment wider than the area is
        // clamped to start at 0.
        int cx = loc == locCenter ? (area - cw) / 2 : loc == locRight ? area - cw : 0;
        return std::max(cx, 0);
    };
    if (!commentUp_.isEmpty())
        canvas.text(barLeft_ + commentX(commentUp_, commentUpLoc_), barTop_, commentUp_, l.font, barFontColor_);
    if (!commentDown_.isEmpty())
        canvas.text(barLeft_ + commentX(commentDown_, commentDownLoc_), l.height - l.downHeight, commentDown_,
                    l.font, barFontColor_);
}

void TBarImage::DrawFrame(Canvas& canvas, int l, int t, int r, int b) {
    // The frame thickness is limited to half the smaller side minus one. For example, a 200×50
    // rectangle allows 24, so a BarFrame of 30 is lowered to 24 permanently; rectangles allowing
    // less than 1 get no frame.
    int a = std::min((r - l) / 2, (b - t) / 2);
    if (a > 0) --a;
    if (a < 1) return;
    if (barFrame_ > a) barFrame_ = a;
    const int f = barFrame_;
    // Top and bottom strips span the full width, and the side strips fill only between them, so
    // the corners are not painted twice.
    canvas.fill(l, t, r, t + f, barColor_);
    canvas.fill(l, b - f, r, b, barColor_);
    canvas.fill(l, t + f, l + f, b - f, barColor_);
    canvas.fill(r - f, t + f, r, b - f, barColor_);
}

bool TBarImage::CopyToClipboard() {
    if (!barDisped_) {
        kv::clipboard::Clear();
        return false;
    }
    if (!pictureIsMetafile_) return kv::clipboard::PutPicture(kv::clipboard::PictureKind::Bitmap, bitmap_, nullptr);
    // Any metafile kind other than EMF is put on the clipboard as a metafile picture; the bitmap
    // is passed along too.
    const auto kind = barPicture_ == pbarEMF ? kv::clipboard::PictureKind::EnhancedMetafile
                                             : kv::clipboard::PictureKind::MetafilePicture;
    return kv::clipboard::PutPicture(kind, bitmap_, &metafile_);
}

void TBarImage::CompressUPC() {
    // Acts only on a drawn UPC code of 11 characters. A failed conversion keeps the code but marks
    // the picture as not drawn, and so does every other case, without a rebuild; CopyToClipboard
    // and SavePicture then refuse it.
    if (barType_ == cbarUPC && barDisped_ && code_.size() == 11) {
        const std::string s = UPCAToE(code_.toStdString());
        if (!s.empty()) {
            code_ = QString::fromStdString(s);
            RebuildBar();
        } else {
            barDisped_ = false;
        }
        return;
    }
    barDisped_ = false;
}

void TBarImage::ExpandUPC() {
    // Same rules as CompressUPC, from a 7-character code.
    if (barType_ == cbarUPC && barDisped_ && code_.size() == 7) {
        const std::string s = UPCEToA(code_.toStdString());
        if (!s.empty()) {
            code_ = QString::fromStdString(s);
            RebuildBar();
        } else {
            barDisped_ = false;
        }
        return;
    }
    barDisped_ = false;
}

bool TBarImage::SavePicture(const QString& path, QString* error) const {
    if (!barDisped_) return false;
    if (pictureIsMetafile_)
        return barPicture_ == pbarEMF ? kv::metafile::saveEmf(metafile_, path, error)
                                      : kv::metafile::saveWmf(metafile_, path, error);
    // The suffix is compared case-insensitively; any suffix other than png saves as BMP, after
    // conversion to 24-bit RGB.
    const bool png = QFileInfo(path).suffix().compare(QLatin1String("png"), Qt::CaseInsensitive) == 0;
    return kv::clipboard::SaveImage(bitmap_.convertToFormat(QImage::Format_RGB888), path, png ? "PNG" : "BMP", error);
}
