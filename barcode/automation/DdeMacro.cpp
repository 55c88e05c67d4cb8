#include "barcode/automation/DdeMacro.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRegularExpression>

#include "barcode/app/KodOptions.h"
#include "barcode/app/TKodCode.h"
#include "barcode/components/TClipboardWatcher.h"
#include "barcode/components/TIniGT.h"
#include "barcode/components/TSkyGroupCheckBox.h"
#include "barcode/components/TWinSpinEdit.h"
#include "barcode/encoders/symbologies.h"
#include "barcode/picture/TBarImage.h"

namespace kd::automation {

using kd::app::AsciiUpper;

namespace {

bool Number(const QString& value, int& n) { return kd::app::NumberFrom(value, 1, n); }

// Blanks and control characters off both ends.
QString TrimControls(const QString& s) {
    qsizetype a = 0, b = s.size();
    while (a < b && s.at(a).unicode() <= 32) ++a;
    while (b > a && s.at(b - 1).unicode() <= 32) --b;
    return s.mid(a, b - a);
}

int CodeNumber(const QString& v) { return kd::SymbologyOfMacroName(v.toStdString()); }

int Flag(const QString& v) {
    if (v == "TRUE" || v == "1") return 1;
    if (v == "FALSE" || v == "0") return 0;
    return -1;
}

// One "KEY VALUE" line. `original` is the line before upper-casing (for SAVE).
void ApplyLine(TKodCode& w, const QString& key, const QString& value, const QString& originalValue) {
    int n = 0;
    if (key == "CODE") {
        const int number = CodeNumber(value);
        if (number >= 0) w.setCodeType(number);
        w.BarImage1->setBarType(w.codeType());
    } else if (key == "THIN") {
        if (value == "1" || value == "2" || value == "3") w.ThinWd->setCurrentIndex(value.toInt() - 1);
    } else if (key == "CHECKDIGIT") {
        if (const int f = Flag(value); f >= 0) w.CHB1->setChecked(f == 1);
    } else if (key == "STARTCHAR") {
        w.Edit2->setText(value);
    } else if (key == "STOPCHAR") {
        w.Edit3->setText(value);
    } else if (key == "VISIBLE") {
        // Only the flags and the icon: the window itself is neither shown nor hidden now.
        w.SetTrayResident(value == "FALSE");
    } else if (key == "WRITE") {
        // The drawing sets the code on the picture and holds Busy while it draws.
        w.EditCode->setText(TrimControls(value));
        w.RB_Click();
    } else if (key == "POKE") {
        // Drawing on a device context named by a number from another process has no
        // counterpart here; the line is accepted and nothing is touched.
    } else if (key == "CODECHAR") {
        if (const int f = Flag(value); f >= 0) w.AddCodeChar->setChecked(f == 1);
    } else if (key == "HEIGHT") {
        // Kept in the field's range: a number beyond it would make a picture of any size.
        if (Number(value, n)) w.BarHeight->setValue(w.BarHeight->CheckValue(n));
    } else if (key == "LEFTMARGIN") {
        if (Number(value, n)) w.LeftMargin->setValue(w.LeftMargin->CheckValue(n));
    } else if (key == "TOPMARGIN") {
        if (Number(value, n)) w.TopMargin->setValue(w.TopMargin->CheckValue(n));
    } else if (key == "COPYTYPE") {
        w.SetCopyKind(value == "WMF" ? TBarImage::pbarWMF
                      : value == "BMP" ? TBarImage::pbarBMP
                                       : TBarImage::pbarEMF);
    } else if (key == "COMMENT") {
        w.ComntStr->setText(value);
    } else if (key == "COMMENTPOS") {
        w.ComntPos->setCurrentIndex(value == "TOP" ? 0 : 1);
    } else if (key == "COMMENTALIGN") {
        w.ComntAl->setCurrentIndex(value == "LEFT" ? 0 : value == "CENTER" ? 1 : 2);
    } else if (key == "QRVER") {
        if (Number(value, n) && n >= 1 && n <= 40) w.QRVer->setValue(n);
    } else if (key == "QRERR") {
        static const QStringList levels = {"L", "M", "Q", "H"};
        if (const qsizetype i = levels.indexOf(value); i >= 0) w.QRErr->setCurrentIndex(int(i));
    } else if (key == "BARCOL") {
        if (Number(value, n)) w.BarImage1->setBarColor(ColorFromWin(n));
    } else if (key == "BACKCOL") {
        if (Number(value, n)) w.BarImage1->setBackColor(ColorFromWin(n));
    } else if (key == "SAVE") {
        // File names keep their letter case: this file system tells "a.bmp" from "A.BMP".
        if (!originalValue.isEmpty()) w.SaveToFile(originalValue);
    }
}

}  // namespace

QStringList DdeLines(const QString& command) {
    if (command.isEmpty()) return {};
    static const QRegularExpression breaks(QStringLiteral("\r\n|\n|\r"));
    QStringList lines = command.split(breaks);
    if (lines.size() > 1 && lines.last().isEmpty()) lines.removeLast();
    return lines;
}

DdeOutcome RunDdeMacro(TKodCode& w, const QString& command) {
    DdeOutcome out;
    const QStringList lines = DdeLines(command);
    if (lines.isEmpty()) return out;

    w.ClipboardWatcher1->setOnChange(nullptr);
    w.Comnt->setChecked(false);
    const bool autoCopy = w.AutoCopy->isChecked();
    w.AutoCopy->setChecked(true);

    for (const QString& line : lines) {
        const QString upper = AsciiUpper(line);
        if (upper == QLatin1String("CLOSE")) {
            out.closeAsked = true;
            break;
        }
        const qsizetype blank = upper.indexOf(QLatin1Char(' '));
        if (blank < 0) {
            out.stoppedEarly = true;
            break;
        }
        ApplyLine(w, upper.left(blank), upper.mid(blank + 1), line.mid(blank + 1));
        ++out.applied;
    }

    w.AutoCopy->setChecked(autoCopy);
    TKodCode* window = &w;
    w.ClipboardWatcher1->setOnChange([window](QObject*) { window->ClipboardWatcher1Change(); });
    return out;
}

void DdeClose(TKodCode& w) {
    w.ReallyClose = true;
    w.FormCloseQuery();
}

}  // namespace kd::automation
