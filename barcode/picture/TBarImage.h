#pragma once
// TBarImage: the barcode picture component of the barcode maker. It encodes Code with the
// symbology BarType, lays out bars, human-readable text, a comment above and one below and an
// optional frame, and paints the result into its picture: a bitmap (BarPicture pbarBMP) or a
// metafile (pbarEMF, pbarWMF). It is a plain QObject so that the window, the command line, the
// D-Bus service and tests drive the same object; a widget shows Bitmap() or Metafile().
//
// Setting a property rebuilds at once when the rebuild rule of that property holds (mostly:
// Code not empty); a caller that sets several properties wraps them in BeginUpdate() and
// EndUpdate() and then calls Redraw() once. Every build encodes from scratch. A build whose
// code the symbology rejects, or whose picture would be larger than MaxPictureSide, draws
// nothing: BarDisped() is false, ErrorText() says why, SymbolText() is empty, and with pbarBMP
// the bitmap keeps its previous drawing; OnPaintedBar is still emitted.
//
// Invariants: Transparent and Match are never both true; BarPicture is pbarBMP whenever Match
// is false.
#include <memory>
#include <string>

#include <QColor>
#include <QFont>
#include <QImage>
#include <QObject>
#include <QString>

#include "barcode/encoders/encoders.h"
#include "platform/metafile/metafile.h"

class TBarImage : public QObject {
    Q_OBJECT
    Q_PROPERTY(int BarType READ BarType WRITE setBarType)
    Q_PROPERTY(QString Code READ Code WRITE setCode)
    Q_PROPERTY(QString CommentUp READ CommentUp WRITE setCommentUp)
    Q_PROPERTY(int CommentUpLoc READ CommentUpLoc WRITE setCommentUpLoc)
    Q_PROPERTY(QString CommentDown READ CommentDown WRITE setCommentDown)
    Q_PROPERTY(int CommentDownLoc READ CommentDownLoc WRITE setCommentDownLoc)
    Q_PROPERTY(QChar StartChar READ StartChar WRITE setStartChar)
    Q_PROPERTY(QChar StopChar READ StopChar WRITE setStopChar)
    Q_PROPERTY(bool CD READ CD WRITE setCD)
    Q_PROPERTY(int Scale READ Scale WRITE setScale)
    Q_PROPERTY(bool SymbolDisp READ SymbolDisp WRITE setSymbolDisp)
    Q_PROPERTY(QFont BarFont READ BarFont WRITE setBarFont)
    Q_PROPERTY(QColor BarFontColor READ BarFontColor WRITE setBarFontColor)
    Q_PROPERTY(bool Transparent READ Transparent WRITE setTransparent)
    Q_PROPERTY(QColor BarColor READ BarColor WRITE setBarColor)
    Q_PROPERTY(QColor BackColor READ BackColor WRITE setBackColor)
    Q_PROPERTY(int BarWidth READ BarWidth)
    Q_PROPERTY(int BarHeight READ BarHeight WRITE setBarHeight)
    Q_PROPERTY(int BarLeft READ BarLeft WRITE setBarLeft)
    Q_PROPERTY(int BarTop READ BarTop WRITE setBarTop)
    Q_PROPERTY(int BarSpaceUp READ BarSpaceUp WRITE setBarSpaceUp)
    Q_PROPERTY(int BarSpaceDown READ BarSpaceDown WRITE setBarSpaceDown)
    Q_PROPERTY(int BarSpaceLeft READ BarSpaceLeft WRITE setBarSpaceLeft)
    Q_PROPERTY(int BarSpaceRight READ BarSpaceRight WRITE setBarSpaceRight)
    Q_PROPERTY(bool Match READ Match WRITE setMatch)
    Q_PROPERTY(int BarPicture READ BarPicture WRITE setBarPicture)
    Q_PROPERTY(int ElementRatio READ ElementRatio WRITE setElementRatio)
    Q_PROPERTY(bool BarEnabled READ BarEnabled WRITE setBarEnabled)
    Q_PROPERTY(bool BarDisped READ BarDisped)
    Q_PROPERTY(int BarFrame READ BarFrame WRITE setBarFrame)
    Q_PROPERTY(int Width READ Width WRITE setWidth)
    Q_PROPERTY(int Height READ Height WRITE setHeight)
    Q_PROPERTY(bool AutoSize READ AutoSize WRITE setAutoSize)
    Q_PROPERTY(bool Stretch READ Stretch WRITE setStretch)

public:
    // Symbology numbers (kd::TBarTypes; the table of them: barcode/encoders/symbologies.h).
    using TBarTypes = kd::TBarTypes;
    enum TLocation { locLeft = 0, locCenter = 1, locRight = 2 };
    Q_ENUM(TLocation)
    enum TBarPictures { pbarBMP = 0, pbarEMF = 1, pbarWMF = 2 };
    Q_ENUM(TBarPictures)

    // The largest width or height a picture may have (what picture formats and painters
    // address with 16-bit signed coordinates).
    static constexpr int MaxPictureSide = 32767;

    explicit TBarImage(QObject* owner = nullptr);
    ~TBarImage() override;

    // --- properties (getters and setters; setters rebuild as described above) ---
    int BarType() const { return barType_; }
    void setBarType(int v);
    QString Code() const { return code_; }
    void setCode(const QString& v);
    QString CommentUp() const { return commentUp_; }
    void setCommentUp(const QString& v);
    int CommentUpLoc() const { return commentUpLoc_; }
    void setCommentUpLoc(int v);
    QString CommentDown() const { return commentDown_; }
    void setCommentDown(const QString& v);
    int CommentDownLoc() const { return commentDownLoc_; }
    void setCommentDownLoc(int v);
    // "A".."D" are taken; any other character becomes "A".
    QChar StartChar() const { return startChar_; }
    void setStartChar(QChar v);
    QChar StopChar() const { return stopChar_; }
    void setStopChar(QChar v);
    bool CD() const { return cd_; }
    void setCD(bool v);
    // Module width in pixels (callers keep to 1..10; not checked).
    int Scale() const { return scale_; }
    void setScale(int v);
    bool SymbolDisp() const { return symbolDisp_; }
    void setSymbolDisp(bool v);
    // Font of all three texts; the component keeps its own copy.
    QFont BarFont() const { return barFont_; }
    void setBarFont(const QFont& v);
    // Colour of the texts (a Windows font carries its colour; a QFont does not). Black.
    QColor BarFontColor() const { return barFontColor_; }
    void setBarFontColor(const QColor& v);
    // Leave the background unfilled (bitmap only). True also sets Match false, BarPicture BMP.
    bool Transparent() const { return transparent_; }
    void setTransparent(bool v);
    QColor BarColor() const { return barColor_; }
    void setBarColor(const QColor& v);
    QColor BackColor() const { return backColor_; }
    void setBackColor(const QColor& v);
    // Width of the symbol area found by the last build.
    int BarWidth() const { return barWidth_; }
    // Bars plus human-readable text; builds may raise it (or set it, postal customer code).
    int BarHeight() const { return barHeight_; }
    void setBarHeight(int v);
    int BarLeft() const { return barLeft_; }
    void setBarLeft(int v);
    int BarTop() const { return barTop_; }
    void setBarTop(int v);
    // Spaces around the bar area; negative values become 0.
    int BarSpaceUp() const { return barSpaceUp_; }
    void setBarSpaceUp(int v);
    int BarSpaceDown() const { return barSpaceDown_; }
    void setBarSpaceDown(int v);
    int BarSpaceLeft() const { return barSpaceLeft_; }
    void setBarSpaceLeft(int v);
    int BarSpaceRight() const { return barSpaceRight_; }
    void setBarSpaceRight(int v);
    // Size the control and the picture to the drawing. False also sets BarPicture BMP;
    // true also sets Transparent false.
    bool Match() const { return match_; }
    void setMatch(bool v);
    // pbarBMP, pbarEMF, pbarWMF; taken only while Match is true.
    int BarPicture() const { return barPicture_; }
    void setBarPicture(int v);
    // Wide-to-narrow ratio in tenths (20..30) for Code 39 .. NEC 2 of 5; not checked.
    int ElementRatio() const { return elementRatio_; }
    void setElementRatio(int v);
    bool BarEnabled() const { return barEnabled_; }
    void setBarEnabled(bool v);
    // The last build drew a symbol.
    bool BarDisped() const { return barDisped_; }
    // Frame thickness in pixels, 0 = none; builds may lower it to what fits.
    int BarFrame() const { return barFrame_; }
    void setBarFrame(int v);

    // The control's size, AutoSize and Stretch (of the picture control this stands for).
    int Width() const { return width_; }
    void setWidth(int v) { width_ = v; }
    int Height() const { return height_; }
    void setHeight(int v) { height_ = v; }
    bool AutoSize() const { return autoSize_; }
    void setAutoSize(bool v);
    bool Stretch() const { return stretch_; }
    void setStretch(bool v) { stretch_ = v; }

    // --- results of the last build ---
    QString SymbolText() const { return symbolText_; }
    // Why the last build drew nothing ("" when it drew): the encoder's reason, an empty code,
    // or a picture too large.
    QString ErrorText() const { return errorText_; }
    // The element pattern of the last successful encoding ("" after a rejected code).
    QString Pattern() const { return QString::fromStdString(pattern_); }

    // --- the picture ---
    // True while the picture holds a metafile (after a successful pbarEMF/pbarWMF build).
    bool PictureIsMetafile() const { return pictureIsMetafile_; }
    // The bitmap (32-bit RGB; with Transparent the background is what it held before). Valid
    // when PictureIsMetafile() is false; may be null before the first build.
    const QImage& Bitmap() const { return bitmap_; }
    // The metafile, in pixels; valid when PictureIsMetafile() is true. Its size is the
    // drawing's plus one in each direction.
    const kv::metafile::Picture& Metafile() const { return metafile_; }
    // Saves the picture: a bitmap as 24-bit BMP (or PNG when the path ends in .png); a
    // metafile as EMF for pbarEMF, placeable WMF for pbarWMF. False when nothing is drawn
    // or the file cannot be written.
    bool SavePicture(const QString& path, QString* error = nullptr) const;

    // --- operations ---
    virtual void RebuildBar();
    // Between BeginUpdate() and the matching EndUpdate() property changes rebuild nothing;
    // EndUpdate() does not rebuild either (the caller's Redraw() does). Calls nest.
    void BeginUpdate() { ++updating_; }
    void EndUpdate() { if (updating_ > 0) --updating_; }
    // Puts the picture on the clipboard in the kind BarPicture names, replacing its
    // contents. When the last build drew nothing the clipboard is emptied and false is
    // returned: a stale or blank picture must not be pasted as if it were the new symbol.
    virtual bool CopyToClipboard();
    virtual void Redraw();
    // Rewrite a UPC code between its UPC-A (11 digits) and UPC-E (7) forms and rebuild.
    virtual void CompressUPC();
    virtual void ExpandUPC();

signals:
    void OnPaintBar(QObject* sender);    // at the start of every build
    void OnPaintedBar(QObject* sender);  // at the end of every build made while enabled

protected:
    virtual void PaintBar();
    virtual void PaintedBar();

public:
    // The surface a build draws on (bitmap or metafile recording); internal.
    class Canvas;

private:
    void DrawBitmap();
    void DrawMetafile();
    void Draw(bool metafile);
    // Where the parts of a picture go, in pixels.
    struct DrawLayout {
        QFont font;
        int bars = 0, textWidth = 0, textHeight = 0, upHeight = 0, downHeight = 0, barsHeight = 0;
        int width = 0, height = 0;
    };
    bool Measure(const std::string& pattern, DrawLayout& l);
    std::unique_ptr<Canvas> MakeCanvas(bool metafile, const DrawLayout& l);
    void DrawBars(Canvas& canvas, const std::string& pattern, const DrawLayout& l);
    void DrawTexts(Canvas& canvas, const DrawLayout& l);
    std::string Encode();
    void DrawFrame(Canvas& canvas, int l, int t, int r, int b);
    bool codeSet() const { return !code_.isEmpty(); }

    int barType_ = kd::cbarJAN;
    QString code_;
    QString commentUp_;
    int commentUpLoc_ = locLeft;
    QString commentDown_;
    int commentDownLoc_ = locLeft;
    QChar startChar_ = u'A';
    QChar stopChar_ = u'A';
    bool cd_ = false;
    int scale_ = 1;
    bool symbolDisp_ = true;
    QFont barFont_;
    QColor barFontColor_ = Qt::black;
    bool transparent_ = false;
    QColor barColor_ = QColor(0, 0, 0);
    QColor backColor_ = QColor(255, 255, 255);
    int barWidth_ = 0;
    int barHeight_ = 105;
    int barLeft_ = 0;
    int barTop_ = 0;
    int barSpaceUp_ = 0;
    int barSpaceDown_ = 0;
    int barSpaceLeft_ = 10;
    int barSpaceRight_ = 10;
    bool match_ = false;
    int barPicture_ = pbarBMP;
    int elementRatio_ = 20;
    bool barEnabled_ = true;
    bool barDisped_ = false;
    int barFrame_ = 0;
    int width_ = 105;
    int height_ = 105;
    bool autoSize_ = false;
    bool stretch_ = false;

    QString symbolText_;
    QString errorText_;
    int updating_ = 0;
    std::string pattern_;
    QImage bitmap_;
    kv::metafile::Picture metafile_;
    bool pictureIsMetafile_ = false;
};
