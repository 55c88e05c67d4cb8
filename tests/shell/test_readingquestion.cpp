// The question of a file that reads two ways, as a person meets it: both readings as plain
// text, buttons named for screen readers, Esc and Enter taking neither, a click taking one.
#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <functional>
#include <optional>
#include <gtest/gtest.h>

#include "main/shell/MsgBox.h"

namespace {

// Runs `act` on the question once it is open; what it showed comes back in `shown`.
std::optional<kv::text::TextEncoding> ask(const kv::text::Ambiguity& a, QString& shown, QStringList& buttons,
                                          const std::function<void(QMessageBox&)>& act) {
    // Looks for the question until it is open (bounded: a box never found ends the wait).
    auto* poll = new QTimer;
    int tries = 0;
    QObject::connect(poll, &QTimer::timeout, [&, poll] {
        QMessageBox* box = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* b = qobject_cast<QMessageBox*>(w); b && b->isVisible()) box = b;
        if (!box) {
            if (++tries > 500) poll->stop();
            return;
        }
        poll->stop();
        shown = box->text();
        for (QAbstractButton* b : box->buttons()) buttons << b->accessibleName() + u'=' + b->text();
        act(*box);
    });
    poll->start(10);
    const std::optional<kv::text::TextEncoding> answer = kp::AskReading(a, nullptr);
    delete poll;
    return answer;
}

QAbstractButton* named(QMessageBox& box, const QString& name) {
    for (QAbstractButton* b : box.buttons())
        if (b->accessibleName() == name) return b;
    return nullptr;
}

}  // namespace

TEST(ReadingQuestion, ShowsBothReadingsAndStoresNothingUntilOneIsChosen) {
    kp::SetMsgBoxHandler({});  // the real box, whatever an earlier test left
    const kv::text::Ambiguity both{3, QString::fromUtf8("M1,Mﾃｼller"), QString::fromUtf8("M1,Müller"), true};
    QString shown;
    QStringList buttons;
    EXPECT_FALSE(ask(both, shown, buttons, [](QMessageBox& box) { QTest::keyClick(&box, Qt::Key_Escape); }));
    EXPECT_TRUE(shown.contains(QString::fromUtf8("3行目の読み方"))) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QString::fromUtf8("CP932 として: M1,Mﾃｼller"))) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QString::fromUtf8("UTF-8 として: M1,Müller"))) << shown.toStdString();
    EXPECT_TRUE(buttons.contains(QString::fromUtf8("UTF-8 として読む=UTF-8 として読む"))) << buttons.join('|').toStdString();
    EXPECT_TRUE(buttons.contains(QString::fromUtf8("CP932 として読む=CP932 として読む"))) << buttons.join('|').toStdString();
    // Enter alone takes neither reading.
    EXPECT_FALSE(ask(both, shown, buttons, [](QMessageBox& box) { QTest::keyClick(&box, Qt::Key_Return); }));
    EXPECT_EQ(ask(both, shown, buttons, [](QMessageBox& box) { named(box, QString::fromUtf8("UTF-8 として読む"))->click(); }),
              kv::text::TextEncoding::Utf8);
    EXPECT_EQ(ask(both, shown, buttons, [](QMessageBox& box) { named(box, QString::fromUtf8("CP932 として読む"))->click(); }),
              kv::text::TextEncoding::Cp932);

    // Bytes that are no UTF-8: only CP932 can be chosen, and the question says why.
    const kv::text::Ambiguity cp932Only{1, QString::fromUtf8("M1,逕ｰ荳ｭ 闃"), QString::fromUtf8("M1,田中 \uFFFD"), false};
    buttons.clear();
    EXPECT_FALSE(ask(cp932Only, shown, buttons, [](QMessageBox& box) { QTest::keyClick(&box, Qt::Key_Escape); }));
    EXPECT_TRUE(shown.contains(QString::fromUtf8("UTF-8 としては読めないバイトがあります"))) << shown.toStdString();
    EXPECT_FALSE(buttons.join('|').contains(QString::fromUtf8("UTF-8 として読む"))) << buttons.join('|').toStdString();
}
