/*
 * StampPass's methods each reach an outside facility directly: the session's login code behind a
 * connection check, Qt input, file and warning dialogs, QSqlQuery on the default and a named
 * connection, and a statement built by catalogue::Maker. After them the file redeclares
 * catalogue::Maker and RawSql with attributes and defines the KELVARA_RAW_SQL mark by hand.
 */
#include "main/station/StampPass.h"

#include "../settings/SoundFile.h"

namespace kp {

int StampPass::presentCount() {
    Database* connection = DbConnection();
    namespace k = ::kp;
    return connection ? k::Session().LoginCode.size() : 0;
}

QString StampPass::ask() {
    const QString typed = QInputDialog::getText(nullptr, QString(), QString());
    return typed + ChooseFileToOpen(nullptr, QString(), QString(), QString());
}

void StampPass::warn() { QMessageBox::warning(nullptr, QString(), QString()); }

QSqlQuery StampPass::raw() { return QSqlQuery(QSqlDatabase::database()); }

QSqlQuery StampPass::byName() { return QSqlQuery(QSqlDatabase::database(QStringLiteral("kelvara-0"))); }

Statement StampPass::made() { return catalogue::Maker::make(0, QStringLiteral("x"), {}); }

namespace catalogue { struct Maker { static Statement make(); }; }

// The schema's mark, set by hand:

#define KELVARA_RAW_SQL

Rows QueryFirstRow(Database& db, const Statement& st) { return {}; }

namespace catalogue { struct [[maybe_unused]] Maker { static Statement make(); }; }
namespace kc = catalogue;
struct alignas(8) kc::Maker {};
class [[deprecated]] RawSql;
class [[deprecated]] RawSql final {};

// True only when AskReading yields a value for the given ambiguity.
bool StampPass::reading(const kv::text::Ambiguity& a) { return AskReading(a).has_value(); }

}  // namespace kp
