#pragma once
// A private pcscd with the virtual FeliCa card of vfelica.py, driven from a test.
//
//   kv::test::VirtualFelicaStack stack;
//   if (!stack.start(QStringLiteral("012E000AFF109BC3")))
//       GTEST_SKIP() << stack.error();      // or fail: stack.skipped() tells which
//   // this process's PC/SC calls now reach the private pcscd (PCSCLITE_CSOCK_NAME is set);
//   // for a child program, pass stack.environment() to its QProcess
//   stack.remove();                         // take the card away
//   stack.present("FEDCBA9876543210");      // lay a card (again), optionally another IDm
//   stack.stop();                           // also done by the destructor
//
// pcscd notices a card coming or going at its next status poll (every 400 ms): poll until
// the expected result shows, with a bounded wait. Link `kv_vfelica_fixture` to get this
// header's script path; tests that use it need `RESOURCE_LOCK pcscd`.
#include <QByteArray>
#include <QDeadlineTimer>
#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>

#include "tests/support/TestTime.h"

namespace kv::test {

class VirtualFelicaStack {
public:
    static constexpr const char* kReader = "Kelvara Test Reader";

    VirtualFelicaStack() = default;
    VirtualFelicaStack(const VirtualFelicaStack&) = delete;
    VirtualFelicaStack& operator=(const VirtualFelicaStack&) = delete;
    ~VirtualFelicaStack() { stop(); }

    // Starts pcscd with the card on the reader (no card when `idm` is empty). libpcsclite
    // reads the socket path once per process, so every stack of one process shares a folder.
    bool start(const QString& idm)
    {
        error_.clear();
        skipped_ = false;
        static QTemporaryDir folder;
        if (!folder.isValid())
            return fail("no temporary folder");
        QStringList args{QStringLiteral(KV_VFELICA_SCRIPT), QStringLiteral("--dir"),
                         folder.filePath(QStringLiteral("stack"))};
        if (idm.isEmpty())
            args << QStringLiteral("--absent");
        else
            args << QStringLiteral("--idm") << idm;
        process_.setProgram(QStringLiteral("/usr/bin/python3"));
        process_.setArguments(args);
        process_.start();
        if (!process_.waitForStarted(testsupport::waitMs(5000)))
            return fail("cannot run /usr/bin/python3");
        const QByteArray ready = readLine(30000);
        if (!ready.startsWith("READY ")) {
            process_.waitForFinished(15000);
            skipped_ = process_.state() == QProcess::NotRunning && process_.exitCode() == 77;
            return fail(QString::fromLocal8Bit(ready + process_.readAllStandardError()));
        }
        const QByteArray key = "PCSCLITE_CSOCK_NAME=";
        const qsizetype at = ready.indexOf(key) + key.size();
        socket_ = QString::fromLocal8Bit(ready.mid(at, ready.indexOf(' ', at) - at));
        qputenv("PCSCLITE_CSOCK_NAME", socket_.toLocal8Bit());
        return true;
    }

    bool present(const QString& idm = {})
    {
        return command("present " + idm.toLatin1()) == "OK present";
    }
    bool remove() { return command("remove") == "OK removed"; }

    // Ends pcscd and the card; PC/SC calls then fail as with no service.
    void stop()
    {
        if (process_.state() == QProcess::NotRunning)
            return;
        process_.closeWriteChannel();  // the end of its input stops everything
        if (!process_.waitForFinished(15000)) {
            process_.terminate();
            process_.waitForFinished(5000);
        }
    }

    QString socketPath() const { return socket_; }
    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("PCSCLITE_CSOCK_NAME"), socket_);
        return env;
    }
    // Why start() failed; skipped() when the stack cannot run here (no pcscd, not root).
    QString error() const { return error_; }
    bool skipped() const { return skipped_; }
    QProcess& process() { return process_; }

private:
    bool fail(const QString& why)
    {
        error_ = why;
        return false;
    }
    QByteArray readLine(int ms)
    {
        QDeadlineTimer deadline(testsupport::waitMs(ms));
        while (!process_.canReadLine() && !deadline.hasExpired()
               && process_.state() != QProcess::NotRunning)
            process_.waitForReadyRead(100);
        return process_.readLine().trimmed();
    }
    QByteArray command(const QByteArray& line)
    {
        if (process_.state() == QProcess::NotRunning)
            return {};
        process_.write(line.trimmed() + '\n');
        process_.waitForBytesWritten(1000);
        return readLine(15000);
    }

    QProcess process_;
    QString socket_;
    QString error_;
    bool skipped_ = false;
};

}  // namespace kv::test
