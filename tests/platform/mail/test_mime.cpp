// The bytes of a mail: encoded Subject, base64 body, no recipient headers, address checks.
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QTimeZone>

#include "platform/mail/mime.h"

using namespace kv::mail::detail;

namespace {

// Decodes a header value made only of UTF-8 "B" encoded words (whitespace between words is
// dropped, as RFC 2047 says). Anything else in the value makes the result "<not encoded>".
QString decodeWords(QByteArray value) {
    static const QRegularExpression word(QStringLiteral("=\\?UTF-8\\?B\\?([A-Za-z0-9+/=]*)\\?="));
    QString rest = QString::fromLatin1(value);
    QByteArray bytes;
    auto it = word.globalMatch(rest);
    while (it.hasNext()) bytes += QByteArray::fromBase64(it.next().captured(1).toLatin1());
    if (!rest.remove(word).trimmed().isEmpty()) return QStringLiteral("<not encoded>");
    return QString::fromUtf8(bytes);
}

}  // namespace

TEST(MailMime, SubjectWordsRoundTripAndStayShort) {
    const QString cases[] = {
        QStringLiteral("ASCII subject"),
        QStringLiteral("【入室】山田 太郎 様が 09:05 に入室しました"),
        QString(40, QChar(0x3042)),                       // long Japanese: several words
        QStringLiteral("絵文字😀と😀") + QString(30, QChar(0x3044)),  // surrogate pairs at word edges
        QStringLiteral("山田\r\nBcc: evil@example.test"),  // a line break in a name
        QStringLiteral("=?UTF-8?B?looks encoded?="),
    };
    for (const QString& text : cases) {
        const QByteArray enc = encodeWords(text);
        SCOPED_TRACE(text.toStdString());
        EXPECT_EQ(decodeWords(enc), text);
        // Only folding breaks the value, and every folded line starts with a blank.
        const QList<QByteArray> lines = enc.split('\n');
        for (qsizetype i = 0; i < lines.size(); ++i) {
            QByteArray line = lines[i];
            if (i + 1 < lines.size()) {
                ASSERT_TRUE(line.endsWith('\r'));
                line.chop(1);
            }
            EXPECT_FALSE(line.contains('\r'));
            if (i > 0) {
                EXPECT_TRUE(line.startsWith(' '));
            }
            EXPECT_LE(line.size() + 9, 78) << "\"Subject: \" + word longer than a line";
            // Each word decodes to whole characters on its own.
            const QString alone = decodeWords(line);
            EXPECT_FALSE(alone.contains(QChar::ReplacementCharacter));
        }
    }
    EXPECT_EQ(encodeWords(QString()), QByteArray());
}

TEST(MailMime, MessageHasTheHeadersAndABase64CrlfBody) {
    const QDateTime when(QDate(2026, 12, 4), QTime(9, 5, 1), QTimeZone(9 * 3600));
    const QByteArray m = buildMessage(QStringLiteral("station@kelvara.test"),
                                      QStringLiteral("件名"),
                                      QStringLiteral("一行目\n二行目\r三行目\r\n"), when,
                                      "id-1@kelvara.test");
    const qsizetype split = m.indexOf("\r\n\r\n");
    ASSERT_GT(split, 0);
    const QByteArray head = m.left(split + 2);
    EXPECT_TRUE(head.startsWith("Date: Fri, 4 Dec 2026 09:05:01 +0900\r\n")) << head.constData();
    EXPECT_TRUE(head.contains("\r\nFrom: station@kelvara.test\r\n"));
    EXPECT_TRUE(head.contains("\r\nTo: undisclosed-recipients:;\r\n"));
    EXPECT_TRUE(head.contains("\r\nMessage-ID: <id-1@kelvara.test>\r\n"));
    EXPECT_TRUE(head.contains("\r\nMIME-Version: 1.0\r\n"));
    EXPECT_TRUE(head.contains("\r\nContent-Type: text/plain; charset=UTF-8\r\n"));
    EXPECT_TRUE(head.contains("\r\nContent-Transfer-Encoding: base64\r\n"));
    const QByteArray body = m.mid(split + 4);
    for (const QByteArray& line : body.split('\n')) EXPECT_LE(line.size(), 77);
    EXPECT_EQ(QString::fromUtf8(QByteArray::fromBase64(body)),
              QStringLiteral("一行目\r\n二行目\r\n三行目\r\n"));
    // Bare LF or CR never reaches the wire.
    EXPECT_EQ(m.count('\n'), m.count("\r\n"));
    EXPECT_EQ(m.count('\r'), m.count("\r\n"));
}

TEST(MailMime, DateUsesEnglishNamesAndTheOffset) {
    EXPECT_EQ(rfc5322Date(QDateTime(QDate(2027, 1, 31), QTime(23, 59, 59), QTimeZone(-(3 * 3600 + 1800)))),
              QByteArray("Sun, 31 Jan 2027 23:59:59 -0330"));
}

TEST(MailMime, AddressProblems) {
    struct Case { QString address; bool refused; };
    const Case cases[] = {
        {QStringLiteral("taro@example.test"), false},
        {QStringLiteral("山田@例え.test"), false},
        {QStringLiteral("a@example.test\r\nRCPT TO:<evil@example.test>"), true},
        {QStringLiteral("a@example.test\n"), true},
        {QStringLiteral("a\r@example.test"), true},
        {QStringLiteral("a\x01@example.test"), true},
        {QStringLiteral("a\x7f@example.test"), true},
        {QStringLiteral("<a@example.test>"), true},
        {QStringLiteral("a@example.test> NOTIFY=NEVER"), true},
    };
    for (const Case& c : cases) {
        const QString p = addressProblem(c.address);
        EXPECT_EQ(!p.isEmpty(), c.refused) << c.address.toStdString();
        for (const QChar ch : p) EXPECT_GE(ch.unicode(), 0x20) << "control character in the text";
    }
}
