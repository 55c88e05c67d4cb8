#!/usr/bin/python3
"""The house checks go red on what they are meant to catch: each runs over the planted tree
beside this file and must name every planted fault by file:line, and nothing of the screen
there, which may read the globals. With HOUSE_BUILD_DIR set, the planted files that must be
compiled for their includes to be read are built first, and the link checks read the planted
libraries' link programs (planted/build, planted/main/data, planted/platform) from the build
graph."""
import os
import subprocess
import sys
import unittest
import pathlib

HERE = pathlib.Path(__file__).resolve().parent
PLANTED = HERE / "planted"
BUILD = os.environ.get("HOUSE_BUILD_DIR")
needs_build = unittest.skipUnless(BUILD, "needs the build (run through ctest)")


def run(check, *args):
    done = subprocess.run([sys.executable, str(HERE / check), *map(str, args)],
                          capture_output=True, text=True, check=False)
    return done.returncode, done.stdout + done.stderr


def setUpModule():
    if BUILD:
        # The planted units compile (their includes are all the checks need of them).
        done = subprocess.run(["cmake", "--build", BUILD, "--target", "house_planted_units", "house_plant_data",
                               "house_plant_platform", "house_plant_rules_state", "house_plant_rules"],
                              capture_output=True, text=True, check=False)
        if done.returncode != 0:
            raise RuntimeError("the planted units do not build:\n" + done.stdout + done.stderr)


class HouseChecksCatchThePlantedFaults(unittest.TestCase):
    def test_rules_files_reaching_the_program_globals(self):
        code, out = run("rules_globals.py", PLANTED, PLANTED / "main/register/CardLink.cpp")
        self.assertEqual(code, 1, out)
        for fault in ("main/station/StampPass.cpp:8: rules file reaches DbConnection()",
                      "main/station/StampPass.cpp:10: rules file reaches Session()",
                      "main/station/StampPass.cpp:14: rules file opens a message box: QInputDialog",
                      "main/station/StampPass.cpp:15: rules file opens a message box: ChooseFileToOpen",
                      "main/station/StampPass.cpp:18: rules file opens a message box: QMessageBox",
                      "main/settings/SoundFile.cpp:6: rules file reaches Db()",
                      "main/settings/SoundFile.cpp:7: rules file reaches Session()",
                      "main/settings/SoundFile.cpp:9: rules file reaches Settings::Load()",
                      "main/settings/Wrap.hpp:5: rules file reaches Db()",
                      "main/records/report/StayReport.cpp:21: rules file opens a message box",
                      "main/register/CardLink.cpp:6: rules file reaches Settings::Load()",
                      "main/station/StampPass.cpp:40: rules file opens a message box: AskReading",
                      "main/settings/Wrap.hpp:9: rules file reaches Db()"):
            self.assertIn(fault, out)
        self.assertNotIn("FormStamp", out)
        self.assertNotIn("StayReport.cpp:5:", out)

    def test_statement_text_however_the_literal_is_split_and_wherever_it_is(self):
        code, out = run("sql_outside_catalogue.py", PLANTED)
        self.assertEqual(code, 1, out)
        self.assertIn("main/records/report/StayReport.cpp:7: statement text outside the catalogue: 'DELETE FROM inout'", out)
        self.assertIn("main/records/report/StayReport.cpp:11: statement text outside the catalogue: 'SELECT\\n* FROM inout'",
                      out)
        for fault in ("StayReport.cpp:16: statement text outside the catalogue: 'UPDATE main.personal SET",
                      "StayReport.cpp:16: statement text outside the catalogue: 'UPDATE \"personal\" SET",
                      "StayReport.cpp:17: statement text outside the catalogue: 'INSERT OR REPLACE INTO",
                      "StayReport.cpp:17: statement text outside the catalogue: 'ATTACH DATABASE",
                      "StayReport.cpp:18: statement text outside the catalogue: 'DROP VIEW",
                      "StayReport.cpp:24: statement text outside the catalogue: 'UPDATE OR IGNORE personal SET",
                      "StayReport.cpp:24: statement text outside the catalogue: 'UPDATE personal AS p SET",
                      "StayReport.cpp:25: statement text outside the catalogue: 'UPDATE %1 SET",
                      "main/records/report/Purge.hpp:3: statement text outside the catalogue: 'DELETE FROM inout'",
                      "main/station/StampPass.cpp:20: reaches the Qt connection beneath Database",
                      "main/station/StampPass.cpp:22: reaches the Qt connection beneath Database",
                      "main/station/StampPass.cpp:24: makes a statement outside the catalogue",
                      "main/station/StampPass.cpp:26: defines Maker again",
                      "main/station/StampPass.cpp:30: sets the mark that lets a statement of its own compile",
                      "main/station/StampPass.cpp:32: defines QueryFirstRow again",
                      "StayReport.cpp:30: statement text outside the catalogue: 'DELETE FROM inout'",
                      "StayReport.cpp:30: statement text outside the catalogue: 'DELETE/* gone */FROM personal'",
                      "StayReport.cpp:31: statement text outside the catalogue: 'DELETE -- gone\\nFROM leave'",
                      "StayReport.cpp:31: statement text outside the catalogue: 'CREATE TEMPORARY TABLE",
                      "main/records/report/Purge.inc:2: statement text outside the catalogue: 'DELETE FROM MsgTable'",
                      "main/station/StampPass.cpp:34: defines Maker again",
                      "main/station/StampPass.cpp:36: defines Maker again",
                      "main/station/StampPass.cpp:38: defines RawSql again"):
            self.assertIn(fault, out)
        self.assertNotIn("StayReport.cpp:5:", out)

    @needs_build
    def test_runner_and_maker_reached_by_any_spelling(self):
        code, out = run("sql_outside_catalogue.py", PLANTED, BUILD)
        self.assertEqual(code, 1, out)
        for fault in ("main/records/report/ReportRaw.cpp:3: reaches main/data/RawSql.h",
                      "main/data/PointsRaw.cpp:2: reaches main/data/RawSql.h",
                      "main/station/StampMaker.cpp:3: reaches main/data/CatalogueParts.h through main/station/StampParts.hpp",
                      "main/records/report/ReportRaw.cpp:5: reaches SQLite's own interface /usr/include/sqlite3.h"):
            self.assertIn(fault, out)

    @needs_build
    def test_include_across_areas_and_into_platform_as_the_compiler_resolved_it(self):
        code, out = run("area_includes.py", PLANTED, BUILD)
        self.assertEqual(code, 1, out)
        for fault in ("main/station/StampParts.hpp:3: main/station includes main/settings/SoundFile.h (main/settings)",
                      "platform/csv/CsvNames.cpp:2: platform/csv includes main/data/Names.h (main/)",
                      "house_plant_platform (platform/) links house_plant_data (main/)",
                      "main/station/StampMacro.cpp: main/station includes main/settings/SoundFile.h (main/settings), "
                      "by an include a macro names"):
            self.assertIn(fault, out)
        self.assertRegex(out, r"house_plant_platform_file \(platform/\) links \S*main/data/libkp_data\.a \(main/\)")
        # The catalogue's maker, reached through the area's own header, is no include across areas.
        self.assertNotIn("StampParts.hpp:2:", out)
        self.assertNotIn("StampMaker.cpp: main/station includes", out)

    @needs_build
    def test_links_by_generator_expression_and_by_file(self):
        code, out = run("link_graph.py", BUILD, os.environ["HOUSE_RULES_MUST_NOT_LINK"], "house_link_house_plant_rules")
        self.assertEqual(code, 1, out)
        self.assertRegex(out, r"house_link_house_plant_rules links \S*libQt6Widgets")
        self.assertRegex(out, r"house_link_house_plant_rules links \S*libkv_widgets\.a")

    @needs_build
    def test_links_by_name(self):
        code, out = run("link_graph.py", BUILD, os.environ["HOUSE_RULES_MUST_NOT_LINK"],
                        "house_link_house_plant_rules_by_name")
        self.assertEqual(code, 1, out)
        self.assertIn("house_link_house_plant_rules_by_name links -lpcsclite", out)
        self.assertIn("house_link_house_plant_rules_by_name links -lkp_station", out)

    @needs_build
    def test_rules_library_reading_a_widget_header(self):
        code, out = run("link_graph.py", BUILD, "^$", "--reads-nothing-matching", os.environ["HOUSE_RULES_MUST_NOT_READ"],
                        "house_link_house_plant_rules")
        self.assertEqual(code, 1, out)
        self.assertRegex(out, r"house_link_house_plant_rules: tests/house/planted/build/PlantedRules.cpp:3: "
                              r"house_plant_rules reads \S*/QtWidgets/QWidget, which it must not read")

    @needs_build
    def test_rules_library_compiling_the_program_state(self):
        code, out = run("link_graph.py", BUILD, os.environ["HOUSE_RULES_MUST_NOT_LINK"], "--compiles-nothing-of",
                        os.environ["HOUSE_RULES_MUST_NOT_COMPILE"], "house_link_house_plant_rules_state")
        self.assertEqual(code, 1, out)
        self.assertIn("house_link_house_plant_rules_state: house_plant_rules_state compiles main/data/ProgramState.cpp, "
                      "a source of kp_program", out)
        self.assertIn("house_link_house_plant_rules_state: tests/house/planted/build/StateRules.cpp:3: "
                      "house_plant_rules_state reads main/data/ProgramState.cpp, a source of kp_program", out)

    @needs_build
    def test_data_layer_linking_and_reading_qt_gui(self):
        code, out = run("link_graph.py", BUILD, os.environ["HOUSE_DATA_MUST_NOT_LINK"], "--reads-nothing-matching",
                        os.environ["HOUSE_DATA_MUST_NOT_READ"], "house_link_house_plant_data")
        self.assertEqual(code, 1, out)
        self.assertRegex(out, r"house_link_house_plant_data links \S*libQt6Gui")
        self.assertRegex(out, r"house_link_house_plant_data: tests/house/planted/main/data/DataColour.cpp:2: "
                              r"house_plant_data reads \S*/QtGui/QColor")
        self.assertNotRegex(out, r"QtCore/|libQt6Core")


if __name__ == "__main__":
    unittest.main()
