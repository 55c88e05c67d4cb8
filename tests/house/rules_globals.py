#!/usr/bin/python3
"""Fails, naming file:line, when a rules file reaches for the program's globals: the login
session (`Session()`, `EndSession()`, `VisibleDepartments()`), the station's run state
(`StationRun()`) or the program's connection (`Db()`, `DbConnection()`, `OpenDbConnection()`,
`CloseDbConnection()`, `Settings::Load()`), called or named, or when it opens a message box. Rules
get what they need as parameters and return answers; only screens and the shell read those globals
and show messages.

The rules files are found, not listed: every source of a library of main/ that links no window or
sound library (the build passes them after the root), and every file of a screen area (main/ but
the shell and the program's own main/*.cpp) whose stem names no Qt Widgets or Multimedia class
(a message box does not count: that is what is checked) and that is not the area's registration
with the shell (main/shell/Screens.h). The homes of the globals define them, and may use only the globals named for them."""
import pathlib
import re
import sys

from house_report import report
from source_text import Source

QT_INCLUDE = pathlib.Path("/usr/include/x86_64-linux-gnu/qt6")
SHOWING_MODULES = ("QtWidgets", "QtMultimedia", "QtMultimediaWidgets")
HOMES = {
    "main/data/ProgramState.cpp": {"Session", "EndSession", "VisibleDepartments", "Db", "DbConnection",
                                   "OpenDbConnection", "CloseDbConnection", "Settings::Load"},
    "main/data/Session.h": {"Session", "EndSession", "VisibleDepartments"},
    "main/data/Database.h": {"Db", "DbConnection", "OpenDbConnection", "CloseDbConnection"},
    "main/station/StationState.cpp": {"StationRun"},
    "main/station/StationState.h": {"StationRun"},
}
# Any mention counts (a call, its address, a reference), so that no alias reaches them unseen;
# the two overloads with a connection parameter are free to use with an argument.
# Under any qualification (::kp::Db, a namespace alias's k::Session), but not as a member (x.Db).
QUALIFIED = r"(?<![\w.>:])(?:(?:::\s*)?\w+\s*::\s*)*"
GLOBAL = re.compile(QUALIFIED + r"(Session|EndSession|StationRun|Db|DbConnection|OpenDbConnection|"
                    r"CloseDbConnection)\b(?!\s*::)"
                    r"|" + QUALIFIED + r"(VisibleDepartments|Settings\s*(?:::|\(\s*\)\s*\.)\s*Load)\b(?!\s*\(\s*[^\s)])")
# Message boxes and the other dialogs that ask the user (their classes make no file a screen).
ASKING = ("QMessageBox", "QInputDialog", "QFileDialog", "QErrorMessage")
MESSAGE_BOX = re.compile(r"\b(?:" + "|".join(ASKING) + r")\b|\bMsg(?:Box|Error)\b|\bChooseFileTo(?:Open|Save)\b")
MESSAGE_BOX_HEADER = re.compile(r'#\s*include\s*[<"](?:(?:QtWidgets/)?(?:' + "|".join(ASKING) + r')|main/shell/(?:MsgBox|FileDialog)\.h)[>"]')
# An area's registration with the shell (its screens' factories, start tasks and busy checks).
REGISTRATION = re.compile(r'#\s*include\s*"main/shell/Screens\.h"')
QT_CLASS = re.compile(r"\bQ[A-Z]\w*")


def showing_class(name):
    return name not in ASKING and any((QT_INCLUDE / module / name).is_file() for module in SHOWING_MODULES)


def is_screen(texts):
    """Whether a stem (its .h and .cpp) shows windows or is wired into the shell."""
    for text in texts:
        source = Source(text)
        if REGISTRATION.search(text) or any(showing_class(m.group(0)) for m in QT_CLASS.finditer(source.code)):
            return True
        if any(showing_class(include.split("/")[-1])
               for include in re.findall(r"#\s*include\s*<([^>]+)>", text)):
            return True
    return False


def rules_files(root, library_sources):
    files = set()
    for source in library_sources:
        path = pathlib.Path(source).resolve().relative_to(root)
        if path.suffix in (".cpp", ".h"):
            files.update({path.with_suffix(".cpp").as_posix(), path.with_suffix(".h").as_posix()})
    stems = {}
    for path in (root / "main").rglob("*"):
        rel = path.relative_to(root)
        if path.suffix not in (".cpp", ".h") or len(rel.parts) < 3 or rel.parts[1] == "shell":
            continue
        stems.setdefault(rel.with_suffix("").as_posix(), []).append(path.read_text(encoding="utf-8"))
    files.update(f"{stem}{suffix}" for stem, texts in stems.items() if not is_screen(texts) for suffix in (".cpp", ".h"))
    return {name for name in files if (root / name).is_file()}


def faults_in(root, library_sources):
    faults = []
    for name in sorted(rules_files(root, library_sources)):
        source = Source((root / name).read_text(encoding="utf-8"))
        own = HOMES.get(name, set())
        for m in GLOBAL.finditer(source.code):
            used = re.sub(r"\s", "", m.group(1) or m.group(2)).replace("Settings().Load", "Settings::Load")
            if used not in own:
                faults.append(f"{name}:{source.line_of(m.start())}: rules file reaches {used}()")
        for m in list(MESSAGE_BOX.finditer(source.code)) + list(MESSAGE_BOX_HEADER.finditer(source.text)):
            faults.append(f"{name}:{source.line_of(m.start())}: rules file opens a message box: {m.group(0)}")
    return faults


def main():
    root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else ".").resolve()
    library_sources = sys.argv[2:]
    faults = faults_in(root, library_sources)
    return report(faults, "{count} use(s) of the program's globals in rules files; pass what they need as parameters",
                  "rules files read no program globals")


if __name__ == "__main__":
    sys.exit(main())
