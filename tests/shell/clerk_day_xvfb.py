"""A clerk's day by keyboard alone, driven by keyboard_xvfb.sh inside dbus-run-session and an X
server of its own: openbox manages the windows, keys go through xdotool, the focus and the texts are read
back from the accessibility bus, and a listener stays on the bus as a screen reader does. Login, a
person registered, found, opened and typed over before another row is picked, the notice template (its department's change heard), the presence
maintenance, the departments: each step checks where the keyboard is, that nothing typed is lost
unasked and that nothing untouched asks."""
import os
import sqlite3
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import a11y  # noqa: E402
import pyatspi  # noqa: E402

ADMIN = sys.argv[1]


def key(*keys):
    a11y.xdo("key", "--delay", "80", *keys)
    time.sleep(0.3)


def type_text(text):
    a11y.xdo("type", "--delay", "30", text)
    time.sleep(0.3)


def focus_is(app, role, name):
    end = time.time() + 15 * a11y.TIME_SCALE
    while time.time() < end:
        if a11y.focused_name(app) == (role, name):
            return
        time.sleep(0.2)
    a11y.fail("the keyboard on %r, expected %s %r" % (a11y.focused_name(app), role, name))


def tab_to(app, role, name, most=40):
    for _ in range(most):
        if a11y.focused_name(app) == (role, name):
            return
        key("Tab")
    a11y.fail("Tab never reached %s %r" % (role, name))


def text_of(app, name):
    return a11y.text_of(a11y.find(app, pyatspi.ROLE_TEXT, name))


def same(what, got, expected):
    if got != expected:
        a11y.fail("%s: %r, expected %r" % (what, got, expected))


def told(app, part):
    """The message box that comes next; fails unless it says `part`."""
    _, text = a11y.wait("a message box saying " + part, lambda: a11y.message_box(app))
    if part not in text:
        a11y.fail("the message box says %r, expected %r in it" % (text, part))
    return text


def answer(app, keyname):
    # The window manager gives the box the keyboard a moment after it shows.
    a11y.wait("the message box to take the keyboard",
              lambda: (a11y.focused_name(app) or ("", ""))[1] in ("OK", "はい(Y)", "いいえ(N)", "キャンセル"))
    _, text = a11y.message_box(app)
    key(keyname)
    # Another box may follow at once.
    a11y.wait("the message box to close", lambda: (a11y.message_box(app) or (None, None))[1] != text)


def rows(app, grid):
    table = a11y.find(app, pyatspi.ROLE_TABLE, grid).queryTable()
    return [table.getAccessibleAt(r, 0).name for r in range(table.nRows)]


def selected(app, grid):
    table = a11y.find(app, pyatspi.ROLE_TABLE, grid).queryTable()
    return [table.getAccessibleAt(r, 0).name for r in table.getSelectedRows()]


def people(app):
    """Registers a person: the group forgotten first, whose refusal puts the keyboard in the
    person's group box (not the search's group list); then finds the person by a part of the name."""
    key("alt+7")
    focus_is(app, "text", "ID")
    tab_to(app, "push button", "検索")
    key("space")
    tab_to(app, "table", "メンバー一覧")
    key("ctrl+Home", "space")
    focus_is(app, "text", "(*)ID")
    type_text("P001")
    key("Tab", "Tab")
    focus_is(app, "text", "(*)氏名")
    type_text("Taro")
    tab_to(app, "push button", "更新")
    key("space")
    told(app, "「グループ」")
    answer(app, "Return")
    focus_is(app, "combo box", "(*)グループ")
    key("Down")
    tab_to(app, "push button", "更新")
    key("space")
    while "登録が完了しました" not in told(app, ""):
        answer(app, "Return")
    answer(app, "Return")
    focus_is(app, "push button", "更新")
    tab_to(app, "text", "氏名")
    type_text("zzz")
    key("Return")
    a11y.wait("no one found", lambda: rows(app, "メンバー一覧") == ["新規"])
    key("ctrl+a")
    type_text("Tar")
    key("Return")
    a11y.wait("the person found", lambda: rows(app, "メンバー一覧") == ["新規", "P001"])
    # The person opened and the name typed over: another row picked asks, 「いいえ」 keeps the name
    # and the list on the person, 「はい」 shows the picked row.
    tab_to(app, "table", "メンバー一覧")
    key("ctrl+Home", "Down", "Return")
    focus_is(app, "text", "(*)ID")
    key("Tab", "Tab", "End")
    type_text("X")
    tab_to(app, "table", "メンバー一覧")
    key("ctrl+Home", "Return")
    told(app, "入力中の内容を捨てて")
    answer(app, "n")
    focus_is(app, "table", "メンバー一覧")
    same("the name after 「いいえ」", text_of(app, "(*)氏名"), "TaroX")
    same("the list's row after 「いいえ」", selected(app, "メンバー一覧"), ["P001"])
    key("ctrl+Home", "space")
    told(app, "入力中の内容を捨てて")
    answer(app, "y")
    focus_is(app, "text", "(*)ID")
    same("the name after 「はい」", text_of(app, "(*)氏名"), "")


def template(app):
    """The template body is no trap for Tab, and another department in its box asks before it
    replaces the typed body: 「いいえ」 keeps both, 「はい」 shows the other department's."""
    key("alt+6")
    focus_is(app, "combo box", "D1|Sales")
    key("Tab", "Tab")
    type_text("typed")
    body = "入退室時メール文設定 本文"
    same("the body", text_of(app, body), "typed")
    key("Tab")
    focus_is(app, "push button", "入退室時メール文設定 更新")
    key("shift+Tab", "shift+Tab", "shift+Tab")
    focus_is(app, "combo box", "D1|Sales")
    key("Down")
    told(app, "入力中の内容を捨てて")
    answer(app, "n")
    focus_is(app, "combo box", "D1|Sales")
    same("the body after 「いいえ」", text_of(app, body), "typed")
    key("Down")
    told(app, "入力中の内容を捨てて")
    answer(app, "Return")
    focus_is(app, "combo box", "D2|Two")
    same("the body after 「はい」", text_of(app, body), "")


def presence(app, stay_in):
    """Passing through every field, the empty exit time included, changes nothing: leaving asks
    nothing. A picked stay's exit time typed: its now button is the next stop, another screen's
    key asks before the typed time is dropped, and 「はい」 (Return) saves it and goes on."""
    key("alt+4")
    focus_is(app, "text", "日時 年")
    for _ in range(20):
        key("Tab")
    key("alt+8")
    focus_is(app, "text", "グループコード")
    if a11y.message_box(app):
        a11y.fail("leaving the presence screen untouched asked a question")
    key("alt+4")
    focus_is(app, "text", "日時 年")
    tab_to(app, "table", "在籍者一覧")
    key("ctrl+Home", "space")
    focus_is(app, "text", "退室時刻")
    same("the entry time", text_of(app, "入室時刻"), stay_in)
    exit_time = stay_in[:-2] + "59"
    type_text(exit_time)
    key("Tab")
    focus_is(app, "push button", "退室時刻 現在時刻")
    key("alt+8")
    told(app, "に保存されていない変更があります")
    answer(app, "Escape")
    same("the exit time after 「キャンセル」", text_of(app, "退室時刻"), exit_time)
    key("alt+8")
    told(app, "に保存されていない変更があります")
    answer(app, "Return")
    told(app, "更新しました")
    answer(app, "Return")
    focus_is(app, "text", "グループコード")
    db = sqlite3.connect("data/kelvara.db")
    stored = db.execute("SELECT out_date FROM inout WHERE id = 'P001'").fetchone()[0]
    db.close()
    same("the exit time saved by 「はい」", (stored or "")[:19], exit_time)


def departments(app):
    """A new department typed, then another screen's key: asked, 「いいえ」 drops it. Return on a
    focused 更新 presses it."""
    focus_is(app, "text", "グループコード")
    type_text("D03")
    key("Tab")
    type_text("Three")
    key("alt+4")
    told(app, "「グループ」に保存されていない変更があります")
    answer(app, "n")
    focus_is(app, "text", "日時 年")
    key("alt+8")
    focus_is(app, "text", "グループコード")
    type_text("D03")
    tab_to(app, "push button", "更新")
    key("Return")
    told(app, "新規")
    answer(app, "Return")


def heard_combo(path, value):
    """A running screen reader heard the combo box take `value`."""
    a11y.wait("the combo box announced as " + value, lambda: any(
        e[0] == "object:property-change:accessible-name" and e[1] == "combo box" and value in (e[2], e[3])
        for e in a11y.heard(path)), 15)


def main():
    stay_in = time.strftime("%Y/%m/%d %H:%M:00", time.localtime(time.time() - 600))
    db = sqlite3.connect("data/kelvara.db")
    db.executemany("INSERT INTO Ini (KEY1, KEY2, value1, value2, note) VALUES ('SYSTEM', 'DEPT', ?, ?, '')",
                   [("D1", "Sales"), ("D2", "Two")])
    db.execute("INSERT INTO inout (id, in_date, out_date, prace, stamp, target) VALUES ('P001', ?, NULL, '', 0, '')",
               (stay_in,))
    db.commit()
    db.close()
    wm = a11y.start_window_manager()

    heard = os.path.abspath("heard.txt")
    ear = a11y.listen(heard)

    def run(prog):
        app = a11y.attach(prog.pid)
        a11y.wait("the main window", lambda: a11y.find(app, pyatspi.ROLE_PASSWORD_TEXT))
        a11y.activate(prog.pid)
        focus_is(app, "password text", "パスワード")
        type_text(ADMIN)
        key("Return")
        a11y.wait("the toolbar after login", lambda: a11y.enabled(a11y.find(app, pyatspi.ROLE_CHECK_BOX, "メンバー")))
        people(app)
        template(app)
        heard_combo(heard, "D2|Two")
        presence(app, stay_in)
        departments(app)
        print("OK")
    try:
        a11y.launch(ADMIN, run, args=[])
    finally:
        ear.terminate()
        wm.terminate()


main()
