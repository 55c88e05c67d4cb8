/*
 * Writes a table as a CSV export after checking that every text fits CP932. When one doesn't, the
 * caller's confirm callback decides between UTF-8 with a byte-order mark and no file at all.
 * Writing goes through kv::csv::Writer, and any failed step becomes a UserFailure. ExportCsv
 * catches that failure and turns it into the Outcome's messages, so the caller only sees done and
 * messages.
 */
#include "main/data/CsvExport.h"

#include <QDir>
#include <QFileInfo>

#include "main/data/CommonFunction.h"
#include "main/data/TextTables.h"
#include "platform/text/cp932.h"

namespace kp {

QStringList RowsWithoutCp932(const QString& header, const std::vector<QStringList>& rows, int idColumn, int nameColumn) {
    QStringList named;
    // The header is checked first so that it heads the list. Only the first character CP932 cannot
    // hold is named.
    if (const QString ch = kv::text::firstWithoutCp932Form(header); !ch.isEmpty())
        named << QStringLiteral("1行目（見出し）「%1」").arg(ch);
    for (const QStringList& row : rows) {
        // One check per row over its fields joined by commas. QStringList::value gives an empty
        // text when idColumn or nameColumn lies beyond the row.
        const QString ch = kv::text::firstWithoutCp932Form(row.join(QLatin1Char(',')));
        if (!ch.isEmpty()) named << QStringLiteral("%1 %2「%3」").arg(row.value(idColumn), row.value(nameColumn), ch);
    }
    return named;
}

namespace {
constexpr qsizetype kNamedShown = 10;

// The box shows ten; the clerk finds the rest in the daily log.
QString NamedLines(const QStringList& named) {
    return ShownAtMost(named, kNamedShown, QString::fromUtf8("ほか %1 人（すべての人は日次ログにあります）"))
        .join(QStringLiteral("\r\n"));
}
}  // namespace

QString Utf8Question(const QStringList& named) {
    // No named rows means no question, an empty text.
    if (named.isEmpty()) return {};
    return QStringLiteral("次の人の項目に Shift_JIS（CP932）で書けない文字があります。\r\n") + NamedLines(named) +
           QStringLiteral("\r\nUTF-8（BOM付き）で書き出しますか？（「いいえ」で出力を取りやめます）");
}

QString Utf8RefusedText(const QStringList& named) {
    return QStringLiteral("次の人の項目に Shift_JIS（CP932）で書けない文字があるため、出力を取りやめました。\r\n") +
           NamedLines(named);
}

QString FileWriteReason(const QString& path, bool diskFull) {
    const QString file = QDir::toNativeSeparators(path);
    if (!diskFull) return QStringLiteral("ファイルに書き込めません：") + file;
    return QStringLiteral("ディスクがいっぱいのため、ファイルに書き込めません：%1\r\nフォルダ %2 のあるディスクの空きを増やしてから、もう一度お試しください。")
        .arg(file, QDir::toNativeSeparators(QFileInfo(path).absolutePath()));
}

void WriteCsvExport(const QString& path, const QStringList& titles, const std::vector<QStringList>& rows,
                    kv::csv::Writer::Encoding encoding, const QString& what) {
    kv::csv::Writer writer(path, encoding);
    // Each step runs only while the ones before succeeded, so the first failure stops the header,
    // the records and the commit alike.
    bool ok = writer.open() && writer.writeHeader(titles);
    for (size_t i = 0; ok && i < rows.size(); ++i) ok = writer.writeRecord(rows[i]);
    if (ok && writer.commit()) return;
    // diskFull chooses which reason the user reads. The writer's errorString goes with `what` as
    // the technical text.
    throw UserFailure(FileWriteReason(path, writer.diskFull()), what + QStringLiteral(": ") + writer.errorString());
}

Outcome ExportCsv(const QString& path, const QStringList& titles, const std::vector<QStringList>& rows, int idColumn,
                  int nameColumn, const QString& what, const std::function<bool(const QString&)>& confirm,
                  QStringList* refused) {
    Outcome o;
    // A character CP932 cannot hold would stop the whole file: the user may take UTF-8, which
    // the import reads, for this file.
    auto encoding = kv::csv::Writer::Encoding::Cp932;
    if (const QStringList named = RowsWithoutCp932(titles.join(QLatin1Char(',')), rows, idColumn, nameColumn);
        !named.isEmpty()) {
        // All named rows reach the log only when there are more than the box shows. For example,
        // with 12 named rows the box lists ten and the log holds all twelve.
        if (named.size() > kNamedShown)
            WriteLog(LogTimePrefix() + what + QString::fromUtf8(": Shift_JIS（CP932）で書けない文字がある人: ") +
                     named.join(QStringLiteral(" / ")));
        // A no leaves o.done false and adds no message, so the caller decides what to show, for
        // example Utf8RefusedText(*refused).
        if (!confirm(Utf8Question(named))) {
            if (refused) *refused = named;
            return o;
        }
        encoding = kv::csv::Writer::Encoding::Utf8WithBom;
    }
    try {
        WriteCsvExport(path, titles, rows, encoding, what);
    } catch (const UserFailure& e) {
        o.messages << ErrorText(e);
        return o;
    }
    o.messages << MsgText(17);
    o.done = true;
    return o;
}

}  // namespace kp
