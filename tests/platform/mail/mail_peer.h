/*
 * Runs a Python mail peer as a child process for the life of one object and exposes what it
 * recorded. The constructor starts the script with an events-file path inside a private temporary
 * directory. It then reads the child's standard output line by line until a READY line arrives,
 * picking up the SMTP and POP ports announced before it. Tests build tab-separated host and port
 * server texts from those ports and, after sending, read the events file back as one JSON object
 * per line. The destructor closes the child's input and waits for it, killing it if it has not
 * exited.
 */
#pragma once
// Starts tests/platform/mail/mail_peer.py (aiosmtpd with CRAM-MD5, optionally the POP3 responder) on
// free loopback ports for one test, and reads back what it saw.
#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

#include "tests/support/TestTime.h"

class MailPeer {
public:
    static constexpr const char* kUser = "kelvara";
    static constexpr const char* kPassword = "s3cr:et-Pw";

    // A failed start, an early exit or no READY within the wait just returns and leaves ready_
    // false; nothing is thrown, so every test checks ready() first.
    explicit MailPeer(const QStringList& extraArgs = {}) {
        events_ = dir_.filePath(QStringLiteral("events.jsonl"));
        proc_.setProgram(QStringLiteral("/usr/bin/python3"));
        proc_.setArguments(QStringList{QStringLiteral(KV_MAIL_FIXTURES "/mail_peer.py"),
                                       QStringLiteral("--events"), events_} +
                           extraArgs);
        // Standard error goes straight to the test output, so standard output carries only the
        // port and READY handshake.
        proc_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        proc_.start();
        if (!proc_.waitForStarted(testsupport::waitMs(5000))) return;
        QElapsedTimer timer;
        timer.start();
        while (!ready_ && timer.elapsed() < testsupport::waitMs(15000)) {
            // Each wait is capped at 500 ms so the 15 s deadline is checked again; a child that
            // has stopped running ends the loop at once.
            if (!proc_.canReadLine() && !proc_.waitForReadyRead(500)) {
                if (proc_.state() != QProcess::Running) return;
                continue;
            }
            while (proc_.canReadLine()) {
                // A line such as "SMTP 40123" splits into two words; value() gives an empty array
                // for a missing word, so a short line yields port 0.
                const QList<QByteArray> words = proc_.readLine().trimmed().split(' ');
                if (words.value(0) == "SMTP") smtpPort_ = words.value(1).toInt();
                if (words.value(0) == "POP") popPort_ = words.value(1).toInt();
                if (words.value(0) == "READY") ready_ = true;
            }
        }
    }

    ~MailPeer() {
        // Closing the input first lets the child exit by itself; kill follows only if it has not
        // finished within 3 s.
        proc_.closeWriteChannel();
        if (!proc_.waitForFinished(3000)) {
            proc_.kill();
            proc_.waitForFinished(3000);
        }
    }

    bool ready() const { return ready_ && smtpPort_ > 0; }
    QString server() const { return QStringLiteral("127.0.0.1\t") + QString::number(smtpPort_); }
    QString popServer() const { return QStringLiteral("127.0.0.1\t") + QString::number(popPort_); }
    QString dir() const { return dir_.path(); }

    // Every event so far, in the order the peer saw them; with a name, only those.
    QList<QJsonObject> events(const QString& name = {}) const {
        QList<QJsonObject> out;
        QFile f(events_);
        if (!f.open(QIODevice::ReadOnly)) return out;
        for (const QByteArray& line : f.readAll().split('\n')) {
            if (line.trimmed().isEmpty()) continue;
            // A line that is not a JSON object yields an empty object, which matches no name and
            // is kept only when no name is asked for.
            const QJsonObject o = QJsonDocument::fromJson(line).object();
            if (name.isEmpty() || o.value(QStringLiteral("ev")).toString() == name) out.append(o);
        }
        return out;
    }

    QList<QByteArray> messages() const {
        QList<QByteArray> out;
        for (const QJsonObject& e : events(QStringLiteral("message")))
            out.append(QByteArray::fromBase64(e.value(QStringLiteral("data_b64")).toString().toLatin1()));
        return out;
    }

private:
    QTemporaryDir dir_;
    QString events_;
    QProcess proc_;
    bool ready_ = false;
    int smtpPort_ = 0;
    int popPort_ = 0;
};
