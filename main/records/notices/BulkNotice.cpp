/*
 * Prepares and sends a bulk notice mail. ListNoticePeople reads the people who have a mail
 * address. PlanNoticeBatches splits the chosen people into batches: anyone whose subject or body
 * changes once personal placeholders are filled gets a mail alone, and the rest share mails of at
 * most kPeoplePerMail. BulkNoticeSender sends the batches in order on a worker thread, emitting
 * batchDone for each and finished at the end, with refusals and failures kept per person.
 * PeopleNotMailed and StoppedRunNotice name those left when a run is stopped. BulkMailConfig::Load
 * gathers the SMTP and POP settings.
 */
#include "main/records/notices/BulkNotice.h"

#include <QCoreApplication>
#include <QDir>
#include <QStringList>
#include <algorithm>
#include <map>

#include "main/data/Clock.h"
#include "main/data/CommonFunction.h"
#include "main/data/NoticeTemplate.h"
#include "main/data/Settings.h"
#include "main/data/TextTables.h"
#include "platform/mail/mail.h"

namespace kp {

namespace {

// Removes CR and LF so names and subjects stay on one line.
QString OneLine(QString text) {
    text.remove(QLatin1Char('\r'));
    text.remove(QLatin1Char('\n'));
    return text;
}

// The station's subject filling with {IO} put back as itself is exactly the four person
// placeholders, which is all the bulk notice fills; {IO}, {STAY}, {POINT} and the blocks go out
// as typed.
QString FillPersonPlaceholders(const QString& text, const NoticeValues& v) { return FillNoticeSubject(text, v); }

// `field` names the setting as the mail settings show it.
long long WholeSetting(const Settings& s, const SettingDef& d, const QString& field) {
    // An unset setting takes its default. A set but non-numeric value throws UserFailure, with a
    // Japanese text for the user and an English one naming the key.
    if (!s.has(d)) return s.wholeOr(d);
    const auto n = s.whole(d);
    if (!n)
        throw UserFailure(QString::fromUtf8("メール設定の%1の値「%2」が数値ではありません。メール設定を保存し直してください。")
                              .arg(field, s.text(d)),
                          QStringLiteral("%1/%2 is not a whole number: \"%3\"")
                              .arg(QLatin1String(d.key1), QLatin1String(d.key2), s.text(d)));
    return *n;
}

}  // namespace

// Built as "displayName(name2)[mail]".
QString NoticeRecipient::entry() const {
    return displayName + QLatin1Char('(') + name2 + QStringLiteral(")[") + mail + QLatin1Char(']');
}

std::vector<NoticeRecipient> ListNoticePeople(Database& db, const Depts& depts) {
    std::vector<NoticeRecipient> people;
    // Searches the given departments with both text filters empty.
    const Rows rows = db.query(GetSQL(StmtSearchPersons, depts, Value(QString()), Value(QString())));
    const int id = rows.column(QStringLiteral("ID")), name = rows.column(QStringLiteral("Name")),
              name2 = rows.column(QStringLiteral("Name2")), mail = rows.column(QStringLiteral("Mail")),
              title = rows.column(QStringLiteral("title")), bora = rows.column(QStringLiteral("bora"));
    // The display name's flag is true when the bora column equals LabelText(184).
    const QString titleFirst = LabelText(184);
    for (size_t i = 0; i < rows.size(); ++i) {
        const QString address = rows.text(i, mail);
        // People without a mail address are left out of the list entirely.
        if (address.isEmpty()) continue;
        people.push_back({rows.text(i, id),
                          OneLine(NoticeDisplayName(rows.text(i, name), rows.text(i, title),
                                                    rows.text(i, bora) == titleFirst)),
                          OneLine(rows.text(i, name2)), address});
    }
    return people;
}

std::vector<NoticeBatch> PlanNoticeBatches(const std::vector<NoticeRecipient>& chosen, const QString& subject,
                                           const QString& body, const QDateTime& now) {
    std::vector<NoticeBatch> batches;
    NoticeBatch gathered;
    QStringList gatheredMail;
    // Sets the batch's recipients from the gathered addresses joined by ';', stores the batch and
    // empties it; the caller clears the address list itself.
    const auto close = [&](NoticeBatch& b, const QStringList& mails) {
        b.recipients = NoticeRecipients(mails.join(QLatin1Char(';')));
        batches.push_back(std::move(b));
        b = NoticeBatch{};
    };
    NoticeValues v;
    // Date and time are fixed once for the whole run, and {IO} fills as itself, so only the person
    // placeholders can change the text.
    v.date = now.toString(QStringLiteral("yy/MM/dd"));
    v.time = now.toString(QStringLiteral("HH:mm"));
    v.word = QStringLiteral("{IO}");
    for (int i = 0; i < static_cast<int>(chosen.size()); ++i) {
        const NoticeRecipient& p = chosen[static_cast<size_t>(i)];
        v.name = p.displayName;
        v.name2 = p.name2;
        const QString filledSubject = FillPersonPlaceholders(subject, v);
        const QString filledBody = FillPersonPlaceholders(body, v);
        // A subject or body that changes when filled is personal for this person. Text without
        // person placeholders stays equal and goes to the shared mail.
        if (filledSubject != subject || filledBody != body) {
            // A personal mail never carries anyone else: the people gathered so far go first.
            if (!gathered.people.empty()) close(gathered, gatheredMail);
            gatheredMail.clear();
            // A personal batch carries only this person's index into chosen.
            NoticeBatch own{OneLine(filledSubject), filledBody, {}, {i}};
            close(own, QStringList{p.mail});
            continue;
        }
        gathered.subject = OneLine(subject);
        gathered.body = body;
        gathered.people.push_back(i);
        gatheredMail << p.mail;
        // The person who brings the shared batch to kPeoplePerMail closes it, and the next person
        // starts a new one.
        if (static_cast<int>(gathered.people.size()) >= kPeoplePerMail) {
            close(gathered, gatheredMail);
            gatheredMail.clear();
        }
    }
    // A partly filled shared batch is closed at the end.
    if (!gathered.people.empty()) close(gathered, gatheredMail);
    return batches;
}

QString NoticeFailureLogLine(const std::vector<NoticeRecipient>& chosen, const NoticeBatch& batch,
                             const QString& reason) {
    QStringList who;
    for (int i : batch.people) {
        const NoticeRecipient& p = chosen[static_cast<size_t>(i)];
        who << p.id + QLatin1Char(' ') + p.displayName;
    }
    QString line = LogTimePrefix() + QString::fromUtf8("一斉通知メール送信失敗 ") + who.join(QStringLiteral(", ")) +
                   QStringLiteral(": ") + reason;
    // A server's answer may run over several lines; the log keeps one line per mail.
    for (QChar& c : line)
        if (c.category() == QChar::Other_Control) c = QLatin1Char(' ');
    return line;
}

std::vector<int> PeopleNotMailed(const std::vector<NoticeBatch>& batches, int firstUnsent) {
    std::vector<int> out;
    // A negative firstUnsent counts as 0; e.g. firstUnsent 2 of four batches lists the people of
    // batches 2 and 3.
    for (size_t b = static_cast<size_t>(std::max(firstUnsent, 0)); b < batches.size(); ++b)
        out.insert(out.end(), batches[b].people.begin(), batches[b].people.end());
    return out;
}

StoppedRunTexts StoppedRunNotice(const std::vector<NoticeRecipient>& chosen, const std::vector<int>& left) {
    // With nobody left there is nothing to report.
    if (left.empty()) return {};
    QStringList names, all;
    for (int i : left) {
        const NoticeRecipient& p = chosen[static_cast<size_t>(i)];
        all << p.id + QLatin1Char(' ') + p.displayName;
        names << p.displayName;
    }
    const QString text = QString::fromUtf8("送信を中止しました。次の人にはメールを送信していません。\r\n") +
                         ShownAtMost(names, kStoppedRunNamesShown).join(QStringLiteral("\r\n"));
    return {text, LogTimePrefix() + QString::fromUtf8("一斉通知メール送信中止 未送信: ") + all.join(QStringLiteral(", "))};
}

BulkMailConfig BulkMailConfig::Load(Database& db) {
    using namespace setting;
    const Settings s = Settings::Load(db);
    BulkMailConfig c;
    c.server = NoticeServer(s.text(SmtpServer), s.text(SmtpPort));
    // Authentication counts only when the setting is exactly 1, and CRAM-MD5 is read only when
    // authentication is on.
    const bool auth = WholeSetting(s, MailAuth, QStringLiteral("SMTP認証")) == 1;
    const bool cram = auth && WholeSetting(s, MailAuthMd5, QStringLiteral("SMTP認証のCRAM-MD5")) == 1;
    c.sender = NoticeSender(s.text(MailAddress), auth, s.text(MailAuthUser), s.text(MailAuthPassword), cram);
    c.pop = s.text(MailCertification) == QLatin1String("POP");
    c.popServer = NoticeServer(s.text(PopServer), s.text(PopPort));
    c.popUser = s.text(PopUser);
    c.popPassword = s.text(PopPassword);
    // The POP result and the background send's result file both go in the program folder.
    c.popResultFile = QDir(ProgramFolder()).filePath(QStringLiteral("temp.txt"));
    c.background = s.flag(MailBackground);
    c.resultFile = QDir(ProgramFolder()).filePath(QStringLiteral("maillog.txt"));
    return c;
}

BulkNoticeSender::BulkNoticeSender(BulkMailConfig config, std::vector<NoticeBatch> batches,
                                   std::vector<NoticeRecipient> chosen, QObject* parent)
    : QObject(parent), config_(std::move(config)), batches_(std::move(batches)), chosen_(std::move(chosen)) {
    qRegisterMetaType<BatchOutcome>();
}

BulkNoticeSender::~BulkNoticeSender() {
    // The flag ends the loop before the next batch; join then waits for the batch being sent.
    stop_ = true;
    if (thread_.joinable()) thread_.join();
}

void BulkNoticeSender::start() {
    // A second start while a run is going is ignored.
    if (running_) return;
    running_ = true;
    // Reported on the window's thread: the signals cross to it queued.
    connect(this, &BulkNoticeSender::finished, this, [this] {
        if (thread_.joinable()) thread_.join();
    }, Qt::QueuedConnection);
    thread_ = std::thread([this] { run(); });
}

BulkNoticeSender::Addressed BulkNoticeSender::addresses(const NoticeBatch& b, BatchOutcome& outcome) const {
    Addressed a;
    QStringList list;
    for (int p : b.people) {
        // A mail field may hold several addresses. A person with none, or with an address list
        // that has a problem, goes into outcome.refused and is left out of this mail.
        const QString& mail = chosen_[static_cast<size_t>(p)].mail;
        const QStringList own = kv::mail::SplitAddresses(mail);
        const QString problem =
            own.isEmpty() ? QString::fromUtf8("メールアドレスがありません") : kv::mail::AddressListProblem(mail);
        if (!problem.isEmpty()) {
            outcome.refused.emplace_back(p, problem);
            continue;
        }
        for (const QString& address : own) a.owners.emplace_back(address, p);
        list << own;
    }
    // All addresses go as bcc, separated by tabs, so no recipient sees the others.
    if (!list.isEmpty()) a.recipients = QStringLiteral("bcc\t") + list.join(QLatin1Char('\t'));
    return a;
}

namespace {

// The people the server did not reach: those whose every address it refused, with its answers.
std::vector<std::pair<int, QString>> PeopleRefused(const std::vector<std::pair<QString, int>>& owners,
                                                   const QList<kv::mail::RefusedRecipient>& refused) {
    // answers collects the refused addresses with the server's replies, and taken counts the
    // accepted addresses. A person is reported only when none of their addresses was accepted; a
    // person with one refused and one accepted address is not.
    std::map<int, QStringList> answers;
    std::map<int, int> taken;
    for (const auto& owner : owners) {
        const QString& address = owner.first;
        const int person = owner.second;
        const auto r = std::find_if(refused.begin(), refused.end(), [&](const kv::mail::RefusedRecipient& x) {
            return x.address == address;
        });
        if (r == refused.end()) ++taken[person];
        else answers[person] << r->address + QLatin1Char(' ') + r->reply;
    }
    std::vector<std::pair<int, QString>> out;
    for (const auto& [person, texts] : answers)
        if (!taken.count(person)) out.emplace_back(person, texts.join(QStringLiteral(", ")));
    return out;
}

}  // namespace

std::function<void(const kv::mail::SendReport&)> BulkNoticeSender::lateOutcome(Addressed a) const {
    // The mail outlives this run (and the screen): it keeps its own people.
    std::map<int, NoticeRecipient> people;
    // Copies the people's entries by value, because the callback can run after the sender is gone.
    for (const auto& owner : a.owners) people.emplace(owner.second, chosen_[static_cast<size_t>(owner.second)]);
    return [people = std::move(people), owners = std::move(a.owners)](const kv::mail::SendReport& r) {
        QCoreApplication* app = QCoreApplication::instance();
        // Without a running application there is nowhere to log.
        if (!app) return;
        std::vector<std::pair<int, QString>> notReached = PeopleRefused(owners, r.refused);
        // A failure of the whole mail replaces the per-address refusals: every person of the mail
        // is logged with the failure text.
        if (!r.failure.isEmpty()) {
            notReached.clear();
            for (const auto& entry : people) notReached.emplace_back(entry.first, r.failure);
        }
        for (const auto& [person, reason] : notReached) {
            // A one-person list with index 0 lets NoticeFailureLogLine write this person's line.
            const QString line = NoticeFailureLogLine({people.at(person)}, NoticeBatch{{}, {}, {}, {0}}, reason);
            // WriteLog runs queued on the application object's thread.
            QMetaObject::invokeMethod(app, [line] { WriteLog(line); }, Qt::QueuedConnection);
        }
    };
}

void BulkNoticeSender::run() {
    // The POP login result is written to popResultFile and not read here.
    if (config_.pop) {
        // The send goes ahead whatever the POP login answered.
        kv::mail::RcvMail(config_.popServer, config_.popUser, config_.popPassword, QStringLiteral("STAT"),
                          config_.popResultFile);
    }
    // stop_ is checked only between batches.
    for (int i = 0; i < static_cast<int>(batches_.size()) && !stop_; ++i) {
        const NoticeBatch& b = batches_[static_cast<size_t>(i)];
        BatchOutcome outcome;
        try {
            // One careless address leaves out its owner, never the mail of everyone else.
            Addressed a = addresses(b, outcome);
            // In the background the immediate result becomes the batch's failure, while the
            // server's refusals are logged later by lateOutcome.
            if (!a.recipients.isEmpty() && config_.background) {
                outcome.failure = kv::mail::SendMailExReport(config_.resultFile, config_.server, a.recipients,
                                                             config_.sender, b.subject, b.body, QString(),
                                                             lateOutcome(a));
            } else if (!a.recipients.isEmpty()) {
                const kv::mail::SendReport r =
                    kv::mail::SendMailReport(config_.server, a.recipients, config_.sender, b.subject, b.body, QString());
                outcome.failure = r.failure;
                for (auto& refused : PeopleRefused(a.owners, r.refused)) outcome.refused.push_back(std::move(refused));
            }
        } catch (const std::exception& e) {
            outcome.failure = QString::fromUtf8(e.what());
        }
        // BatchOutcome is registered as a meta type in the constructor, so it can cross threads in
        // this signal.
        emit batchDone(i, outcome);
    }
    // Cleared before finished is emitted.
    running_ = false;
    emit finished();
}

}  // namespace kp
