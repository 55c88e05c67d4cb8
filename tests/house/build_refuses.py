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
