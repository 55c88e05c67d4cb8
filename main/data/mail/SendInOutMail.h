#pragma once
// The IN/OUT notice mail of one person.
#include "main/data/InOutMailer.h"
#include "main/data/Value.h"

namespace kp {

class Database;

// Sends the notice of an entry (direction "I") or an exit (any other direction, "O" by the
// callers) of the person with that ID. stayText and pointText fill {STAY} and {POINT}.
// Result:
// - the number 0: handed to the mail library, or the person wants no mail, or no such person;
// - an empty Value: the person's department has no notice template; nothing was sent;
// - a text: the mail library's failure text;
// - the number -9: a failure inside (database, a setting, the library).
// Shows nothing; a failure also goes to the daily log (without secrets). Callers report a
// failure with MsgText entry 8. {DATE} and {TIME} tell `at`, the present time when it is null.
Value SendInOutMail(Database& db, const Value& personId, const Value& direction, const Value& stayText,
                    const Value& pointText, const QDateTime& at = {});

// The mailer that calls SendInOutMail.
class NoticeMailer : public InOutMailer {
public:
    explicit NoticeMailer(Database& db) : db_(db) {}
    Value send(const QString& code, const QString& direction, const Value& stay,
               const Value& points) override;
    Value sendAt(const QString& code, const QString& direction, const Value& stay, const Value& points,
                 const QDateTime& at) override;

private:
    Database& db_;
};

}  // namespace kp
