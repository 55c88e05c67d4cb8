#pragma once
// The installer's window on the fixture package, for the tests of its pages and its runs.
#include <functional>

#include "installer/app/Windows.h"
#include "installer/core/Process.h"
#include "RunFixture.h"

class SetupWindowTest : public kvtest::RunTest {
protected:
    std::unique_ptr<kv::setup::Session> s;
    std::unique_ptr<kv::setup::TfrmMain> dlg;
    kvtest::FakeRestarter restarter;
    kv::setup::ProcessRunner runner;
    QList<kv::setup::PageFlow::Action> actions;

    void open(const QStringList& args = {}) {
        s = session(args);
        s->ctx->runner = &runner;
        dlg = std::make_unique<kv::setup::TfrmMain>(*s, ui, restarter);
        dlg->onAction = [this](kv::setup::PageFlow::Action a) { actions << a; };
        dlg->start();
    }
    bool shown(QWidget* w) const { return !w->isHidden(); }
    void withSection(const char* text) {
        QString d = QString::fromUtf8(kDescription);
        d.replace("[DefaultFolder]", QString::fromUtf8(text) + "\n[DefaultFolder]");
        writeDescription(d.toUtf8().constData());
    }
    // A package with a licence, read page by page: the title, the licence, the main page and the
    // last page, each given to `check` as it shows.
    void everyPage(const std::function<void(const char* page)>& check);
};
