// GetFelicaIDm on the real stack: libpcsclite talking to a private pcscd whose vpcd reader
// holds our virtual FeliCa card.
#include "platform/pcsc/felica.h"
#include "tests/platform/pcsc/VirtualFelicaStack.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QThread>
#include <gtest/gtest.h>

// Failures show the text, not its UTF-16 units.
inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

namespace {

const QString kIdm = QStringLiteral("012E000AFF109BC3");
const QString kOtherIdm = QStringLiteral("FEDCBA9876543210");

QString Idm(const QString& digits) { return QStringLiteral("IDM:") + digits; }

class FelicaStack : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!stack_.start(kIdm)) {
            if (stack_.skipped())
                GTEST_SKIP() << stack_.error().toStdString();
            FAIL() << stack_.error().toStdString();
        }
        // The program's own setting names the reader, so that a real reader on this machine
        // (which the private pcscd sees too) is never the one polled.
        conf_ = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("kelvara.conf"));
        QFile file(conf_);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("[CardReader]\r\nReader=Kelvara Test Reader\r\n");
    }

    void TearDown() override
    {
        if (!conf_.isEmpty())
            QFile::remove(conf_);
        stack_.stop();
    }

    // pcscd notices a card coming or going at its next status poll; wait for it, bounded.
    static QString PollUntil(const QString& expected, int ms = 10000)
    {
        QDeadlineTimer deadline(ms);
        QString result = kv::pcsc::GetFelicaIDm();
        while (result != expected && !deadline.hasExpired()) {
            QThread::msleep(100);
            result = kv::pcsc::GetFelicaIDm();
        }
        return result;
    }

    kv::test::VirtualFelicaStack stack_;
    QString conf_;
};

TEST_F(FelicaStack, CardOnTheReaderThenRemovedThenAnotherCardThenNoService)
{
    EXPECT_EQ(PollUntil(Idm(kIdm)), Idm(kIdm));
    // A card lying on the reader reads the same on every poll.
    EXPECT_EQ(kv::pcsc::GetFelicaIDm(), Idm(kIdm));

    ASSERT_TRUE(stack_.remove());
    EXPECT_EQ(PollUntil(QStringLiteral("IDM:")), QStringLiteral("IDM:"));

    ASSERT_TRUE(stack_.present(kOtherIdm));
    EXPECT_EQ(PollUntil(Idm(kOtherIdm)), Idm(kOtherIdm));

    // Without the service the reader has failed.
    stack_.stop();
    EXPECT_EQ(stack_.process().exitCode(), 0) << stack_.process().readAllStandardError().toStdString();
    EXPECT_EQ(kv::pcsc::GetFelicaIDm(), QString());
}

TEST_F(FelicaStack, ReaderNamedInTheSettingThatIsNotThereIsAReaderFailure)
{
    EXPECT_EQ(PollUntil(Idm(kIdm)), Idm(kIdm));
    EXPECT_EQ(kv::pcsc::GetFelicaIDm(kv::pcsc::SystemPcscApi(), QStringLiteral("No Such Reader")),
              QString());
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
