// The stay import run as another instance of the program would run it, for tests that need an
// import in a process of its own (one to kill, one to work beside):
//   import_stays <program folder> <file> <replace: 0 or 1> [steps of N changes]
// Prints each message of the import and ends with 0 when it was done.
#include <QCoreApplication>
#include <QDir>
#include <cstdio>

#include "main/data/Clock.h"
#include "main/data/Database.h"
#include "main/data/TextTables.h"
#include "main/settings/InOutImport.h"

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 4) {
        std::fprintf(stderr, "usage: import_stays <program folder> <file> <replace: 0 or 1> [steps of N changes]\n");
        return 2;
    }
    kp::SetProgramFolder(args[1]);
    kp::OpenDbConnection(QDir(args[1]).filePath(QStringLiteral("data/kelvara.db")), {},
                         kp::Database::OpenMode::MustExist);
    kp::LoadLabelIni();
    kp::StepLimits steps;
    if (args.size() > 4) steps.changes = args[4].toInt();
    const kp::Outcome o = kp::InOutImport(kp::Db(), steps).Import(args[2], false, args[3] == QLatin1String("1"));
    for (const QString& m : o.messages) std::printf("%s\n", m.toUtf8().constData());
    std::fflush(stdout);
    kp::CloseDbConnection();
    return o.done ? 0 : 1;
}
