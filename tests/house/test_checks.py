#!/usr/bin/python3
"""The house checks go red on what they are meant to catch: each runs over the planted tree
beside this file and must name every planted fault by file:line, and nothing of the screen
there, which may read the globals."""
import pathlib
import subprocess
import sys
import unittest

HERE = pathlib.Path(__file__).resolve().parent
PLANTED = HERE / "planted"


def run(check, *args):
    done = subprocess.run([sys.executable, str(HERE / check), str(PLANTED), *args],
                          capture_output=True, text=True, check=False)
    return done.returncode, done.stdout


class HouseChecksCatchThePlantedFaults(unittest.TestCase):
    def test_rules_files_reaching_the_program_globals(self):
        code, out = run("rules_globals.py", str(PLANTED / "main/register/CardLink.cpp"))
        self.assertEqual(code, 1, out)
        for fault in ("main/station/StampPass.cpp:6: rules file reaches DbConnection()",
                      "main/settings/SoundFile.cpp:6: rules file reaches Db()",
                      "main/settings/SoundFile.cpp:7: rules file reaches Session()",
                      "main/records/report/StayReport.cpp:15: rules file opens a message box",
                      "main/register/CardLink.cpp:6: rules file reaches Settings::Load()"):
            self.assertIn(fault, out)
        self.assertNotIn("FormStamp", out)
        self.assertNotIn("StayReport.cpp:5:", out)

    def test_statement_text_however_the_literal_is_split(self):
        code, out = run("sql_outside_catalogue.py")
        self.assertEqual(code, 1, out)
        self.assertIn("main/records/report/StayReport.cpp:7: statement text outside the catalogue: 'DELETE FROM inout'", out)
        self.assertIn("main/records/report/StayReport.cpp:11: statement text outside the catalogue: 'SELECT\\n* FROM inout'",
                      out)
        self.assertNotIn("StayReport.cpp:5:", out)


if __name__ == "__main__":
    unittest.main()
