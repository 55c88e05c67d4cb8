/*
 * Builds a Settings from rows of KEY1, KEY2, value1 and value2 into three views: a hash keyed by
 * KEY1, the 0x1f character and KEY2 for single lookups, every row in read order for groups, and
 * the SYSTEM/USER and SYSTEM/DEPT lists. A declared SettingDef is read by its kind: whole numbers
 * through WholeNumber, other numbers through the leading-number reader. The result is checked
 * against the declared range, and when it fails the number of the fallback text is used. Sound
 * settings are resolved to files inside sound/ of the program folder.
 */
#include "main/data/Settings.h"

#include <QDir>
#include <cmath>
#include <limits>

#include "main/data/Catalogue.h"
#include "main/data/Clock.h"
#include "main/data/TextTables.h"

namespace kp {

Settings Settings::FromRows(const Rows& rows) {
    Settings s;
    for (size_t i = 0; i < rows.size(); ++i) {
        const QString k1 = rows.text(i, 0), k2 = rows.text(i, 1);
        const QString v1 = rows.text(i, 2), v2 = rows.text(i, 3);
        // USER and DEPT rows are also stored in single_ below, so a lookup of either pair gives
        // the last such row.
        if (k1 == QLatin1String("SYSTEM") && k2 == QLatin1String("USER")) s.users_.emplace_back(v1, v2);
        else if (k1 == QLatin1String("SYSTEM") && k2 == QLatin1String("DEPT")) s.depts_.emplace_back(v1, v2);
        // insert replaces an earlier entry for the same pair, so the last row read wins.
        s.single_.insert(key(k1, k2), {v1, v2});
        s.rows_.push_back({k1, Row{k2, v1, v2}});
    }
    return s;
}

Settings Settings::Load(Database& db) { return FromRows(db.query(GetSQL(StmtAllSettings))); }

Settings Settings::Load(Database& db, std::initializer_list<SettingDef> only) {
    Rows all;
    for (const SettingDef& d : only) {
        // One query per declaration. Rows are joined in the order of `only`, and a pair with no
        // row adds nothing.
        Rows rows = db.query(GetSQL(StmtSettingRow, Value(d.key1), Value(d.key2)));
        for (kp::Row& r : rows.rows) all.rows.push_back(std::move(r));
    }
    return FromRows(all);
}

std::vector<Settings::Row> Settings::group(const QString& key1) const {
    std::vector<Row> out;
    for (const auto& [k1, row] : rows_)
        if (k1 == key1) out.push_back(row);
    return out;
}

bool Settings::has(const QString& k1, const QString& k2) const { return single_.contains(key(k1, k2)); }

QString Settings::value(const QString& k1, const QString& k2, const QString& def) const {
    const auto it = single_.constFind(key(k1, k2));
    // A present row with an empty value gives the empty text, not `def`; valueOr covers that case.
    return it == single_.cend() ? def : it->first;
}

QString Settings::valueOr(const QString& k1, const QString& k2, const QString& def) const {
    const QString v = value(k1, k2);
    return v.isEmpty() ? def : v;
}

QString Settings::value2(const QString& k1, const QString& k2, const QString& def) const {
    const auto it = single_.constFind(key(k1, k2));
    return it == single_.cend() ? def : it->second;
}

bool Settings::flag(const QString& k1, const QString& k2) const { return value(k1, k2) == QLatin1String("1"); }

std::optional<long long> Settings::number(const QString& k1, const QString& k2) const {
    bool ok = false;
    // Trimmed, so " 12 " gives 12; "2.5" or "" fails toLongLong and gives nullopt.
    const long long n = value(k1, k2).trimmed().toLongLong(&ok);
    if (!ok) return std::nullopt;
    return n;
}

long long Settings::number(const QString& k1, const QString& k2, long long def) const {
    return number(k1, k2).value_or(def);
}

const std::vector<SettingDef>& SettingsTable() {
    using namespace setting;
    static const std::vector<SettingDef> table = {
        AdminCode, Name1, Name2, Colour0, Colour1, Colour2, Interval, History, FontSize, MaxNum, MaxMsg,
        DigitChk, Refused, Leaving, AnotherWindows, WaitSec, CMethod, IoStart, AutoRead, InputMode, InSound,
        OutSound, Log, Logo, DataRange, StampTime, StampInterval, MsgIn, MsgOut, MsgCIn, MsgCOut, MailNotices,
        NoticeText, TargetStyle, SmtpServer, SmtpPort, PopServer, PopPort, PopUser, PopPassword, MailName,
        MailAddress, MailAuth, MailAuthMd5, MailAuthUser, MailAuthPassword, MailBackground, MailCertification,
        TimeUnit, ReportSpan,
    };
    return table;
}

// Linear search of the table, compared exactly, with case counting.
const SettingDef* FindSetting(const QString& key1, const QString& key2) {
    for (const SettingDef& d : SettingsTable())
        if (key1 == QLatin1String(d.key1) && key2 == QLatin1String(d.key2)) return &d;
    return nullptr;
}

std::optional<long long> WholeNumber(const QString& text) {
    bool ok = false;
    const double d = text.trimmed().toDouble(&ok);
    // "2147483647.4" passes and rounds to 2147483647, "2147483648" is refused, "2.5" gives 2 and
    // "3.5" gives 4.
    if (!ok || !std::isfinite(d) || std::fabs(d) > 2147483647.0) return std::nullopt;
    return static_cast<long long>(std::nearbyint(d));  // halves to the even number
}

namespace {

// The number at the start of a text: whether there is one, and its value (infinite when a double
// cannot hold it: too large, or too close to 0).
struct Leading {
    bool found = false;
    double value = 0;
};

Leading readLeading(const QString& text) {
    const auto blank = [](QChar c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; };
    const auto digit = [](QChar c) { return c >= u'0' && c <= u'9'; };
    QByteArray number;
    qsizetype i = 0;
    const auto skipBlanks = [&] {
        while (i < text.size() && blank(text[i])) ++i;
    };
    const auto at = [&](auto test) {
        skipBlanks();
        return i < text.size() && test(text[i]);
    };
    const auto sign = [&] {
        // The narrowing to char keeps the text, since only ASCII signs and digits pass the tests.
        if (at([](QChar c) { return c == u'+' || c == u'-'; })) number += char(text[i++].unicode());
    };
    const auto digits = [&] {
        int count = 0;
        for (; at(digit); ++count) number += char(text[i++].unicode());
        return count;
    };
    sign();
    int count = digits();
    if (at([](QChar c) { return c == u'.'; })) {
        number += '.';
        ++i;
        count += digits();
    }
    // count holds the digits on both sides of the point, so ".5" and "5." are numbers while "+",
    // "." or "abc" find none.
    if (count == 0) return {};
    // An exponent belongs to the number only with digits after it.
    const qsizetype beforeExponent = i;
    const qsizetype kept = number.size();
    if (at([](QChar c) { return c == u'e' || c == u'E'; })) {
        number += 'e';
        ++i;
        sign();
        // "3e" or "3e+" rolls both the position and the buffer back to before the 'e', so the
        // number read is 3.
        if (digits() == 0) {
            i = beforeExponent;
            number.truncate(kept);
        }
    }
    bool ok = false;
    const double v = number.toDouble(&ok);
    return {true, ok && std::isfinite(v) ? v : std::numeric_limits<double>::infinity()};
}

}  // namespace

std::optional<double> LeadingNumber(const QString& text) {
    const Leading n = readLeading(text);
    if (!n.found || !std::isfinite(n.value)) return std::nullopt;
    return n.value;
}

std::optional<double> LeadingNumberOrZero(const QString& text) {
    const Leading n = readLeading(text);
    // A text with no number gives 0, but a number too large for a double still gives nullopt.
    if (!n.found) return 0.0;
    if (!std::isfinite(n.value)) return std::nullopt;
    return n.value;
}

QString Settings::text(const SettingDef& d) const {
    return value(QLatin1String(d.key1), QLatin1String(d.key2), QLatin1String(d.fallback));
}

bool Settings::flag(const SettingDef& d) const { return text(d) == QLatin1String("1"); }

namespace {
template <class T>
std::optional<T> withinRange(const SettingDef& d, std::optional<T> n) {
    // No range means no check; bounds are inclusive and compared as doubles.
    if (n && d.range && !d.range->contains(static_cast<double>(*n))) return std::nullopt;
    return n;
}

// The number of a number kind's text, before its range is applied.
std::optional<double> numberOfKind(const SettingDef& d, const QString& text) {
    return d.kind == SettingKind::NumberOrZero ? LeadingNumberOrZero(text) : LeadingNumber(text);
}
}  // namespace

std::optional<double> SettingNumber(const SettingDef& d, const QString& text) {
    // Whole kinds need the whole text to be a number: "2.5min" fails for Whole but gives 2.5 for
    // Number.
    if (d.kind != SettingKind::Whole) return withinRange(d, numberOfKind(d, text));
    const auto n = withinRange(d, WholeNumber(text));
    return n ? std::optional<double>(static_cast<double>(*n)) : std::nullopt;
}

double FallbackNumber(const SettingDef& d) {
    // The fallback goes through its own range. StampTime's empty fallback has no number, so it
    // gives 0.
    return SettingNumber(d, QLatin1String(d.fallback)).value_or(0);
}

std::optional<long long> Settings::whole(const SettingDef& d) const {
    // A missing row is caught here; text(d) would otherwise return the fallback and parse that.
    if (!has(d)) return std::nullopt;
    return withinRange(d, WholeNumber(text(d)));
}

long long Settings::wholeOr(const SettingDef& d) const {
    // The fallback is read without the range check, e.g. History's "1" gives 1.
    return whole(d).value_or(WholeNumber(QLatin1String(d.fallback)).value_or(0));
}

std::optional<double> Settings::number(const SettingDef& d) const {
    if (!has(d)) return std::nullopt;
    return withinRange(d, numberOfKind(d, text(d)));
}

double Settings::numberOr(const SettingDef& d) const {
    // As in wholeOr, the fallback's number is not range-checked.
    return number(d).value_or(numberOfKind(d, QLatin1String(d.fallback)).value_or(0));
}

std::optional<long long> Settings::colour(const SettingDef& d) const {
    if (!has(d)) return std::nullopt;
    bool ok = false;
    const long long n = text(d).trimmed().toLongLong(&ok);
    // Only a plain base-10 integer from 0 to 16777215 is accepted; "0xFF" or "-1" gives nullopt.
    if (!ok || n < 0 || n > 0xFFFFFF) return std::nullopt;
    return n;
}

QString Settings::inSoundPath() const { return SoundFilePath(text(setting::InSound), "pikabu.wav"); }
QString Settings::outSoundPath() const { return SoundFilePath(text(setting::OutSound), "piko.wav"); }

QString SoundFilePath(const QString& stored, const QString& defaultName) {
    QString base = stored.trimmed();
    // Cuts at the last separator of either kind, so "C:\x\a.wav" and "x/a.wav" both give "a.wav".
    // "dir/", "." and ".." fall back to the default name, so the result always names a file
    // directly in sound/.
    const qsizetype cut = std::max(base.lastIndexOf('\\'), base.lastIndexOf('/'));
    if (cut >= 0) base = base.mid(cut + 1);
    if (base.isEmpty() || base == QLatin1String(".") || base == QLatin1String("..")) base = defaultName;
    return QDir(ProgramFolder()).filePath(QStringLiteral("sound/") + base);
}

}  // namespace kp
