#!/usr/bin/python3
"""Names file:line of statement text in main/ outside the catalogue's files, of an include of
RawSql.h (statement text of one's own) outside the schema, and of a use of the Qt connection
beneath `Database` (`handle()`, where any text could run) outside Database.cpp, and of a catalogue
file that runs a statement (it only builds them). The schema and the connection's own statements
(Database.cpp: PRAGMAs, BEGIN, the table list) are the only statements kept apart.

Statement text is read as the compiler joins it: literals side by side, joined with `+` or
wrapped in QStringLiteral and the like count as one text, escapes read as what they stand for."""
import pathlib
import re
import sys

from house_report import report
from source_text import Source

ALLOWED_TEXT = {"main/data/Catalogue.cpp", "main/data/CataloguePeople.cpp", "main/data/CatalogueStays.cpp",
                "main/data/CatalogueJournal.cpp", "main/data/CatalogueIds.cpp", "main/data/Schema.cpp", "main/data/Database.cpp"}
ALLOWED_RAW = {"main/data/Schema.cpp", "main/data/RawSql.h"}
ALLOWED_HANDLE = {"main/data/Database.cpp", "main/data/Database.h"}
# The walk of a catalogue statement's rows in place (QueryFirstRow) holds the query Database ran.
ALLOWED_QT_QUERY = ALLOWED_HANDLE | {"main/data/FirstRow.cpp"}
QT_CONNECTION = re.compile(r"\bQSql(?:Database|Query)\b")
# The catalogue's maker of statements, for the catalogue alone.
MAKER = re.compile(r'#\s*include\s+"main/data/CatalogueParts\.h"|\bMaker\s*::\s*make\b|\bRawSql\s*::\s*statement\b')
INCLUDE_RAW = re.compile(r'#\s*include\s+"main/data/RawSql\.h"')
HANDLE = re.compile(r"\bhandle\s*\(\s*\)")
CATALOGUE = re.compile(r"main/data/Catalogue\w*\.(cpp|h)$")
RUNS = re.compile(r"(\.|->)\s*(query|execute|queryAll|executeAll|each|run)\s*\(|\bRawSql\b|\bQSqlQuery\b")
SQL = re.compile(r"\b(SELECT\s|SELECT\b[\s\S]{0,400}?\bFROM\b|INSERT\s+INTO\b|UPDATE\s+[\w.\"`\[\]]+\s+SET\b|DELETE\s+FROM\b"
                 r"|(INSERT|REPLACE)(\s+OR\s+\w+)?\s+INTO\b|(ATTACH|DETACH)\s+(DATABASE\b|['\"\w])|VACUUM\b"
                 r"|CREATE\s+(TABLE|INDEX|UNIQUE|TRIGGER|VIEW|VIRTUAL|TEMP)\b|DROP\s+(TABLE|INDEX|VIEW|TRIGGER)\b"
                 r"|ALTER\s+TABLE\b|PRAGMA\s)",
                 re.IGNORECASE)


def faults_in(root):
    faults = []
    for path in sorted((root / "main").rglob("*")):
        if path.suffix not in (".cpp", ".h"):
            continue
        rel = path.relative_to(root).as_posix()
        source = Source(path.read_text(encoding="utf-8"))
        for number, line in enumerate(source.text.splitlines(), 1):
            if rel not in ALLOWED_RAW and INCLUDE_RAW.search(line):
                faults.append(f"{rel}:{number}: includes RawSql.h: {line.strip()}")
        lines = source.text.splitlines()
        if rel not in ALLOWED_HANDLE:
            for m in HANDLE.finditer(source.code):
                number = source.line_of(m.start())
                faults.append(f"{rel}:{number}: reaches the Qt connection beneath Database: {lines[number - 1].strip()}")
        if rel not in ALLOWED_QT_QUERY:
            for m in QT_CONNECTION.finditer(source.code):
                number = source.line_of(m.start())
                faults.append(f"{rel}:{number}: reaches the Qt connection beneath Database: {lines[number - 1].strip()}")
        if not CATALOGUE.search(rel) and rel != "main/data/RawSql.h":
            for m in MAKER.finditer(source.text):
                number = source.text.count("\n", 0, m.start()) + 1
                faults.append(f"{rel}:{number}: makes a statement outside the catalogue: {lines[number - 1].strip()}")
        if CATALOGUE.search(rel):
            for m in RUNS.finditer(source.code):
                number = source.line_of(m.start())
                faults.append(f"{rel}:{number}: the catalogue runs a statement: {lines[number - 1].strip()}")
        if rel in ALLOWED_TEXT:
            continue
        for start, text in source.joined_literals():
            if SQL.search(text):
                faults.append(f"{rel}:{source.line_of(start)}: statement text outside the catalogue: {text!r}")
    return faults


if __name__ == "__main__":
    sys.exit(report(faults_in(pathlib.Path(sys.argv[1])), "{count} statement(s) or connection use(s) outside the catalogue",
                    "no statement text outside the catalogue"))
