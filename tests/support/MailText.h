#pragma once
// Reading back a mail the loopback SMTP peer received: header values (folded lines joined),
// UTF-8 "B" encoded words and the base64 body.
#include <QByteArray>
#include <QRegularExpression>
#include <QString>

namespace kptest {

// The header block of a raw mail, without the blank line.
inline QByteArray MailHead(const QByteArray& raw) { return raw.left(raw.indexOf("\r\n\r\n")); }

// The value of the last header called `name` (any letter case), continuation lines joined.
inline QByteArray MailHeader(const QByteArray& raw, const QByteArray& name) {
    QByteArray value;
    bool in = false;
    for (const QByteArray& line : MailHead(raw).split('\n')) {
        const QByteArray l = line.endsWith('\r') ? line.chopped(1) : line;
        if (in && (l.startsWith(' ') || l.startsWith('\t'))) {
            value += l;
            continue;
        }
        in = l.toLower().startsWith(name.toLower() + ':');
        if (in) value = l.mid(name.size() + 1);
    }
    return value.trimmed();
}

// The text of a value made of UTF-8 "B" encoded words; whatever lies between the words is dropped.
inline QString DecodeWords(const QByteArray& value) {
    static const QRegularExpression word(QStringLiteral("=\\?UTF-8\\?B\\?([A-Za-z0-9+/=]*)\\?="));
    QByteArray bytes;
    auto it = word.globalMatch(QString::fromLatin1(value));
    while (it.hasNext()) bytes += QByteArray::fromBase64(it.next().captured(1).toLatin1());
    return QString::fromUtf8(bytes);
}

inline QString MailSubject(const QByteArray& raw) { return DecodeWords(MailHeader(raw, "Subject")); }

// The body of a single-part mail sent as base64 UTF-8.
inline QString MailBody(const QByteArray& raw) {
    return QString::fromUtf8(QByteArray::fromBase64(raw.mid(raw.indexOf("\r\n\r\n") + 4)));
}

}  // namespace kptest
