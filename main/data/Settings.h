#pragma once
// The settings rows of table Ini, read once (statement 8) and looked up by KEY1/KEY2, and the
// settings table: every KEY1/KEY2 setting any screen reads, declared once with how it is parsed
// and what a missing or unreadable value gives. Later rows of a duplicated pair win, as the rows
// come ordered by KEY2 and each overwrites.
#include <QHash>
#include <QString>
#include <array>
#include <initializer_list>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

#include "main/data/Database.h"

namespace kp {

enum class SettingKind {
    Flag,    // on only when the value is exactly "1"
    Whole,   // a whole number (a decimal text rounded to the even whole number)
    Number,  // the leading number of the text ("2.5min" is 2.5); none makes it unreadable
    NumberOrZero,  // the leading number of the text; a text that starts with none counts as 0
    Colour,  // a colour number from 0 to 0xFFFFFF, red in the lowest byte
    Text,    // the text as stored
};

// The values a number setting may hold, bounds included. Its readers take a value outside them
// as unreadable (the fallback), its writer refuses one, and its box on the settings screen shows
// and fills by them.
// What becomes of an emptied value.
enum class EmptyFill {
    Refused,   // refused as no number
    Fallback,  // stored as the fallback
    // Given the minutes of the chosen time unit (SYSTEM/TIMEUNIT) by the settings screen, which
    // names it as the default; the writer, knowing no unit, refuses it.
    TimeUnitMinutes,
};
struct SettingRange {
    double low, high;
    EmptyFill empty;
    bool contains(double v) const { return v >= low && v <= high; }
};
inline constexpr double kNoLimit = std::numeric_limits<double>::infinity();

struct SettingDef {
    const char* key1;
    const char* key2;
    SettingKind kind;
    const char* fallback;  // the value a missing row (or, for numbers, an unreadable one) gives
    std::optional<SettingRange> range{};  // whole and number kinds only
};

namespace setting {
// Site and station
inline constexpr SettingDef AdminCode{"SYSTEM", "PASSWORD", SettingKind::Text, ""};
inline constexpr SettingDef Name1{"SYSTEM", "NAME1", SettingKind::Text, ""};
inline constexpr SettingDef Name2{"SYSTEM", "NAME2", SettingKind::Text, ""};  // the place of new stays
inline constexpr SettingDef Colour0{"SYSTEM", "COLOR0", SettingKind::Colour, ""};
inline constexpr SettingDef Colour1{"SYSTEM", "COLOR1", SettingKind::Colour, ""};
inline constexpr SettingDef Colour2{"SYSTEM", "COLOR2", SettingKind::Colour, ""};
// Minutes before the same person is recorded again, days of history at the station, and the
// point size of the station's greeting line.
inline constexpr SettingDef Interval{"SYSTEM", "INTERVAL", SettingKind::NumberOrZero, "0", SettingRange{0, 9999, EmptyFill::Refused}};
inline constexpr SettingDef History{"SYSTEM", "HISTORY", SettingKind::Whole, "1", SettingRange{1, kNoLimit, EmptyFill::Fallback}};
inline constexpr SettingDef FontSize{"SYSTEM", "FONTSIZE", SettingKind::Number, "18", SettingRange{1, 500, EmptyFill::Fallback}};
inline constexpr SettingDef MaxNum{"SYSTEM", "MAXNUM", SettingKind::Whole, "0", SettingRange{0, kNoLimit, EmptyFill::Refused}};  // 0: no limit
inline constexpr SettingDef MaxMsg{"SYSTEM", "MAXMSG", SettingKind::Text, ""};
inline constexpr SettingDef DigitChk{"SYSTEM", "DIGITCHK", SettingKind::Whole, "0"};
inline constexpr SettingDef Refused{"SYSTEM", "REFUSED", SettingKind::Flag, "0"};
inline constexpr SettingDef Leaving{"SYSTEM", "LEAVING", SettingKind::Flag, "0"};
inline constexpr SettingDef AnotherWindows{"SYSTEM", "ANOTHERWINDOWS", SettingKind::Flag, "0"};
inline constexpr SettingDef WaitSec{"SYSTEM", "WAITSEC", SettingKind::Whole, "0", SettingRange{0, kNoLimit, EmptyFill::Refused}};
inline constexpr SettingDef CMethod{"SYSTEM", "CMETHOD", SettingKind::Flag, "0"};
inline constexpr SettingDef IoStart{"SYSTEM", "IOSTART", SettingKind::Flag, "0"};
inline constexpr SettingDef AutoRead{"SYSTEM", "AUTO", SettingKind::Whole, "0"};
inline constexpr SettingDef InputMode{"SYSTEM", "INPUTMODE", SettingKind::Text, ""};
inline constexpr SettingDef InSound{"SYSTEM", "INSOUND", SettingKind::Text, ""};
inline constexpr SettingDef OutSound{"SYSTEM", "OUTSOUND", SettingKind::Text, ""};
inline constexpr SettingDef Log{"SYSTEM", "LOG", SettingKind::Text, ""};
inline constexpr SettingDef Logo{"SYSTEM", "LOGO", SettingKind::Text, ""};
inline constexpr SettingDef DataRange{"SYSTEM", "DATARANGE", SettingKind::Text, ""};
// Points: minutes a point stands for (none: no points) and the minutes of leeway, which may be
// negative (a longer stay before the first point) or more than TIME.
inline constexpr SettingDef StampTime{"STAMP", "TIME", SettingKind::Number, "", SettingRange{0, kNoLimit, EmptyFill::TimeUnitMinutes}};
inline constexpr SettingDef StampInterval{"STAMP", "INTERVAL", SettingKind::Number, "0", SettingRange{-kNoLimit, kNoLimit, EmptyFill::Fallback}};
// Greetings
inline constexpr SettingDef MsgIn{"MESSAGE", "IN", SettingKind::Text, ""};
inline constexpr SettingDef MsgOut{"MESSAGE", "OUT", SettingKind::Text, ""};
inline constexpr SettingDef MsgCIn{"MESSAGE", "CIN", SettingKind::Text, ""};
inline constexpr SettingDef MsgCOut{"MESSAGE", "COUT", SettingKind::Text, ""};
// Notices
inline constexpr SettingDef MailNotices{"INFORMATION", "MAIL", SettingKind::Flag, "0"};
inline constexpr SettingDef NoticeText{"INFORMATION", "MESSAGE", SettingKind::Text, ""};
inline constexpr SettingDef TargetStyle{"TARGET", "STYLE", SettingKind::Text, ""};
// Mail server
inline constexpr SettingDef SmtpServer{"MAIL", "SMTPSERVER", SettingKind::Text, ""};
inline constexpr SettingDef SmtpPort{"MAIL", "SMTPPORT", SettingKind::Text, ""};
inline constexpr SettingDef PopServer{"MAIL", "POPSERVER", SettingKind::Text, ""};
inline constexpr SettingDef PopPort{"MAIL", "POPPORT", SettingKind::Text, ""};
inline constexpr SettingDef PopUser{"MAIL", "POPUSER", SettingKind::Text, ""};
inline constexpr SettingDef PopPassword{"MAIL", "POPPPASSWORD", SettingKind::Text, ""};
inline constexpr SettingDef MailName{"MAIL", "NAME", SettingKind::Text, ""};
inline constexpr SettingDef MailAddress{"MAIL", "ADDRESS", SettingKind::Text, ""};
inline constexpr SettingDef MailAuth{"MAIL", "AUTH", SettingKind::Whole, "0"};
inline constexpr SettingDef MailAuthMd5{"MAIL", "AUTHMD5", SettingKind::Whole, "0"};
inline constexpr SettingDef MailAuthUser{"MAIL", "AUTHUSER", SettingKind::Text, ""};
inline constexpr SettingDef MailAuthPassword{"MAIL", "AUTHPASSWORD", SettingKind::Text, ""};
inline constexpr SettingDef MailBackground{"MAIL", "HIDOUKI", SettingKind::Flag, "0"};
inline constexpr SettingDef MailCertification{"MAIL", "CERTIFICATION", SettingKind::Text, ""};
// Lists and reports
inline constexpr SettingDef TimeUnit{"DATA", "TIMEUNIT", SettingKind::Text, ""};
inline constexpr SettingDef ReportSpan{"DATA", "REPORTSPAN", SettingKind::Text, ""};

// The visit purposes' names: TARGET/00001 ... (value1; VisitPurpose.h), beside TargetStyle.
inline constexpr const char* PurposeGroup = "TARGET";

// The label texts: the site's own names for thirteen menu buttons and six person fields, each
// value2 of its row; value1 is the designed caption, also the name a new database starts with.
struct LabelRow {
    const char* key1;
    const char* key2;
    const char* caption;
};
inline constexpr std::array<LabelRow, 19> LabelRows = {{
    {"MENULABEL", "0001", "入退室"},
    {"MENULABEL", "0002", "権限設定"},
    {"MENULABEL", "0003", "在籍者"},
    {"MENULABEL", "0004", "ﾒﾝﾊﾞｰ"},
    {"MENULABEL", "0005", "基本設定"},
    {"MENULABEL", "0006", "ﾒｰﾙ送信"},
    {"MENULABEL", "0007", "在室時間"},
    {"MENULABEL", "0008", "ﾗﾍﾞﾙ設定"},
    {"MENULABEL", "0009", "ログアウト"},
    {"MENULABEL", "0010", "カード読込"},
    {"MENULABEL", "0011", "カード読込　停止"},
    {"MENULABEL", "0012", "登録"},
    {"MENULABEL", "0013", "ｸﾞﾙｰﾌﾟ"},
    {"DATALABEL", "0001", "氏名(2)"},
    {"DATALABEL", "0002", "備考(1)"},
    {"DATALABEL", "0003", "備考(2)"},
    {"DATALABEL", "0004", "備考(3)"},
    {"DATALABEL", "0005", "備考(4)"},
    {"DATALABEL", "0006", "備考(5)"},
}};
// The first two, whose rows the presence list's headers go by.
inline constexpr const LabelRow& InOutLabel = LabelRows[0];
inline constexpr const LabelRow& RightsLabel = LabelRows[1];
}  // namespace setting

// A decimal text as a whole number, halves to the even number; nullopt when it is no number or
// beyond 32 bits.
std::optional<long long> WholeNumber(const QString& text);
// The number at the start of a text, as a typed count of minutes is read: blanks are skipped,
// then a sign, digits, a decimal point and an exponent are taken as far as they form a number
// ("30分" is 30, "+5" is 5, "1e3" is 1000, "3e" is 3). nullopt when the text starts with no number
// (full-width digits are none) or a double cannot hold the number ("1e999", "1e-999").
std::optional<double> LeadingNumber(const QString& text);
// The same, with 0 for a text that starts with no number (the empty text included).
std::optional<double> LeadingNumberOrZero(const QString& text);

// A whole or number setting's text as its readers take it: the number of its kind, nullopt when
// the text has none or the declared range does not hold it.
std::optional<double> SettingNumber(const SettingDef& d, const QString& text);
// The number a whole or number setting's fallback stands for (0 when it is none).
double FallbackNumber(const SettingDef& d);

// Every declared setting, once each.
const std::vector<SettingDef>& SettingsTable();
// The declaration of a pair (exact, case counts); null when it is not declared.
const SettingDef* FindSetting(const QString& key1, const QString& key2);

class Settings {
public:
    static Settings FromRows(const Rows& rows);  // rows of statement 8: KEY1, KEY2, value1, value2
    static Settings Load(Database& db);          // runs statement 8
    static Settings Load();                      // the same on the program's connection
    // Only the rows of the given settings (statement 36 each): for reads on every pass.
    static Settings Load(Database& db, std::initializer_list<SettingDef> only);

    bool has(const QString& key1, const QString& key2) const;
    // value1 of the pair; `def` when the row is missing.
    QString value(const QString& key1, const QString& key2, const QString& def = {}) const;
    // value1, with `def` also for an empty value.
    QString valueOr(const QString& key1, const QString& key2, const QString& def) const;
    QString value2(const QString& key1, const QString& key2, const QString& def = {}) const;
    // A flag is on only when its value is exactly "1".
    bool flag(const QString& key1, const QString& key2) const;
    // A whole number; nullopt when missing, empty or not a number.
    std::optional<long long> number(const QString& key1, const QString& key2) const;
    long long number(const QString& key1, const QString& key2, long long def) const;

    // The rows of one group, in the order read (KEY2 order), a null read as the empty text.
    struct Row {
        QString key2, value1, value2;
    };
    std::vector<Row> group(const QString& key1) const;

    // Repeated rows, in the order read: (value1, value2).
    // Held by the Settings object: keep it in a variable while walking them.
    const std::vector<std::pair<QString, QString>>& users() const& { return users_; }  // SYSTEM/USER
    const std::vector<std::pair<QString, QString>>& depts() const& { return depts_; }  // SYSTEM/DEPT
    void users() const&& = delete;
    void depts() const&& = delete;

    // A declared setting, parsed by its kind. has(): the row exists.
    bool has(const SettingDef& d) const { return has(QLatin1String(d.key1), QLatin1String(d.key2)); }
    bool has(const setting::LabelRow& r) const { return has(QLatin1String(r.key1), QLatin1String(r.key2)); }
    QString text(const SettingDef& d) const;                 // the fallback when missing
    bool flag(const SettingDef& d) const;                    // exactly "1" (the fallback when missing)
    // whole() and number() give nullopt for a missing row, a text without a number of their kind
    // and a number outside the declared range; wholeOr() and numberOr() the fallback then.
    std::optional<long long> whole(const SettingDef& d) const;
    long long wholeOr(const SettingDef& d) const;
    std::optional<double> number(const SettingDef& d) const;
    double numberOr(const SettingDef& d) const;
    std::optional<long long> colour(const SettingDef& d) const;  // nullopt: missing or no colour

    // Named settings.
    QString adminCode() const { return text(setting::AdminCode); }
    QString name1() const { return text(setting::Name1); }
    QString name2() const { return text(setting::Name2); }
    bool ioStart() const { return flag(setting::IoStart); }
    bool autoRead() const { return wholeOr(setting::AutoRead) == 1; }
    QString inputMode() const { return text(setting::InputMode); }
    bool felicaMode() const { return inputMode() == QLatin1String("Felica"); }
    bool leavingMode() const { return flag(setting::Leaving); }
    bool refused() const { return flag(setting::Refused); }
    bool cMethod() const { return flag(setting::CMethod); }
    bool mailNotices() const { return flag(setting::MailNotices); }
    bool targetsTyped() const { return text(setting::TargetStyle) == QLatin1String("TEXT"); }
    // Absolute paths of the station's sounds below sound/ of the program folder.
    QString inSoundPath() const;
    QString outSoundPath() const;

private:
    static QString key(const QString& k1, const QString& k2) { return k1 + QChar(0x1f) + k2; }
    QHash<QString, std::pair<QString, QString>> single_;
    std::vector<std::pair<QString, QString>> users_, depts_;
    std::vector<std::pair<QString, Row>> rows_;  // every row, in the order read
};

// The file a stored sound setting names, always inside sound/ of the program folder: only the
// base name counts, whether the stored path uses "\" or "/". Empty gives the default name.
QString SoundFilePath(const QString& stored, const QString& defaultName);

}  // namespace kp
