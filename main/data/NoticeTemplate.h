#pragma once
// The notice-mail template language and the texts handed to the mail layer. Pure functions, so
// the IN/OUT notice and the bulk notice fill their templates the same way.
//
// Placeholders (exact, case included): {NAME} {NAME2} {DATE} {TIME} {IO} in subject and body;
// in the body only, the blocks "{I:" .. ":}" and "{O:" .. ":}" (the mail's own direction is
// unwrapped, the first block of the other direction and its identical copies are removed) and
// {STAY} {POINT}, which are filled only when the body holds a block of the mail's own direction.
#include <QString>
#include <stdexcept>

namespace kp {

struct NoticeValues {
    bool in = true;       // an entry notice; false for an exit
    QString name;         // display name (NoticeDisplayName)
    QString name2;
    QString date;         // "yy/MM/dd"
    QString time;         // "HH:mm"
    QString word;         // the {IO} word of the direction
    QString stay;         // {STAY}
    QString point;        // {POINT}
};

// title and name joined with nothing between; the title first when titleFirst.
QString NoticeDisplayName(const QString& name, const QString& title, bool titleFirst);

// A notice's subject or body is at most this many characters, at every point of its fill: a
// template that repeats a long name would otherwise build megabytes while the door waits.
constexpr qsizetype kNoticeLimit = 100000;
// What the fills throw beyond it; what() tells the length the text would have.
struct NoticeTooLarge : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Throw NoticeTooLarge when the text would exceed kNoticeLimit.
QString FillNoticeSubject(const QString& subject, const NoticeValues& v);
QString FillNoticeBody(const QString& body, const NoticeValues& v);

// "bcc" TAB the addresses: every ";" or "," of a person's Mail becomes a TAB, nothing else
// changes (a list typed either way is several recipients).
QString NoticeRecipients(const QString& mail);
// "host" TAB "port".
QString NoticeServer(const QString& host, const QString& port);
// The address; with authentication also TAB user TAB password TAB mechanism ("CRAM-MD5" for
// CRAM-MD5, else empty): user and password in fields of their own, so that either may hold ":".
QString NoticeSender(const QString& address, bool auth, const QString& user, const QString& password,
                     bool cramMd5);

}  // namespace kp
