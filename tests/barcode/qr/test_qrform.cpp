// TQRForm: composed texts, the address list and its file, the hand-over to the main window;
// TYomi: the reading taken from the input method's pre-edit text.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTemporaryDir>

#include "barcode/qr/qrform.h"
#include "barcode/qr/yomi.h"
#include "platform/text/cp932.h"
#include "tests/support/KeyDrive.h"
#include "tests/support/SpokenNames.h"
#include "tests/support/UnreadablePlaces.h"

using namespace kd::qr;

namespace {

// The main window as the dialog sees it: draws what it is given.
class FakeHost : public TQRFormHost {
public:
    QWidget window;
    QString editCode;
    int draws = 0;
    QrPictureView image1;
    QWidget* hostWindow() override { return &window; }
    void setEditCodeText(const QString& text) override { editCode = text; }
    void RB_Click() override {
        ++draws;
        QrDrawSettings s;
        s.code = editCode;
        s.version = 10;
        QString status;
        DrawQRCode(s, image1, status);
    }
    QrPicture qrPicture() const override { return image1.picture(); }
};

QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

void ime(QWidget* w, const QString& preedit, const QString& commit = QString()) {
    QInputMethodEvent e(preedit, {});
    if (!commit.isEmpty()) e.setCommitString(commit);
    QCoreApplication::sendEvent(w, &e);
}

}  // namespace

TEST(QrCompose, Mecard) {
    struct Case {
        MecardFields f;
        const char* text;
    } cases[] = {
        {{"AB", "CD", "ｴｰ", "", "123", "", "", "", ""}, "MECARD:N:AB,CD;SOUND:ｴｰ;TEL:123;;"},
        {{"", "CD", "", "", "", "", "", "", ""}, "MECARD:;"},  // no surname: no N entry at all
        {{"", "", "", "ﾀﾛｳ", "", "", "", "", ""}, "MECARD:;"},  // nor a given reading alone
        {{"山田", "", "ﾔﾏﾀﾞ", "ﾀﾛｳ", "03-1", "090-2", "a@b.jp", "c@d.jp", "メモ"},
         "MECARD:N:山田;SOUND:ﾔﾏﾀﾞ,ﾀﾛｳ;TEL:03-1;TEL:090-2;EMAIL:a@b.jp;EMAIL:c@d.jp;NOTE:メモ;;"},
        // the record's own marks inside a value are escaped once
        {{"A;B", "C,D", "", "", "", "", "", "", "x:y\\z"}, "MECARD:N:A\\;B,C\\,D;NOTE:x\\:y\\\\z;;"},
    };
    for (const auto& c : cases) EXPECT_EQ(ComposeMecard(c.f), QString::fromUtf8(c.text));
}

TEST(QrCompose, MatmsgAndMebkm) {
    EXPECT_EQ(ComposeMatmsg("", "", "件名", ""), "MATMSG:SUB:件名;;");
    EXPECT_EQ(ComposeMatmsg("a@b.jp", "c@d.jp", "S", "one\ntwo"), "MATMSG:TO:a@b.jp;TO:c@d.jp;SUB:S;BODY:one\r\ntwo;;");
    EXPECT_EQ(ComposeMatmsg("", "", "", "a;b"), "MATMSG:BODY:a\\;b;;");
    EXPECT_EQ(ComposeMatmsg("", "", "", ""), "MATMSG:;");
    EXPECT_EQ(ComposeMebkm("サイト", "http://example.jp"), "MEBKM:TITLE:サイト;URL:http\\://example.jp;;");
    EXPECT_EQ(ComposeMebkm("", "http://h.jp:8080/a,b"), "MEBKM:URL:http\\://h.jp\\:8080/a\\,b;;");
    EXPECT_EQ(ComposeMebkm("", ""), "MEBKM:;");
}

TEST(QrAddressList, UpdateKeepsTheFirstAndIgnoresCase) {
    QrAddressList list;
    list.update("one@x.jp");
    list.update("two@x.jp");
    EXPECT_EQ(list.items(), QStringList({"one@x.jp", "two@x.jp"}));
    list.update("three@x.jp");
    EXPECT_EQ(list.items(), QStringList({"one@x.jp", "three@x.jp", "two@x.jp"}));
    list.update("TWO@X.JP");
    list.update("");
    EXPECT_EQ(list.items(), QStringList({"one@x.jp", "three@x.jp", "two@x.jp"}));
}

TEST(QrAddressList, FileIsCp932WithCrLf) {
    QTemporaryDir dir;
    const QString path = dir.filePath("Address.txt");
    QrAddressList list;
    list.load(path);  // missing file: empty
    EXPECT_TRUE(list.isEmpty());
    list.update("a@x.jp");
    list.update("山田 <b@x.jp>");
    QString error;
    ASSERT_TRUE(list.save(path, &error)) << error.toStdString();
    EXPECT_EQ(readFile(path), QByteArray("a@x.jp\r\n\x8E\x52\x93\x63 <b@x.jp>\r\n"));
    QrAddressList again;
    again.load(path);
    EXPECT_EQ(again.items(), list.items());
    // an address that CP932 cannot hold is reported, the others are kept
    list.update("caf\u00e9@x.jp");
    EXPECT_FALSE(list.save(path, &error));
    EXPECT_TRUE(error.contains("caf\u00e9@x.jp"));
    again.load(path);
    EXPECT_EQ(again.items().size(), 2);
}

// An address list another editor wrote keeps every byte of its lines, empty ones and line ends
// included, in its encoding: an added address goes after the first one, in UTF-8 here; in a
// CP932 list, one that CP932 cannot hold is left out and named.
TEST(QrAddressList, AnAddedAddressLeavesTheOtherLinesAsTheyWere) {
    QTemporaryDir dir;
    const QString path = dir.filePath("Address.txt");
    const QByteArray utf8 = QByteArray("翔太 <s@x.jp>\n\nb@x.jp\r\n");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(utf8);
    f.close();
    QrAddressList list;
    ASSERT_TRUE(list.load(path).isEmpty());
    EXPECT_EQ(list.items(), QStringList({"翔太 <s@x.jp>", "b@x.jp"}));
    list.update("café@x.jp");
    QString error;
    ASSERT_TRUE(list.save(path, &error)) << error.toStdString();
    EXPECT_EQ(readFile(path), QByteArray("翔太 <s@x.jp>\ncafé@x.jp\n\nb@x.jp\r\n"));

    QByteArray cp932;
    ASSERT_TRUE(kv::text::toCp932(QStringLiteral("ﾐｷB <m@x.jp>\r\n"), cp932));
    const QByteArray kept = cp932 + "\xEE\xE0 <t@x.jp>\r\n";  // 髙 in its IBM code
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(kept);
    f.close();
    ASSERT_TRUE(list.load(path).isEmpty());
    list.update("😀@x.jp");
    list.update("ﾅｵA@x.jp");
    EXPECT_FALSE(list.save(path, &error));
    EXPECT_TRUE(error.contains("😀@x.jp")) << error.toStdString();
    EXPECT_FALSE(error.contains("ﾅｵA@x.jp")) << error.toStdString();
    QByteArray added;
    ASSERT_TRUE(kv::text::toCp932(QStringLiteral("ﾅｵA@x.jp\r\n"), added));
    EXPECT_EQ(readFile(path), cp932 + added + "\xEE\xE0 <t@x.jp>\r\n");
}

// An added address the list cannot take is left out for its real reason, the others saved, and
// the list stays one encoding: a CP932 list of ﾅｵA (also the UTF-8 of ŵA) is read by a guess, so
// 逕ｰ荳ｭ (whose CP932 is the UTF-8 of 田中) would make it read as UTF-8, and 山田 in CP932 would
// make it no UTF-8 at all. A UTF-8 list of kana (ñ alone on a line beside them) takes kanji.
TEST(QrAddressList, AnAddressIsRefusedForItsRealReasonAndTheListStaysOneEncoding) {
    QTemporaryDir dir;
    const QString path = dir.filePath("Address.txt");
    const auto put = [&](const QByteArray& bytes) {
        QFile f(path);
        return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
    };
    const QByteArray nick = "\xC5\xB5" "A <n@x.jp>\r\n";
    ASSERT_TRUE(put(nick));
    QrAddressList list;
    ASSERT_TRUE(list.load(path).isEmpty());
    list.update(QString::fromUtf8("逕ｰ荳ｭ@new.jp"));
    list.update(QString::fromUtf8("山田@x.jp"));
    list.update("ok@x.jp");
    QString error;
    EXPECT_FALSE(list.save(path, &error));
    EXPECT_TRUE(error.contains(QString::fromUtf8("アドレス「逕ｰ荳ｭ@new.jp」を書くと、このファイル（CP932）はほかの文字として読まれてしまうため書けません")))
        << error.toStdString();
    EXPECT_TRUE(error.contains(QString::fromUtf8("アドレス「山田@x.jp」を書くと、このファイルは二つの文字コードが混ざったものになりかねないため書けません")))
        << error.toStdString();
    EXPECT_FALSE(error.contains(QString::fromUtf8("では書けません"))) << error.toStdString();
    EXPECT_EQ(readFile(path), nick + "ok@x.jp\r\n");
    EXPECT_TRUE(kv::text::validBothWays(readFile(path)));

    const QByteArray kana = QString::fromUtf8("ヤマダ タロウ <y@x.jp>\nñ <n@x.jp>\n").toUtf8();
    ASSERT_TRUE(put(kana));
    ASSERT_TRUE(list.load(path).isEmpty());
    EXPECT_EQ(list.items().value(0), QString::fromUtf8("ヤマダ タロウ <y@x.jp>"));
    list.update(QString::fromUtf8("山田花子 <h@x.jp>"));
    ASSERT_TRUE(list.save(path, &error)) << error.toStdString();
    EXPECT_EQ(readFile(path), QString::fromUtf8("ヤマダ タロウ <y@x.jp>\n山田花子 <h@x.jp>\nñ <n@x.jp>\n").toUtf8());
}

TEST(TQRForm, ComposesDrawsAndShowsTheSymbol) {
    QTemporaryDir dir;
    FakeHost host;
    TQRForm form(&host, dir.path());
    EXPECT_EQ(form.windowTitle(), "QRコード補助(DoCoMo用)");
    form.KFirstN->setText("AB");
    form.KLastN->setText("CD");
    form.FirstN->setText("ｴｰ");
    form.Phone1->setText("123");
    form.PageControl1->setCurrentWidget(form.P1);
    form.Button1Click();
    EXPECT_EQ(host.editCode, "MECARD:N:AB,CD;SOUND:ｴｰ;TEL:123;;");
    EXPECT_EQ(host.draws, 1);
    EXPECT_EQ(form.PageControl1->currentWidget(), form.P4);
    EXPECT_FALSE(form.Image1->picture().isNull());
    EXPECT_EQ(form.Image1->picture().bitmap(), host.image1.picture().bitmap());
    // the symbol page itself composes nothing
    form.Button1Click();
    EXPECT_EQ(host.draws, 1);
}

// A screen reader calls every box of every page by its row and column, or its caption.
TEST(TQRForm, EveryBoxOfEveryPageHasAName) {
    QTemporaryDir dir;
    FakeHost host;
    TQRForm form(&host, dir.path());
    form.show();
    for (QWidget* page : {form.P1, form.P2, form.P3, form.P4}) {
        SCOPED_TRACE(page->objectName().toStdString());
        form.PageControl1->setCurrentWidget(page);
        kptest::ExpectEveryInputNamed(&form);
    }
    EXPECT_EQ(form.KLastN->accessibleName(), QString::fromUtf8("漢字名 名"));
    EXPECT_EQ(form.FirstN->accessibleName(), QString::fromUtf8("フリガナ 姓"));
    EXPECT_EQ(form.Phone2->accessibleName(), QString::fromUtf8("電話番号２"));
    EXPECT_EQ(kptest::SpokenName(form.Address2), QString::fromUtf8("宛先２"));
}

TEST(TQRForm, OpensAtTheMainWindowsCorner) {
    QTemporaryDir dir;
    FakeHost host;
    host.window.move(120, 80);
    host.window.show();
    TQRForm form(&host, dir.path(), &host.window);
    form.show();
    EXPECT_EQ(form.pos(), host.window.frameGeometry().topLeft());
    EXPECT_TRUE(form.windowFlags() & Qt::WindowStaysOnTopHint);
    form.reject();
}

TEST(TQRForm, BookmarkUrlIsEscapedInTheTextOnly) {
    QTemporaryDir dir;
    FakeHost host;
    TQRForm form(&host, dir.path());
    form.UrlN->setText("http://example.jp");
    for (int press = 0; press < 2; ++press) {
        form.PageControl1->setCurrentWidget(form.P3);
        form.Button1Click();
        EXPECT_EQ(host.editCode, "MEBKM:URL:http\\://example.jp;;");
        EXPECT_EQ(form.UrlN->text(), "http://example.jp");
    }
}

TEST(TQRForm, MailPageRemembersAddresses) {
    QTemporaryDir dir;
    const QString path = dir.filePath("Address.txt");
    writeFile(path, "first@x.jp\r\nsecond@x.jp\r\n");
    FakeHost host;
    {
        TQRForm form(&host, dir.path());
        EXPECT_EQ(form.AddressFileName(), path);
        ASSERT_EQ(form.Address1->count(), 2);
        ASSERT_EQ(form.Address2->count(), 2);
        form.PageControl1->setCurrentWidget(form.P2);
        form.Address1->setEditText("new@x.jp");
        form.Address2->setEditText("SECOND@X.JP");
        form.Sub->setText("件名");
        form.Body->setPlainText("本文");
        form.Button1Click();
        EXPECT_EQ(host.editCode, "MATMSG:TO:new@x.jp;TO:SECOND@X.JP;SUB:件名;BODY:本文;;");
        EXPECT_EQ(form.Addresses().items(), QStringList({"first@x.jp", "new@x.jp", "second@x.jp"}));
        EXPECT_EQ(form.Address2->count(), 3);
        EXPECT_EQ(readFile(path), QByteArray("first@x.jp\r\nsecond@x.jp\r\n"));  // written at closing
        form.reject();
    }
    EXPECT_EQ(readFile(path), QByteArray("first@x.jp\r\nnew@x.jp\r\nsecond@x.jp\r\n"));
}

TEST(TQRForm, ClosingWithNoAddressesLeavesTheFileAlone) {
    QTemporaryDir dir;
    const QString path = dir.filePath("Address.txt");
    writeFile(path, "\r\n");  // nothing in it, but a file all the same
    TQRForm form(nullptr, dir.path());
    EXPECT_TRUE(form.Addresses().isEmpty());
    form.reject();
    EXPECT_EQ(readFile(path), QByteArray("\r\n"));
}

TEST(TQRForm, AnUnwritableAddressFileIsReported) {
    QTemporaryDir dir;
    FakeHost host;
    TQRForm form(&host, dir.filePath("no/such/folder"));
    QSignalSpy spy(&form, &TQRForm::addressFileError);
    form.PageControl1->setCurrentWidget(form.P2);
    form.Address1->setEditText("a@x.jp");
    form.Button1Click();
    form.accept();
    EXPECT_EQ(spy.count(), 1);
}

// An address file with bytes that are neither CP932 nor UTF-8 is not read as replacement
// characters: the dialog says so when it opens, works without the list, and never writes the file.
TEST(TQRForm, AnAddressFileThatIsNoTextIsToldAndLeftAsItWas) {
    QTemporaryDir dir;
    const QString path = dir.filePath("Address.txt");
    const QByteArray bad = "first@x.jp\r\n\x82\xFF\x81\x7F\xFD@x.jp\r\n";
    writeFile(path, bad);
    FakeHost host;
    {
        TQRForm form(&host, dir.path());
        QSignalSpy spy(&form, &TQRForm::addressFileError);
        EXPECT_TRUE(form.Addresses().isEmpty());
        EXPECT_EQ(form.Address1->count(), 0);
        form.show();
        const QString told = QString::fromUtf8("エラーが発生しました。\r\nファイル「%1」の2行目に文字として読めないバイトがあります"
                                               "（CP932 でも UTF-8 でもありません）。このファイルは書き換えていません。\r\n"
                                               "宛先の一覧は読み込まず、保存もしません。").arg(path);
        const auto boxes = form.findChildren<QMessageBox*>();
        ASSERT_EQ(boxes.size(), 1);
        EXPECT_EQ(boxes[0]->text(), told);
        EXPECT_EQ(boxes[0]->textFormat(), Qt::PlainText);
        ASSERT_EQ(spy.count(), 1);
        EXPECT_EQ(spy[0][0].toString(), told);
        form.PageControl1->setCurrentWidget(form.P2);
        form.Address1->setEditText("new@x.jp");
        form.Button1Click();
        EXPECT_EQ(host.editCode, "MATMSG:TO:new@x.jp;;");
        form.accept();
    }
    EXPECT_EQ(readFile(path), bad);
}

// An address file that cannot be read (a device, a named pipe or a folder in its place) is told
// the same way, naming the reason, at once; a link to the device stays a link.
TEST(TQRForm, AnAddressFileThatCannotBeReadIsToldAtOnce) {
    for (const auto& place : testsupport::UnreadablePlaces()) {
        SCOPED_TRACE(place.what);
        QTemporaryDir dir;
        const QString path = dir.filePath("Address.txt");
        ASSERT_TRUE(place.make(path));
        FakeHost host;
        TQRForm form(&host, dir.path());
        QSignalSpy spy(&form, &TQRForm::addressFileError);
        form.show();
        ASSERT_EQ(spy.count(), 1);
        EXPECT_EQ(spy[0][0].toString(),
                  QString::fromUtf8("エラーが発生しました。\r\nファイル「%1」を読み込めません: %2。このファイルは書き換えていません。\r\n"
                                    "宛先の一覧は読み込まず、保存もしません。").arg(path, place.reason));
        form.PageControl1->setCurrentWidget(form.P2);
        form.Address1->setEditText("new@x.jp");
        form.Button1Click();
        form.accept();
        EXPECT_EQ(QFileInfo(path).isSymLink(), QString(place.what) == "a link to /dev/zero");
    }
}

TEST(TYomi, HalfWidthKatakana) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"やまだ", "ﾔﾏﾀﾞ"},       {"がっこう", "ｶﾞｯｺｳ"},   {"パーティー", "ﾊﾟｰﾃｨｰ"},
        {"ヴァイオリン", "ｳﾞｧｲｵﾘﾝ"}, {"ぽんず", "ﾎﾟﾝｽﾞ"},   {"ゐゑを", "ｲｴｦ"},
        {"ｶﾅ", "ｶﾅ"},
    };
    for (const auto& c : cases) EXPECT_EQ(TYomi::toHalfWidthKatakana(QString::fromUtf8(c.in)), QString::fromUtf8(c.out));
    EXPECT_TRUE(TYomi::isKanaOnly("やまだー"));
    EXPECT_FALSE(TYomi::isKanaOnly("山田"));
    EXPECT_FALSE(TYomi::isKanaOnly("やまd"));
    EXPECT_FALSE(TYomi::isKanaOnly(""));
}

TEST(TYomi, ReadingIsTheLastKanaPreeditBeforeTheCommit) {
    QLineEdit edit;
    TYomi yomi;
    yomi.setYomiControl(&edit);
    QSignalSpy spy(&yomi, &TYomi::OnYomi);

    ime(&edit, "y");
    ime(&edit, "や");
    ime(&edit, "やまd");
    ime(&edit, "やまだ");
    ime(&edit, "山田");
    ime(&edit, "", "山田");
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).value<QObject*>(), &edit);
    EXPECT_EQ(spy.at(0).at(1).toString(), "ﾔﾏﾀﾞ");
    EXPECT_EQ(edit.text(), "山田");  // the control still gets its text

    // kana committed as it is
    ime(&edit, "たろう");
    ime(&edit, "", "たろう");
    ASSERT_EQ(spy.count(), 2);
    EXPECT_EQ(spy.at(1).at(1).toString(), "ﾀﾛｳ");

    // a cancelled composition leaves nothing behind; Latin commits give no reading
    ime(&edit, "かな");
    ime(&edit, "");
    ime(&edit, "", "abc");
    EXPECT_EQ(spy.count(), 2);

    // no longer watched
    yomi.setYomiControl(nullptr);
    ime(&edit, "き");
    ime(&edit, "", "木");
    EXPECT_EQ(spy.count(), 2);
}

TEST(TYomi, ForgetsADestroyedControl) {
    TYomi yomi;
    {
        QLineEdit edit;
        yomi.setYomiControl(&edit);
    }
    EXPECT_EQ(yomi.YomiControl(), nullptr);
}

TEST(TQRForm, ReadingsFillThePhoneticFields) {
    QTemporaryDir dir;
    TQRForm form(nullptr, dir.path());
    form.FirstN->setText("old");
    ime(form.KFirstN, "すずき");
    ime(form.KFirstN, "鈴木");
    ime(form.KFirstN, "", "鈴木");
    ime(form.KLastN, "はなこ");
    ime(form.KLastN, "", "花子");
    EXPECT_EQ(form.FirstN->text(), "ｽｽﾞｷ");
    EXPECT_EQ(form.LastN->text(), "ﾊﾅｺ");
    EXPECT_EQ(form.KFirstN->text(), "鈴木");
}

// The mail body is no trap for the keyboard: Tab and Shift+Tab leave it, and Ctrl+Tab types a
// tab (the symbol's text may hold one) instead of turning the page.
TEST(TQRForm, TabLeavesTheMailBodyAndCtrlTabTypesATab) {
    using kptest::Focused;
    using kptest::Press;
    QTemporaryDir dir;
    FakeHost host;
    TQRForm form(&host, dir.path());
    ASSERT_TRUE(kptest::ShowActive(&form));
    form.PageControl1->setCurrentWidget(form.P2);
    form.Sub->setFocus();
    Press(Qt::Key_Tab);
    ASSERT_EQ(Focused(), form.Body);
    kptest::Type("a");
    Press(Qt::Key_Tab, Qt::ControlModifier);
    kptest::Type("b");
    EXPECT_EQ(form.Body->toPlainText(), "a\tb");
    EXPECT_EQ(form.PageControl1->currentWidget(), form.P2);
    Press(Qt::Key_Tab);
    EXPECT_NE(Focused(), form.Body);
    EXPECT_TRUE(form.isAncestorOf(Focused()));
    form.Body->setFocus();
    Press(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(Focused(), form.Sub);
    EXPECT_EQ(form.Body->toPlainText(), "a\tb");
    form.Button1Click();
    EXPECT_EQ(host.editCode, "MATMSG:BODY:a\tb;;");
    form.reject();
}
