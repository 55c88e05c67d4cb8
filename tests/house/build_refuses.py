#!/usr/bin/python3
"""The build refuses the planted faults of tests/house/planted/build: it builds their targets
(never part of the whole build) and fails unless each fails with the error that names it.

Usage: build_refuses.py <build dir>"""
import subprocess
import sys

from house_report import report

# target: the errors the build must give for it, each as GCC or Clang words it
EXPECTED = {
    "house_plant_statement": [("Statement(int, QString, QVariantList)’ is private",
                               "calling a private constructor of class 'kp::Statement'")],
    "house_plant_query": [("QSqlQuery& kp::Database::run(const kp::Statement&)’ is private within this context",
                           "'run' is a private member of 'kp::Database'"),
                          ("QSqlDatabase kp::Database::db_’ is private within this context",
                           "'db_' is a private member of 'kp::Database'")],
    "house_plant_own_text": ["RawSql.h is for the schema, tests and benchmarks",
                             "CatalogueParts.h is the catalogue's own"],
    "house_plant_mode_name": ["planted: two symbologies share a status-line name"],
    "house_link_house_plant_rules": ["undefined reference to `kp::Db()'",
                                     "undefined reference to `kp::Session()'",
                                     "undefined reference to `kp::Settings::Load()'",
                                     "undefined reference to `kp::EndSession()'"],
}


def said(error, out):
    """Whether the build's output holds the error (any of its wordings), quotes aside."""
    plain = out.replace("’", "'").replace("‘", "'")
    return any(e.replace("’", "'") in plain for e in (error if isinstance(error, tuple) else (error,)))


def main():
    build = sys.argv[1]
    faults = []
    for target, errors in EXPECTED.items():
        done = subprocess.run(["cmake", "--build", build, "--target", target],
                              capture_output=True, text=True, check=False)
        out = done.stdout + done.stderr
        if done.returncode == 0:
            faults.append(f"{target}: the build took it")
            continue
        faults += [f"{target}: the build failed, but not with {e!r}" for e in errors if not said(e, out)]
    return report(faults, "{count} planted fault(s) the build does not refuse as it should",
                  f"the build refuses every planted fault ({len(EXPECTED)} targets)")


if __name__ == "__main__":
    sys.exit(main())
