#include "main/data/NoticeTemplate.h"

#include "main/data/CommonFunction.h"

namespace kp {

namespace {

const QString kClose = QStringLiteral(":}");

// The first block opened by marker, closing ":}" included; the scan starts at the marker
// itself. Without a closing pair the block runs to the end of the body and, with ":}" added,
// matches nothing, so the body stays as it is. Empty when the marker does not occur.
QString FirstBlock(const QString& body, const QString& marker, QString* inner) {
    const qsizetype start = body.indexOf(marker);
    if (start < 0) return {};
    qsizetype end = start;
    while (end + 1 < body.size() && !(body[end] == QLatin1Char(':') && body[end + 1] == QLatin1Char('}')))
        ++end;
    if (end + 1 >= body.size()) end = body.size();
    const QString text = body.mid(start, end - start);
    if (inner) *inner = ReplaceAll(text, marker, QString());
    return text + kClose;
}

[[noreturn]] void TooLarge(qsizetype size) {
    throw NoticeTooLarge(QStringLiteral("通知の文面が %1 文字になり、上限の %2 文字を超えます")
                             .arg(size).arg(kNoticeLimit).toStdString());
}

// Every occurrence of a placeholder filled in one pass, after its length is known to stay
// within the limit.
QString Fill(const QString& text, const QString& placeholder, const QString& value) {
    if (text.size() > kNoticeLimit) TooLarge(text.size());
    if (value.size() > placeholder.size()) {
        qsizetype n = 0;
        for (qsizetype p = text.indexOf(placeholder); p >= 0; p = text.indexOf(placeholder, p + placeholder.size())) ++n;
        const qsizetype size = text.size() + n * (value.size() - placeholder.size());
        if (size > kNoticeLimit) TooLarge(size);
    }
    return ReplaceAll(text, placeholder, value);
}

QString FillCommon(QString text, const NoticeValues& v) {
    text = Fill(text, QStringLiteral("{NAME}"), v.name);
    text = Fill(text, QStringLiteral("{NAME2}"), v.name2);
    text = Fill(text, QStringLiteral("{DATE}"), v.date);
    text = Fill(text, QStringLiteral("{TIME}"), v.time);
    return text;
}

}  // namespace

QString NoticeDisplayName(const QString& name, const QString& title, bool titleFirst) {
    return titleFirst ? title + name : name + title;
}

QString FillNoticeSubject(const QString& subject, const NoticeValues& v) {
    return Fill(FillCommon(subject, v), QStringLiteral("{IO}"), v.word);
}

QString FillNoticeBody(const QString& body, const NoticeValues& v) {
    const QString own = v.in ? QStringLiteral("{I:") : QStringLiteral("{O:");
    const QString other = v.in ? QStringLiteral("{O:") : QStringLiteral("{I:");
    QString text = Fill(body, QStringLiteral("{IO}"), v.word);
    QString inner;
    const QString block = FirstBlock(text, own, &inner);
    if (!block.isEmpty()) {
        // A block's inner text is shorter than the block: unwrapping never grows the text.
        text = ReplaceAll(text, block, inner);
        text = Fill(text, QStringLiteral("{STAY}"), v.stay);
        text = Fill(text, QStringLiteral("{POINT}"), v.point);
    }
    const QString gone = FirstBlock(text, other, nullptr);
    if (!gone.isEmpty()) text = ReplaceAll(text, gone, QString());
    return FillCommon(text, v);
}

QString NoticeRecipients(const QString& mail) {
    QString list = mail;
    list.replace(QLatin1Char(';'), QLatin1Char('\t'));
    list.replace(QLatin1Char(','), QLatin1Char('\t'));
    return QStringLiteral("bcc\t") + list;
}

QString NoticeServer(const QString& host, const QString& port) { return host + QLatin1Char('\t') + port; }

QString NoticeSender(const QString& address, bool auth, const QString& user, const QString& password,
                     bool cramMd5) {
    if (!auth) return address;
    return address + QLatin1Char('\t') + user + QLatin1Char('\t') + password + QLatin1Char('\t') +
           (cramMd5 ? QStringLiteral("CRAM-MD5") : QString());
}

}  // namespace kp
