#pragma once
// How a mail of the station is put on the wire: UTF-8 text, base64 body with CRLF line ends,
// the Subject as RFC 2047 encoded words, no recipient headers. Kept apart from the transport
// so that tests can check the bytes directly.
#include <QByteArray>
#include <QDateTime>
#include <QString>

namespace kv::mail::detail {

// The text as "=?UTF-8?B?...?=" words, folded with CRLF and a blank between words. Each word
// holds whole characters only, so every word decodes on its own. Empty text gives "".
QByteArray encodeWords(const QString& text);

// "Mon, 14 Dec 2026 09:05:01 +0900", English names whatever the locale.
QByteArray rfc5322Date(const QDateTime& when);

// The complete message: headers (Date, From, To: undisclosed-recipients, Subject,
// Message-ID, MIME-Version, Content-Type, Content-Transfer-Encoding), a blank line and the
// base64 body. Every line ends in CRLF.
QByteArray buildMessage(const QString& from, const QString& subject, const QString& body,
                        const QDateTime& when, const QByteArray& messageId);

// Empty when the address can stand in an envelope, else why not (CR, LF, another control
// character, "<" or ">").
QString addressProblem(const QString& address);

}  // namespace kv::mail::detail
