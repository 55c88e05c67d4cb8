#!/usr/bin/python3
"""The build refuses the planted faults of tests/house/planted/build: it builds their targets
(never part of the whole build) and fails unless each fails with the error that names it.

Usage: build_refuses.py <build dir>"""
import re
import subprocess
import sys

from house_report import report

# target: the errors the build must give for it, each as GCC or Clang words it
PRIVATE_STATEMENT = ("Statement(int, QString, QVariantList)’ is private",
                     "calling a private constructor of class 'kp::Statement'")
EXPECTED = {
    "house_plant_statement": [PRIVATE_STATEMENT],
    "house_plant_OwnMaker": [PRIVATE_STATEMENT],
    "house_plant_AliasMaker": [PRIVATE_STATEMENT],
    "house_plant_CastText": [("invalid ‘const_cast’ of an rvalue of type ‘QString’ to type ‘QString&’",
                              "const_cast from rvalue to reference type 'QString &'")],
    "house_plant_query": [("QSqlQuery& kp::Database::run(const kp::Statement&)’ is private within this context",
                           "'run' is a private member of 'kp::Database'"),
                          ("QSqlDatabase kp::Database::db_’ is private within this context",
                           "'db_' is a private member of 'kp::Database'")],
    "house_plant_own_text": ["RawSql.h is for the schema, tests and benchmarks",
                             "CatalogueParts.h is the catalogue's own"],
    "house_plant_mode_name": ["planted: two symbologies share a status-line name"],
    "house_plant_swapped_numbers": ["planted: two symbologies' stored numbers swapped"],
    "house_plant_section": ["every section but the password has its rows in kFields"],
    "house_plant_report_field": ["statement 19 selects the report fields in their order"],
    "house_link_house_plant_rules": ["undefined reference to `kp::Db()'",
                                     "undefined reference to `kp::Session()'",
                                     "undefined reference to `kp::Settings::Load()'",
                                     "undefined reference to `kp::EndSession()'"],
}


def said(error, out):
    """Whether the build's output holds the error (any of its wordings), quotes aside."""
    plain = out.replace("’", "'").replace("‘", "'")
    return any(e.replace("’", "'").replace("‘", "'") in plain for e in (error if isinstance(error, tuple) else (error,)))


def failures(out):
    """The output of each failed step of the build, by the target it belongs to."""
    found = {}
    block = None
    for line in out.splitlines():
        if line.startswith("FAILED: "):
            output = line.split()[1]
            target = (re.search(r"CMakeFiles/([^/]+)\.dir/", output) or re.search(r"([^/]+)$", output)).group(1)
            block = found.setdefault(target, [])
        elif re.match(r"\[\d+/\d+\] |ninja: ", line):
            block = None
        elif block is not None:
            block.append(line)
    return {target: "\n".join(lines) for target, lines in found.items()}


def main():
    build = sys.argv[1]
    # One build of every planted target, going on past each failure, so that they compile side by side.
    done = subprocess.run(["cmake", "--build", build, "--target", *EXPECTED, "--", "-k", "0"],
                          capture_output=True, text=True, check=False)
    failed = failures(done.stdout + done.stderr)
    faults = []
    for target, errors in EXPECTED.items():
        if target not in failed:
            faults.append(f"{target}: the build took it")
            continue
        faults += [f"{target}: the build failed, but not with {e!r}" for e in errors if not said(e, failed[target])]
    return report(faults, "{count} planted fault(s) the build does not refuse as it should",
                  f"the build refuses every planted fault ({len(EXPECTED)} targets)")


if __name__ == "__main__":
    sys.exit(main())
