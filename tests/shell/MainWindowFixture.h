// The main window as a clerk with every right meets it: every screen area registered, one
// department, the administrator logged in. Each test shows the window as it needs it.
#pragma once

#include <QCoreApplication>
#include <QMessageBox>

#include "main/AllScreens.h"
#include "main/data/RawSql.h"
#include "main/shell/FormParent.h"
#include "tests/support/Fixture.h"

namespace kptest {

class MainWindowFixture : public ProgramFixture {
protected:
    void SetUp() override {
        ProgramFixture::SetUp();
        if (HasFatalFailure()) return;
        kp::RegisterAllScreens();
        kp::RawSql(kp::Db()).execute(
            "INSERT INTO Ini (KEY1, KEY2, value1, value2) VALUES ('SYSTEM', 'DEPT', 'D1', 'Dept One')");
        kp::Session().LoginCode = kAdmin;
        w = new kp::FormParent;
        w->MDIForm_Load();
    }
    void TearDown() override {
        answer = QMessageBox::No;
        if (w) w->CloseAllScreens();
        delete w;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ProgramFixture::TearDown();
    }
    kp::FormParent* w = nullptr;
};

}  // namespace kptest
