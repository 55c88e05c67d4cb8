#!/usr/bin/python3
"""Names file:line of statement text in main/ outside the catalogue's files, of an include of
RawSql.h (statement text of one's own) outside the schema, and of a use of the Qt connection
beneath `Database` (`handle()`, where any text could run) outside Database.cpp, and of a catalogue
file that runs a statement (it only builds them). The schema and the connection's own statements
(Database.cpp: PRAGMAs, BEGIN, the table list) are the only statements kept apart."""
import pathlib
import re
import sys

from house_report import report

root = pathlib.Path(sys.argv[1])
ALLOWED_TEXT = {"main/data/Catalogue.cpp", "main/data/CataloguePeople.cpp", "main/data/CatalogueStays.cpp",
                "main/data/CatalogueJournal.cpp", "main/data/CatalogueIds.cpp", "main/data/Schema.cpp", "main/data/Database.cpp"}
ALLOWED_RAW = {"main/data/Schema.cpp", "main/data/RawSql.h"}
ALLOWED_HANDLE = {"main/data/Database.cpp", "main/data/Database.h"}
HANDLE = re.compile(r"\bhandle\s*\(\s*\)")
CATALOGUE = re.compile(r"main/data/Catalogue\w*\.(cpp|h)$")
RUNS = re.compile(r"(\.|->)\s*(query|execute|queryAll|executeAll|each|run)\s*\(|\bRawSql\b|\bQSqlQuery\b")
STRING = re.compile(r'"(?:[^"\\\n]|\\.)*"')
SQL = re.compile(r"\b(SELECT\s|INSERT\s+INTO\b|UPDATE\s+\w+\s+SET\b|DELETE\s+FROM\b|CREATE\s+(TABLE|INDEX|UNIQUE|TRIGGER|VIEW)\b"
                 r"|DROP\s+(TABLE|INDEX)\b|ALTER\s+TABLE\b|PRAGMA\s)", re.IGNORECASE)

faults = []
for path in sorted((root / "main").rglob("*")):
    if path.suffix not in (".cpp", ".h"):
        continue
    rel = path.relative_to(root).as_posix()
    for number, line in enumerate(path.read_text(encoding="utf-8").splitlines(), 1):
        if rel not in ALLOWED_RAW and re.search(r'#\s*include\s+"main/data/RawSql\.h"', line):
            faults.append(f"{rel}:{number}: includes RawSql.h: {line.strip()}")
        if rel not in ALLOWED_HANDLE and HANDLE.search(line.split("//", 1)[0]):
            faults.append(f"{rel}:{number}: reaches the Qt connection beneath Database: {line.strip()}")
        if CATALOGUE.search(rel) and RUNS.search(line.split("//", 1)[0]):
            faults.append(f"{rel}:{number}: the catalogue runs a statement: {line.strip()}")
        if rel in ALLOWED_TEXT:
            continue
        for literal in STRING.findall(line):
            if SQL.search(literal):
                faults.append(f"{rel}:{number}: statement text outside the catalogue: {literal}")
sys.exit(report(faults))
