#include "main/data/Schema.h"

#include <QStringList>
#include <map>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtEndian>
#include <sqlite3.h>
#include <unistd.h>
#include <vector>

#include "main/data/Catalogue.h"
#include "main/data/CommonFunction.h"
#include "main/data/RawSql.h"
#include "main/data/Settings.h"
#include "main/data/StoredIds.h"
#include "main/data/TextTables.h"
#include "platform/file/readfile.h"

namespace kp {

namespace {
// A file that is not ours (or is of a newer version) is the user's to sort out: the reason says
// what the file is, in words shown alone before the texts are loaded.
[[noreturn]] void Refuse(const QString& file, const QString& reason) {
    throw UserFailure(QStringLiteral("エラーが発生しました。\r\n%1\r\n%2").arg(reason, file),
                      QStringLiteral("refused to open %1: %2").arg(file, reason));
}
}  // namespace

namespace {
// The columns each table of this program's database has had from its first version on. The
// first three make a database this program's; leave and MsgTable are checked when present.
struct TableColumns {
    const char* table;
    bool required;
    QStringList columns;
};
const std::vector<TableColumns>& Layout() {
    static const std::vector<TableColumns> layout = {
        {"Ini", true, {"KEY1", "KEY2", "value1", "value2", "note"}},
        {"personal", true, {"ID", "Name", "Name2", "Mail", "Birthday", "Sex", "Addr", "Tel", "Tel2", "Memo1", "Memo2",
                            "Memo3", "Memo4", "Memo5", "MailSend", "Dept", "title", "bora", "stamp"}},
        {"inout", true, {"id", "in_date", "out_date", "prace", "stamp", "target"}},
        {"leave", false, {"id", "in_date", "leave_in_date", "leave_out_date", "leave_time"}},
        {"MsgTable", false, {"Id", "Msg", "fontsize", "RegDate", "ReadDate"}},
    };
    return layout;
}

const QString kNotOurs = QStringLiteral("このファイルは Kelvara のデータベースではないため、開きませんでした。");

// The columns of a table, upper-cased; empty when there is no such table.
QStringList ColumnsOf(Database& db, const char* table) {
    const Rows r = RawSql(db).query(QStringLiteral("SELECT upper(name) FROM pragma_table_info(?)"),
                                    {QString::fromLatin1(table)});
    QStringList out;
    for (size_t i = 0; i < r.size(); ++i) out << r.text(i, 0);
    return out;
}
}  // namespace

namespace {
QString NewerVersion(long long version) {
    return QStringLiteral("このデータベースは新しい版のプログラムで作られたもの (版 %1) のため、開きませんでした。"
                          "新しい版のプログラムをお使いください。").arg(version);
}

// `from` copied to `to` a piece at a time, opened as every file read is: false when the copy
// could not be written; a source that is no regular file or cannot be read throws, naming it.
bool CopyPieces(const QString& from, const QString& to) {
    kv::file::FileToRead in(from);
    QFile out(to);
    bool ok = in.isOpen() && out.open(QIODevice::WriteOnly);
    while (ok) {
        const QByteArray piece = in.read(1 << 16);
        if (piece.isEmpty()) break;
        ok = out.write(piece) == piece.size();
    }
    if (!in.result().ok() && !in.result().missing())
        throw UserFailure(kv::file::UnreadableFileText(from, in.result().reason),
                          QStringLiteral("refused to copy %1: %2").arg(from, in.result().reason));
    return ok && in.result().ok() && out.flush();
}

// An unmarked file told by its tables, read from a private copy of the file with its log and
// journal: SQLite opening the file itself would write a pending log or a hot journal into it.
void InspectUnmarked(const QString& file) {
    QTemporaryDir folder;
    const QString copy = folder.path() + QStringLiteral("/inspected.db");
    bool copied = folder.isValid() && CopyPieces(file, copy);
    for (const char* side : {"-wal", "-journal"})
        if (copied && QFileInfo::exists(file + QLatin1String(side)))
            copied = CopyPieces(file + QLatin1String(side), copy + QLatin1String(side));
    if (!copied)
        Refuse(file, QStringLiteral("ファイルを確かめるための写しを一時フォルダ %1 に作れなかったため、開きませんでした。"
                                    "一時フォルダの空き容量を確かめてください。").arg(QDir::toNativeSeparators(QDir::tempPath())));
    long long version = 0, application = 0;
    std::vector<QStringList> columns;
    try {
        Database db;
        db.open(copy, {}, Database::OpenMode::MustExist);
        version = static_cast<long long>(RawSql(db).query(QStringLiteral("PRAGMA user_version"))[0][0].toNumber());
        application = static_cast<long long>(RawSql(db).query(QStringLiteral("PRAGMA application_id"))[0][0].toNumber());
        for (const TableColumns& t : Layout()) columns.push_back(ColumnsOf(db, t.table));
    } catch (const DbError& e) {
        WriteLog(LogTimePrefix() + QString::fromUtf8(e.what()));
        if (e.code() == SQLITE_NOTADB) Refuse(file, kNotOurs);
        throw DbError(e.what(), e.code(), file);
    }
    if (application != 0 && application != kApplicationId) Refuse(file, kNotOurs);
    // Before it was marked, a database of this program is told by its tables.
    bool tables = true;
    for (size_t i = 0; i < Layout().size(); ++i)
        if (Layout()[i].required && columns[i].isEmpty()) tables = false;
    if (application == 0 && !tables) Refuse(file, kNotOurs);
    if (version > kSchemaVersion) Refuse(file, NewerVersion(version));
    QStringList missing;
    for (size_t i = 0; i < Layout().size(); ++i) {
        const TableColumns& t = Layout()[i];
        if (columns[i].isEmpty() && !t.required) continue;
        for (const QString& c : t.columns)
            if (!columns[i].contains(c.toUpper())) missing << QLatin1String(t.table) + QLatin1Char('.') + c;
    }
    if (!missing.isEmpty())
        Refuse(file, QStringLiteral("このデータベースには次の列がないため、開きませんでした: %1").arg(missing.join(QStringLiteral(", "))));
}
}  // namespace

void RecogniseDatabase(const QString& file) {
    // Opened as every file read is (no regular file is refused, a named pipe never waited on).
    kv::file::FileToRead f(file);
    if (f.result().missing()) return;  // opening it says why
    if (!f.isOpen())
        throw UserFailure(kv::file::UnreadableFileText(file, f.result().reason),
                          QStringLiteral("refused to open %1: %2").arg(file, f.result().reason));
    // The header of a SQLite file: its format's name, the journal modes of its writer and its
    // reader (1 a rollback journal, 2 the write-ahead log), its user version and mark.
    const QByteArray header = f.read(100);
    if (!f.result().ok())
        throw UserFailure(kv::file::UnreadableFileText(file, f.result().reason),
                          QStringLiteral("refused to open %1: %2").arg(file, f.result().reason));
    const auto mode = [&](int at) { return header[at] == 1 || header[at] == 2; };
    if (header.size() < 100 || !header.startsWith(QByteArrayView("SQLite format 3\0", 16)) || !mode(18) || !mode(19))
        Refuse(file, kNotOurs);
    // A folder that cannot be written (a read-only disk) keeps a healthy file from opening: that
    // is the folder's fault, not the file's.
    const QFileInfo info(file);
    if (::access(QFile::encodeName(info.absolutePath()).constData(), W_OK) != 0)
        Refuse(file, QStringLiteral("データベースのあるフォルダ %1 に書き込めないため、開きませんでした。"
                                    "フォルダに書き込めるか（読み取り専用のディスクでないか）確かめてください。")
                         .arg(QDir::toNativeSeparators(info.absolutePath())));
    const auto version = qFromBigEndian<qint32>(header.constData() + 60);
    const auto application = qFromBigEndian<qint32>(header.constData() + 68);
    if (application == kApplicationId) {
        if (version > kSchemaVersion) Refuse(file, NewerVersion(version));
        return;
    }
    if (application != 0) Refuse(file, kNotOurs);
    InspectUnmarked(file);
}

void MarkSchemaVersion(Database& db) {
    if (RawSql(db).query(QStringLiteral("PRAGMA application_id"))[0][0].toNumber() != kApplicationId)
        RawSql(db).execute(QStringLiteral("PRAGMA application_id = %1").arg(kApplicationId));
    if (RawSql(db).query(QStringLiteral("PRAGMA user_version"))[0][0].toNumber() != kSchemaVersion)
        RawSql(db).execute(QStringLiteral("PRAGMA user_version = %1").arg(kSchemaVersion));
}

bool CreateInstalledTables(Database& db) {
    const int before = static_cast<int>(db.tables().size());
    Transaction tx(db);
    RawSql(db).execute(QStringLiteral(
        "CREATE TABLE IF NOT EXISTS Ini (KEY1 TEXT COLLATE NOCASE, KEY2 TEXT COLLATE NOCASE, "
        "value1 TEXT COLLATE NOCASE, value2 TEXT COLLATE NOCASE, note TEXT)"));
    RawSql(db).execute(QStringLiteral(
        "CREATE TABLE IF NOT EXISTS personal (ID TEXT COLLATE NOCASE, Name TEXT COLLATE NOCASE, "
        "Name2 TEXT COLLATE NOCASE, Mail TEXT COLLATE NOCASE, Birthday TEXT, Sex TEXT COLLATE NOCASE, "
        "Addr TEXT COLLATE NOCASE, Tel TEXT COLLATE NOCASE, Tel2 TEXT COLLATE NOCASE, "
        "Memo1 TEXT COLLATE NOCASE, Memo2 TEXT COLLATE NOCASE, Memo3 TEXT COLLATE NOCASE, "
        "Memo4 NUMERIC, Memo5 NUMERIC, MailSend TEXT COLLATE NOCASE, Dept TEXT COLLATE NOCASE, "
        "title TEXT COLLATE NOCASE, bora TEXT COLLATE NOCASE, stamp INTEGER)"));
    RawSql(db).execute(QStringLiteral(
        "CREATE TABLE IF NOT EXISTS inout (id TEXT COLLATE NOCASE, in_date TEXT, out_date TEXT, "
        "prace TEXT COLLATE NOCASE, stamp INTEGER, target TEXT COLLATE NOCASE)"));
    db.execute(GetSQL(StmtCreateLeave));
    db.execute(GetSQL(StmtCreateMsgTable));
    db.execute(GetSQL(StmtJournalCreate));
    db.execute(GetSQL(StmtJournalIndex));
    tx.commit();
    return static_cast<int>(db.tables().size()) != before;
}

void EnsureSchema(Database& db) {
    CreateInstalledTables(db);
    EnsureIndexes(db);
    MarkSchemaVersion(db);
}

namespace {

// The statement an index was made by, as the file keeps it; empty when there is no such index.
QString IndexDefinition(Database& db, const QString& name) {
    const Rows r = RawSql(db).query(QStringLiteral("SELECT sql FROM sqlite_master WHERE type = 'index' AND name = ?"),
                                    {name});
    return r.empty() ? QString() : r.text(0, 0);
}

// An index made by `ddl`, in place of one of the same name an older file made otherwise.
void ReplaceIndex(Database& db, const QString& name, const QString& ddl) {
    if (IndexDefinition(db, name) == ddl) return;
    Transaction tx(db);
    RawSql(db).execute(QStringLiteral("DROP INDEX IF EXISTS ") + name);
    RawSql(db).execute(ddl);
    tx.commit();
}

}  // namespace

void EnsureIndexes(Database& db) {
    const char* ddl[] = {
        "CREATE INDEX IF NOT EXISTS ix_ini_keys ON Ini (KEY1, KEY2)",
        // A stay's person and department name, read from the indexes alone by the lists.
        "CREATE INDEX IF NOT EXISTS ix_ini_dept ON Ini (KEY1, KEY2, value1, value2)",
        "CREATE INDEX IF NOT EXISTS ix_personal_dept ON personal (ID, Dept, Name)",
        // A person's stays, newest first, read from the index alone (the station reads them at
        // every card).
        "CREATE INDEX IF NOT EXISTS ix_inout_stays ON inout (id, in_date, out_date, prace, stamp, target)",
        // Stays by entry time, the open ones, and those that span a midnight: together they find
        // the stays of any period without reading the years before it.
        "CREATE INDEX IF NOT EXISTS ix_inout_entry ON inout (in_date, out_date)",
        ("CREATE INDEX IF NOT EXISTS ix_inout_overnight ON inout (out_date, in_date) "
         "WHERE substr(out_date, 1, 10) > substr(in_date, 1, 10)"),
        "CREATE INDEX IF NOT EXISTS ix_inout_prace ON inout (prace)",  // the list of places
    };
    for (const char* s : ddl) RawSql(db).execute(QString::fromLatin1(s));
    // The open stays, as the statements read them (one range of the expression, read from the
    // index alone); an older file's index of stays without an exit is made anew.
    ReplaceIndex(db, QStringLiteral("ix_inout_present"),
                 QStringLiteral("CREATE INDEX ix_inout_present ON inout (ifnull(out_date, ''), in_date, out_date) WHERE ") +
                     OpenStay());
    // MsgTable and leave are made at start-up; a new database gets their indexes at its first start.
    const Rows msg = RawSql(db).query(QStringLiteral(
        "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'MsgTable' COLLATE NOCASE"));
    if (!msg.empty())
        RawSql(db).execute(QStringLiteral("CREATE INDEX IF NOT EXISTS ix_msg_id ON MsgTable (Id, ReadDate)"));
    // A stay's absence, looked up for every line of the stay report.
    const Rows leave = RawSql(db).query(QStringLiteral(
        "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'leave' COLLATE NOCASE"));
    if (!leave.empty()) {
        // A leave table of another shape (made by hand) keeps working without the index.
        try {
            RawSql(db).execute(QStringLiteral("CREATE INDEX IF NOT EXISTS ix_leave_stay ON leave (id, in_date)"));
        } catch (const DbError&) {
        }
    }
    EnsureUniquePersonIds(db);
    EnsureOneOpenStay(db);
}

namespace {

const QString kUniqueIdIndex = QStringLiteral("ux_personal_id");
const QString kOneOpenStayIndex = QStringLiteral("ux_inout_open");

bool IndexExists(Database& db, const QString& name) {
    return !RawSql(db).query(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'index' AND name = ?"),
                             {name}).empty();
}

QString OneOpenStayDdl() {
    return QStringLiteral("CREATE UNIQUE INDEX ") + kOneOpenStayIndex +
           QStringLiteral(" ON inout (id COLLATE NOCASE) WHERE ") + OpenStay();
}
bool UniqueIdIndexExists(Database& db) { return IndexExists(db, kUniqueIdIndex); }

// Inside the caller's transaction: the index that keeps a person to one open stay, made unless
// the file already holds people with more than one (IDs compared as the column compares them,
// whatever an older file declared). Those are returned, one line a person with the entry
// times of their open stays, for the daily log; nothing of theirs is changed.
QStringList MakeOneOpenStayIndex(Database& db) {
    const Rows twice = RawSql(db).query(QStringLiteral(
        "SELECT id, in_date FROM (SELECT id, in_date, count(*) OVER (PARTITION BY id COLLATE NOCASE) AS n "
        "FROM inout WHERE ") + OpenStay() + QStringLiteral(") WHERE n > 1 ORDER BY id COLLATE NOCASE, in_date"));
    if (twice.empty()) {
        // An older file's index, which counted only a missing exit as open, is replaced.
        RawSql(db).execute(QStringLiteral("DROP INDEX IF EXISTS ") + kOneOpenStayIndex);
        RawSql(db).execute(OneOpenStayDdl());
        return {};
    }
    QStringList lines;
    QString person;
    for (size_t i = 0; i < twice.size(); ++i) {
        if (i == 0 || twice.text(i, 0).compare(person, Qt::CaseInsensitive) != 0) {
            person = twice.text(i, 0);
            lines << person + QStringLiteral(":");
        }
        lines.last() += QLatin1Char(' ') + twice.text(i, 1);
    }
    return lines;
}

void LogOpenStaysHeldTwice(const QStringList& lines) {
    if (lines.isEmpty()) return;
    WriteLog(LogTimePrefix() +
             QStringLiteral("退室していない入室の記録が複数ある人がいるため、入室を1人1件に限る索引を作れませんでした"
                            "（入退室の記録を直すと次の起動で作ります）: ") +
             lines.join(QStringLiteral(" / ")));
}

// Moves the later rows of each ID stored twice aside (inside the caller's transaction) and tells
// the first administrator. `before` holds the IDs the fold just changed, by rowid: a moved row
// keeps and is named by what was stored.
QStringList MoveIdsStoredTwice(Database& db, const std::map<long long, QString>& before) {
    const Rows later = RawSql(db).query(QStringLiteral(
        "SELECT p.rowid, p.ID, (SELECT min(q.rowid) FROM personal q WHERE q.ID = p.ID) FROM personal p WHERE EXISTS "
        "(SELECT 1 FROM personal q WHERE q.ID = p.ID AND q.rowid < p.rowid) ORDER BY p.rowid"));
    QStringList moved;
    bool widths = false;  // a fold made two IDs one
    std::map<long long, QStringList> byKept;  // the IDs moved, by the row that keeps them
    for (size_t i = 0; i < later.size(); ++i) {
        if (moved.isEmpty()) {
            RawSql(db).execute(QStringLiteral("CREATE TABLE IF NOT EXISTS personal_duplicate AS SELECT * FROM personal WHERE 0"));
            RawSql(db).execute(QStringLiteral("CREATE TABLE IF NOT EXISTS personal_duplicate_notice (text TEXT)"));
        }
        const QVariant rowid = later[i][0].toVariant();
        const auto was = before.find(static_cast<long long>(later[i][0].toNumber()));
        const QString id = was != before.end() ? was->second : later.text(i, 1);
        widths = widths || was != before.end() || before.count(static_cast<long long>(later[i][2].toNumber()));
        // The moved row's stays now count for the row kept, and so do its points.
        RawSql(db).execute(QStringLiteral(
            "UPDATE personal SET stamp = coalesce(stamp, 0) + (SELECT coalesce(stamp, 0) FROM personal WHERE rowid = ?) "
            "WHERE rowid = ?"), {rowid, later[i][2].toVariant()});
        RawSql(db).execute(QStringLiteral("INSERT INTO personal_duplicate SELECT * FROM personal WHERE rowid = ?"), {rowid});
        if (was != before.end())
            RawSql(db).execute(QStringLiteral("UPDATE personal_duplicate SET ID = ? WHERE rowid = last_insert_rowid()"), {id});
        RawSql(db).execute(QStringLiteral("DELETE FROM personal WHERE rowid = ?"), {rowid});
        moved << id;
        byKept[static_cast<long long>(later[i][2].toNumber())] << id;
    }
    if (!moved.isEmpty()) {
        QStringList lines;
        for (const auto& [kept, ids] : byKept)
            lines << RawSql(db).query(QStringLiteral("SELECT ID FROM personal WHERE rowid = ?"), {kept}).text(0, 0) +
                         QStringLiteral(" ← ") + ids.join(QStringLiteral(", "));
        RawSql(db).execute(QStringLiteral("INSERT INTO personal_duplicate_notice (text) VALUES (?)"),
                   {(widths ? QStringLiteral("大文字と小文字、全角と半角の違いだけで同じ ID が重複していたため、最初の行にまとめました。\n")
                            : QStringLiteral("大文字と小文字の違いだけで同じ ID が重複していたため、最初の行にまとめました。\n")) +
                    lines.join(QLatin1Char('\n')) +
                    QStringLiteral("\nまとめた行のポイントは残した行の合計に加えました。"
                                   "元の行はテーブル personal_duplicate に残してあります。")});
    }
    return moved;
}

}  // namespace

QStringList EnsureUniquePersonIds(Database& db) {
    // Reading alone first: a start with nothing to do writes nothing.
    if (UniqueIdIndexExists(db) && FindIdsToFold(db).empty()) return {};
    // As a writer: another instance starting at once, or an import, waits until it is done.
    Transaction tx(db);
    const IdsToFold found = FindIdsToFold(db);
    const bool indexed = UniqueIdIndexExists(db);
    if (indexed && found.empty()) return {};
    // The IDs first, in every table at once, so that two that become one are merged below.
    if (indexed && !found.people.empty()) RawSql(db).execute(QStringLiteral("DROP INDEX ") + kUniqueIdIndex);
    // Two open stays that become one person's are kept rather than stop the start: the index of
    // open stays goes, and EnsureOneOpenStay, which follows, makes it again or names them.
    if (!found.others.empty() && IndexExists(db, kOneOpenStayIndex))
        RawSql(db).execute(QStringLiteral("DROP INDEX ") + kOneOpenStayIndex);
    const FoldedIds folded = FoldIds(db, found);
    QStringList moved;
    if (!indexed || !found.people.empty()) {
        moved = MoveIdsStoredTwice(db, folded.before);
        RawSql(db).execute(QStringLiteral("CREATE UNIQUE INDEX ") + kUniqueIdIndex + QStringLiteral(" ON personal (ID)"));
    }
    tx.commit();
    if (!folded.changes.isEmpty()) WriteLog(LogTimePrefix() + folded.logText());
    if (!moved.isEmpty())
        WriteLog(LogTimePrefix() + QStringLiteral("IDが重複していた %1 行を personal_duplicate に移しました: ").arg(moved.size()) +
                 moved.join(QStringLiteral(", ")));
    return moved;
}

QStringList EnsureOneOpenStay(Database& db) {
    // Reading alone first: a start that finds the index writes nothing. One that finds an older
    // index and a pair keeps the older index, which still holds the stays without an exit.
    if (IndexDefinition(db, kOneOpenStayIndex) == OneOpenStayDdl()) return {};
    QStringList twice;
    {
        Transaction tx(db);
        twice = MakeOneOpenStayIndex(db);
        if (twice.isEmpty()) tx.commit();
    }
    LogOpenStaysHeldTwice(twice);
    return twice;
}

QStringList TakeMergedIdNotices(Database& db) {
    if (RawSql(db).query(QStringLiteral(
            "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'personal_duplicate_notice'")).empty())
        return {};
    Transaction tx(db);
    const Rows r = RawSql(db).query(QStringLiteral("SELECT text FROM personal_duplicate_notice ORDER BY rowid"));
    RawSql(db).execute(QStringLiteral("DELETE FROM personal_duplicate_notice"));
    tx.commit();
    QStringList out;
    for (size_t i = 0; i < r.size(); ++i) out << r.text(i, 0);
    return out;
}

void InsertInitialRows(Database& db, const QString& adminCode) {
    const QString admin = adminCode.toUpper();
    const QString ins = QStringLiteral("INSERT INTO Ini (KEY1, KEY2, value1, value2, note) VALUES (?, ?, ?, ?, ?)");
    const QVariant null(QMetaType::fromType<QString>());
    auto row = [&](const QString& k1, const QString& k2, const QString& v1, const QVariant& v2 = QString(),
                   const QVariant& note = QVariant(QMetaType::fromType<QString>())) {
        RawSql(db).execute(ins, {k1, k2, v1, v2, note});
    };
    auto set = [&](const SettingDef& d, const QString& v1) { row(QLatin1String(d.key1), QLatin1String(d.key2), v1); };
    using namespace setting;
    Transaction tx(db);
    const QList<QPair<SettingDef, QString>> system = {
        {AdminCode, admin}, {Name1, ""}, {Name2, ""},
        // Dark panels, so that the yellow name and greeting stay readable on them.
        {Colour0, "8388608"},  // navy
        {Colour1, "25600"},    // dark green: entry, step-out
        {Colour2, "128"},      // dark red: exit, return
        {IoStart, "0"}, {AutoRead, "0"}, {InputMode, "Hand"}, {Interval, "1"}, {DigitChk, "0"},
        {FontSize, "18"}, {History, "1"}, {InSound, "sound\\pikabu.wav"},
        {OutSound, "sound\\piko.wav"}, {Logo, ""}, {DataRange, "-"},
    };
    for (const auto& [d, v] : system) set(d, v);
    row("SYSTEM", "USER", admin, QString(20, '1'), QString::fromUtf8("権限登録"));
    const QList<QPair<SettingDef, QString>> mail = {
        {SmtpServer, ""}, {SmtpPort, "25"}, {PopServer, ""}, {PopPort, "110"},
        {PopUser, ""}, {PopPassword, ""}, {MailName, ""}, {MailAddress, ""},
        {MailCertification, "-"}, {MailAuth, "0"}, {MailAuthMd5, "0"}, {MailAuthUser, ""}, {MailAuthPassword, ""},
    };
    for (const auto& [d, v] : mail) set(d, v);
    set(MailNotices, "0");
    set(NoticeText, "");
    row("INFORMATION", "TITLE", QStringLiteral("{IO}: {NAME}"), null);
    row("INFORMATION", "HONBUN",
        QString::fromUtf8("{NAME}が{DATE} {TIME}に{IO}しました。{O:\n滞在時間 {STAY} 分、ポイント {POINT}:}"), null);
    set(MsgIn, QString::fromUtf8("こんにちは"));
    set(MsgOut, QString::fromUtf8("おつかれさまでした"));
    set(StampTime, "30");
    set(StampInterval, "5");
    set(TimeUnit, "R");
    set(ReportSpan, "1");
    set(TargetStyle, "BUTTON");
    for (const LabelRow& r : LabelRows)
        row(QLatin1String(r.key1), QLatin1String(r.key2), QString::fromUtf8(r.caption), QString());
    tx.commit();
}

}  // namespace kp
