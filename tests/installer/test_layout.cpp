// Every page of the installer at the fonts of this machine: no visible control is cut by its
// parent, squeezed below the size its text needs, or lies over another, and every window fits
// a 1366×768 screen with room for its title bar.
#include <gtest/gtest.h>

#include <QAbstractScrollArea>
#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include "installer/app/Windows.h"
#include "RunFixture.h"

using namespace kv::setup;

namespace {

// Builds the label used in fault messages: object name, class name, then the visible text. That
// text is a button's text, the first 20 characters of a label, a group box's title, or nothing for
// other widgets.
QString describe(const QWidget* w) {
    QString text;
    if (auto* b = qobject_cast<const QAbstractButton*>(w)) text = b->text();
    else if (auto* l = qobject_cast<const QLabel*>(w)) text = l->text().left(20);
    else if (auto* g = qobject_cast<const QGroupBox*>(w)) text = g->title();
    return w->objectName() + QStringLiteral(" (") + QString::fromLatin1(w->metaObject()->className()) + QStringLiteral(") ") + text;
}

// Walks the widget tree depth first and appends one message per fault. For each visible,
// non-window child it checks four things: the child lies wholly inside the parent's area, is at
// least its minimumSizeHint, is as tall as heightForWidth asks at its actual width, and, among its
// siblings, does not overlap any of them.
void collect(const QWidget* w, QStringList& faults) {
    // The area a child may use: a group box's title is not part of it.
    const QRect area = qobject_cast<const QGroupBox*>(w) ? w->contentsRect() : w->rect();
    // Children are gathered first so that the overlap check below compares exactly the controls
    // that were checked. Hidden pages and separate windows are left out.
    QList<const QWidget*> kids;
    for (const QObject* o : w->children()) {
        auto* c = qobject_cast<const QWidget*>(o);
        if (c && !c->isWindow() && c->isVisible()) kids << c;
    }
    for (const QWidget* c : kids) {
        const QRect g = c->geometry();
        if (!area.contains(g)) faults << describe(c) + QStringLiteral(" is cut by ") + describe(w);
        const QSize need = c->minimumSizeHint();
        if (g.width() < need.width() || g.height() < need.height())
            faults << describe(c) + QStringLiteral(" is squeezed: %1x%2 < %3x%4").arg(g.width()).arg(g.height()).arg(need.width()).arg(need.height());
        // minimumSizeHint alone misses text that wraps: a label 300 wide may need more height than
        // its minimum when its lines break at that width.
        if (c->hasHeightForWidth() && g.height() < c->heightForWidth(g.width()))
            faults << describe(c) + QStringLiteral(" is cut: height %1 < %2").arg(g.height()).arg(c->heightForWidth(g.width()));
        // The parts of a text box or list are Qt's own.
        if (!qobject_cast<const QAbstractScrollArea*>(c)) collect(c, faults);
    }
    // Each unordered pair is compared once (j > i). Sibling geometries share the parent's
    // coordinates, so rectangles that merely touch at an edge do not count.
    for (qsizetype i = 0; i < kids.size(); ++i)
        for (qsizetype j = i + 1; j < kids.size(); ++j)
            if (kids[i]->geometry().intersects(kids[j]->geometry()))
                faults << describe(kids[i]) + QStringLiteral(" overlaps ") + describe(kids[j]);
}

// The faults of a shown window, empty when there are none.
QStringList faultsOf(QWidget* window) {
    // Lets pending layout and show events run, so the geometries read below are the final ones.
    QApplication::processEvents();
    QStringList faults;
    // The height limit is 768 − 40 = 728, leaving 40 pixels for the title bar. The full width of
    // 1366 is allowed.
    if (window->width() > 1366 || window->height() > 768 - 40)
        faults << describe(window) + QStringLiteral(" does not fit 1366x768: %1x%2").arg(window->width()).arg(window->height());
    collect(window, faults);
    return faults;
}

}  // namespace

class LayoutTest : public kvtest::RunTest {
protected:
    std::unique_ptr<Session> s;
    std::unique_ptr<TfrmMain> dlg;
    kvtest::FakeRestarter restarter;

    // With starts false, the session is built by hand and start() must fail, so the dialog opens
    // on its refused-start state. The onAction handler is replaced by one that does nothing.
    void open(const QStringList& args = {}, bool starts = true) {
        if (starts) {
            s = session(args);
        } else {
            s = std::make_unique<Session>(args, pkg + "setup");
            s->ctx->ui = &ui;
            EXPECT_FALSE(s->start());
        }
        dlg = std::make_unique<TfrmMain>(*s, ui, restarter);
        dlg->onAction = [](PageFlow::Action) {};
        dlg->start();
        dlg->show();
    }
    void expectTidy(QWidget* window, const char* page) {
        const QStringList faults = faultsOf(window);
        EXPECT_TRUE(faults.isEmpty()) << page << ":\n" << qPrintable(faults.join('\n'));
    }
    // Puts a text file into the package and inserts the given section just before [DefaultFolder]
    // in the description.
    void withText(const char* section, const char* file, const QByteArray& text) {
        writeFile(pkg + file, text);
        QString d = QString::fromUtf8(kDescription);
        d.replace("[DefaultFolder]", QString::fromUtf8(section) + "\n[DefaultFolder]");
        writeDescription(d.toUtf8().constData());
    }
    // Sets UnSetupOption by inserting it right after the "[Extend]" line, then runs a whole
    // installation so an uninstallation record exists to open.
    void installRecord(const char* option) {
        QString d = QString::fromUtf8(kDescription);
        d.replace("[Extend]\n", QString("[Extend]\nUnSetupOption=") + option + "\n");
        writeDescription(d.toUtf8().constData());
        auto i = session();
        kvtest::FakeView view;
        ASSERT_EQ(install(*i, view, restarter), RunOutcome::Finished);
    }
};

TEST_F(LayoutTest, InstallationPages) {
    withText("[EULA]\nFile=EULA.TXT\n[Readme]\nFile=README.TXT\nTitle=はじめにお読みください", "EULA.TXT",
             kv::text::toCp932Lossy(QString::fromUtf8("使用許諾契約書\n").repeated(80)));
    writeFile(pkg + "README.TXT", "readme\n");
    open();
    expectTidy(dlg.get(), "title page");
    dlg->btnEvent->click();
    expectTidy(dlg.get(), "licence page");
    // The licence box is ticked before moving on to the readme page.
    dlg->chkEULARead->click();
    dlg->btnEvent->click();
    expectTidy(dlg.get(), "readme page");
    dlg->btnEvent->click();
    // Makes sure the option group is really shown, so its controls are among those checked.
    ASSERT_FALSE(dlg->grpOption->isHidden());
    expectTidy(dlg.get(), "main page");
}

TEST_F(LayoutTest, FinalAndDetailPages) {
    open();
    // The timer is queued before showDetails, which does not return until the page is left. Inside
    // that call the timer checks the page and clicks the button that leaves it. finalPage below is
    // handled the same way.
    QTimer::singleShot(0, [this] {
        expectTidy(dlg.get(), "failure details");
        dlg->btnEvent->click();
    });
    dlg->showDetails(QString::fromUtf8("作成・コピー処理失敗　詳細表示"), QString::fromUtf8("<File> /a/b\r\nアクセスが拒否されました。\r\n").repeated(30));
    QTimer::singleShot(0, [this] {
        expectTidy(dlg.get(), "final page with the restart");
        dlg->btnEvent->click();
    });
    dlg->finalPage(QString::fromUtf8("　インストールを完了するには、いったんログアウトして、もう一度ログインする必要があります。\r\n\r\n　ログアウトを選択すると、デスクトップのログアウトの確認が表示されます。作業中のプログラムは、そこで保存してから終了できます。"
                                     "ログアウトした場合、終了後プログラムは実行されません。\r\n\r\n【インストーラ終了後、以下のプログラムが実行されます。】\r\n/home/u/.local/opt/Kelvara/KelvaraPlus/kelvara-newdb"),
                   QString::fromUtf8("はい、今すぐログアウトします。(&Y)"), QString::fromUtf8("いいえ、ログアウトせずに、プログラムを実行します。(&N)"),
                   QString::fromUtf8("インストール完了(&E)"));
}

TEST_F(LayoutTest, UninstallationPages) {
    // Each option gets its own installation and record, and the page is checked for both.
    for (const char* option : {"1,0,1,0", "DeleteAll"}) {
        installRecord(option);
        open({app() + "UNSETUP.INI"});
        ASSERT_FALSE(dlg->fraShortCut->isHidden());
        expectTidy(dlg.get(), option);
        EXPECT_EQ(dlg->grpSetupFolder->title().left(9), QString::fromUtf8("アンインストールフ")) << qPrintable(dlg->grpSetupFolder->title());
    }
}

TEST_F(LayoutTest, RefusedStartAndOtherWindows) {
    // The record lies outside its own installation and names the home folder, which makes start()
    // fail.
    writeFile(path("elsewhere/UNSETUP.INI"), "[SetupFolder]\r\nFolder=" + folders.home.toUtf8() + "\r\n");
    open({path("elsewhere/UNSETUP.INI")}, false);
    expectTidy(dlg.get(), "refused start");

    TfrmStatus& status = *dlg->frmStatus;
    status.show();
    dlg->showProgress(true, 40, QStringLiteral("40%(4/10)"));
    QString text = QString::fromUtf8("インストールの情報を作成しています．．．完了\r\n").repeated(16);
    dlg->showStatus(text + QString::fromUtf8("【コピー元】KelvaraPlus\r\n【コピー先】/home/u/.local/opt/Kelvara/KelvaraPlus/KelvaraPlus\r\n"));
    expectTidy(&status, "progress window");

    TfrmCustomDlg& question = *dlg->frmCustomDlg;
    // Capturing by reference is enough because ask() does not return until the timer's click on No
    // has answered it.
    QTimer::singleShot(0, [&] {
        expectTidy(&question, "shared-file question");
        question.btnNo->click();
    });
    question.ask(QString::fromUtf8("/home/u/.local/share/kelvara-setup/system/component.so\r\n\r\nこの共有ファイルは、現在、他のどのプログラムからも使われていません。\r\n"
                                   "しかし、今後、他のプログラムで使われる可能性があります。\r\nこのファイルを削除してもよろしいですか？"));
}
