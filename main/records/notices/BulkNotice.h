#pragma once
// The bulk notice mail without a screen: who can be mailed, how the chosen people are gathered
// into mails, the mail server settings of a run, and the run itself on a thread of its own so
// that the window stays responsive while mails go out.
#include <QDateTime>
#include <QObject>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "main/data/Catalogue.h"
#include "platform/mail/mail.h"

namespace kp {

// One person of the people list. The list shows entry(); the run uses the fields, never the
// shown text, so brackets in a name cannot move an address.
struct NoticeRecipient {
    QString id;
    QString displayName;  // title and name in the person's order, without CR or LF
    QString name2;        // without CR or LF
    QString mail;         // as stored: one or more addresses separated by ";"
    QString entry() const;
};

// The people with an address in the departments, in the order the register gives them.
std::vector<NoticeRecipient> ListNoticePeople(Database& db, const Depts& depts);

// At most this many people share one mail, all as Bcc recipients.
inline constexpr int kPeoplePerMail = 51;

struct NoticeBatch {
    QString subject;          // filled, without CR or LF
    QString body;             // filled
    QString recipients;       // "bcc" TAB address TAB address ...
    std::vector<int> people;  // indexes into the chosen people, in order; the last one closes the mail
};

// Gathers the chosen people into mails. {NAME}, {NAME2}, {DATE} ("yy/MM/dd" of now) and {TIME}
// ("HH:mm") are filled per person; a person whose filled texts differ from the typed ones gets
// a mail of their own, everyone else shares mails of up to kPeoplePerMail people.
std::vector<NoticeBatch> PlanNoticeBatches(const std::vector<NoticeRecipient>& chosen, const QString& subject,
                                           const QString& body, const QDateTime& now);

// The daily log line of a refused mail: the people it was for (ID and name) and the refusal the
// mail layer gave (which never carries the password), on one line.
QString NoticeFailureLogLine(const std::vector<NoticeRecipient>& chosen, const NoticeBatch& batch,
                             const QString& reason);
// The people of the mails from `firstUnsent` on (indexes into the chosen people, in order).
std::vector<int> PeopleNotMailed(const std::vector<NoticeBatch>& batches, int firstUnsent);
// What a stopped run tells about the people it did not mail: a box naming a screenful of them
// (and how many more), and the daily log line naming them all by ID and name. Both empty when
// nobody is left.
struct StoppedRunTexts {
    QString message;
    QString logLine;
};
inline constexpr int kStoppedRunNamesShown = 20;
StoppedRunTexts StoppedRunNotice(const std::vector<NoticeRecipient>& chosen, const std::vector<int>& left);

// The MAIL settings of one run, read when it starts. Throws on a MAIL/AUTH (or, with
// authentication on, MAIL/AUTHMD5) value that is no whole number.
struct BulkMailConfig {
    QString server;     // host TAB port
    QString sender;     // address [TAB user:password [TAB CRAM-MD5]]
    bool pop = false;   // POP before SMTP
    QString popServer, popUser, popPassword, popResultFile;
    bool background = false;
    QString resultFile;  // the background mode's result file
    static BulkMailConfig Load(Database& db);
};

// The outcome of one mail of a run. People whose stored address cannot go into an envelope are
// left out of the mail, and people whose every address the server refused are not reached; both
// are in `refused` (indexes into the chosen people) with the reason. `failure` is the refusal of
// the whole mail: nobody else in it was reached either.
struct BatchOutcome {
    QString failure;
    std::vector<std::pair<int, QString>> refused;
};

// Sends the mails of a run one after another off the window's thread and reports each outcome.
// In the background mode the outcome comes after the run; a refusal then is logged by itself.
class BulkNoticeSender : public QObject {
    Q_OBJECT
public:
    BulkNoticeSender(BulkMailConfig config, std::vector<NoticeBatch> batches, std::vector<NoticeRecipient> chosen,
                     QObject* parent = nullptr);
    // Stops after the mail under way and waits for it.
    ~BulkNoticeSender() override;
    void start();
    // Asks the run to end after the mail under way, without waiting for it; finished() follows.
    void stop() { stop_ = true; }
    bool running() const { return running_; }

signals:
    void batchDone(int batch, const kp::BatchOutcome& outcome);
    void finished();

private:
    void run();
    struct Addressed {
        QString recipients;                            // "bcc" TAB address TAB ...
        std::vector<std::pair<QString, int>> owners;  // each address and whose it is
    };
    // The usable addresses of the batch's people; the others go to `outcome` as refused.
    Addressed addresses(const NoticeBatch& b, BatchOutcome& outcome) const;
    std::function<void(const kv::mail::SendReport&)> lateOutcome(Addressed a) const;
    BulkMailConfig config_;
    std::vector<NoticeBatch> batches_;
    std::vector<NoticeRecipient> chosen_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> running_{false};
    std::thread thread_;
};

}  // namespace kp

Q_DECLARE_METATYPE(kp::BatchOutcome)
