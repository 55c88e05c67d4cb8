#!/usr/bin/python3
"""The people screen's CSV import and export, driven like an operator would under a private X
server: the mouse and keyboard through xdotool, the eyes through the accessibility bus (where a
control is, what a message box or the grid shows).

Run inside dbus-run-session and an X server of its own (tests/support/xvfb_run.sh) from the folder of a staged KelvaraPlus whose database
has departments D1 and D2 and the administrator code given as the first argument."""
import csv
import os
import random
import sqlite3
import sys

import pyatspi

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import a11y  # noqa: E402
from a11y import (application, checked, click, enabled, fail, find, showing, text_of,  # noqa: E402
                  wait, walk)

ADMIN = sys.argv[1]
HERE = os.getcwd()
TIMEOUT = 30

# Texts of the shipped Label.ini that the screen shows.
MEMBERS = "メンバー"          # toolbar button of the people screen
IMPORT_FRAME = "インポート"
EXPORT_FRAME = "エクスポート"
SKIP_FIRST = "1行目は取り込まない"
REPLACE = "存在する場合は更新"
IMPORT = "ｲﾝﾎﾟｰﾄ"
EXPORT = "ｴｸｽﾎﾟｰﾄ"
SEARCH = "検索"
IMPORTED = "登録が完了しました。"
EXPORTED = "出力が完了しました。"
REFUSED = "入力内容が正しくありません。"
SEX = "性別"

FIELDS = ["ID", "氏名", "グループコード", "グループ", "氏名(2)", "メールアドレス", "生年月日", "性別", "住所",
          "電話番号", "電話番号(2)", "備考(1)", "備考(2)", "備考(3)", "備考(4)", "備考(5)", "メール通知",
          "敬称", "敬称位置", "累計スタンプ"]


def people_file(path, count, bad_record=None):
    """A people file as a spreadsheet program would save it: Python's csv module, CP932."""
    rnd = random.Random(7)
    family = ["表", "能登", "佐藤", "ソ野", "高橋", "予田", "渡辺", "十河"]   # 表 ソ 能 予 十: 0x5C second bytes
    given = ["太郎", "花子", "一", "美咲", "翔", "陽菜"]
    rows = [FIELDS]
    for n in range(1, count + 1):
        dept = "D1" if n % 3 else "D2"
        rows.append([
            "S%04d" % n,
            "%s %s" % (rnd.choice(family), rnd.choice(given)),
            dept,
            "一組" if dept == "D1" else "二組",
            "ひょう たろう" if n % 2 else "",
            "p%d@example.test" % n if n % 4 else "",
            "20%02d/%02d/%02d" % (rnd.randint(5, 15), rnd.randint(1, 12), rnd.randint(1, 28)) if n % 5 else "",
            ["男性", "女性", ""][n % 3],
            "東京都港区%d-%d, 表参道ビル" % (n, n % 7),          # a comma: the writer quotes the field
            "03-1234-%04d" % n,
            "",
            '彼は"表"と言った' if n % 10 == 0 else "メモ",     # a double quote: doubled by the writer
            "",
            "ソ連",
            str(n % 50),
            "%d.5" % (n % 4),
            ["する", "しない", ""][n % 3],
            "さん",
            "前" if n % 2 else "",
            str(n % 9),
        ])
    if bad_record:  # counted from 1 with the header line, as the screen counts records
        rows[bad_record - 1][7] = "不明"
    with open(path, "w", encoding="cp932", newline="") as f:
        csv.writer(f).writerows(rows)
    return rows[1:]


def read_csv(path):
    with open(path, encoding="cp932", newline="") as f:
        return list(csv.reader(f))


def dump():
    db = sqlite3.connect("data/kelvara.db")
    try:
        return [tuple(r) for r in db.execute("SELECT * FROM personal ORDER BY rowid")]
    finally:
        db.close()


class Screen:
    def __init__(self, app):
        self.app = app

    def message_box(self):
        return a11y.message_box(self.app)

    def answer_message(self):
        return a11y.answer_message(self.app)

    def frame(self, title):
        return wait("the frame " + title, lambda: find(self.app, pyatspi.ROLE_PANEL, title)
                    or find(self.app, pyatspi.ROLE_GROUPING, title))

    def in_frame(self, title, role, name=None):
        return wait("a control in " + title, lambda: find(self.frame(title), role, name))

    def choose_file(self, frame, path):
        """The browse button of the frame, then the file dialog: the name typed, Enter."""
        box = self.in_frame(frame, pyatspi.ROLE_TEXT)
        click(self.in_frame(frame, pyatspi.ROLE_PUSH_BUTTON, frame + " 参照"))
        a11y.file_dialog_answer(self.app, path)
        wait("the chosen name in the file box", lambda: text_of(box) == path, 20)

    def tick(self, frame, name, on):
        box = self.in_frame(frame, pyatspi.ROLE_CHECK_BOX, name)
        if checked(box) != on:
            click(box)
            wait(name + " ticked", lambda: checked(box) == on)

    def press(self, frame, name):
        button = self.in_frame(frame, pyatspi.ROLE_PUSH_BUTTON, name)
        wait(name + " enabled", lambda: enabled(button))
        click(button)

    def grid_ids(self):
        tables = [a for a in walk(self.app) if a.getRole() == pyatspi.ROLE_TABLE and showing(a)]
        best = max(tables, key=lambda t: t.queryTable().nRows)
        table = best.queryTable()
        ids = []
        for r in range(table.nRows):
            cell = table.getAccessibleAt(r, 0)
            ids.append(cell.name if cell else "")
        return ids

    def import_people(self, path, skip_first, replace):
        self.choose_file(IMPORT_FRAME, path)
        self.tick(IMPORT_FRAME, SKIP_FIRST, skip_first)
        self.tick(IMPORT_FRAME, REPLACE, replace)
        self.press(IMPORT_FRAME, IMPORT)
        return self.answer_message()


def main():
    a11y.launch(ADMIN, run)


def run(proc):
    root = a11y.ROOT = wait("the program on the accessibility bus", lambda: application(proc.pid), 40)
    screen = Screen(root)
    # The toolbar's buttons stay down while their screen is open: check boxes to the bus.
    click(wait("the members button", lambda: find(root, pyatspi.ROLE_CHECK_BOX, MEMBERS)))
    screen.frame(IMPORT_FRAME)

    # 500 people from an outside writer, header line skipped.
    outside = os.path.join(HERE, "people500.csv")
    written = people_file(outside, 500)
    text = screen.import_people(outside, True, False)
    if text != IMPORTED:
        fail("import said %r" % text)
    stored = dump()
    if len(stored) != 500:
        fail("%d people stored" % len(stored))

    # The register lists them.
    click(wait("the search button", lambda: find(root, pyatspi.ROLE_PUSH_BUTTON, SEARCH)))
    wanted = {r[0] for r in written}

    def listed():
        ids = screen.grid_ids()
        return ids if wanted <= set(ids) else None
    print("grid rows:", len(wait("500 people in the grid", listed, 60)))

    # Exported, the file holds what the outside program wrote (the header now in brackets).
    exported = os.path.join(HERE, "export.csv")
    screen.choose_file(EXPORT_FRAME, exported)
    screen.press(EXPORT_FRAME, EXPORT)
    text = screen.answer_message()
    if text != EXPORTED:
        fail("export said %r" % text)
    with open(exported, "rb") as f:
        raw = f.read()
    if raw.count(b"\r\n") != 501 or raw.count(b"\n") != 501:
        fail("export lines are not 501 CRLF lines")
    out = read_csv(exported)
    if len(out[0]) != 20 or not all(h.startswith("[") and h.endswith("]") for h in out[0]):
        fail("header %r" % out[0])
    if sorted(map(tuple, out[1:])) != sorted(map(tuple, written)):
        diff = sorted(set(map(tuple, out[1:])) ^ set(map(tuple, written)))[:4]
        fail("exported rows differ from the outside file: %r" % diff)

    # Imported back over the same people: nothing changes.
    text = screen.import_people(exported, True, True)
    if text != IMPORTED:
        fail("import back said %r" % text)
    if dump() != stored:
        fail("importing the export back changed the table")

    # One bad record: nothing changes and the message names the record and the field.
    bad = os.path.join(HERE, "bad.csv")
    people_file(bad, 20, bad_record=10)
    text = screen.import_people(bad, True, True)
    print("bad file:", text.replace("\n", " / "))
    if not text.startswith(REFUSED) or "10件目" not in text or SEX not in text:
        fail("the bad record is not named: %r" % text)
    if dump() != stored:
        fail("a file with a bad record changed the table")
    print("people csv ok")


if __name__ == "__main__":
    main()
