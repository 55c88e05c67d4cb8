/*
 * Normalises and checks typed field text. ZenToHan trims it and turns full-width forms half-width;
 * the value is then tested as a number against a digit format, as a string against a CP932 byte
 * limit or a character mask, or as separator-divided fields under a mask, each field going through
 * StrCheck or NumFormatCheck. Every checker rewrites the caller's string through its reference,
 * also when it returns false. GetDayOfWeek reads a fixed-position year, month and day into a day
 * count and a weekday.
 */
#include "main/register/FieldChecks.h"

#include <QLocale>
#include <QStringList>
#include <cmath>
#include <limits>

#include "platform/text/cp932.h"

namespace kp {
namespace {

// The seven characters a typed date or code may be divided by.
bool isSeparator(QChar c) {
    switch (c.unicode()) {
    case u',': case u' ': case u'.': case u'/': case u':': case u'-': case u'\uFF70':
        return true;
    default:
        return false;
    }
}

bool isBlank(QChar c) { return c == u' ' || c == u'\u3000'; }

// Blanks at both ends removed; the full-width blank counts too, since a typist using the
// Japanese input method produces it as easily as the ordinary one.
QString trimBlanks(const QString& s) {
    qsizetype b = 0, e = s.size();
    while (b < e && isBlank(s[b])) ++b;
    while (e > b && isBlank(s[e - 1])) --e;
    return s.mid(b, e - b);
}

// A surrogate pair counts as one character, so "a" followed by an emoji counts 2 against a QString
// size of 3.
qsizetype charCount(const QString& s) {
    qsizetype n = 0;
    for (qsizetype i = 0; i < s.size(); ++i)
        if (!(s[i].isHighSurrogate() && i + 1 < s.size() && s[i + 1].isLowSurrogate())) ++n;
    return n;
}

// The number written at the start of the text (sign, digits, decimal point, digits), blanks
// skipped; 0 when there is none. "12abc" is 12.
double leadingNumber(const QString& s) {
    // Blanks are skipped anywhere, not only in front, so "1 2" reads as 12. A sign after a digit
    // or point, or a second point, ends the number, so "1.2.3" is 1.2.
    QByteArray num;
    bool signSeen = false, dotSeen = false, digitSeen = false;
    for (QChar c : s) {
        if (c == u' ' || c == u'\t' || c == u'\r' || c == u'\n') continue;
        if ((c == u'-' || c == u'+') && !signSeen && !dotSeen && !digitSeen) {
            signSeen = true;
            num += char(c.unicode());
        } else if (c == u'.' && !dotSeen) {
            dotSeen = true;
            num += '.';
        } else if (c >= u'0' && c <= u'9') {
            digitSeen = true;
            num += char(c.unicode());
        } else {
            break;
        }
    }
    if (!digitSeen) return 0;
    return std::strtod(num.constData(), nullptr);
}

// An empty string passes as a run of zeros, which lets NumFormatCheck accept an empty field as 0.
bool isZeroRun(const QString& s) {
    for (QChar c : s)
        if (c != u'0') return false;
    return true;
}

// Decimal with "-" for negatives and no zero before the point between -1 and 1 (".5", "-.25").
QString plainNumber(double d) {
    if (d == 0) return QStringLiteral("0");
    QString s = QString::number(d, 'g', 15);
    if (s.contains(u'e')) return s.toUpper();
    if (s.startsWith(u"0.")) s.remove(0, 1);
    else if (s.startsWith(u"-0.")) s.remove(1, 1);
    return s;
}

// Each "0" of the format is a digit place: the integer part is padded with zeros to the places
// before the point and rounded to the places after it.
QString applyNumberFormat(double d, const QString& plain, const QString& format) {
    if (format.isEmpty()) return plain;
    const qsizetype dot = format.indexOf(u'.');
    const QString intPart = dot < 0 ? format : format.left(dot);
    const int intPlaces = int(intPart.count(u'0'));
    const int decimals = dot < 0 ? 0 : int(format.mid(dot + 1).count(u'0'));
    // The format's zeros are counted wherever they stand: "000.0" with 3.14 rounds to "3.1" and
    // pads to "003.1". The minus goes in front only after the padding.
    QString s = QString::number(std::fabs(d), 'f', decimals);
    const qsizetype intLen = s.indexOf(u'.') < 0 ? s.size() : s.indexOf(u'.');
    if (intLen < intPlaces) s.prepend(QString(intPlaces - intLen, u'0'));
    if (d < 0) s.prepend(u'-');
    return s;
}

int monthLength(int year, int month) {
    static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : kDays[month - 1];
}

// A leading number as a whole number; false when it does not fit.
bool leadingInt(const QString& s, int& out) {
    // nearbyint rounds in the current rounding mode, by default to the nearest with halves to
    // even, so "2.5" gives 2.
    const double d = std::nearbyint(leadingNumber(s));
    if (!std::isfinite(d) || d > std::numeric_limits<int>::max() || d < std::numeric_limits<int>::min())
        return false;
    out = int(d);
    return true;
}

}  // namespace

QString ZenToHan(const QString& value, int mode) {
    QString out = trimBlanks(value);
    for (QChar& c : out) {
        const char16_t u = c.unicode();
        // Printable ASCII and half-width katakana stay as they are; characters not matched below,
        // such as kanji, also stay.
        if ((u >= 0x20 && u <= 0x7E) || (u >= 0xFF61 && u <= 0xFF9F)) continue;
        // Besides the blank and punctuation, full-width digits and letters move down by 0xFEE0, so
        // Ａ (U+FF21) becomes A (U+0041); the long vowel mark U+30FC becomes "-".
        if (u == 0x3000) c = u' ';
        else if (u == 0xFF0C) c = u',';
        else if (u == 0xFF1A) c = u':';
        else if (u == 0xFF0E) c = u'.';
        else if (u == 0xFF0F) c = u'/';
        else if (u == 0xFF0D || u == 0x30FC) c = u'-';
        else if ((u >= 0xFF10 && u <= 0xFF19) || (u >= 0xFF21 && u <= 0xFF3A) || (u >= 0xFF41 && u <= 0xFF5A))
            c = QChar(char16_t(u - 0xFEE0));
    }
    if (mode == 1) return out.toLower();
    if (mode == 2) return out.toUpper();
    return out;
}

int LenByte(const QString& value) {
    // Without a CP932 form a character becomes one "?", so it counts 1.
    return int(kv::text::toCp932Lossy(value).size());
}

bool NumFormatCheck(QString& value, const QString& format, bool noZero, bool noNegative) {
    value = ZenToHan(value, 0);
    const double d = leadingNumber(value);
    // Text with no number at its start is refused unless it is only zeros, so a zero written as
    // "0.0" or "-0" is refused too.
    if (d == 0 && !isZeroRun(value)) return false;
    value = applyNumberFormat(d, plainNumber(d), format);
    // A formatted value longer than its format (one more allowed for the minus) means the integer
    // part outgrew its places: format "00" with 123 gives "123" and is refused.
    if (!format.isEmpty() && value.size() > format.size() + (d < 0 ? 1 : 0)) return false;
    if (noZero && d == 0) return false;
    if (noNegative && d < 0) return false;
    return true;
}

bool NumCheck(QString& value, const QString& format, const QString& defaultText, bool noZero,
              bool noNegative) {
    if (trimBlanks(value).isEmpty() && !defaultText.isEmpty()) value = defaultText;
    bool ok = false;
    const double d = QLocale::c().toDouble(value.trimmed(), &ok);
    // A whole C-locale number is normalised first, so "1e3" arrives as "1000"; otherwise
    // leadingNumber would read it as 1.
    QString work = ok && std::isfinite(d) ? plainNumber(d) : value;
    const bool result = NumFormatCheck(work, format, noZero, noNegative);
    value = work;
    return result;
}

namespace {

// Steps shared by both forms of StrCheck: conversion, refused characters and character class.
bool strCheckStart(QString& value, int mode, int charClass) {
    // Mode 9 only trims blanks; any other mode converts through ZenToHan, with 1 and 2 also
    // changing case.
    value = mode == 9 ? trimBlanks(value) : ZenToHan(value, mode);
    for (QChar c : value)
        if (c == u'\'' || c == u'"' || c == u',' || c == u'\u201D') return false;
    // Class 1 takes ASCII letters and digits only, class 2 refuses any character of two CP932
    // bytes, and class 3 demands two bytes for every character.
    if (charClass == 1) {
        for (QChar c : value)
            if (!((c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9')))
                return false;
    } else if (charClass == 2) {
        if (LenByte(value) > charCount(value)) return false;
    } else if (charClass == 3) {
        if (LenByte(value) != 2 * charCount(value)) return false;
    }
    return true;
}

}  // namespace

bool StrCheck(QString& value, int limitBytes, int mode, int charClass, bool required) {
    if (!strCheckStart(value, mode, charClass)) return false;
    // The limit is in CP932 bytes, so a value of two kanji counts 4.
    if (LenByte(value) > limitBytes) return false;
    return !value.isEmpty() || !required;
}

bool StrCheck(QString& value, const QString& mask, int mode, int charClass, bool required) {
    if (!strCheckStart(value, mode, charClass)) return false;
    // Each "@" of the mask holds one character, so a value of the mask's length stays as it is.
    if (!mask.isEmpty() && charCount(value) != charCount(mask)) return false;
    return !value.isEmpty() || !required;
}

bool FormatCheck(QString& value, const QString& mask, int mode, bool noZero1, bool noZero2,
                 bool noZero3, bool noZero4) {
    QChar sep;
    int sepCount = 0;
    // sep ends as the mask's last separator, while sepCount counts all of them; a mask mixing two
    // kinds is split only at the last kind.
    for (QChar c : mask)
        if (isSeparator(c)) {
            sep = c;
            ++sepCount;
        }
    const bool hasAt = mask.contains(u'@');
    const QStringList maskFields = sepCount ? mask.split(sep) : QStringList{mask};
    const qsizetype used = qMin<qsizetype>(maskFields.size(), 4);

    value = ZenToHan(value, mode);
    QString work = value;
    // Any of the seven separators typed becomes the mask's own, so "12.3.4" against "00/00/00"
    // reads as "12/3/4".
    if (sepCount)
        for (QChar& c : work)
            if (isSeparator(c)) c = sep;

    if (!sepCount || !work.contains(sep)) {
        // Written without separators: cut to the mask's width and divide it as the mask does.
        const qsizetype n = mask.size() - sepCount;
        // Text masks pad with blanks on the right and keep the left part; digit masks pad with
        // zeros on the left and keep the right part. Mask "000-0000" with "123456" gives
        // "0123456", divided into "012-3456".
        if (hasAt) work = (work + QString(qMax<qsizetype>(0, n - work.size()), u' ')).left(n);
        else work = (QString(qMax<qsizetype>(0, n - work.size()), u'0') + work).right(n);
        QString rebuilt;
        qsizetype pos = 0;
        for (qsizetype i = 0; i < used; ++i) {
            rebuilt += work.mid(pos, maskFields[i].size());
            pos += maskFields[i].size();
            if (i < maskFields.size() - 1) rebuilt += sep;
        }
        work = rebuilt;
    }

    QStringList parts = sepCount ? work.split(sep) : QStringList{work};
    QString fields[4];
    for (int i = 0; i < 4 && i < parts.size(); ++i) fields[i] = parts[i];

    const bool noZero[4] = {noZero1, noZero2, noZero3, noZero4};
    const qsizetype m = maskFields.size();
    for (qsizetype i = 0; i < used; ++i) {
        bool text;
        // The first field is text only when the mask starts with "@", the last only when it ends
        // with one, and a middle field whenever it holds one.
        if (i == 0) text = mask.startsWith(u'@');
        else if (i == m - 1) text = mask.endsWith(u'@');
        else text = maskFields[i].contains(u'@');
        // Text fields must be ASCII letters and digits of their mask field's length. Digit fields
        // are formatted by their mask field with negatives refused, so "12/3/4" becomes
        // "12/03/04".
        const bool ok = text ? StrCheck(fields[i], maskFields[i], mode, 1, false)
                             : NumFormatCheck(fields[i], maskFields[i], noZero[i], true);
        if (!ok) return false;
    }

    QString result = fields[0];
    for (int i = 1; i < 4; ++i)
        if (!fields[i].isEmpty()) result += sep + fields[i];
    value = result;
    return true;
}

long GetDayOfWeek(QString& text, int& weekday, QString& englishName, QString& japaneseName) {
    static const char16_t* const kEnglish[7] = {u"Sun", u"Mon", u"Tue", u"Wed", u"Thu", u"Fri", u"Sat"};
    static const char16_t* const kJapanese[7] = {u"日曜日", u"月曜日", u"火曜日", u"水曜日",
                                                  u"木曜日", u"金曜日", u"土曜日"};
    // The outputs are cleared first, so an unreadable year or month returns 0 with them empty.
    weekday = 0;
    englishName.clear();
    japaneseName.clear();
    int year, month, day;
    // The text is read by position: the year from the first four characters, the month from the
    // sixth and seventh, and the day from the last two.
    if (!leadingInt(text.left(4), year) || !leadingInt(text.mid(5, 2), month) ||
        !leadingInt(text.right(2), day) || year < 1 || month < 1 || month > 12)
        return 0;
    const int last = monthLength(year, month);
    // A day past the month's end, or below 1, is set to the last day and written over the text
    // after its first eight characters.
    if (day < 1 || day > last) {
        day = last;
        text = text.left(8) + QStringLiteral("%1").arg(day, 2, 10, QLatin1Char('0'));
    }
    const long y = year - 1;
    // n counts days with the first day of year 1 of the Gregorian calendar as 1, which was a
    // Monday, so n % 7 gives 0 for Sunday as the name tables expect.
    long n = y * 365 + y / 4 - y / 100 + y / 400 + day;
    for (int mo = 1; mo < month; ++mo) n += monthLength(year, mo);
    weekday = int(n % 7);
    englishName = QString::fromUtf16(kEnglish[weekday]);
    japaneseName = QString::fromUtf16(kJapanese[weekday]);
    return n;
}

}  // namespace kp
