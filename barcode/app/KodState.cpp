/*
 * Moves the barcode maker's settings between the settings file and KodState, and from KodState
 * into the drawing. ReadKodState falls back to each default for any stored value out of range.
 * ApplyOptionToState then folds parsed option lines into the state, clamping numbers or marking
 * list choices as -1. SetUpBarImage configures a TBarImage for linear symbols, while DrawQrSymbol
 * draws QR codes. DrawingOk, DrawingError and SaveSymbol judge, explain and write whichever
 * picture kind applies. WriteKodState stores the state back and returns every value it had to
 * leave out as one message.
 */
#include "barcode/app/KodState.h"

#include <QDir>
#include <QFileInfo>
#include <climits>

#include "barcode/components/TIniGT.h"
#include "barcode/encoders/encoders.h"
#include "barcode/picture/TBarImage.h"
#include "barcode/qr/qrdraw.h"
#include "barcode/qr/qrencode.h"
#include "platform/metafile/metafile.h"
#include "platform/text/cp932.h"

namespace kd::app {

namespace {

const QString kOptions = QStringLiteral("Options");
const QString kDesktop = QStringLiteral("Desktop");
const QString kWindows = QStringLiteral("Windows");
// This marks a placement key that is missing, so it can be told apart from any stored coordinate.
constexpr int kUnset = INT_MIN;

// An empty text gives QChar(0), which means no start or stop character.
QChar firstChar(const QString& s) { return s.isEmpty() ? QChar(0) : s.at(0); }

}  // namespace

// For a list of 3 entries, indices 0..2 pass and 3 or -1 give -1, which means no selection.
int ListIndex(int index, int count) { return index >= 0 && index < count ? index : -1; }

// Both bounds are inclusive: for a range {1, 9}, 0 gives 1, 12 gives 9, and 5 stays 5.
int Clamp(int v, const int (&range)[2]) { return v < range[0] ? range[0] : v > range[1] ? range[1] : v; }

QString FieldText(const QString& text, int maxLength) { return text.left(maxLength); }

KodState ReadKodState(TIniGT& ini, const QFont& font) {
    KodState s;
    // A stored value outside what its control can hold (edited by hand, or left by another
    // version) is its default, never a value that every later drawing fails on.
    const auto number = [&ini](const char* key, int lowest, int highest, int def) {
        const int v = ini.ReadInteger(kOptions, QLatin1String(key), def);
        // Bounds are inclusive, and the default returned is the caller's current field value.
        return v >= lowest && v <= highest ? v : def;
    };
    const auto text = [&ini](const QString& section, const char* key) {
        const QString v = ini.ReadString(section, QLatin1String(key), QString());
        // A stored text too long for its field reads as empty, not cut.
        return v.size() <= kFieldMaxLength ? v : QString();
    };
    // Paired with EndUpdate before the return, so every read below falls between the two.
    ini.BeginUpdate();
    // A stored type is taken only when SymbologyOf knows it; otherwise the default type stays.
    if (const int stored = ini.ReadInteger(kOptions, QStringLiteral("CodeType"), s.codeType); kd::SymbologyOf(stored))
        s.codeType = stored;
    s.thin = number("ThinWidth", 0, kThinWidths - 1, s.thin);
    s.checkDigit = ini.ReadBool(kOptions, QStringLiteral("CheckDigit"), false);
    s.addCodeChar = ini.ReadBool(kOptions, QStringLiteral("AddCodeChar"), false);
    s.formType = number("FormType", 1, 3, s.formType);
    s.formStyle = ini.ReadBool(kOptions, QStringLiteral("FormStyle"), false);
    s.autoCopy = ini.ReadBool(kOptions, QStringLiteral("AutoCopy"), false);
    // Radio marks: the last one that is on stays marked; none when all are off.
    s.copyKind = -1;
    if (ini.ReadBool(kOptions, QStringLiteral("CopyToMf"), false)) s.copyKind = TBarImage::pbarWMF;
    // CopyToEMf defaults to on, so a file without these keys gives EMF. Because BMP is read last,
    // it wins when several keys are on.
    if (ini.ReadBool(kOptions, QStringLiteral("CopyToEMf"), true)) s.copyKind = TBarImage::pbarEMF;
    if (ini.ReadBool(kOptions, QStringLiteral("CopyToBm"), false)) s.copyKind = TBarImage::pbarBMP;
    s.cbWatch = ini.ReadBool(kOptions, QStringLiteral("CBWatch"), false);
    s.barHeight = number("BarHeight", kBarHeightRange[0], kBarHeightRange[1], s.barHeight);
    s.leftMargin = number("LeftMargin", kLeftMarginRange[0], kLeftMarginRange[1], s.leftMargin);
    s.topMargin = number("TopMargin", kTopMarginRange[0], kTopMarginRange[1], s.topMargin);
    s.trayResident = ini.ReadBool(kOptions, QStringLiteral("TaskTary"), false);
    s.boxDraw = ini.ReadBool(kOptions, QStringLiteral("BoxDraw"), false);
    s.comment = ini.ReadBool(kOptions, QStringLiteral("Comment"), false);
    s.comntPos = number("ComntPos", 0, kCommentPositions - 1, s.comntPos);
    s.comntAl = number("ComntAl", 0, kCommentAlignments - 1, s.comntAl);
    s.comntStr = text(kOptions, "ComntStr");
    s.qrVersion = number("QRVersion", kQrVersionRange[0], kQrVersionRange[1], s.qrVersion);
    s.qrLevel = number("QRErrLebel", 0, kQrLevels - 1, s.qrLevel);
    // Colours are checked as stored integers in kColourRange, then converted; a value out of range
    // keeps the default colour.
    s.barColor = ColorFromWin(number("BarColor", kColourRange[0], kColourRange[1], ColorToWin(s.barColor)));
    s.backColor = ColorFromWin(number("BackColor", kColourRange[0], kColourRange[1], ColorToWin(s.backColor)));
    s.code = text(kDesktop, "LastStr");

    KodPlacement& p = s.placement;
    p.x = ini.ReadInteger(kDesktop, kWindows + ".X", kUnset);
    p.y = ini.ReadInteger(kDesktop, kWindows + ".Y", kUnset);
    p.right = ini.ReadInteger(kDesktop, kWindows + ".XSize", kUnset);
    p.bottom = ini.ReadInteger(kDesktop, kWindows + ".YSize", kUnset);
    // All four keys must be present and span a real area: x=100 with right=100 is not stored.
    s.placementStored = p.x != kUnset && p.y != kUnset && p.right != kUnset && p.bottom != kUnset &&
                        p.right > p.x && p.bottom > p.y;

    // The passed font is the starting point, so an entry ReadFont cannot use leaves it in place.
    s.font = font;
    try {
        ini.ReadFont(kOptions, QStringLiteral("Font"), s.font, s.fontColor);
    } catch (const EConvertError&) {
        // An unreadable font entry leaves the font as it was.
    }
    ini.EndUpdate();
    return s;
}

QString SettingsWriteFailure(const QString& path, const QString& reason) {
    return QStringLiteral("設定ファイル「%1」に設定を保存できません: %2").arg(QDir::toNativeSeparators(path), reason);
}

QString WriteKodState(TIniGT& ini, const KodState& s) {
    // A comment or a code the file cannot keep stays as it was stored, rather than stored changed.
    ini.BeginUpdate();
    // Both checks run before any write, so each decision rests only on the state given.
    const QString commentRefusal = CommentStoreRefusal(s.comntStr, ini.FirstUnsaveable(s.comntStr));
    const QString unsaveableCode = ini.FirstUnsaveable(s.code);
    ini.WriteBool(kOptions, QStringLiteral("TaskTary"), s.trayResident);
    ini.WriteInteger(kOptions, QStringLiteral("CodeType"), s.codeType);
    ini.WriteInteger(kOptions, QStringLiteral("ThinWidth"), s.thin);
    ini.WriteBool(kOptions, QStringLiteral("CheckDigit"), s.checkDigit);
    ini.WriteBool(kOptions, QStringLiteral("AddCodeChar"), s.addCodeChar);
    ini.WriteInteger(kOptions, QStringLiteral("FormType"), s.formType);
    ini.WriteBool(kOptions, QStringLiteral("FormStyle"), s.formStyle);
    ini.WriteBool(kOptions, QStringLiteral("AutoCopy"), s.autoCopy);
    ini.WriteBool(kOptions, QStringLiteral("CopyToMf"), s.copyKind == TBarImage::pbarWMF);
    ini.WriteBool(kOptions, QStringLiteral("CopyToEMf"), s.copyKind == TBarImage::pbarEMF);
    ini.WriteBool(kOptions, QStringLiteral("CopyToBm"), s.copyKind == TBarImage::pbarBMP);
    ini.WriteBool(kOptions, QStringLiteral("CBWatch"), s.cbWatch);
    ini.WriteInteger(kOptions, QStringLiteral("BarHeight"), s.barHeight);
    ini.WriteInteger(kOptions, QStringLiteral("LeftMargin"), s.leftMargin);
    ini.WriteInteger(kOptions, QStringLiteral("TopMargin"), s.topMargin);
    ini.WritePlacement(kDesktop, kWindows, s.placement.show, s.placement.x, s.placement.y,
                       s.placement.right, s.placement.bottom);
    // A code holding a character the file cannot keep is skipped, leaving the stored LastStr as it
    // was.
    if (unsaveableCode.isEmpty()) ini.WriteString(kDesktop, QStringLiteral("LastStr"), s.code);
    ini.WriteFont(kOptions, QStringLiteral("Font"), s.font, s.fontColor);
    ini.WriteBool(kOptions, QStringLiteral("BoxDraw"), s.boxDraw);
    ini.WriteBool(kOptions, QStringLiteral("Comment"), s.comment);
    ini.WriteInteger(kOptions, QStringLiteral("ComntPos"), s.comntPos);
    ini.WriteInteger(kOptions, QStringLiteral("ComntAl"), s.comntAl);
    if (commentRefusal.isEmpty()) ini.WriteString(kOptions, QStringLiteral("ComntStr"), s.comntStr);
    ini.WriteInteger(kOptions, QStringLiteral("QRVersion"), s.qrVersion);
    // A refused level selects none: the stored one stays for the next start.
    if (s.qrLevel >= 0) ini.WriteInteger(kOptions, QStringLiteral("QRErrLebel"), s.qrLevel);
    // When the file cannot be written, only that failure is returned; the refusals below are not
    // reported.
    if (!ini.EndUpdate()) return SettingsWriteFailure(ini.Path(), ini.LastWriteError());
    // Both refusals are told when both happen: each names what stayed unsaved.
    QStringList told;
    if (!commentRefusal.isEmpty())
        told << QStringLiteral("%1。設定ファイル「%2」にコメントは保存していません（ほかの設定は保存しました）")
                    .arg(commentRefusal, QDir::toNativeSeparators(ini.Path()));
    if (!unsaveableCode.isEmpty())
        told << QStringLiteral("コードの文字「%1」は設定ファイルに保存できません。設定ファイル「%2」にコードは保存していません（ほかの設定は保存しました）")
                    .arg(unsaveableCode, QDir::toNativeSeparators(ini.Path()));
    // A value whose bytes the file cannot take as it was read (they would make it read as other
    // text, or two encodings in one) was left out by the write, the rest stored.
    for (const kv::ini::IniFileRefusal& r : ini.Refusals()) {
        // The refused key is matched without regard to case to name what was left out; any other
        // key is named generically.
        const QString what = r.key.compare(QLatin1String("ComntStr"), Qt::CaseInsensitive) == 0 ? QStringLiteral("コメント")
                             : r.key.compare(QLatin1String("LastStr"), Qt::CaseInsensitive) == 0 ? QStringLiteral("コード")
                                                                                                 : QStringLiteral("この値");
        told << QStringLiteral("%1設定ファイル「%2」に%3は保存していません（ほかの設定は保存しました）")
                    .arg(r.reason, QDir::toNativeSeparators(ini.Path()), what);
    }
    // The messages are joined by newlines, and the result is empty when everything was stored.
    return told.join(QLatin1Char('\n'));
}

// Returns false for kinds that are not state fields (save, exit, tray and window actions), so the
// caller handles those itself.
bool ApplyOptionToState(KodState& s, const OptionAction& a) {
    using K = OptionAction::Kind;
    switch (a.kind) {
    // An unknown symbology number becomes -1, not the old type.
    case K::CodeType: s.codeType = kd::SymbologyOf(a.value) ? a.value : -1; return true;
    case K::Thin: s.thin = ListIndex(a.value, kThinWidths); return true;
    case K::CheckDigit: s.checkDigit = a.value != 0; return true;
    case K::CodeChar: s.addCodeChar = a.value != 0; return true;
    case K::BoxDraw: s.boxDraw = a.value != 0; return true;
    // The text is cut to kStartStopMaxLength, and SetUpBarImage later uses only its first
    // character.
    case K::StartChar: s.startChar = FieldText(a.text, kStartStopMaxLength); return true;
    case K::StopChar: s.stopChar = FieldText(a.text, kStartStopMaxLength); return true;
    // A number beyond its field's range would make a picture of any size: kept in range.
    case K::BarHeight: s.barHeight = Clamp(a.value, kBarHeightRange); return true;
    case K::LeftMargin: s.leftMargin = Clamp(a.value, kLeftMarginRange); return true;
    case K::TopMargin: s.topMargin = Clamp(a.value, kTopMarginRange); return true;
    case K::Comment:
        // A comment option sets both the text and the tick, so the comment is drawn.
        s.comntStr = FieldText(a.text);
        s.comment = true;
        return true;
    case K::CommentPos: s.comntPos = ListIndex(a.value, kCommentPositions); return true;
    case K::CommentAlign: s.comntAl = ListIndex(a.value, kCommentAlignments); return true;
    case K::QRVersion: s.qrVersion = a.value; return true;
    case K::QRLevel: s.qrLevel = ListIndex(a.value, kQrLevels); return true;
    case K::CodeText: s.code = FieldText(a.text); return true;
    default: return false;
    }
}

void SetUpBarImage(TBarImage& image, const KodState& s) {
    image.setCode(s.code);
    image.setBarType(s.codeType);
    image.setBarHeight(s.barHeight);
    image.setBarSpaceUp(s.topMargin);
    // The top margin is used for both top and bottom, and the left margin below for both left and
    // right.
    image.setBarSpaceDown(s.topMargin);
    image.setBarSpaceLeft(s.leftMargin);
    image.setBarSpaceRight(s.leftMargin);
    image.setSymbolDisp(s.addCodeChar);
    image.setCD(s.checkDigit);
    image.setStartChar(firstChar(s.startChar));
    image.setStopChar(firstChar(s.stopChar));
    image.setScale(s.thin + 1);
    // Both comments are cleared first, so a comment turned off or moved leaves no stale text.
    image.setCommentUp(QString());
    image.setCommentDown(QString());
    if (s.comment) {
        // The comment's height in pixels at the screen's 96 pixels per inch.
        const int extra = int(s.font.pointSizeF() * 96 / 72);
        // Any position other than 0, including -1 for no selection, puts the comment below the
        // bars.
        if (s.comntPos != 0) {
            image.setCommentDown(s.comntStr);
            image.setBarSpaceDown(extra + s.topMargin);
        } else {
            image.setCommentUp(s.comntStr);
            image.setBarSpaceUp(extra + s.topMargin);
        }
    }
    image.setBarFrame(s.boxDraw ? 3 : 0);
    // With no alignment selected (-1), the image keeps the alignment it already had.
    if (s.comntAl >= 0 && s.comntAl <= 2) {
        image.setCommentUpLoc(s.comntAl);
        image.setCommentDownLoc(s.comntAl);
    }
}

void DrawQrSymbol(const KodState& s, int barPicture, bool autoCopy, kd::qr::QrPictureView& view,
                  KodDrawing& d, QString& status) {
    // The code is counted in CP932 bytes as the QR encoder takes it, so a kanji counts as 2 bytes.
    const qsizetype bytes = kv::text::toCp932Lossy(s.code).size();
    // An empty or oversized code is refused before any drawing; `status` is left untouched and
    // qrError holds the reason.
    if (bytes < 1 || bytes > kd::qr::QrMostBytes()) {
        d.qrOk = false;
        d.qrError = bytes == 0 ? QString::fromStdString(kd::EmptyCodeReason())
                               : QStringLiteral("文字数オーバー: %1バイトあります（最大 %2 バイト）")
                                     .arg(bytes)
                                     .arg(kd::qr::QrMostBytes());
        return;
    }
    kd::qr::QrDrawSettings q;
    q.code = s.code;
    q.version = s.qrVersion;
    q.levelIndex = s.qrLevel;
    q.thinIndex = s.thin;
    q.barColor = s.barColor;
    q.backColor = s.backColor;
    q.barPicture = barPicture;
    q.autoCopy = autoCopy;
    QString text;
    const int r = kd::qr::DrawQRCode(q, view, text);
    if (r == kd::qr::QrEncodeError) {
        text = kd::qr::QrUnencodableReason(q.code, text);
    } else if (r == kd::qr::QrTooLong) {
        // Level indices 0..3 map to L, M, Q and H: index 2 gives "Q". With no level selected, the
        // letter is left empty.
        const QString level = s.qrLevel >= 0 ? QString(QLatin1Char("LMQH"[s.qrLevel])) : QString();
        text += QStringLiteral(": バージョン %1、誤り訂正 %2 には入りません").arg(q.version).arg(level);
    }
    // When there is nothing to draw, the status text stays as it was.
    if (r != kd::qr::QrNothingToDraw) status = text;
    d.qrOk = r == 0;
    d.qrError = r == kd::qr::QrNothingToDraw ? QString::fromStdString(kd::EmptyCodeReason()) : text;
}

bool DrawingOk(const KodState& s, const TBarImage& image, const KodDrawing& d) {
    // QR codes are judged by the flag DrawQrSymbol set; every other type by whether the image
    // displayed its bars.
    return s.codeType == kQrCodeType ? d.qrOk : image.BarDisped();
}

QString DrawingError(const KodState& s, const TBarImage& image, const KodDrawing& d) {
    if (DrawingOk(s, image, d)) return {};
    if (s.codeType == kQrCodeType) return d.qrError;
    const QString reason = image.ErrorText();
    // A failure without a reason of its own still gets a general one.
    return reason.isEmpty() ? QStringLiteral("バーコードを描けません") : reason;
}

bool SaveSymbol(const KodState& s, TBarImage& image, kd::qr::QrPictureView& view, KodDrawing& d,
                const std::function<void()>& redrawQr, const QString& name, QString* error,
                QString* writtenPath) {
    // The picture kind comes from the image's setting, for QR codes as well.
    const bool bitmap = image.BarPicture() == TBarImage::pbarBMP;
    const QString ext = bitmap ? QStringLiteral(".bmp") : QStringLiteral(".emf");
    QString path = name;
    const QString suffix = QFileInfo(name).fileName();
    // A name without a file part would write a hidden ".bmp" or ".emf"; a relative one would
    // land in whatever folder this program runs in, which its caller cannot know.
    QString refusal;
    // This refuses "/tmp/", "/tmp/.", "/tmp/.." and a bare extension such as "/tmp/.BMP".
    if (suffix.isEmpty() || suffix == QLatin1String(".") || suffix == QLatin1String("..") ||
        suffix.compare(ext, Qt::CaseInsensitive) == 0)
        refusal = QStringLiteral("保存するファイルの名前がありません: %1");
    else if (!QDir::isAbsolutePath(name))
        refusal = QStringLiteral("保存するファイルの名前は / で始まるフルパスで指定してください: %1");
    if (!refusal.isEmpty()) {
        if (error) *error = refusal.arg(name);
        return false;
    }
    const qsizetype dot = suffix.lastIndexOf('.');
    // The extension is added unless the last suffix already matches it in any case: "/tmp/a.BMP"
    // stays, and "/tmp/a.png" becomes "/tmp/a.png.bmp".
    if (dot < 0 || suffix.mid(dot).toLower() != ext) path += ext;
    // The final path is reported even if the write fails afterwards.
    if (writtenPath) *writtenPath = path;

    bool ok = false;
    bool drawn = false;
    QString cause;  // why the file could not be written
    if (s.codeType == kQrCodeType) {
        // A QR picture drawn in the other kind is drawn again in the kind being saved,
        // rather than writing an empty picture.
        if (view.picture().isNull() || view.picture().isMetafile() == bitmap) {
            if (!s.code.isEmpty()) redrawQr();
        }
        const kd::qr::QrPicture& pic = view.picture();
        // A file is written only when the QR drawing succeeded and, after any redraw, is of the
        // kind being saved.
        drawn = d.qrOk && !pic.isNull() && pic.isMetafile() != bitmap;
        if (drawn) ok = bitmap ? pic.save(path, &cause) : kv::metafile::saveEmf(pic.metafile(), path, &cause);
    } else {
        drawn = image.BarDisped() && image.PictureIsMetafile() != bitmap;
        if (drawn) {
            ok = bitmap ? image.SavePicture(path, &cause) : kv::metafile::saveEmf(image.Metafile(), path, &cause);
        }
    }
    // The two failures are worded differently: a drawn symbol that could not be written, and a
    // symbol that was never drawn, which names the drawing's error.
    if (!ok && error) {
        if (drawn) {
            *error = QStringLiteral("ファイルに書き込めません: %1").arg(QDir::toNativeSeparators(path));
            if (!cause.isEmpty()) *error += QStringLiteral("（%1）").arg(cause);
        } else {
            // Nothing to save: say why the symbol was not drawn.
            const QString why = DrawingError(s, image, d);
            *error = QStringLiteral("保存するバーコードがありません: %1%2")
                         .arg(QDir::toNativeSeparators(path), why.isEmpty() ? QString() : QStringLiteral("（%1）").arg(why));
        }
    }
    return ok;
}

}  // namespace kd::app
