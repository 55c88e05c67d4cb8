/*
 * Maps the automation interface's property names onto the main window's controls. A fixed table
 * gives each name and whether it carries a string, and the lookup runs through that table. Getters
 * read the controls directly. Setters first check the value's type against the table flag, then
 * check ranges: an out-of-range integer is ignored but still returns true. Execute turns automatic
 * copy on and draws through the window's usual click path. A failed drawing empties the clipboard
 * and builds a message from the chosen code type and the window's last drawing error.
 */
#include "barcode/automation/AutoMembers.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>

#include "barcode/app/KodOptions.h"
#include "barcode/app/TKodCode.h"
#include "barcode/components/TIniGT.h"
#include "barcode/components/TSkyGroupCheckBox.h"
#include "barcode/components/TWinSpinEdit.h"
#include "barcode/encoders/symbologies.h"
#include "barcode/picture/TBarImage.h"
#include "platform/clipboard/clipboard.h"

namespace kd::automation {

namespace {

bool InRange(int v, int lo, int hi) { return v >= lo && v <= hi; }

// A font's size in points; a font sized in pixels counts at the screen's 96 per inch.
int PointSizeOf(const QFont& f) {
    if (f.pointSize() > 0) return f.pointSize();
    // Adding 48, half of 96, rounds to the nearest point: 16 px gives (1152+48)/96 = 12 pt, and 20
    // px gives 1488/96 = 15 pt.
    if (f.pixelSize() > 0) return (f.pixelSize() * 72 + 48) / 96;
    // A font with neither size set reports 0, so FontSize reads 0.
    return 0;
}

}  // namespace

const std::vector<AutoProperty>& AutoProperties() {
    // Built once on first use; the text flag is what SetAutoProperty uses to decide whether a
    // value must be a QString or an int.
    static const std::vector<AutoProperty> props = {
        {"Code", true},        {"CodeType", false},     {"BarScale", false},   {"BoxDraw", false},
        {"QRVersion", false},  {"QRErrLevel", false},   {"AddCodeChar", false}, {"AddComment", false},
        {"FontName", true},    {"Comment", true},       {"CommentPos", false}, {"CommentAlign", false},
        {"Height", false},     {"HMargin", false},      {"VMargin", false},    {"CopyType", false},
        {"Visible", false},    {"FontSize", false},     {"BarColor", false},   {"BackColor", false},
    };
    return props;
}

const AutoProperty* FindAutoProperty(const QString& name) {
    // Exact, case-sensitive match, so "code" is not found and SetAutoProperty returns false for
    // it.
    for (const AutoProperty& p : AutoProperties())
        if (name == QLatin1String(p.name)) return &p;
    return nullptr;
}

// Names are compared case-sensitively; an unknown name falls through to an invalid QVariant.
QVariant GetAutoProperty(TKodCode& w, const QString& n) {
    if (n == "Code") return w.EditCode->text();
    if (n == "CodeType") return w.codeType();
    // A combo box with nothing selected reports -1 here, outside the 0..2 range the setter
    // accepts.
    if (n == "BarScale") return w.ThinWd->currentIndex();
    if (n == "BoxDraw") return w.BoxDraw->isChecked() ? 1 : 0;
    if (n == "QRVersion") return int(w.QRVer->Value());
    if (n == "QRErrLevel") return w.QRErr->currentIndex();
    if (n == "AddCodeChar") return w.AddCodeChar->isChecked() ? 1 : 0;
    if (n == "AddComment") return w.Comnt->isChecked() ? 1 : 0;
    if (n == "FontName") return w.BarImage1->BarFont().family();
    if (n == "Comment") return w.ComntStr->text();
    if (n == "CommentPos") return w.ComntPos->currentIndex();
    if (n == "CommentAlign") return w.ComntAl->currentIndex();
    if (n == "Height") return int(w.BarHeight->Value());
    if (n == "HMargin") return int(w.LeftMargin->Value());
    if (n == "VMargin") return int(w.TopMargin->Value());
    if (n == "CopyType") return w.BarImage1->BarPicture();
    // Reports the flag, not whether the window is currently visible.
    if (n == "Visible") return w.ShowMainForm ? 1 : 0;
    if (n == "FontSize") return PointSizeOf(w.BarImage1->BarFont());
    if (n == "BarColor") return ColorToWin(w.BarImage1->BarColor());
    if (n == "BackColor") return ColorToWin(w.BarImage1->BackColor());
    return {};
}

bool SetAutoProperty(TKodCode& w, const QString& n, const QVariant& value, QString* refusal) {
    const AutoProperty* p = FindAutoProperty(n);
    if (!p) return false;
    if (p->text) {
        // No conversion is tried: an int, or a string held as another type, is refused for a text
        // property.
        if (value.metaType().id() != QMetaType::QString) return false;
        const QString s = value.toString();
        if (n == "Code" || n == "Comment") {
            // Checked before any control changes, so a refused value leaves the window untouched.
            if (QString why = kd::app::FieldLengthRefusal(n == "Comment", s.size()); !why.isEmpty()) {
                if (refusal) *refusal = why;
                return false;
            }
        }
        if (n == "Code") {
            w.EditCode->setText(s);
        } else if (n == "Comment") {
            w.ComntStr->setText(s);
        } else if (n == "FontName") {
            QFont f = w.BarImage1->BarFont();
            f.setFamily(s);
            w.BarImage1->setBarFont(f);
        }
        return true;
    }
    // A double or a string holding digits is refused, even when its value would fit.
    if (value.metaType().id() != QMetaType::Int) return false;
    const int v = value.toInt();
    if (n == "CodeType") {
        // Only the list's selection: the window's QR controls stay as they are.
        if (kd::SymbologyOf(v)) w.setCodeType(v);
    } else if (n == "BarScale") {
        if (InRange(v, 0, 2)) w.ThinWd->setCurrentIndex(v);
    } else if (n == "BoxDraw") {
        w.BoxDraw->setChecked(v != 0);
    } else if (n == "QRVersion") {
        // 0..40 inclusive; values outside that are ignored and the call still reports success.
        if (InRange(v, 0, 40)) w.QRVer->setValue(v);
    } else if (n == "QRErrLevel") {
        if (InRange(v, 0, 3)) w.QRErr->setCurrentIndex(v);
    } else if (n == "AddCodeChar") {
        w.AddCodeChar->setChecked(v != 0);
    } else if (n == "AddComment") {
        w.Comnt->setChecked(v != 0);
    } else if (n == "CommentPos") {
        if (InRange(v, 0, 1)) w.ComntPos->setCurrentIndex(v);
    } else if (n == "CommentAlign") {
        if (InRange(v, 0, 2)) w.ComntAl->setCurrentIndex(v);
    } else if (n == "Height") {
        if (InRange(v, 0, 200)) w.BarHeight->setValue(v);
    } else if (n == "HMargin") {
        if (InRange(v, 0, 100)) w.LeftMargin->setValue(v);
    } else if (n == "VMargin") {
        if (InRange(v, 0, 100)) w.TopMargin->setValue(v);
    } else if (n == "CopyType") {
        // Passed on without a range check here.
        w.SetCopyKind(v);
    } else if (n == "Visible") {
        // Changes only the flag; AutoShow is what actually shows or hides the window.
        w.ShowMainForm = v != 0;
    } else if (n == "FontSize") {
        // A size that no font can have is left alone.
        if (v > 0) {
            QFont f = w.BarImage1->BarFont();
            f.setPointSize(v);
            w.BarImage1->setBarFont(f);
        }
    } else if (n == "BarColor") {
        w.BarImage1->setBarColor(ColorFromWin(v));
    } else if (n == "BackColor") {
        w.BarImage1->setBackColor(ColorFromWin(v));
    }
    return true;
}

void AutoShow(TKodCode& w, int mode) { w.Show(mode); }

bool AutoExecute(TKodCode& w, QString* error) {
    // With automatic copy on, a successful drawing reaches the clipboard through
    // BarImage1PaintedBar, or through the copy flag handed to DrawQrSymbol for QR.
    w.AutoCopy->setChecked(true);
    w.RB_Click();
    if (w.lastDrawOk()) return true;
    kv::clipboard::Clear();
    if (error)
        *error = QStringLiteral("The code \"%1\" cannot be drawn as %2: %3; the clipboard was emptied.")
                     .arg(w.EditCode->text(), w.CdType->currentText(), w.lastDrawError());
    return false;
}

// Any error text from SaveToFile is dropped; only the 1 or 0 result is returned.
int AutoSaveFile(TKodCode& w, const QString& fileName) { return w.SaveToFile(fileName) ? 1 : 0; }

}  // namespace kd::automation
