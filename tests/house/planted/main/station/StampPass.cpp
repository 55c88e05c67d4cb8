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

}  // namespace kp
