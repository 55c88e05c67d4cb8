// The notice template language as pure functions: every case is filled in both directions.
#include <QElapsedTimer>
#include <gtest/gtest.h>

#include "main/data/NoticeTemplate.h"

using namespace kp;

namespace {

// Every case shares the same name, second name, date and time, so an expected body differs only by
// direction, stay and points. The word for {IO} follows `in`, and stay and point stay empty unless
// given.
NoticeValues Values(bool in, const QString& stay = {}, const QString& point = {}) {
    NoticeValues v;
    v.in = in;
    v.name = QStringLiteral("山田太郎様");
    v.name2 = QStringLiteral("やまだ");
    v.date = QStringLiteral("26/04/01");
    v.time = QStringLiteral("09:05");
    v.word = in ? QStringLiteral("入室") : QStringLiteral("退室");
    v.stay = stay;
    v.point = point;
    return v;
}

// One template with the body it must give for an entry and for an exit; `stay` and `point` are the
// texts supplied for {STAY} and {POINT}.
struct BodyCase {
    const char* what;
    const char* body;
    const char* stay;
    const char* point;
    const char* in;   // the body of an entry notice
    const char* out;  // the body of an exit notice
};

// An {I:…:} block is unwrapped for an entry and removed for an exit, and {O:…:} the other way
// round. For example, "A{I:in {STAY} min:}B{O:out {POINT} pt:}C" with stay 25 gives "Ain 25 minBC"
// on entry. {STAY} and {POINT} are filled anywhere in the body, but only when the body holds a
// block of the notice's own direction; otherwise they stay as typed, as the fourth and fifth cases
// show.
const BodyCase kBodies[] = {
    {"both blocks", "A{I:in {STAY} min:}B{O:out {POINT} pt:}C", "25", "3", "Ain 25 minBC", "ABout 3 ptC"},
    {"empty block vanishes", "{I::}X", "", "", "X", "X"},
    {"identical copies unwrapped or removed, a different block stays", "{I:a:}{I:a:}{I:b:}", "", "",
     "aa{I:b:}", "{I:b:}"},
    {"STAY only with a block of the own direction", "{STAY} {I:x:}", "5", "", "5 x", "{STAY} "},
    {"placeholders outside the block filled too", "{POINT}/{O:{STAY}:}", "12.5", "2", "{POINT}/", "2/12.5"},
    {"unclosed block keeps its markers", "{I:open {STAY} {POINT}", "5", "2", "{I:open 5 2",
     "{I:open {STAY} {POINT}"},
    {"unclosed blocks of either direction stay", "x{O:tail", "", "", "x{O:tail", "x{O:tail"},
    {"marker inside the own block dropped", "{I:a{I:b:}", "", "", "ab", ""},
    {"plain placeholders", "{IO} {NAME}/{NAME2} {DATE} {TIME}", "", "",
     "入室 山田太郎様/やまだ 26/04/01 09:05", "退室 山田太郎様/やまだ 26/04/01 09:05"},
    {"placeholders are case-sensitive", "{io}{Name}{i:x:}{o:y:}{stay}", "1", "1", "{io}{Name}{i:x:}{o:y:}{stay}",
     "{io}{Name}{i:x:}{o:y:}{stay}"},
    {"installed template", "{NAME}が{DATE} {TIME}に{IO}しました。{O:\n滞在時間 {STAY} 分、ポイント {POINT}:}", "95",
     "3", "山田太郎様が26/04/01 09:05に入室しました。",
     "山田太郎様が26/04/01 09:05に退室しました。\n滞在時間 95 分、ポイント 3"},
    {"no template text", "", "1", "1", "", ""},
};

}  // namespace

// Each template is filled once as an entry and once as an exit, and the failure message names the
// direction and the case.
TEST(NoticeTemplate, BodyInBothDirections) {
    for (const BodyCase& c : kBodies) {
        const QString body = QString::fromUtf8(c.body);
        const QString stay = QString::fromUtf8(c.stay), point = QString::fromUtf8(c.point);
        EXPECT_EQ(FillNoticeBody(body, Values(true, stay, point)), QString::fromUtf8(c.in)) << "IN: " << c.what;
        EXPECT_EQ(FillNoticeBody(body, Values(false, stay, point)), QString::fromUtf8(c.out)) << "OUT: " << c.what;
    }
}

// Even with stay and points supplied, a subject fills only {IO}, {NAME}, {NAME2}, {DATE} and
// {TIME}; {STAY}, {POINT} and both kinds of block come out exactly as typed.
TEST(NoticeTemplate, SubjectFillsOnlyItsOwnPlaceholders) {
    const QString subject = QStringLiteral("{IO}: {NAME} {NAME2} {DATE} {TIME} {STAY}{POINT}{I:a:}{O:b:}");
    EXPECT_EQ(FillNoticeSubject(subject, Values(true, "5", "1")),
              QStringLiteral("入室: 山田太郎様 やまだ 26/04/01 09:05 {STAY}{POINT}{I:a:}{O:b:}"));
    EXPECT_EQ(FillNoticeSubject(subject, Values(false, "5", "1")),
              QStringLiteral("退室: 山田太郎様 やまだ 26/04/01 09:05 {STAY}{POINT}{I:a:}{O:b:}"));
}

// A name is put in after the blocks are settled, so block markers inside it stay as typed.
TEST(NoticeTemplate, NameHoldingMarkersIsNotABlock) {
    // Here the name holds an entry block and {STAY} while the notice is an exit. The {O:.:} block
    // still unwraps to ".", and the name's text is copied unchanged.
    NoticeValues v = Values(false, "5", "1");
    v.name = QStringLiteral("{I:x:}{STAY}");
    EXPECT_EQ(FillNoticeBody(QStringLiteral("{NAME}{O:.:}"), v), QStringLiteral("{I:x:}{STAY}."));
}

// A notice may not grow past its limit at any point of the fill; it is refused before it is
// built, so a long name repeated many times costs no time.
TEST(NoticeTemplate, ANoticeBeyondItsLimitIsRefusedBeforeItIsBuilt) {
    // Ten copies of this 10000-character name come to 100000 characters, exactly kNoticeLimit, so
    // they fit. One extra "x" makes 100001, which is refused, and a thousand copies would reach
    // ten million.
    const QString longName(10000, QChar(0x5C71));
    struct Case {
        const char* what;
        QString text;
        QString name;
        // A value of zero marks a case that must be refused rather than filled.
        qsizetype filled;  // the filled length; 0 when refused
    } cases[] = {
        {"a long name a thousand times", QString("{NAME}").repeated(1000), longName, 0},
        {"a long name ten times, exactly the limit", QString("{NAME}").repeated(10), longName, kNoticeLimit},
        {"one character more", QString("{NAME}").repeated(10) + "x", longName, 0},
        {"a template beyond the limit", QString(kNoticeLimit + 1, 'x'), "N", 0},
        {"a short name many times", QString("{NAME}").repeated(15000), "N", 15000},
    };
    QElapsedTimer t;
    t.start();
    for (const Case& c : cases) {
        NoticeValues v = Values(false);
        v.name = c.name;
        for (const bool body : {true, false}) {
            SCOPED_TRACE(std::string(c.what) + (body ? " (body)" : " (subject)"));
            // The same text and values go through the body fill and then the subject fill, so both
            // must apply the same limit.
            const auto fill = [&] { return body ? FillNoticeBody(c.text, v) : FillNoticeSubject(c.text, v); };
            if (c.filled) {
                EXPECT_EQ(fill().size(), c.filled);
            } else {
                try {
                    fill();
                    ADD_FAILURE() << "filled";
                } catch (const NoticeTooLarge& e) {
                    // The refusal's message must carry the limit, 100000, as a number.
                    EXPECT_NE(std::string(e.what()).find("100000"), std::string::npos) << e.what();
                }
            }
        }
    }
    // All ten fills, including the thousand-fold name, must finish within two seconds, which holds
    // only if oversized notices are refused without being built.
    EXPECT_LT(t.elapsed(), 2000);
}

// With the flag true the title comes before the name, otherwise after it; an empty title leaves
// the name alone.
TEST(NoticeTemplate, DisplayNameOrder) {
    EXPECT_EQ(NoticeDisplayName("N", "T", true), QStringLiteral("TN"));
    EXPECT_EQ(NoticeDisplayName("N", "T", false), QStringLiteral("NT"));
    EXPECT_EQ(NoticeDisplayName("N", "", true), QStringLiteral("N"));
}

// Recipients become "bcc" followed by a tab-separated list, split at both ';' and ','. Spaces are
// kept, and an empty piece stays an empty field. With authentication on, the sender adds the user,
// the password and "CRAM-MD5" or an empty last field; colons in them are kept.
TEST(NoticeTemplate, TextsForTheMailLayer) {
    EXPECT_EQ(NoticeRecipients("a@x.test; b@y.test"), QStringLiteral("bcc\ta@x.test\t b@y.test"));
    EXPECT_EQ(NoticeRecipients("a@x.test;;b@y.test;"), QStringLiteral("bcc\ta@x.test\t\tb@y.test\t"));
    EXPECT_EQ(NoticeRecipients(""), QStringLiteral("bcc\t"));
    EXPECT_EQ(NoticeRecipients("a@x.test, b@y.test;c@z.test"), QStringLiteral("bcc\ta@x.test\t b@y.test\tc@z.test"));
    EXPECT_EQ(NoticeServer("smtp.test", "587"), QStringLiteral("smtp.test\t587"));
    EXPECT_EQ(NoticeSender("s@x.test", false, "u", "p", true), QStringLiteral("s@x.test"));
    EXPECT_EQ(NoticeSender("s@x.test", true, "u:s", "p:w", false), QStringLiteral("s@x.test\tu:s\tp:w\t"));
    EXPECT_EQ(NoticeSender("s@x.test", true, "u", "p", true), QStringLiteral("s@x.test\tu\tp\tCRAM-MD5"));
}
