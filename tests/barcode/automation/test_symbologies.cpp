// Every list of symbologies reads the one table: the window's list and status line, the stored
// CodeType, the automation object's CodeType, the macro's CODE values and the option lines.
#include <QComboBox>
#include <QLabel>
#include <gtest/gtest.h>
#include <utility>
#include <vector>

#include "barcode/app/KodOptions.h"
#include "barcode/app/TKodCode.h"
#include "barcode/automation/AutoMembers.h"
#include "barcode/automation/DdeMacro.h"
#include "barcode/encoders/symbologies.h"
#include "platform/ini/inifile.h"
#include "tests/barcode/app/WindowFixture.h"

using namespace kd::automation;

namespace {

using SymbologyTableTest = kdtest::WindowTest;

// The list has one item per table row, each with the row's list name, in the table's order.
TEST_F(SymbologyTableTest, TheWindowListsTheTableInItsOrder) {
    TKodCode& w = open();
    ASSERT_EQ(w.CdType->count(), kd::kSymbologyCount);
    for (int i = 0; i < kd::kSymbologyCount; ++i)
        EXPECT_EQ(w.CdType->itemText(i), QString::fromUtf8(kd::kSymbologies[i].listName)) << i;
}

TEST_F(SymbologyTableTest, EveryWayInChoosesARowByItsNumber) {
    TKodCode& w = open();
    for (const kd::Symbology& s : kd::kSymbologies) {
        SCOPED_TRACE(s.listName);
        const QString listName = QString::fromUtf8(s.listName);
        // Setting -1 first clears the choice, so each check shows that its own way in made the
        // selection.
        w.setCodeType(-1);
        ASSERT_TRUE(SetAutoProperty(w, "CodeType", s.number));
        EXPECT_EQ(w.CdType->currentText(), listName);
        EXPECT_EQ(GetAutoProperty(w, "CodeType").toInt(), s.number);
        EXPECT_EQ(w.codeType(), s.number);
        w.UpdateModeLabel();
        // The mode label only has to start with the row's mode name.
        EXPECT_TRUE(w.Mode->text().startsWith(QLatin1String(s.modeName))) << w.Mode->text().toStdString();

        for (const char* name : s.macroNames) {
            // Null entries among the macro names are skipped.
            if (!name) continue;
            w.setCodeType(-1);
            RunDdeMacro(w, QStringLiteral("CODE ") + QLatin1String(name));
            EXPECT_EQ(w.CdType->currentText(), listName) << name;
        }

        // The row's option line parses to a CodeType action with the row's number.
        const kd::app::OptionAction a = kd::app::ParseOptionLine(QLatin1String(s.option));
        EXPECT_EQ(a.kind, kd::app::OptionAction::CodeType);
        EXPECT_EQ(a.value, s.number);
    }
    // A number no row has chooses nothing over the automation object.
    w.setCodeType(kd::cbarJAN);
    // 1000 matches no row, so the earlier JAN choice stays.
    SetAutoProperty(w, "CodeType", 1000);
    EXPECT_EQ(w.codeType(), kd::cbarJAN);
}

TEST_F(SymbologyTableTest, TheStoredNumberIsTheRowsNumber) {
    const kd::Symbology& last = kd::kSymbologies[kd::kSymbologyCount - 1];
    // Each pair is a number stored in the settings file and the list text it must show when the
    // window opens.
    for (const auto& [stored, shown] : std::vector<std::pair<int, QString>>{
             {last.number, QString::fromUtf8(last.listName)},
             {kd::cbarCODE39, QStringLiteral("CODE39")},
             {1000, QStringLiteral("UPC")},  // no such row: the default
             // The numbers files of earlier versions hold, written out: a swap in the table shows.
             {0, QStringLiteral("JAN")},
             {1, QStringLiteral("UPC")},
             {2, QStringLiteral("CODE39")},
             {3, QStringLiteral("NW-7")},
             {4, QStringLiteral("ITF")},
             {5, QStringLiteral("CTF")},
             {6, QStringLiteral("IATA")},
             {7, QStringLiteral("MATRIX")},
             {8, QStringLiteral("NEC")},
             {9, QStringLiteral("CUSTOMER")},
             {10, QStringLiteral("CODE128")},
             {11, QStringLiteral("CODE93")},
             {12, QString::fromUtf8("QRｺｰﾄﾞ2")},
         }) {
        {
            kv::ini::IniFile f(dir.filePath("Kodrixcd.ini"));
            f.writeString("Options", "CodeType", QString::number(stored));
            ASSERT_TRUE(f.save(dir.filePath("Kodrixcd.ini")));
        }
        // Each round opens a new window, which reads the file just written.
        TKodCode& k = open();
        EXPECT_EQ(k.CdType->currentText(), shown) << stored;
        // ReallyClose lets the close query go through, and the close writes the settings back.
        k.ReallyClose = true;
        ASSERT_TRUE(k.FormCloseQuery());
        // A number the table knows is written back as it was; an unknown one is written as UPC's
        // number.
        const QString expectedStored = QString::number(kd::SymbologyOf(stored) ? stored : kd::cbarUPC);
        EXPECT_EQ(kv::ini::IniFile(dir.filePath("Kodrixcd.ini")).readString("Options", "CodeType", ""), expectedStored);
        // The window is destroyed, so the next round's open reads the file afresh.
        w.reset();
    }
}

}  // namespace
