// GetFelicaIDm on the real stack: libpcsclite talking to a private pcscd whose vpcd reader
// holds our virtual FeliCa card (vfelica.py starts and stops both).
#include "platform/pcsc/felica.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

namespace {

const QString kIdm = QStringLiteral("012E000AFF109BC3");
const QString kOtherIdm = QStringLiteral("FEDCBA9876543210");

class FelicaStack : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!QFile::exists(QStringLiteral("/usr/bin/python3")))
            GTEST_SKIP() << "/usr/bin/python3 is missing";
        stack_.setProgram(QStringLiteral("/usr/bin/python3"));
        // libpcsclite reads the socket path once per process, so every stack of this process
        // lives in the same folder.
        static QTemporaryDir folder;
        ASSERT_TRUE(folder.isValid());
        stack_.setArguments({QStringLiteral(KV_VFELICA), QStringLiteral("--idm"), kIdm,
                             QStringLiteral("--dir"), folder.filePath(QStringLiteral("stack"))});
        stack_.start();
        ASSERT_TRUE(stack_.waitForStarted(5000));
        const QByteArray ready = ReadLine(30000);
        if (stack_.state() == QProcess::NotRunning && stack_.exitCode() == 77)
            GTEST_SKIP() << stack_.readAllStandardError().toStdString();
        ASSERT_TRUE(ready.startsWith("READY ")) << ready.toStdString()
                                                << stack_.readAllStandardError().toStdString();
        const QByteArray key = "PCSCLITE_CSOCK_NAME=";
        const qsizetype at = ready.indexOf(key) + key.size();
        socket_ = ready.mid(at, ready.indexOf(' ', at) - at);
        qputenv("PCSCLITE_CSOCK_NAME", socket_);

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
        if (stack_.state() != QProcess::NotRunning) {
            stack_.closeWriteChannel();  // end of its input: it stops pcscd and the card
            if (!stack_.waitForFinished(15000)) {
                stack_.terminate();
                stack_.waitForFinished(5000);
            }
        }
    }

    QByteArray ReadLine(int ms)
    {
        QDeadlineTimer deadline(ms);
        while (!stack_.canReadLine() && !deadline.hasExpired()
               && stack_.state() != QProcess::NotRunning)
            stack_.waitForReadyRead(100);
        return stack_.readLine().trimmed();
    }

    QByteArray Command(const QByteArray& line)
    {
        stack_.write(line + '\n');
        stack_.waitForBytesWritten(1000);
        return ReadLine(15000);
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

    QProcess stack_;
    QByteArray socket_;
    QString conf_;
};

TEST_F(FelicaStack, CardOnTheReaderThenRemovedThenAnotherCardThenNoService)
{
    EXPECT_EQ(PollUntil(QStringLiteral("IDM:") + kIdm), QStringLiteral("IDM:") + kIdm);
    // A card lying on the reader reads the same on every poll.
    EXPECT_EQ(kv::pcsc::GetFelicaIDm(), QStringLiteral("IDM:") + kIdm);

    ASSERT_EQ(Command("remove"), QByteArray("OK removed"));
    EXPECT_EQ(PollUntil(QStringLiteral("IDM:")), QStringLiteral("IDM:"));

    ASSERT_EQ(Command("present " + kOtherIdm.toLatin1()), QByteArray("OK present"));
    EXPECT_EQ(PollUntil(QStringLiteral("IDM:") + kOtherIdm), QStringLiteral("IDM:") + kOtherIdm);

    // Without the service the reader has failed.
    stack_.closeWriteChannel();
    ASSERT_TRUE(stack_.waitForFinished(15000));
    EXPECT_EQ(stack_.exitCode(), 0) << stack_.readAllStandardError().toStdString();
    EXPECT_EQ(kv::pcsc::GetFelicaIDm(), QString());
}

TEST_F(FelicaStack, ReaderNamedInTheSettingThatIsNotThereIsAReaderFailure)
{
    EXPECT_EQ(PollUntil(QStringLiteral("IDM:") + kIdm), QStringLiteral("IDM:") + kIdm);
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
