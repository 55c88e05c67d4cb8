// The program's file dialog where Qt draws it: Japanese header, the date column in the program's
// date form and wide enough to read whole; every control read by a name that says what it is.
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>
#include <gtest/gtest.h>
#include <memory>

#include "main/shell/FileDialog.h"
#include "tests/support/SpokenNames.h"

namespace {

TEST(FileDialog, TheDateColumnReadsInJapaneseAndWhole) {
    QTemporaryDir dir;
    QFile file(dir.filePath("people.csv"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("A001,Alice\r\n");
    ASSERT_TRUE(file.flush());  // the write must not stamp the file after its time is set
    const QDateTime modified(QDate(2026, 3, 1), QTime(9, 30));
    ASSERT_TRUE(file.setFileTime(modified, QFileDevice::FileModificationTime));
    file.close();

    std::unique_ptr<QFileDialog> dialog(kp::MakeFileDialog(nullptr, file.fileName(), "CSV (*.csv)", false));
    dialog->resize(900, 500);
    dialog->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
    auto* details = dialog->findChild<QTreeView*>(QStringLiteral("treeView"));
    ASSERT_NE(details, nullptr);
    QModelIndex date;
    ASSERT_TRUE(QTest::qWaitFor([&] {
        const QAbstractItemModel* m = details->model();
        const QModelIndex root = details->rootIndex();
        for (int r = 0; r < m->rowCount(root); ++r)
            if (m->index(r, 0, root).data().toString() == "people.csv") date = m->index(r, 3, root);
        return date.isValid();
    }));
    EXPECT_EQ(details->model()->headerData(3, Qt::Horizontal).toString(), QString::fromUtf8("更新日"));
    auto* column = dynamic_cast<kp::FileDateColumn*>(details->itemDelegateForColumn(3));
    ASSERT_NE(column, nullptr);
    QStyleOptionViewItem shown;
    column->initStyleOption(&shown, date);
    EXPECT_EQ(shown.text, "2026/03/01 09:30");
    QTest::qWait(50);
    const int needed = details->fontMetrics().horizontalAdvance(shown.text);
    EXPECT_GT(details->header()->sectionSize(3), needed) << details->header()->sectionSize(3);
}

// The folder and type lists are read by their captions, not by the folder and the type they
// show; so is every other control of the open and the save dialog.
TEST(FileDialog, EveryControlIsReadByWhatItIs) {
    QTemporaryDir dir;
    for (const bool save : {false, true}) {
        SCOPED_TRACE(save ? "save" : "open");
        std::unique_ptr<QFileDialog> dialog(kp::MakeFileDialog(nullptr, dir.path(), "CSV (*.csv)", save));
        dialog->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
        for (const char* name : {"lookInCombo", "fileTypeCombo"}) {
            auto* list = dialog->findChild<QComboBox*>(name);
            ASSERT_NE(list, nullptr) << name;
            EXPECT_FALSE(list->currentText().isEmpty()) << name;
            EXPECT_TRUE(kptest::HoldsAWord(kptest::SpokenName(list))) << name;
        }
        kptest::ExpectEveryControlNamed(dialog.get());
    }
}

}  // namespace
