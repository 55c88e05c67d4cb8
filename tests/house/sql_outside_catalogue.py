#!/usr/bin/python3
"""Names file:line of what would run a statement that is not the catalogue's.

Read from every C++ file of main/, whatever its suffix, and with the build from every other file
of main/ a compile read (a file included is C++ whatever its name): statement text outside the catalogue's
files, a use of the Qt connection beneath `Database` (`QSqlDatabase`, `QSqlQuery`, which could
run any text, also reached by the connection's name) outside the data layer's own pieces, the
catalogue's maker of statements (`Maker::make`, `RawSql::statement`) outside the catalogue, what
`Statement` and `Database` befriend (`Maker`, `RawSql`, `QueryFirstRow`) defined again, the marks that let RawSql.h and CatalogueParts.h compile
(KELVARA_RAW_SQL, KELVARA_CATALOGUE) set outside the build files, and a catalogue file that runs
a statement (it only builds them). The schema and the connection's own statements (Database.cpp:
PRAGMAs, BEGIN, the table list) are the only statements kept apart.

Read from the build (given its folder): every compiled unit that reaches RawSql.h but the schema,
tests and benchmarks, that reaches CatalogueParts.h but the catalogue's files, and every unit of
main/ outside the data layer that reaches SQLite's own interface (sqlite3.h), however the include
is spelt or whichever header brings it in.

Statement text is read as the compiler joins it: literals side by side, joined with `+` or
wrapped in QStringLiteral and the like count as one text, escapes read as what they stand for,
and SQL's own comments between a statement's words as a blank.

Usage: sql_outside_catalogue.py <source root> [<build dir>]"""
import os
import pathlib
import re
import sys

from build_graph import Units, cpp_files
from house_report import report
from source_text import Source

ALLOWED_TEXT = {"main/data/Catalogue.cpp", "main/data/CataloguePeople.cpp", "main/data/CatalogueStays.cpp",
                "main/data/CatalogueJournal.cpp", "main/data/CatalogueIds.cpp", "main/data/Schema.cpp", "main/data/Database.cpp"}
RAW_SQL = "main/data/RawSql.h"
CATALOGUE_PARTS = "main/data/CatalogueParts.h"
# The data layer's own pieces that hold the Qt connection or its queries: the connection, the
# walk of a catalogue statement's first row (QueryFirstRow) and the runner of text of one's own.
ALLOWED_QT = {"main/data/Database.cpp", "main/data/Database.h", "main/data/FirstRow.cpp", RAW_SQL}
QT_CONNECTION = re.compile(r"\bQSql(?:Database|Query|Driver|Result|QueryModel|TableModel|RelationalTableModel)\b")
# The catalogue's maker of statements, for the catalogue alone.
MAKER = re.compile(r"\bMaker\s*::\s*make\b|\bRawSql\s*::\s*statement\b")
# What the statement's maker or the connection befriends, defined again elsewhere: its classes,
# and the function that reads the kept query (a definition: the parameters, then a body).
# Attributes and alignment may stand between the keyword and the name, and any qualification
# (a namespace alias's) before it.
_ATTRIBUTES = r"(?:\[\[[^\]]*\]\]\s*|alignas\s*\([^()]*\)\s*|__attribute__\s*\(\([^()]*\)\)\s*)*"
FRIEND_DEFINED = re.compile(r"\b(?:class|struct)\s+" + _ATTRIBUTES + r"(?:\w+\s*::\s*)*(Maker|RawSql|Repeated)\b\s*"
                            r"(?:final\s*)?[{:]"
                            r"|\b(QueryFirstRow)\s*\([^;{}()]*\)\s*\{")
FRIEND_HOMES = {"Maker": CATALOGUE_PARTS, "RawSql": RAW_SQL, "Repeated": RAW_SQL, "QueryFirstRow": "main/data/FirstRow.cpp"}
MARKS = re.compile(r"\bKELVARA_(?:RAW_SQL|CATALOGUE)\b")
# Database.h befriends the maker and RawSql only where their marks are given.
MARK_HOMES = {RAW_SQL, CATALOGUE_PARTS, "main/data/Database.h"}
INCLUDE_RAW = re.compile(r'#\s*include\s+"main/data/RawSql\.h"')
CATALOGUE = re.compile(r"main/data/Catalogue\w*\.\w+$")
RUNS = re.compile(r"(\.|->)\s*(query|execute|queryAll|executeAll|each|run|repeated)\s*\(|\bRawSql\b|\bQSqlQuery\b")
# A statement, whatever comes between its words: UPDATE [OR ...] <table, or %1> [[AS] alias] SET.
SQL = re.compile(r"\b(SELECT\s|SELECT\b[\s\S]{0,400}?\bFROM\b|INSERT\s+INTO\b|UPDATE\s[\s\S]{0,200}?\bSET\b|DELETE\s+FROM\b"
                 r"|(INSERT|REPLACE)(\s+OR\s+\w+)?\s+INTO\b|(ATTACH|DETACH)\s+(DATABASE\b|['\"\w%])|VACUUM\b"
                 r"|CREATE\s+(TABLE|INDEX|UNIQUE|TRIGGER|VIEW|VIRTUAL|TEMP|TEMPORARY)\b|DROP\s+(TABLE|INDEX|VIEW|TRIGGER)\b"
                 r"|ALTER\s+TABLE\b|PRAGMA\s|WITH\s+(RECURSIVE\s+)?\w+\s*(\([^)]*\)\s*)?AS\s*\()",
                 re.IGNORECASE)
# SQL's own comments, which stand between a statement's words as a blank does.
SQL_COMMENT = re.compile(r"/\*[\s\S]*?(?:\*/|$)|--[^\n]*")


def statement_in(text):
    return SQL.search(SQL_COMMENT.sub(" ", text))


def text_faults(root, read=()):
    """The faults of every C++ file of main/, and of every other file of main/ a compile read
    (`read`, absolute paths): a file included is C++ whatever its name."""
    faults = []
    for path in sorted(set(cpp_files(root / "main")) | {pathlib.Path(f) for f in read}):
        rel = path.relative_to(root).as_posix()
        source = Source(path.read_text(encoding="utf-8", errors="replace"))
        lines = source.text.splitlines()

        def name(m, what):
            number = source.line_of(m.start())
            faults.append(f"{rel}:{number}: {what}: {lines[number - 1].strip()}")

        if rel != "main/data/Schema.cpp":
            for m in INCLUDE_RAW.finditer(source.text):
                name(m, "includes RawSql.h")
        if rel not in ALLOWED_QT:
            for m in QT_CONNECTION.finditer(source.code):
                name(m, "reaches the Qt connection beneath Database")
        if not CATALOGUE.search(rel) and rel != RAW_SQL:
            for m in MAKER.finditer(source.code):
                name(m, "makes a statement outside the catalogue")
        for m in FRIEND_DEFINED.finditer(source.code):
            friend = m.group(1) or m.group(2)
            if rel != FRIEND_HOMES[friend]:
                name(m, f"defines {friend} again")
        if rel not in MARK_HOMES:
            for m in MARKS.finditer(source.code):
                name(m, "sets the mark that lets a statement of its own compile")
        if CATALOGUE.search(rel):
            for m in RUNS.finditer(source.code):
                name(m, "the catalogue runs a statement")
        if rel in ALLOWED_TEXT:
            continue
        for start, text in source.joined_literals():
            if statement_in(text):
                faults.append(f"{rel}:{source.line_of(start)}: statement text outside the catalogue: {text!r}")
    return faults


def may_reach(header, source):
    """Whether a compiled unit (its source, root-relative) may reach the header."""
    top = source.split("/")[0]
    if header == RAW_SQL:
        return source == "main/data/Schema.cpp" or top in ("tests", "bench")
    return bool(CATALOGUE.search(source)) and source.endswith(".cpp")


def reach_faults(root, units):
    faults = set()
    for unit in units.units:
        if not units.in_root(unit[1]):
            continue
        source = units.rel(unit[1])
        for header in (RAW_SQL, CATALOGUE_PARTS):
            if os.path.join(units.root, header) in unit[2] and not may_reach(header, source):
                where, through = units.said(unit, os.path.join(units.root, header))
                faults.add(f"{where}: reaches {header}{through}")
        # SQLite's own interface, beneath Qt's driver, opens a file and runs any text.
        if source.startswith("main/") and not source.startswith("main/data/"):
            for path in unit[2]:
                if os.path.basename(path) == "sqlite3.h":
                    where, through = units.said(unit, path)
                    faults.add(f"{where}: reaches SQLite's own interface {path}{through}")
    return sorted(faults)


if __name__ == "__main__":
    root = pathlib.Path(sys.argv[1]).resolve()
    if len(sys.argv) > 2:
        units = Units(sys.argv[2], root)
        read = {f for unit in units.units for f in unit[2]
                if units.in_root(f) and units.rel(f).startswith("main" + os.sep) and os.path.isfile(f)}
        faults = text_faults(root, read) + reach_faults(root, units)
    else:
        faults = text_faults(root)
    sys.exit(report(faults, "{count} statement(s) or connection use(s) outside the catalogue",
                    "no statement text outside the catalogue"))
