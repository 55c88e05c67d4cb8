#pragma once
// The rules of the notice screen's upper half: the IN/OUT notice template (subject and body) of
// each department and the station's notice text, without a screen.
#include <QString>

#include "main/data/Catalogue.h"
#include "main/data/Session.h"
#include "main/data/SettingsWriter.h"

namespace kp {

struct NoticeTemplate {
    QString title;   // INFORMATION/TITLE
    QString honbun;  // INFORMATION/HONBUN
};

// Line breaks as stored: every CR LF, lone CR or lone LF becomes CR LF.
QString ToCrLf(const QString& text);

class NoticeTemplates {
public:
    explicit NoticeTemplates(Database& db) : db_(db) {}

    // The template of a department; the empty code reads the rows kept for people without one.
    NoticeTemplate Load(const QString& deptCode);
    // Writes both rows of a department in one change, inserting whichever is missing.
    // Line breaks are stored as CR LF. A text with a character its box does not take (the
    // subject is one line; the body keeps line breaks and tabs) is refused naming the field,
    // nothing written; so is the empty code (thrown).
    SaveOutcome Save(const QString& deptCode, const NoticeTemplate& t);

    // The station's notice text (INFORMATION/MESSAGE).
    QString LoadNoticeText();
    // Stores it with CR LF line breaks through the settings writer (checked and announced); the
    // row is made when the database lacks it. Refused as the body is.
    SaveOutcome SaveNoticeText(const QString& text);

private:
    Database& db_;
};

}  // namespace kp
