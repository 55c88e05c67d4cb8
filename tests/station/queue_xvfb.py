#!/usr/bin/python3
"""A queue at the door with a scanner: the next person's code is scanned (typed as one burst
ending in Return, no delay between keys) while the last person's window is still up. Each time
the code is recorded as that person's own pass once the window has gone, the window is left
unanswered until its own person answers it, and the panel shows the second person.
- the room-full window (it closes itself): someone inside scans just after an outsider was
  refused; the window closes at once and their exit is recorded;
- the leave question, the message window and the purpose code dialog: the burst answers none
  of them, lands in no box, and is recorded after the person asked has answered.

Run inside dbus-run-session and an X server of its own (tests/support/xvfb_run.sh) from the
folder of a staged KelvaraPlus whose administrator code is the first argument; the second is
"wm" to run under openbox, or "bare" for no window manager."""
import os
import sqlite3
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import pyatspi  # noqa: E402
from a11y import attach, fail, find, focused_name, launch, message_box, start_window_manager, text_of, wait, walk, xdo  # noqa: E402

ADMIN = sys.argv[1]
WM = sys.argv[2] == "wm"
LEAVE_QUESTION = "退室しますか？"
FULL = "満員です"
PURPOSES = "来室目的のコード"


def db(sql, args=()):
    con = sqlite3.connect("data/kelvara.db")
    try:
        rows = con.execute(sql, args).fetchall()
        con.commit()
        return rows
    finally:
        con.close()


def setting(key1, key2, value):
    if not db("SELECT 1 FROM Ini WHERE KEY1 = ? AND KEY2 = ?", (key1, key2)):
        db("INSERT INTO Ini (KEY1, KEY2, value1, value2, note) VALUES (?, ?, ?, '', '')", (key1, key2, value))
    db("UPDATE Ini SET value1 = ? WHERE KEY1 = ? AND KEY2 = ?", (value, key1, key2))


def person(code, name):
    db("INSERT INTO personal (ID, Name, Dept, title, bora, stamp) VALUES (?, ?, 'D1', '', '', 0)", (code, name))


def inside(code):
    db("INSERT INTO inout (id, in_date, out_date, prace, stamp, target) VALUES (?, '2026/01/01 08:00:00', NULL, '', 0, '')",
       (code,))


def stays(code):
    return db("SELECT in_date, out_date, target FROM inout WHERE id = ? ORDER BY in_date", (code,))


def scan(code):
    """A scanner: the code and Return as one burst (one xdotool run, no delay between keys)."""
    xdo("key", "--delay", "0", *code, "Return")


def label_shown(app, text):
    return any(a.getRole() == pyatspi.ROLE_LABEL and text in (a.name or "") for a in walk(app))


def window_with_label(app, text):
    for win in app:
        try:
            if win.getState().contains(pyatspi.STATE_SHOWING) and any(
                    a.getRole() == pyatspi.ROLE_LABEL and text in (a.name or "") for a in walk(win)):
                return win
        except Exception:
            pass
    return None


def windows(pid):
    """The program's windows on the screen (the room-full window takes no keyboard and is told by
    the X server alone)."""
    out = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(pid)], capture_output=True, text=True)
    return len(out.stdout.split())


def station_ready(app):
    """The code field has the keyboard (the X focus is on the main window)."""
    wait("the station's code field", lambda: find(app, pyatspi.ROLE_TEXT, "ID") is not None)
    # Without a window manager the keys go where the program or the pointer puts them.
    if WM:
        wait("the keyboard in the code field", lambda: focused_name(app) == ("text", "ID"))
    time.sleep(1.5)


def panel_names(app, name):
    wait(f"the panel naming {name}", lambda: label_shown(app, name + " "))


def room_full(proc):
    app = attach(proc.pid)
    station_ready(app)
    scan("OUT1")
    wait("the room-full window", lambda: windows(proc.pid) == 2)
    wait("OUT1 refused, nothing recorded", lambda: stays("OUT1") == [])
    time.sleep(1)
    scan("IN1")
    wait("IN1's exit", lambda: stays("IN1")[0][1] is not None)
    wait("the room-full window closed by the scan", lambda: windows(proc.pid) == 1, 3)
    panel_names(app, "Inside One")
    if stays("OUT1"):
        fail("the outsider was let in")


def questions(proc):
    app = attach(proc.pid)
    station_ready(app)
    # The leave question: the next scan is no answer.
    scan("Q1")
    wait("the leave question", lambda: message_box(app) and LEAVE_QUESTION in message_box(app)[1])
    scan("Q2")
    time.sleep(1.5)
    if not (message_box(app) and LEAVE_QUESTION in message_box(app)[1]):
        fail("the scan answered the leave question")
    if stays("Q1")[0][1] is not None or stays("Q2"):
        fail("recorded before the question was answered: %r %r" % (stays("Q1"), stays("Q2")))
    xdo("key", "Return")  # Q1 answers: はい, leaving
    wait("Q1's exit", lambda: stays("Q1")[0][1] is not None)
    # Q2's entry follows with its purpose code dialog; Q3 scans while it is up.
    wait("the purpose code dialog for Q2", lambda: window_with_label(app, PURPOSES))
    box = find(window_with_label(app, PURPOSES), pyatspi.ROLE_TEXT)
    scan("Q3")
    time.sleep(1.5)
    if text_of(box) != "":
        fail("the scan landed in the purpose box: %r" % text_of(box))
    box_shown = message_box(app)
    if box_shown and PURPOSES not in box_shown[1]:
        fail("the scan was taken for a purpose: %s" % box_shown[1])
    xdo("type", "--delay", "150", "00001")
    time.sleep(0.5)
    xdo("key", "Return")
    wait("Q2's entry with purpose 1", lambda: stays("Q2") and stays("Q2")[0][2] == "授業")
    # Q3 has a message: its window, and Q4 scans into it.
    wait("Q3's message", lambda: window_with_label(app, "hello Q3") or label_shown(app, "hello Q3") or any(
        a.getRole() == pyatspi.ROLE_TEXT and "hello Q3" in text_of(a) for a in walk(app)))
    scan("Q4")
    time.sleep(1.5)
    if db("SELECT ReadDate FROM MsgTable WHERE Id = 'Q3'")[0][0] is not None:
        fail("the scan confirmed Q3's message")
    if message_box(app):
        fail("the scan answered the message window: %s" % message_box(app)[1])
    xdo("key", "Return")
    wait("the message's confirmation", lambda: message_box(app) is not None)
    xdo("key", "Return")
    for person, code, purpose in [("Q3", "00002", "部活"), ("Q4", "00001", "授業")]:
        wait(person + "'s purpose dialog", lambda: window_with_label(app, PURPOSES))
        time.sleep(0.5)
        xdo("type", "--delay", "150", code)
        time.sleep(0.5)
        xdo("key", "Return")
        wait("%s's entry with purpose %s" % (person, code),
             lambda: stays(person) and stays(person)[0][2] == purpose)
    panel_names(app, "Queue Four")
    if db("SELECT ReadDate FROM MsgTable WHERE Id = 'Q3'")[0][0] is None:
        fail("Q3's message was not marked read")


def main():
    if WM:
        start_window_manager()
    setting("SYSTEM", "IOSTART", "1")
    setting("SYSTEM", "INTERVAL", "0")
    setting("SYSTEM", "DIGITCHK", "1")
    setting("SYSTEM", "DEPT", "D1")
    db("UPDATE Ini SET value2 = 'Dept' WHERE KEY1 = 'SYSTEM' AND KEY2 = 'DEPT'")
    for code, name in [("IN1", "Inside One"), ("IN2", "Inside Two"), ("OUT1", "Outsider")]:
        person(code, name)
    inside("IN1")
    inside("IN2")
    setting("SYSTEM", "MAXNUM", "2")
    setting("SYSTEM", "REFUSED", "1")
    setting("SYSTEM", "ANOTHERWINDOWS", "1")
    setting("SYSTEM", "WAITSEC", "5")
    setting("SYSTEM", "MAXMSG", FULL)
    launch(ADMIN, room_full)

    setting("SYSTEM", "MAXNUM", "0")
    setting("SYSTEM", "LEAVING", "1")
    setting("TARGET", "STYLE", "TEXT")
    setting("TARGET", "00001", "授業")
    setting("TARGET", "00002", "部活")
    for code, name in [("Q1", "Queue One"), ("Q2", "Queue Two"), ("Q3", "Queue Three"), ("Q4", "Queue Four")]:
        person(code, name)
    inside("Q1")
    db("INSERT INTO MsgTable (Id, Msg, fontsize, RegDate) VALUES ('Q3', 'hello Q3', 12, '2026/01/01 00:00:00')")
    launch(ADMIN, questions)
    print("a queue at the door: every scan recorded, no window answered by the next person",
          "(openbox)" if WM else "(no window manager)")


main()
