#pragma once
// The five text tables of Label.ini: every caption and message of the main program.
#include <QString>
#include <QStringList>
#include <stdexcept>

namespace kp {

struct TextTableSet {
    QStringList MsgText;      // Label.ini [MESSAGE] M00..M49
    QStringList ButtonText;   // [BUTTON] B00..B19
    QStringList AppNameText;  // [APPNAME] A00..A02
    QStringList MenuText;     // [MENU] M00..M19
    QStringList LabelText;    // [LABEL] L000..L270
};
// The tables as loaded (empty before LoadLabelIni).
TextTableSet& LoadedTexts();

// Text table entries by number; a number outside the loaded range gives "ERROR".
QString MsgText(int n);
QString ButtonText(int n);
QString AppNameText(int n);
QString MenuText(int n);
QString LabelText(int n);
// A failure the user can act on: `reason` is a short Japanese text naming what to fix (the field,
// the line, the person); what() keeps the technical text, the statement and the value for the log.
class UserFailure : public std::runtime_error {
public:
    UserFailure(const QString& reason, const QString& detail)
        : std::runtime_error(detail.toStdString()), reason(reason) {}
    QString reason;
};

// Entry 30 ("an error occurred") followed on its own line by what went wrong. For a UserFailure
// that is its reason; any other failure gets a short generic reason (the database, or anything
// else) pointing to the daily log. Either way the technical text goes to the daily log.
QString ErrorText(const QString& reason);
QString ErrorText(const std::exception& e);
// A file that could not be read (kv::file::ReadWhole's reason), as ErrorText says it.
QString UnreadableText(const QString& path, const QString& reason);
// The reason alone (what ErrorText puts below entry 30), the technical text logged the same way.
QString FailureReason(const std::exception& e);
// Refusals that name the field by its caption below the entry that tells the fault: entry 0
// (nothing typed) then "「ID」を入力してください。" ("を選択してください。" for a list to choose
// from); entry 22 (not a date) then "「生年月日」には" and the request, such as
// "実在する日付を yyyy/mm/dd の形で入力してください。".
QString MissingFieldText(const QString& caption, bool chosen = false);
QString BadDateText(const QString& caption, const QString& request);
// A list cut to what a message box can hold: the first `shown` lines, then `rest` with the
// count of the others for %1 ("ほか N 人" for people; the whole list belongs in the daily log).
QStringList ShownAtMost(const QStringList& lines, qsizetype shown, const QString& rest = QString::fromUtf8("ほか %1 人"));

// The value of a key, "ERROR" when the key, the section or the file is missing; whole, every
// character as the file holds it.
QString GetIniValue(const QString& key, const QString& section, const QString& fileName);
// Fills MsgText, ButtonText, AppNameText, MenuText and LabelText from Label.ini in the
// program folder (CP932, UTF-8, or UTF-16 after its byte-order mark). Throws a UserFailure naming
// the file when it is there but cannot be read, holds bytes that are no text or shows none of the
// five tables; the tables are then left as they were.
void LoadLabelIni();

}  // namespace kp
