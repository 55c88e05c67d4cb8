"""What the end-to-end scripts share to drive a staged program like an operator: the mouse and
keyboard through xdotool, the eyes through the accessibility bus (where a control is, what it
shows, what a message box says). Imported by scripts that run inside dbus-run-session and
an X server of their own (xvfb_run.sh) with QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1."""
import os
import subprocess
import sys
import time

import pyatspi

TIMEOUT = 30
# Bounds grow on a slow run (tests/support/TestTime.h).
TIME_SCALE = max(1.0, float(os.environ.get("KELVARA_TEST_TIME_SCALE") or 1))
ROOT = None  # the program's accessible, printed when a step fails


def fail(text):
    print("FAILED:", text)
    if ROOT is not None:
        print_tree(ROOT)
    sys.exit(1)


def print_tree(acc, depth=0):
    try:
        print("  " * depth, acc.getRoleName(), repr(acc.name), "" if showing(acc) else "(hidden)")
        if acc.getRole() != pyatspi.ROLE_TABLE:
            for c in children(acc):
                print_tree(c, depth + 1)
    except Exception:
        pass


def xdo(*args):
    subprocess.run(["xdotool", *args], check=True)


def start_window_manager():
    """openbox, once it manages the screen: a window the program maps before that may be left
    unmanaged and never shown."""
    wm = subprocess.Popen(["openbox", "--sm-disable"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    wait("the window manager", lambda: b"window id" in subprocess.run(
        ["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], capture_output=True).stdout)
    return wm


def activate(pid):
    """Asks the window manager to activate the program's visible windows. It does not wait for the
    activation itself: with a modal dialog open the manager gives the dialog the keyboard instead,
    and waiting for the main window would wait for ever. Callers wait for the focus they expect."""
    subprocess.run(["xdotool", "search", "--sync", "--onlyvisible", "--pid", str(pid), "windowactivate"],
                   timeout=TIMEOUT * TIME_SCALE)


def wait(what, test, seconds=TIMEOUT):
    end = time.time() + seconds * TIME_SCALE
    while time.time() < end:
        try:
            found = test()
        except Exception:  # the tree changes while it is read
            found = None
        if found:
            return found
        time.sleep(0.2)
    fail("timed out waiting for " + what)


def children(acc):
    try:
        return [acc.getChildAtIndex(i) for i in range(acc.childCount)]
    except Exception:
        return []


def walk(acc):
    """Every accessible below acc, without the cells of tables."""
    todo = [acc]
    while todo:
        a = todo.pop()
        if a is None:
            continue
        yield a
        if a.getRole() not in (pyatspi.ROLE_TABLE, pyatspi.ROLE_TREE_TABLE):
            todo.extend(reversed(children(a)))


def showing(acc):
    return acc.getState().contains(pyatspi.STATE_SHOWING)


def enabled(acc):
    return acc.getState().contains(pyatspi.STATE_ENABLED)


def checked(acc):
    return acc.getState().contains(pyatspi.STATE_CHECKED)


def find(root, role, name=None):
    for a in walk(root):
        if a.getRole() == role and (name is None or a.name == name) and showing(a):
            return a
    return None


def find_all(root, role, name=None):
    return [a for a in walk(root) if a.getRole() == role and (name is None or a.name == name) and showing(a)]


def extents(acc):
    return acc.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)


def click(acc):
    x, y, w, h = extents(acc)
    xdo("mousemove", str(x + w // 2), str(y + h // 2), "click", "1")


def text_of(acc):
    t = acc.queryText()
    return t.getText(0, t.characterCount)


def application(pid):
    for app in children(pyatspi.Registry.getDesktop(0)):
        try:
            if app.get_process_id() == pid:
                return app
        except Exception:
            pass
    return None


def attach(pid):
    """The program's accessible once it is on the bus; failures print its tree from then on."""
    global ROOT
    ROOT = wait("the program on the accessibility bus", lambda: application(pid), 40)
    return ROOT


def focused(app):
    """The control with the keyboard: the innermost accessible in the focused state. A child
    window's frame reports it too, and the current item of a list, a table or a tab bar reports it
    whether or not its view has the keyboard: those count only inside a focused view."""
    found = None
    for acc in walk(app):
        try:
            if not acc.getState().contains(pyatspi.STATE_FOCUSED) or acc.getRole() == pyatspi.ROLE_FRAME:
                continue
            if acc.getRole() in (pyatspi.ROLE_LIST_ITEM, pyatspi.ROLE_TABLE_CELL, pyatspi.ROLE_PAGE_TAB) and \
                    not acc.parent.getState().contains(pyatspi.STATE_FOCUSED):
                continue
            found = acc
        except Exception:
            pass
    return found


def focused_name(app):
    """(role name, name) of the control with the keyboard, None when no control has it."""
    acc = focused(app)
    return (acc.getRoleName(), acc.name) if acc else None


def message_box(app):
    """The open message box and its text; on a loaded machine its labels can reach the bus before
    its button, so a box counts once its button is there too."""
    for win in children(app):
        if win.getRole() in (pyatspi.ROLE_ALERT, pyatspi.ROLE_DIALOG) and showing(win):
            labels = [a.name for a in walk(win) if a.getRole() == pyatspi.ROLE_LABEL and a.name]
            if labels and find(win, pyatspi.ROLE_PUSH_BUTTON):
                return win, "\n".join(labels)
    return None


def answer_message(app):
    """Waits for a message box, reads it and presses its OK button."""
    win, text = wait("a message box", lambda: message_box(app), 120)
    click(find(win, pyatspi.ROLE_PUSH_BUTTON))
    wait("the message box to close", lambda: message_box(app) is None)
    return text


def file_dialog_answer(app, path):
    """In the file dialog that has just opened: the name typed, Enter."""
    wait("the file dialog", lambda: any(w.getRole() == pyatspi.ROLE_DIALOG and showing(w) for w in children(app)))
    time.sleep(0.5)
    xdo("key", "ctrl+a")
    xdo("type", "--delay", "5", path)
    xdo("key", "Return")


def launch(admin, run, args=None, program="./KelvaraPlus"):
    """Starts the program (./KelvaraPlus) with the accessibility bus on, logged in with the
    administrator code (or with `args` instead), runs run(process) and ends the program; its output
    goes to app.log."""
    here = os.getcwd()
    env = dict(os.environ, QT_QPA_PLATFORM="xcb", QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1",
               XDG_CONFIG_HOME=here + "/config", XDG_DATA_HOME=here + "/share")
    with open("app.log", "w") as log:
        app = subprocess.Popen([program, *(["P:" + admin] if args is None else args)], env=env,
                               stdout=log, stderr=subprocess.STDOUT)
        try:
            run(app)
        finally:
            app.terminate()
            try:
                app.wait(10)
            except subprocess.TimeoutExpired:
                app.kill()


# A screen reader's ear: a process of its own that stays on the bus for the whole run and writes
# each event it hears as one line (type, role, name, the event's own text). Started with
# `listen(path)`; `heard(path)` reads what it has written so far.
LISTENED = ["object:property-change:accessible-name", "object:property-change:accessible-value",
            "object:value-changed", "object:state-changed:focused", "focus:"]


def listen(path):
    proc = subprocess.Popen([sys.executable, os.path.abspath(__file__), "--listen", path],
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    wait("the listener on the bus", lambda: os.path.exists(path))
    return proc


def heard(path):
    """The events heard so far: (type, role, name, text) tuples."""
    try:
        with open(path, encoding="utf-8") as f:
            return [tuple(line.rstrip("\n").split("\t")) for line in f if line.count("\t") == 3]
    except OSError:
        return []


def _listener(path):
    out = []

    def on(event):
        try:
            src = event.source
            data = event.any_data
            text = data if isinstance(data, str) else getattr(data, "name", "") or ""
            if out:
                out[0].write("\t".join(s.replace("\t", " ").replace("\n", " ") for s in
                                       (event.type, src.getRoleName(), src.name or "", text)) + "\n")
        except Exception:
            pass
    for kind in LISTENED:
        pyatspi.Registry.registerEventListener(on, kind)
    # The file appears once every event is listened to.
    out.append(open(path, "w", encoding="utf-8", buffering=1))
    pyatspi.Registry.start()


if __name__ == "__main__" and len(sys.argv) == 3 and sys.argv[1] == "--listen":
    _listener(sys.argv[2])
