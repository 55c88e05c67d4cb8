/*
 * Turns a mail's sender, subject and body into the bytes sent to the server, and checks single
 * envelope addresses. buildMessage writes a fixed header block, taking the Date line from
 * rfc5322Date and the Subject from encodeWords. It then appends the body, first brought to CRLF
 * line ends by crlf, then made UTF-8 and base64 in 76-character lines by base64Lines.
 * addressProblem stands apart and only inspects one address. No state is kept between calls.
 */
#include "platform/mail/mime.h"

#include <QTimeZone>

namespace kv::mail::detail {
namespace {

// 39 bytes -> 52 base64 characters -> a 64-character word; "Subject: " plus one word stays
// inside the recommended 78-character line.
constexpr qsizetype kWordBytes = 39;

// Each line holds at most 76 base64 characters and ends in CRLF; 100 bytes give 136 characters, so
// a line of 76 and one of 60. Empty data gives an empty result.
QByteArray base64Lines(const QByteArray& data) {
    const QByteArray b64 = data.toBase64();
    QByteArray out;
    out.reserve(b64.size() + b64.size() / 76 * 2 + 2);
    for (qsizetype i = 0; i < b64.size(); i += 76) {
        out += b64.mid(i, 76);
        out += "\r\n";
    }
    return out;
}

// The order matters: CRLF is collapsed to LF first, or the lone-CR step would turn each CRLF into
// two line breaks. So "a\r\nb\rc\n" becomes "a\r\nb\r\nc\r\n".
QString crlf(const QString& text) {
    QString t = text;
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    t.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return t;
}

}  // namespace

// The flush lambda turns the gathered bytes into one word and puts CRLF plus a blank before every
// word but the first. Fourteen 3-byte characters give two words: the first 13 fill 39 bytes and
// the 14th starts a new one.
QByteArray encodeWords(const QString& text) {
    QByteArray out;
    QByteArray chunk;
    auto flush = [&] {
        if (chunk.isEmpty()) return;
        if (!out.isEmpty()) out += "\r\n ";
        out += "=?UTF-8?B?" + chunk.toBase64() + "?=";
        chunk.clear();
    };
    for (qsizetype i = 0; i < text.size();) {
        // One code point at a time, a surrogate pair together, so no word splits a character.
        qsizetype n = (text.at(i).isHighSurrogate() && i + 1 < text.size() &&
                       text.at(i + 1).isLowSurrogate()) ? 2 : 1;
        const QByteArray cp = text.mid(i, n).toUtf8();
        // The flush happens before appending, so a chunk never passes kWordBytes; a code point has
        // at most 4 UTF-8 bytes, so it always fits into an emptied chunk.
        if (chunk.size() + cp.size() > kWordBytes) flush();
        chunk += cp;
        i += n;
    }
    flush();
    return out;
}

QByteArray rfc5322Date(const QDateTime& when) {
    static const char* const days[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
    static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const QDate d = when.date();
    const QTime t = when.time();
    // The offset is whole minutes; sign and digits are taken apart so that -330 prints as "-0530"
    // and 32400 s as "+0900".
    const int offset = when.offsetFromUtc() / 60;
    const int absOffset = offset < 0 ? -offset : offset;
    // dayOfWeek counts Monday as 1, hence the -1 when indexing days.
    return QStringLiteral("%1, %2 %3 %4 %5:%6:%7 %8%9%10")
        .arg(QLatin1String(days[d.dayOfWeek() - 1]))
        .arg(d.day())
        .arg(QLatin1String(months[d.month() - 1]))
        .arg(d.year())
        .arg(t.hour(), 2, 10, QLatin1Char('0'))
        .arg(t.minute(), 2, 10, QLatin1Char('0'))
        .arg(t.second(), 2, 10, QLatin1Char('0'))
        .arg(offset < 0 ? QLatin1Char('-') : QLatin1Char('+'))
        .arg(absOffset / 60, 2, 10, QLatin1Char('0'))
        .arg(absOffset % 60, 2, 10, QLatin1Char('0'))
        .toLatin1();
}

QByteArray buildMessage(const QString& from, const QString& subject, const QString& body,
                        const QDateTime& when, const QByteArray& messageId) {
    QByteArray m;
    m += "Date: " + rfc5322Date(when) + "\r\n";
    m += "From: " + from.toUtf8() + "\r\n";
    // Every recipient is a blind copy: the addresses travel in the envelope only.
    m += "To: undisclosed-recipients:;\r\n";
    m += "Subject: " + encodeWords(subject) + "\r\n";
    m += "Message-ID: <" + messageId + ">\r\n";
    m += "MIME-Version: 1.0\r\n";
    m += "Content-Type: text/plain; charset=UTF-8\r\n";
    m += "Content-Transfer-Encoding: base64\r\n";
    // The empty line ends the header block; all that follows is the body.
    m += "\r\n";
    m += base64Lines(crlf(body).toUtf8());
    return m;
}

namespace {
// C0 controls, DEL and the C1 range 0x80 to 0x9F.
bool isControl(char16_t u) { return u < 0x20 || u == 0x7F || (u >= 0x80 && u < 0xA0); }
}  // namespace

QString addressProblem(const QString& address) {
    // The refused address is shown with its control characters as "?", so that the text
    // can go into a log line as it is.
    QString shown = address;
    for (QChar& c : shown)
        if (isControl(c.unicode())) c = QLatin1Char('?');
    // The first offending character decides the text, and CR or LF is tested before other
    // controls; "a\nb" gives the line-break text with "a?b".
    for (const QChar c : address) {
        const char16_t u = c.unicode();
        if (u == '\r' || u == '\n')
            return QStringLiteral("メールアドレスに改行が含まれています: ") + shown;
        if (isControl(u))
            return QStringLiteral("メールアドレスに制御文字が含まれています: ") + shown;
        if (u == '<' || u == '>')
            return QStringLiteral("メールアドレスに \"<\" や \">\" は使えません: ") + shown;
    }
    return {};
}

}  // namespace kv::mail::detail
