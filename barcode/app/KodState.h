#pragma once
// What the barcode maker's window holds, as plain values: read from and written to the
// settings file, changed by option lines, and drawn from. The window shows it in its
// controls; a scripted run (one that never shows the window) works on it alone.
#include <QColor>
#include <functional>
#include <QFont>
#include <QString>

#include "barcode/app/KodOptions.h"
#include "barcode/encoders/symbologies.h"

class TBarImage;
class TIniGT;
namespace kd::qr { class QrPictureView; }

namespace kd::app {

// The list sizes and field ranges of the window's controls.
// The code type is a symbology's number (kd::kSymbologies), not its place in the list.
constexpr int kQrCodeType = kd::cbarQR;
constexpr int kThinWidths = 3;
constexpr int kCommentPositions = 2;
constexpr int kCommentAlignments = 3;
constexpr int kQrLevels = 4;
constexpr int kBarHeightRange[2] = {20, 110};
constexpr int kLeftMarginRange[2] = {0, 100};
constexpr int kTopMarginRange[2] = {0, 50};
constexpr int kQrVersionRange[2] = {1, 40};
// A colour as Windows stores it, 0x00BBGGRR.
constexpr int kColourRange[2] = {0, 0xFFFFFF};
// The start and stop fields' length (the other text fields': kFieldMaxLength).
constexpr int kStartStopMaxLength = 1;

// A window placement as the settings file keeps it.
struct KodPlacement {
    int show = 1;
    int x = 0, y = 0, right = 0, bottom = 0;
};

struct KodState {
    int codeType = 1;     // a symbology's number, -1 for none
    int thin = 0;
    bool checkDigit = false;
    bool addCodeChar = false;
    int formType = 1;
    bool formStyle = false;
    bool autoCopy = false;
    int copyKind = 1;     // the marked copy kind: 0 bitmap, 1 enhanced metafile, 2 metafile picture
    bool cbWatch = false;
    int barHeight = 50, leftMargin = 20, topMargin = 5;
    bool trayResident = false;
    bool boxDraw = false;
    bool comment = false;
    int comntPos = 1, comntAl = 1;
    QString comntStr;
    int qrVersion = 4;
    int qrLevel = 2;
    QColor barColor = Qt::black, backColor = Qt::white;
    QString code;         // the code text ("LastStr")
    QString startChar = QStringLiteral("*"), stopChar = QStringLiteral("*");
    QFont font;
    QColor fontColor = Qt::black;
    KodPlacement placement;
    bool placementStored = false;  // the file holds a placement that can be applied
};

// A list index as the window's list keeps it: one outside the list selects nothing.
int ListIndex(int index, int count);
int Clamp(int v, const int (&range)[2]);
QString FieldText(const QString& text, int maxLength = kFieldMaxLength);

// Reads the settings (with `font` as the default font); the picture kind follows the copy
// kind marks as the window's radio items leave them.
KodState ReadKodState(TIniGT& ini, const QFont& font);
// Writes them, in the file's key order. Returns "" when they were, else why not: the file could
// not be written (a full disk, a folder in its place, a file refused when read; nothing written),
// or the comment or the code cannot be kept as it is (CommentStoreRefusal, a character the
// file's encoding cannot hold, bytes that would make the file read as other text or two encodings
// in one; the rest written, the comment or code not, each named with its reason).
QString WriteKodState(TIniGT& ini, const KodState& s);
// What a person is told of a settings write that failed for `reason`.
QString SettingsWriteFailure(const QString& path, const QString& reason);

// One option line's change to the values; false for the lines that act on the window
// (minimise, notification area, exit) or that are handled by the caller (save).
bool ApplyOptionToState(KodState& s, const OptionAction& a);

// Sets up the picture component for a one-dimensional drawing of `s` (between BeginUpdate
// and EndUpdate; the caller redraws).
void SetUpBarImage(TBarImage& image, const KodState& s);

// The outcome of drawing the current state.
struct KodDrawing {
    bool qrOk = false;
    QString qrError;
};
// Draws a QR symbol of `s` into `view`; `status` gets the status bar's text ("" to leave it).
void DrawQrSymbol(const KodState& s, int barPicture, bool autoCopy, kd::qr::QrPictureView& view,
                  KodDrawing& d, QString& status);
// Why the drawing of `s` failed ("" when it did not).
QString DrawingError(const KodState& s, const TBarImage& image, const KodDrawing& d);
bool DrawingOk(const KodState& s, const TBarImage& image, const KodDrawing& d);
// Saves the drawn symbol; ".bmp" or ".emf" (by the picture kind) is appended unless the name
// already ends in it. `redrawQr` draws the QR symbol again in the kind being saved.
bool SaveSymbol(const KodState& s, TBarImage& image, kd::qr::QrPictureView& view, KodDrawing& d,
                const std::function<void()>& redrawQr, const QString& name, QString* error,
                QString* writtenPath);

}  // namespace kd::app
