/*
 * Tables of typed values check the kp field helpers: width conversion with a case mode, byte
 * counting, number checks against a digit format, a default and zero or sign rules, string checks
 * by byte limit or mask and character class, mask-driven checks of text and number parts, and day
 * numbering by date. Where a helper takes its value by reference, each case also checks the text
 * it leaves, which on the refusals shown stays as typed.
 */
#include <gtest/gtest.h>

#include <QDate>

#include "main/register/FieldChecks.h"

TEST(FieldChecks, ZenToHanAndLenByte) {
    // Mode 0 keeps the letter case, mode 2 raises it and mode 1 lowers it; full-width letters,
    // digits and the hyphen become ASCII in every mode.
    EXPECT_EQ(kp::ZenToHan(QString::fromUtf8("ＡＢｃ１－２"), 0), "ABc1-2");
    EXPECT_EQ(kp::ZenToHan(QString::fromUtf8("ＡＢｃ１－２"), 2), "ABC1-2");
    EXPECT_EQ(kp::ZenToHan(QString::fromUtf8("ＡＢｃ１－２"), 1), "abc1-2");
    // Blanks at both ends are trimmed, and a full-width space inside becomes one ASCII space.
    // Full-width punctuation becomes ASCII, while katakana of either width stays apart from the
    // dash.
    EXPECT_EQ(kp::ZenToHan(QString::fromUtf8(" ｱｲ　ス－パ－，：．／　"), 0),
              QString::fromUtf8("ｱｲ ス-パ-,:./"));
    // The long-vowel mark after katakana is turned into an ASCII hyphen as well.
    EXPECT_EQ(kp::ZenToHan(QString::fromUtf8("データ"), 0), QString::fromUtf8("デ-タ"));

    // ASCII and half-width katakana count one byte; kana, kanji and circled digits count two. So
    // "aあｱ" is 1 + 2 + 1 = 4, and the emoji counts one.
    struct { const char* text; int bytes; } lens[] = {
        {"aあｱ", 4}, {"", 0}, {"表", 2}, {"①", 2}, {"😀", 1}, {"ABC", 3},
    };
    for (const auto& l : lens) {
        SCOPED_TRACE(l.text);
        EXPECT_EQ(kp::LenByte(QString::fromUtf8(l.text)), l.bytes);
    }
}

TEST(FieldChecks, NumCheckTable) {
    struct Case {
        const char* typed;
        const char* format;
        const char* def;
        bool noZero, noNegative;
        bool ok;
        const char* after;
    };
    // "12abc" keeps its leading digits, and "0.5" loses the zero before the point. Blanks,
    // full-width digits and commas go, and an empty value takes the default or else "0". Format
    // "00" pads "5" to "05", while "000" refuses four digits but takes "-123".
    const Case cases[] = {
        {"", "", "", false, false, true, "0"},
        {"abc", "", "", false, false, false, "abc"},
        {"12abc", "", "", false, false, true, "12"},
        {"-3", "", "", false, false, true, "-3"},
        {"-3", "", "", false, true, false, "-3"},
        {"0", "", "", true, false, false, "0"},
        {"1234", "000", "", false, false, false, "1234"},
        {"-123", "000", "", false, false, true, "-123"},
        {"5", "00", "", false, false, true, "05"},
        {"0.5", "", "", false, false, true, ".5"},
        {"-0.25", "", "", false, false, true, "-.25"},
        {" 12 ", "", "", false, false, true, "12"},
        {"１２", "", "", false, false, true, "12"},
        {"1,234", "", "", false, false, true, "1234"},
        {"", "", "7", false, false, true, "7"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        QString v = QString::fromUtf8(c.typed);
        EXPECT_EQ(kp::NumCheck(v, c.format, c.def, c.noZero, c.noNegative), c.ok);
        EXPECT_EQ(v, QString::fromUtf8(c.after));
    }
    // Called directly, a zero that is not a run of zeros is no number.
    QString v = "0.0";
    EXPECT_FALSE(kp::NumFormatCheck(v, "", false, false));
    v = "000";
    EXPECT_TRUE(kp::NumFormatCheck(v, "", false, false));
    EXPECT_EQ(v, "0");
}

TEST(FieldChecks, StrCheckTable) {
    struct Case {
        const char* typed;
        int limit;         // used when mask is null
        const char* mask;
        int mode, charClass;
        bool required;
        bool ok;
    };
    // Class 0 refuses quote marks, and class 1 refuses a comma and a hyphen but takes letters and
    // digits. Class 2 refuses a double quote and full-width kana, and class 3 refuses mixed
    // widths. Limit 4 counts bytes, so two kana pass and three fail.
    const Case cases[] = {
        {"a'b", 10, nullptr, 0, 0, false, false},
        {"a,b", 10, nullptr, 0, 1, false, false},
        {"a\"b", 10, nullptr, 0, 2, false, false},
        {"a”b", 10, nullptr, 0, 0, false, false},
        {"ab-1", 10, nullptr, 0, 1, false, false},
        {"Ab19", 10, nullptr, 0, 1, false, true},
        {"ｱｲｳ", 10, nullptr, 0, 2, false, true},
        {"あい", 10, nullptr, 0, 2, false, false},
        {"あい", 10, nullptr, 0, 3, false, true},
        {"あa", 10, nullptr, 0, 3, false, false},
        {"あいう", 4, nullptr, 0, 0, false, false},
        {"あい", 4, nullptr, 0, 0, false, true},
        {"ab", 0, "@@@", 0, 0, false, false},
        {"abc", 0, "@@@", 0, 0, false, true},
        {"", 10, nullptr, 0, 0, true, false},
        {"", 10, nullptr, 0, 0, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        QString v = QString::fromUtf8(c.typed);
        const bool ok = c.mask ? kp::StrCheck(v, QString(c.mask), c.mode, c.charClass, c.required)
                               : kp::StrCheck(v, c.limit, c.mode, c.charClass, c.required);
        EXPECT_EQ(ok, c.ok);
    }
    // Mode 9 only trims; other modes convert full-width forms and the case.
    QString v = QString::fromUtf8("  ａｂ ");
    EXPECT_TRUE(kp::StrCheck(v, 10, 9, 0, false));
    EXPECT_EQ(v, QString::fromUtf8("ａｂ"));
    v = QString::fromUtf8("  ａｂ ");
    EXPECT_TRUE(kp::StrCheck(v, 10, 2, 0, false));
    EXPECT_EQ(v, "AB");
}

TEST(FieldChecks, FormatCheckWithTextAndNumberFields) {
    QString v = "ab/5";
    // Mode 2 raises the letters, "/" is taken as the separator, and the number part is padded to
    // the mask's three digits.
    EXPECT_TRUE(kp::FormatCheck(v, "@@-000", 2, false, false, false, false));
    EXPECT_EQ(v, "AB-005");
    v = "a-5";
    // One letter for a two-letter part is refused, and the value is left untouched.
    EXPECT_FALSE(kp::FormatCheck(v, "@@-000", 0, false, false, false, false));
    EXPECT_EQ(v, "a-5");
    v = "ab005";  // no separator: divided by the mask's widths
    EXPECT_TRUE(kp::FormatCheck(v, "@@-000", 0, false, false, false, false));
    EXPECT_EQ(v, "ab-005");
}

TEST(FieldChecks, GetDayOfWeekCountsDaysFromYearOneAndClamps) {
    int wd = -1;
    QString en, ja;
    QString t = "0001.01.01";
    // 0001.01.01 is day 1 and a Monday, weekday 1 when Sunday counts as 0.
    EXPECT_EQ(kp::GetDayOfWeek(t, wd, en, ja), 1);
    EXPECT_EQ(wd, 1);
    EXPECT_EQ(en, "Mon");
    EXPECT_EQ(ja, QString::fromUtf8("月曜日"));

    t = "2000.02.29";
    kp::GetDayOfWeek(t, wd, en, ja);
    EXPECT_EQ(t, "2000.02.29");
    t = "1900.02.29";
    // 1900 is no leap year, so February 29 is clamped to the 28th and written back.
    kp::GetDayOfWeek(t, wd, en, ja);
    EXPECT_EQ(t, "1900.02.28");

    // Day numbers and weekdays agree with the proleptic Gregorian calendar of QDate.
    const QDate first(1, 1, 1);
    for (const QDate d : {QDate(1600, 2, 29), QDate(1999, 12, 31), QDate(2024, 1, 5), QDate(2024, 3, 1),
                          QDate(9999, 12, 31)}) {
        SCOPED_TRACE(d.toString(Qt::ISODate).toStdString());
        t = d.toString("yyyy.MM.dd");
        EXPECT_EQ(kp::GetDayOfWeek(t, wd, en, ja), first.daysTo(d) + 1);
        // QDate numbers Monday to Sunday as 1 to 7, so modulo 7 turns Sunday into 0.
        EXPECT_EQ(wd, d.dayOfWeek() % 7);
        EXPECT_EQ(en, QLocale::c().dayName(d.dayOfWeek(), QLocale::ShortFormat));
    }

    t = "2024.13.01";
    // An impossible month returns 0 and clears the weekday and both names.
    EXPECT_EQ(kp::GetDayOfWeek(t, wd, en, ja), 0);
    EXPECT_EQ(wd, 0);
    EXPECT_TRUE(en.isEmpty() && ja.isEmpty());
}
