// The DDE topic's execute command on the barcode maker's window (offscreen): any command runs
// without a fault, applies no more lines than it has, stops only where it says it stopped and
// gives automatic copy back as it found it. SAVE lines are left out: they write files named
// by the input.
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QTemporaryDir>

#include "barcode/app/KodOptions.h"
#include "barcode/app/TKodCode.h"
#include "barcode/automation/DdeMacro.h"
#include "barcode/components/ProgramFolder.h"
#include "tests/fuzz/fuzz.h"

using namespace kd::automation;

namespace {
// One window for every input: making one costs more than most commands.
TKodCode* window = nullptr;
}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int appArgc = 1;
    static QApplication app(appArgc, *argv);
    static QTemporaryDir folder;
    kd::SetProgramFolder(folder.path());
    kd::SetProgramFileName(QStringLiteral("Kodrixcd"));
    static TKodCode w;
    w.ExecDialog = [](QDialog&) { return int(QDialog::Rejected); };
    window = &w;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    kfuzz::Input in(data, size);
    const bool autoCopy = in.choose(2) == 1;
    const QString given = QString::fromUtf8(in.rest());
    QStringList kept;
    for (const QString& line : DdeLines(given))
        if (!kd::app::AsciiUpper(line).startsWith(QLatin1String("SAVE "))) kept << line;
    const QString command = kept.join(QLatin1String("\r\n"));
    const QStringList lines = DdeLines(command);
    for (const QString& line : lines)
        FUZZ_CHECK(!line.contains(QLatin1Char('\r')) && !line.contains(QLatin1Char('\n')));

    TKodCode* w = window;
    w->AutoCopy->setChecked(autoCopy);
    const DdeOutcome out = RunDdeMacro(*w, command);
    const bool ended = out.stoppedEarly || out.closeAsked;
    FUZZ_CHECK(!(out.stoppedEarly && out.closeAsked));
    FUZZ_CHECK(out.applied + (ended ? 1 : 0) <= lines.size());
    if (!ended) FUZZ_CHECK(out.applied == lines.size());
    FUZZ_CHECK(w->AutoCopy->isChecked() == autoCopy);
    return 0;
}
