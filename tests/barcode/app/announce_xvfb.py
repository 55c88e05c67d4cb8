"""The barcode maker with a screen reader's listener on the accessibility bus: the symbology list,
changed with an arrow key while closed, is heard with its new value. Run by announce_xvfb.sh inside
dbus-run-session and an X server of its own, from a copy of the staged program folder."""
import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "support"))
import a11y  # noqa: E402
import pyatspi  # noqa: E402


def items(combo):
    """The names of a combo box's items (its list's children)."""
    return [item.name for lst in a11y.children(combo) for item in a11y.children(lst)]


def symbology(app):
    for a in a11y.walk(app):
        if a.getRole() == pyatspi.ROLE_COMBO_BOX and a11y.showing(a) and "CODE39" in items(a):
            return a
    return None


def main():
    here = os.getcwd()
    heard = os.path.join(here, "heard.txt")
    wm = a11y.start_window_manager()
    ear = a11y.listen(heard)
    env = dict(os.environ, QT_QPA_PLATFORM="xcb", QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
    with open("app.log", "w") as log:
        proc = subprocess.Popen([here + "/Kodrixcd"], env=env, stdout=log, stderr=subprocess.STDOUT)
    try:
        app = a11y.attach(proc.pid)
        combo = a11y.wait("the symbology list", lambda: symbology(app))
        before = combo.name
        a11y.activate(proc.pid)
        a11y.wait("the window to have the keyboard", lambda: a11y.focused(app))
        # Tab to it, as a clerk does.
        for _ in range(40):
            if a11y.focused_name(app) == ("combo box", before):
                break
            a11y.xdo("key", "Tab")
            time.sleep(0.2)
        else:
            a11y.fail("Tab never reached the symbology list")
        a11y.xdo("key", "Down")
        after = a11y.wait("another symbology", lambda: combo.name != before and combo.name)
        a11y.wait("%s heard (was %s)" % (after, before), lambda: any(
            e[0] == "object:property-change:accessible-name" and e[1] == "combo box" and after in (e[2], e[3])
            for e in a11y.heard(heard)), 15)
        print("OK", before, "->", after)
    finally:
        proc.terminate()
        ear.terminate()
        wm.terminate()


main()
