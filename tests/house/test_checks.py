#!/usr/bin/python3
"""The house checks go red on what they are meant to catch: each runs over the planted tree
beside this file and must name every planted fault by file:line, and nothing of the screen
there, which may read the globals. With HOUSE_BUILD_DIR set, the link check also reads the
planted rules library's link program (planted/build) from the build graph."""
import os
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
        for fault in ("main/station/StampPass.cpp:8: rules file reaches DbConnection()",
                      "main/station/StampPass.cpp:10: rules file reaches Session()",
                      "main/station/StampPass.cpp:14: rules file opens a message box: QInputDialog",
                      "main/station/StampPass.cpp:15: rules file opens a message box: ChooseFileToOpen",
                      "main/station/StampPass.cpp:18: rules file opens a message box: QMessageBox",
                      "main/settings/SoundFile.cpp:6: rules file reaches Db()",
                      "main/settings/SoundFile.cpp:7: rules file reaches Session()",
                      "main/settings/SoundFile.cpp:9: rules file reaches Settings::Load()",
                      "main/records/report/StayReport.cpp:21: rules file opens a message box",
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
        for fault in ("StayReport.cpp:16: statement text outside the catalogue: 'UPDATE main.personal SET",
                      "StayReport.cpp:16: statement text outside the catalogue: 'UPDATE \"personal\" SET",
                      "StayReport.cpp:17: statement text outside the catalogue: 'INSERT OR REPLACE INTO",
                      "StayReport.cpp:17: statement text outside the catalogue: 'ATTACH DATABASE",
                      "StayReport.cpp:18: statement text outside the catalogue: 'DROP VIEW",
                      "main/station/StampPass.cpp:20: reaches the Qt connection beneath Database"):
            self.assertIn(fault, out)
        self.assertNotIn("StayReport.cpp:5:", out)

    def test_include_across_areas_spelt_relative(self):
        code, out = run("area_includes.py")
        self.assertEqual(code, 1, out)
        self.assertIn("main/station/StampPass.cpp:3: main/station includes main/settings/SoundFile.h", out)

    @unittest.skipUnless(os.environ.get("HOUSE_BUILD_DIR"), "needs the build graph (run through ctest)")
    def test_links_by_generator_expression_and_by_file(self):
        done = subprocess.run([sys.executable, str(HERE / "link_graph.py"), os.environ["HOUSE_BUILD_DIR"],
                               os.environ["HOUSE_RULES_MUST_NOT_LINK"], "house_link_house_plant_rules"],
                              capture_output=True, text=True, check=False)
        self.assertEqual(done.returncode, 1, done.stdout)
        self.assertRegex(done.stdout, r"house_link_house_plant_rules links \S*libQt6Widgets")
        self.assertRegex(done.stdout, r"house_link_house_plant_rules links \S*libkv_widgets\.a")


if __name__ == "__main__":
    unittest.main()
