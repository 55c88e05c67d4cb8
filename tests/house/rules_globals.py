#!/usr/bin/python3
"""Fails, naming file:line, when a rules file reaches for the program's globals: the login
session (`Session()`, `VisibleDepartments()`), the station's run state (`StationRun()`) or the
program's connection (`Db()`, `Settings::Load()`), or when it opens a message box. Rules get what
they need as parameters and return answers; only screens and the shell read those globals and
show messages.

The rules files are every source of the rules libraries (as their CMakeLists.txt lists them, with
the header beside each) and the rules classes of the screen areas named below. The homes of the
globals define them, and may use only the globals named for them."""
import pathlib
import re
import sys

from house_report import report

RULES_LIBRARIES = ("kp_data", "kp_noticemail", "kp_presence_rules", "kp_register_rules", "kp_inoutimport")
# Rules classes that share a library with their screens: their stems, .cpp and .h.
RULES_FILES = (
    "main/station/StampPass", "main/station/ReadLoop", "main/station/StationSettings",
    "main/station/WaitingMessage", "main/operators/OperatorRules", "main/settings/ParamSettings",
    "main/settings/EnhanceSettings", "main/settings/LabelSettings", "main/settings/TargetSettings",
    "main/records/report/StayReport", "main/records/messages/Messages",
    "main/records/notices/NoticeTemplates", "main/records/notices/BulkNotice",
)
HOMES = {
    "main/data/Session.cpp": {"Session", "VisibleDepartments", "Db"},
    "main/data/Session.h": {"Session", "VisibleDepartments"},
    "main/data/Database.cpp": {"Db"},
    "main/data/Database.h": {"Db"},
    "main/data/Settings.cpp": {"Db", "Settings::Load"},
}
GLOBAL = re.compile(r"(?<![\w.>])(Session|StationRun|Db|VisibleDepartments|Settings::Load)\s*\(\s*\)")
MESSAGE_BOX = re.compile(r"\bQMessageBox\b|\bMsg(?:Box|Error)\s*\(|main/shell/MsgBox\.h")
ADD_LIBRARY = re.compile(r"add_library\(\s*(\w+)\s+(?:STATIC\s+)?([^)]*)\)", re.S)


def library_sources(root):
    """The .cpp and .h files of the rules libraries, relative to root."""
    files = set()
    found = set()
    for cmake in (root / "main").rglob("CMakeLists.txt"):
        text = re.sub(r"#.*", "", cmake.read_text(encoding="utf-8"))
        for name, body in ADD_LIBRARY.findall(text):
            if name not in RULES_LIBRARIES:
                continue
            found.add(name)
            for source in body.split():
                path = (cmake.parent / source).relative_to(root)
                if path.suffix in (".cpp", ".h"):
                    files.add(path.with_suffix(".cpp").as_posix())
                    files.add(path.with_suffix(".h").as_posix())
    return files, set(RULES_LIBRARIES) - found


def main():
    root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else ".").resolve()
    files, missing = library_sources(root)
    if missing:
        print(f"rules libraries not found in main/: {', '.join(sorted(missing))}")
        return 2
    for stem in RULES_FILES:
        if not (root / (stem + ".cpp")).is_file():
            print(f"{stem}.cpp is listed as a rules file but does not exist")
            return 2
        files.update({stem + ".cpp", stem + ".h"})
    faults = []
    for name in sorted(files):
        path = root / name
        if not path.is_file():
            continue
        own = HOMES.get(name, set())
        for number, line in enumerate(path.read_text(encoding="utf-8").splitlines(), 1):
            code = line.split("//", 1)[0]
            for m in GLOBAL.finditer(code):
                if m.group(1) not in own:
                    faults.append(f"{name}:{number}: rules file calls {m.group(1)}()")
            if MESSAGE_BOX.search(code):
                faults.append(f"{name}:{number}: rules file opens a message box: {code.strip()}")
    return report(faults, "{count} use(s) of the program's globals in rules files; pass what they need as parameters",
                  f"{len(files)} rules files read no program globals")


if __name__ == "__main__":
    sys.exit(main())
