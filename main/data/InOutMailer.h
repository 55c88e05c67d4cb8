#pragma once
// The IN/OUT notice mail as the station and the presence list send it; the sender itself is
// NoticeMailer (main/data/mail/SendInOutMail.h), and tests put a fake in its place.
#include <QDateTime>
#include <QString>

#include "main/data/Value.h"

namespace kp {

// The result as SendInOutMail gives it.
class InOutMailer {
public:
    virtual ~InOutMailer() = default;
    virtual Value send(const QString& code, const QString& direction, const Value& stay,
                       const Value& points) = 0;
    // The same notice telling the entry or exit at `at` in {DATE} and {TIME}: a stay entered or
    // closed by hand, not the moment of the correction.
    virtual Value sendAt(const QString& code, const QString& direction, const Value& stay, const Value& points,
                         const QDateTime& at) = 0;
};

// 0 and no value count as success; a failure text counts as a failure even when it reads "0".
inline bool InOutMailSucceeded(const Value& result) {
    if (result.isEmpty()) return true;
    if (!result.isNumber()) return false;
    return result.toNumber() == 0;
}

}  // namespace kp
