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
import os
import pathlib
import re
import sys

from build_graph import Units, cpp_files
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
# The shell's own ways of asking, named as a whole: a message box, the question of how to read a
# file, the file dialogs, the question before typed work is dropped. Besides these, the functions
# the shell's asking headers declare count too, read from them where they are.
SHELL_ASKING = ("MsgBox", "MsgError", "AskReading", "ChooseFileToOpen", "ChooseFileToSave", "MakeFileDialog",
                "MayClose", "MayReplaceTyped")
ASKING_HEADERS = ("main/shell/MsgBox.h", "main/shell/FileDialog.h", "main/shell/UnsavedChanges.h")
DECLARED = re.compile(r"^[\w:<>,\s*&]*?\b(\w+)\s*\([^;{]*\)\s*(?:const\s*)?;", re.M)


def asking_names(root):
    names = set(SHELL_ASKING)
    for header in ASKING_HEADERS:
        path = root / header
        if path.is_file():
            code = Source(path.read_text(encoding="utf-8", errors="replace")).code
            names.update(m.group(1) for m in DECLARED.finditer(code) if not m.group(1).startswith("Set"))
    return names


def message_box(root):
    return re.compile(r"\b(?:" + "|".join(ASKING + tuple(sorted(asking_names(root)))) + r")\b")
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


def rules_files(root, library_sources, build=None):
    """The rules files, root-relative: the libraries' sources and the other files of their stems,
    with a build every file of main/ their compiles read, and the stems of screen areas that
    show nothing."""
    by_stem = {}
    for path in cpp_files(root / "main"):
        by_stem.setdefault(path.relative_to(root).with_suffix("").as_posix(), []).append(path)
    files = set()
    sources = {os.path.realpath(source) for source in library_sources}
    for source in sources:
        stem = pathlib.Path(source).relative_to(root).with_suffix("").as_posix()
        files.update(by_stem.get(stem, [pathlib.Path(source)]))
    if build:
        units = Units(build, root)
        for _, source, read in units.units:
            if source in sources:
                files.update(pathlib.Path(f) for f in read if units.in_root(f) and units.rel(f).startswith("main/"))
    for stem, paths in by_stem.items():
        parts = stem.split("/")
        if len(parts) < 3 or parts[1] == "shell":
            continue
        if not is_screen([p.read_text(encoding="utf-8", errors="replace") for p in paths]):
            files.update(paths)
    return {pathlib.Path(f).relative_to(root).as_posix() for f in files}


def faults_in(root, library_sources, build=None):
    faults = []
    asking = message_box(root)
    for name in sorted(rules_files(root, library_sources, build)):
        source = Source((root / name).read_text(encoding="utf-8", errors="replace"))
        own = HOMES.get(name, set())
        for m in GLOBAL.finditer(source.code):
            used = re.sub(r"\s", "", m.group(1) or m.group(2)).replace("Settings().Load", "Settings::Load")
            if used not in own:
                faults.append(f"{name}:{source.line_of(m.start())}: rules file reaches {used}()")
        for m in list(asking.finditer(source.code)) + list(MESSAGE_BOX_HEADER.finditer(source.text)):
            faults.append(f"{name}:{source.line_of(m.start())}: rules file opens a message box: {m.group(0)}")
    return faults


def main():
    arguments = sys.argv[1:]
    build = None
    if "--build" in arguments:
        at = arguments.index("--build")
        build = arguments[at + 1]
        del arguments[at:at + 2]
    root = pathlib.Path(arguments[0] if arguments else ".").resolve()
    faults = faults_in(root, arguments[1:], build)
    return report(faults, "{count} use(s) of the program's globals in rules files; pass what they need as parameters",
                  "rules files read no program globals")


if __name__ == "__main__":
    sys.exit(main())
