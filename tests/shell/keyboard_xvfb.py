"""Driven by keyboard_xvfb.sh inside dbus-run-session and an X server of its own (tests/support/xvfb_run.sh): openbox manages the windows,
keys go through xdotool, the focus is read back from the accessibility bus."""
import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import a11y  # noqa: E402
import pyatspi  # noqa: E402

ADMIN = sys.argv[1]
TOOLBAR = ["終了", "ログアウト", "ログイン", "入退室", "在籍者", "在室時間", "メール送信", "メンバー",
           "グループ", "権限設定", "基本設定", "ラベル設定", "目的設定", "拡張設定", "メッセージ"]


def key(*keys):
    a11y.xdo("key", "--delay", "80", *keys)
    time.sleep(0.3)


def main():
    wm = a11y.start_window_manager()

    def run(prog):
        app = a11y.attach(prog.pid)
        # The window manager gives the new window the keyboard as a click on it would.
        a11y.wait("the main window", lambda: a11y.find(app, pyatspi.ROLE_PASSWORD_TEXT))
        a11y.activate(prog.pid)
        # The login dialog opens with its code box focused.
        a11y.wait("the code box focused", lambda: a11y.focused_name(app) and a11y.focused_name(app)[0] == "password text")
        a11y.xdo("type", "--delay", "20", "WRONG")
        key("Return")
        a11y.wait("the wrong-code box", lambda: a11y.message_box(app))
        key("Return")
        a11y.wait("the box to close", lambda: a11y.message_box(app) is None)
        # The keyboard is on the login button; Tab runs through the buttons that are enabled.
        a11y.wait("the login button focused", lambda: a11y.focused_name(app) == ("check box", "ログイン"))
        seen = []
        for _ in range(6):
            f = a11y.focused_name(app)
            if f and f[1] not in seen:
                seen.append(f[1])
            key("Tab")
        enabled = ["終了", "ログアウト", "ログイン"]
        order = [n for n in seen if n in TOOLBAR]
        rotated = order[order.index("終了"):] + order[:order.index("終了")] if "終了" in order else order
        if rotated[:3] != enabled:
            a11y.fail("Tab order %r, expected %r" % (seen, enabled))
        # Back to the login button; Space opens the dialog, the right code logs in.
        for _ in range(6):
            if a11y.focused_name(app) == ("check box", "ログイン"):
                break
            key("Tab")
        key("space")
        a11y.wait("the code box focused again",
                  lambda: a11y.focused_name(app) and a11y.focused_name(app)[0] == "password text")
        a11y.xdo("type", "--delay", "20", ADMIN)
        key("Return")
        # Every button is enabled now: Tab from the login button meets all of them in order.
        a11y.wait("the toolbar after login", lambda: a11y.enabled(a11y.find(app, pyatspi.ROLE_CHECK_BOX, "基本設定")))
        a11y.wait("a toolbar button focused", lambda: a11y.focused_name(app) and a11y.focused_name(app)[1] in TOOLBAR)
        seen = []
        for _ in range(40):
            f = a11y.focused_name(app)
            if f and f[1] in TOOLBAR and f[1] not in seen:
                seen.append(f[1])
            if len(seen) == len(TOOLBAR):
                break
            key("Tab")
        start = seen.index("終了") if "終了" in seen else 0
        if seen[start:] + seen[:start] != TOOLBAR:
            a11y.fail("Tab order after login %r" % seen)
        # Alt+0 (its tooltip says so) opens the settings with its first box focused.
        key("alt+0")
        a11y.wait("the settings screen's first box focused",
                  lambda: a11y.focused_name(app) and a11y.focused_name(app)[0] == "password text")
        # Tab stays in the screen; F6 and Shift+F6 go to the toolbar and back to the same box.
        key("Tab")
        in_screen = a11y.focused_name(app)
        for f6 in ("F6", "shift+F6"):
            key(f6)
            a11y.wait("a toolbar button focused by " + f6,
                      lambda: a11y.focused_name(app) and a11y.focused_name(app)[1] in TOOLBAR)
            key(f6)
            a11y.wait("the screen's box focused again by " + f6, lambda: a11y.focused_name(app) == in_screen)
        print("OK", seen)
    try:
        a11y.launch(ADMIN, run, args=[])
    finally:
        wm.terminate()


main()
