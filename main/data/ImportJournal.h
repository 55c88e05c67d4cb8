#pragma once
// A long import changes the tables in short steps, each its own transaction, so that another
// instance's write (a pass at the door) waits for one step at most, never for the whole file.
// Every step is journalled in the same transaction as the change it describes, and until the
// import's last step the journal can undo them all: the import still changes everything or
// nothing. A failure undoes the steps made; an import whose program ended in the middle (killed,
// switched off) is undone at the next start.
//
// The journal is the table import_journal. A run is open while its marker row exists; a lock
// file beside the database, held by the run's program while it lives, tells a live run from an
// interrupted one.
#include <QElapsedTimer>
#include <QString>

#include "main/data/CsvImport.h"
#include "main/data/Database.h"

namespace kp {

// How long a step may hold the write lock; a step ends at whichever limit comes first.
struct StepLimits {
    int milliseconds = 100;
    int changes = 5000;
};

// The end of a step: when it is due, and the pause after its commit in which another
// connection waiting for the write lock gets it.
class ImportStep {
public:
    explicit ImportStep(StepLimits limits = {}) : limits_(limits) { timer_.start(); }
    // Counts one change; true once the step should commit.
    bool due() { return ++changes_ >= limits_.changes || timer_.elapsed() >= limits_.milliseconds; }

private:
    StepLimits limits_;
    QElapsedTimer timer_;
    int changes_ = 0;
};
// A few milliseconds without a transaction, in which a connection waiting for the write lock gets
// it. It only waits: a long import runs on a thread of its own, so the window goes on meanwhile.
void LetOtherWritersIn();

class ImportJournal {
public:
    // Opens a run: its lock file is taken and its marker committed. Throws DbError.
    explicit ImportJournal(Database& db, StepLimits limits = {});
    // Lets go of the lock file; a run neither finished nor undone is left to the next start.
    ~ImportJournal();
    ImportJournal(const ImportJournal&) = delete;
    ImportJournal& operator=(const ImportJournal&) = delete;

    // Inside the step's transaction. The stays of one person and IN time are copied before
    // they are deleted; the stay just inserted is copied as written, right after its insert.
    void staysDeleting(const QString& id, const QString& inDate);
    void stayInserted();

    // Between steps: stops the import (throws UserFailure) before the disk is too full for its
    // undo, which needs about the room the import has taken so far.
    void keepRoomToUndo();

    // The import's end: its changes stand from this one short transaction on. The journal's
    // rows are cleared in steps afterwards (or at the next start). Throws DbError.
    void finish();
    // Undoes every journalled change, newest first, in steps of their own. A stay another writer
    // changed or removed after the import wrote it is left as that writer left it (and named in
    // the daily log); each total changes by the points of the stays taken away and put back.
    // Throws DbError.
    void undo();

private:
    Database& db_;
    StepLimits limits_;
    QString run_;
    int lock_ = -1;
    bool open_ = false;
    qint64 startBytes_ = 0, lastBytes_ = 0, largestStep_ = 0;
};

// Undoes the runs whose program has ended, as undo() does, writing a log line for each, and clears
// the journals of finished runs. Runs at start-up; a database without the journal is left alone.
// `progress` hears of each step of an undo (entries undone of the run's entries), before the first
// too. Throws DbError.
void UndoInterruptedImports(Database& db, StepLimits limits = {}, const Progress& progress = {});

}  // namespace kp
