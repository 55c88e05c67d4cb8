// The people register holding a person's changes that are not yet saved: leaving it asks whether
// to save them, discard them or stay.
#include <QLineEdit>
#include <gtest/gtest.h>

#include "main/register/FormPersonal.h"
#include "main/shell/UnsavedChanges.h"
#include "tests/register/PersonalFixture.h"
#include "tests/support/QtPrint.h"

namespace {

// Checks what leaving the people register does once a picked person's name has been edited: each
// answer to the save question decides whether the screen may close and what name ends up stored.
// The pick helper finds a person's grid row by ID and double-clicks it, and every case asks
// MayClose once before the edit and once after it.
class PersonalUnsaved : public regtest::PersonalFixture {
protected:
    void pick(const QString& id) {
        // The search starts at grid row 2 and matches the ID against column 0.
        for (int r = 2; r < form->GridRows(); ++r)
            if (form->GridText(r, 0) == id) {
                form->MSFlexGrid1_DblClick(r);
                return;
            }
        // FAIL returns only from this helper, so the test carries on with no person picked.
        FAIL() << "no row " << id.toStdString();
    }
};

TEST_F(PersonalUnsaved, LeavingWithAChangedPersonAsks) {
    struct Case {
        const char* what;
        int answer;
        bool mayClose;
        QString stored;
    };
    const Case cases[] = {
        {"stay", QMessageBox::Cancel, false, "Alice Abe"},
        {"discard", QMessageBox::No, true, "Alice Abe"},
        {"save", QMessageBox::Yes, true, "Alice Ames"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        open();
        form->Command2_Click();
        pick("A001");
        messages.clear();
        EXPECT_TRUE(kp::MayClose(form.get()));  // picked, nothing changed: no question
        EXPECT_TRUE(messages.isEmpty());
        form->T2->setText("Alice Ames");
        // This sets which button the save question is answered with.
        answer = c.answer;
        EXPECT_EQ(kp::MayClose(form.get()), c.mayClose);
        ASSERT_FALSE(messages.isEmpty());
        EXPECT_TRUE(messages[0].contains(QString::fromUtf8("保存されていない変更があります"))) << messages[0].toStdString();
        // The box keeps the typed text whatever the answer, even after discarding.
        EXPECT_EQ(form->T2->text(), "Alice Ames");
        // Only the Yes answer stores the edited name.
        EXPECT_EQ(field("A001", "Name"), c.stored);
    }
}

}  // namespace
