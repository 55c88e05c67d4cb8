#!/usr/bin/python3
"""The installer as a person uses it, under a private X server: every button is pressed through
its accessibility action and every question is read from the accessibility bus.

- An installation of a package that copies slowly is stopped with the real 中断(A) button: the
  question 中断の確認 comes, is answered はい, and the run stops part of the way, leaving no
  record, no uninstall entry and no work folder; the installer ends with status 1.
- A description that is a named pipe is refused on the page, naming it and why; 終了(E) ends the
  installer at once with status 1.
- kelvara-newdb asks for the administrator code in Japanese, and キャンセル ends it.
- The main page's shortcut boxes are named with their group.

Run inside dbus-run-session and an X server of its own (tests/support/xvfb_run.sh), in a folder holding package/ (the installer, its
SETUP.INI and FILES files to copy), kelvara-newdb, and root/ (the sandbox with the home)."""
import os
import shutil
import subprocess
import sys

import pyatspi

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import a11y  # noqa: E402
from a11y import TIMEOUT, application, children, enabled, fail, showing, wait, walk  # noqa: E402

HERE = os.getcwd()
ROOT = os.path.join(HERE, "root")
FILES = int(sys.argv[1])
APP_FOLDER = ROOT + "/home/.local/opt/Slow"


def button(root, name):
    """A shown, enabled push button whose name is name (or begins with it, for はい(Y))."""
    for a in walk(root):
        if a.getRole() == pyatspi.ROLE_PUSH_BUTTON and a.name.startswith(name) and showing(a) and enabled(a):
            return a
    return None


def press(root, name, seconds=TIMEOUT):
    b = wait("the button " + name, lambda: button(root, name), seconds)
    b.queryAction().doAction(0)


def message_box(app, caption):
    """The shown question or message with the caption; its window and its text."""
    for win in children(app):
        if win.getRole() in (pyatspi.ROLE_ALERT, pyatspi.ROLE_DIALOG) and showing(win) and win.name == caption:
            labels = [a.name for a in walk(win) if a.getRole() == pyatspi.ROLE_LABEL and a.name]
            return win, "\n".join(labels)
    return None


def answer(app, caption, button_name):
    win, text = wait("the message " + caption, lambda: message_box(app, caption))
    press(win, button_name)
    wait(caption + " to close", lambda: message_box(app, caption) is None)
    return text


def copied(folder):
    """The files the run has copied so far."""
    return len([f for f in os.listdir(folder) if f.startswith("file")]) if os.path.isdir(folder) else 0


def abort_installation():
    env = setup_env()
    log = open("setup.log", "w")
    # A screen reader stays on the bus while the installer runs: a caption changed in place is
    # heard with its new text.
    heard = os.path.join(HERE, "heard.txt")
    ear = a11y.listen(heard)
    proc = subprocess.Popen([HERE + "/package/setup"], env=env, stdout=log, stderr=subprocess.STDOUT)
    try:
        app = a11y.ROOT = wait("the installer on the accessibility bus", lambda: application(proc.pid), 40)
        press(app, "インストール続行(C)")
        wait("the new caption heard", lambda: any(
            e[0] == "object:property-change:accessible-name" and e[1] == "push button" and "インストール開始(S)" in (e[2], e[3])
            for e in a11y.heard(heard)))
        # The shortcut boxes say their own group: a screen reader announces the outer one.
        boxes = [a.name for a in walk(app) if a.getRole() == pyatspi.ROLE_CHECK_BOX]
        if "ショートカットの作成：デスクトップ" not in boxes:
            fail("the shortcut boxes are called %r" % boxes)
        press(app, "インストール開始(S)")
        answer(app, "フォルダ作成", "はい")
        abort = wait("the abort button", lambda: button(app, "中断(A)"))
        wait("some files copied", lambda: copied(APP_FOLDER) >= 2, 60)
        abort.queryAction().doAction(0)
        text = answer(app, "中断の確認", "はい")
        if "本当にここで処理を中断しますか？" not in text:
            fail("the abort question reads %r" % text)
        text = answer(app, "中断", "OK")
        if "処理を中断しました。" not in text:
            fail("the abort message reads %r" % text)
        ends_with_1(proc, "the aborted installer", "the abort")
    finally:
        ear.terminate()
        if proc.poll() is None:
            proc.kill()
    a11y.ROOT = None
    done = copied(APP_FOLDER)
    print("files copied before the abort:", done)
    if not 2 <= done < FILES:
        fail("%d of %d files copied: the run did not stop part of the way" % (done, FILES))
    if os.path.exists(APP_FOLDER + "/UNSETUP.INI"):
        fail("an aborted run wrote its record")
    hive = ROOT + "/home/.local/share/kelvara-setup/registry/HKEY_LOCAL_MACHINE.json"
    if os.path.exists(hive) and "UninstallString" in open(hive, encoding="utf-8").read():
        fail("an aborted run entered itself in the uninstall list")
    work = ROOT + "/run/kelvara-setup"
    left = [f for f in os.listdir(work) if f.startswith("TVTMP")] if os.path.isdir(work) else []
    if left:
        fail("work folders left: %r" % left)


def ends_with_1(proc, who, after):
    """A run that did not do all it set out to ends with status 1."""
    try:
        code = proc.wait(20)
    except subprocess.TimeoutExpired:
        fail("%s did not end after %s" % (who, after))
    if code != 1:
        fail("%s ended with %d, not 1" % (who, code))


def setup_env():
    return dict(os.environ, QT_QPA_PLATFORM="xcb", QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", KELVARA_SETUP_ROOT=ROOT,
                HOME=ROOT + "/home", XDG_DATA_HOME=ROOT + "/home/.local/share", XDG_CONFIG_HOME=ROOT + "/home/.config",
                XDG_CACHE_HOME=ROOT + "/home/.cache")


def refused_description_ends_with_1():
    package = os.path.join(HERE, "refused")
    os.makedirs(package, exist_ok=True)
    shutil.copy(HERE + "/package/setup", package + "/setup")
    os.mkfifo(package + "/SETUP.INI", 0o600)
    proc = subprocess.Popen([package + "/setup"], env=setup_env(), stdout=open("setup.log", "a"), stderr=subprocess.STDOUT)
    try:
        app = a11y.ROOT = wait("the refusing installer on the accessibility bus", lambda: application(proc.pid), 40)
        wanted = "ファイル「%s」を読み込めません: ファイルではなく名前付きパイプです。" % (package + "/SETUP.INI")
        wait("the page naming the pipe", lambda: any(
            a.getRole() == pyatspi.ROLE_LABEL and wanted in a.name for a in walk(app)))
        press(app, "終了(E)")
        ends_with_1(proc, "the refusing installer", "終了(E)")
    finally:
        if proc.poll() is None:
            proc.kill()
    a11y.ROOT = None


def newdb_speaks_japanese():
    env = dict(os.environ, QT_QPA_PLATFORM="xcb", QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
    env.pop("KELVARA_ADMIN_CODE", None)
    proc = subprocess.Popen([HERE + "/kelvara-newdb", "/bin/true", HERE + "/new.db"], env=env)
    try:
        app = a11y.ROOT = wait("kelvara-newdb on the accessibility bus", lambda: application(proc.pid), 40)
        wait("the question for the code", lambda: any(
            a.getRole() == pyatspi.ROLE_LABEL and a.name.startswith("管理者コードを入力してください") for a in walk(app)))
        names = sorted(a.name for a in walk(app) if a.getRole() == pyatspi.ROLE_PUSH_BUTTON and showing(a))
        print("kelvara-newdb buttons:", names)
        if "キャンセル" not in names or "Cancel" in names:
            fail("kelvara-newdb's buttons are %r" % names)
        press(app, "キャンセル")
        code = proc.wait(20)
        if code != 1:
            fail("kelvara-newdb ended with %d after キャンセル" % code)
    finally:
        if proc.poll() is None:
            proc.kill()
    a11y.ROOT = None


abort_installation()
refused_description_ends_with_1()
newdb_speaks_japanese()
print("installer under Xvfb ok")
