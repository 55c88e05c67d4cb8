"""Driven by keyboard_xvfb.sh inside dbus-run-session and an X server of its own: the barcode
maker in its smallest view, where Tab must stop only on what the window shows, then the colour
grid, opened by Return on its button and by its Alt key, whose cells a screen reader reads by
their colour."""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "support"))
import a11y  # noqa: E402
import pyatspi  # noqa: E402


def key(*keys):
    a11y.xdo("key", "--delay", "80", *keys)


def where(acc):
    """What tells one control from another: its role, name and place."""
    return acc.getRoleName(), acc.name, tuple(a11y.extents(acc))


def moved_from(app, before):
    """The control with the keyboard once it is another than `before`, else None."""
    acc = a11y.focused(app)
    return acc if acc and where(acc) != before else None


def inside(outer, inner):
    ox, oy, ow, oh = outer
    x, y, w, h = inner
    return ox <= x and oy <= y and x + w <= ox + ow and y + h <= oy + oh


def main_window(app):
    for w in a11y.children(app):
        if w.getRole() == pyatspi.ROLE_FRAME and a11y.showing(w):
            return w
    return None


def main():
    # The smallest view: one row of controls and the status bar.
    with open("Kodrixcd.ini", "w") as ini:
        ini.write("[Options]\r\nFormType=3\r\n")
    wm = a11y.start_window_manager()
    try:
        a11y.launch(None, drive, args=[], program="./Kodrixcd")
    finally:
        wm.terminate()


def drive(prog):
    app = a11y.attach(prog.pid)
    frame = a11y.wait("the main window", lambda: main_window(app))
    a11y.activate(prog.pid)
    a11y.wait("a control with the keyboard", lambda: a11y.focused(app))
    window = a11y.extents(frame)
    if window[3] > 140:
        a11y.fail("the smallest view is %d pixels tall" % window[3])
    stops = set()
    for _ in range(16):
        before = where(a11y.focused(app))
        key("Tab")
        acc = a11y.wait("the keyboard to move on", lambda: moved_from(app, before))
        name = (acc.getRoleName(), acc.name)
        if not a11y.showing(acc) or not inside(window, a11y.extents(acc)):
            a11y.fail("Tab stopped on %r outside the window %r at %r" % (name, window, a11y.extents(acc)))
        stops.add(name)
    for expected in ["データ文字列", "作成"]:
        if not any(n == expected for _, n in stops):
            a11y.fail("Tab never reached %s: %r" % (expected, sorted(stops)))
    if len(stops) > 8:
        a11y.fail("more Tab stops than the row shows: %r" % sorted(stops))

    # The detailed view by its button (Tab stops on the view shown, the arrow keys move to the
    # others as in a group of options), then the colour dialog by its Alt key: the grid's cursor
    # starts on the bar colour (black) and moves cell by cell.
    for _ in range(10):
        if (a11y.focused_name(app) or ("", ""))[1] == "簡易表示２":
            break
        before = where(a11y.focused(app))
        key("Tab")
        a11y.wait("the keyboard to move on", lambda: moved_from(app, before))
    else:
        a11y.fail("Tab never reached the view shown, 簡易表示２")
    for view in ["簡易表示１", "詳細表示"]:
        key("Left")
        a11y.wait("the keyboard on " + view, lambda: (a11y.focused_name(app) or ("", ""))[1] == view)
    a11y.wait("the detailed view", lambda: a11y.extents(main_window(app))[3] > 300)
    # Return presses the focused button as Space does.
    colours = "色(C)..."
    for _ in range(40):
        if (a11y.focused_name(app) or ("", ""))[1] == colours:
            break
        before = where(a11y.focused(app))
        key("Tab")
        a11y.wait("the keyboard to move on", lambda: moved_from(app, before))
    else:
        a11y.fail("Tab never reached " + colours)
    key("Return")
    a11y.wait("the colour grid by Return", lambda: a11y.focused_name(app) and a11y.focused_name(app)[0] == "list item")
    key("Escape")
    a11y.wait("the keyboard back on " + colours, lambda: (a11y.focused_name(app) or ("", ""))[1] == colours)
    key("alt+c")
    a11y.wait("the colour grid", lambda: a11y.focused_name(app) and a11y.focused_name(app)[0] == "list item")
    key("Right")
    a11y.wait("the next cell", lambda: a11y.focused_name(app) == ("list item", "暗い赤 #660000"))
    key("Escape")
    print("keyboard ok")


main()
