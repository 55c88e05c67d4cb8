#!/usr/bin/python3
"""The settings screen's sounds, driven like an operator would under a private X server through
the real file dialog: a text file named .wav is refused, a playable sound that shares its name
with a shipped one is shown by its path, joins the sound folder only when the section is saved,
under a name of its own, and the stored setting names the copy.

Run inside dbus-run-session and an X server of its own (tests/support/xvfb_run.sh) from the folder of a staged KelvaraPlus whose
administrator code is the first argument."""
import os
import sqlite3
import sys
import wave

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import pyatspi  # noqa: E402
from a11y import (answer_message, attach, click, enabled, extents, fail, file_dialog_answer, find,  # noqa: E402
                  find_all, launch, text_of, wait)

ADMIN = sys.argv[1]
HERE = os.getcwd()

# Texts of the shipped Label.ini that the screen shows.
SETTINGS = "基本設定"        # toolbar button of the settings screen
SOUNDS = "入退室時音声"      # the sounds section
OUT = "退室"                 # the caption of the exit sound's box
OUT_BOX = SOUNDS + " 退室"   # that box's name: its caption after its section's title
UPDATE = SOUNDS + " 更新"   # each section's 更新 is read with its title
SAVED = "更新しました。"
REFUSED = "入力内容が正しくありません。"


def setting(key2):
    db = sqlite3.connect("data/kelvara.db")
    try:
        return [r[0] for r in db.execute("SELECT value1 FROM Ini WHERE KEY1 = 'SYSTEM' AND KEY2 = ?", (key2,))]
    finally:
        db.close()


def read(path):
    with open(path, "rb") as f:
        return f.read()


def sound_files():
    return sorted(os.listdir("sound"))


def chime(path):
    """A short rising tone, unlike the shipped sounds."""
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(11025)
        w.writeframes(b"".join(int(8000 * ((i // 20) % 2 * 2 - 1)).to_bytes(2, "little", signed=True)
                               for i in range(4000)))


def run(proc):
    root = attach(proc.pid)
    outside = os.path.join(HERE, "outside")
    os.mkdir(outside)
    notes = os.path.join(outside, "notes.wav")
    with open(notes, "w") as f:
        f.write("not a sound at all\n")
    chosen = os.path.join(outside, "piko.wav")  # the name of a shipped sound
    chime(chosen)
    shipped = read("sound/piko.wav")
    before = sound_files()

    click(wait("the settings button", lambda: find(root, pyatspi.ROLE_CHECK_BOX, SETTINGS)))
    frame = wait("the sounds section", lambda: find(root, pyatspi.ROLE_PANEL, SOUNDS)
                 or find(root, pyatspi.ROLE_GROUPING, SOUNDS))
    box = wait("the exit sound's box", lambda: find(frame, pyatspi.ROLE_TEXT, OUT_BOX))
    _, box_y, _, box_h = extents(box)

    # The browse button is named after its box, and stands on its row.
    def browse_button():
        b = find(frame, pyatspi.ROLE_PUSH_BUTTON, OUT_BOX + " 参照")
        if b is None:
            return None
        _, y, _, h = extents(b)
        return b if y < box_y + box_h and box_y < y + h else None
    browse = wait("the exit sound's browse button", browse_button)
    stored = text_of(box)
    if stored != "sound\\piko.wav":
        fail("the box shows %r" % stored)

    # A text file named .wav: refused by name, the box keeps its text.
    click(browse)
    file_dialog_answer(root, notes)
    text = answer_message(root)
    print("text file:", text.replace("\n", " / "))
    if not text.startswith(REFUSED) or "（" + OUT + "）" not in text or "notes.wav" not in text or "WAV" not in text:
        fail("the refusal does not name the box and the file: %r" % text)
    if text_of(box) != stored:
        fail("the refused file changed the box to %r" % text_of(box))

    # A playable sound: shown by its path, nothing copied yet.
    click(browse)
    file_dialog_answer(root, chosen)
    wait("the chosen path in the box", lambda: text_of(box) == chosen, 20)
    if sound_files() != before:
        fail("choosing copied a file: %r" % sound_files())

    update = wait("the section's update button", lambda: find(frame, pyatspi.ROLE_PUSH_BUTTON, UPDATE))
    wait("the update button enabled", lambda: enabled(update))
    click(update)
    text = answer_message(root)
    if text != SAVED:
        fail("the save said %r" % text)
    if setting("OUTSOUND") != ["sound\\piko_2.wav"]:
        fail("OUTSOUND is %r" % setting("OUTSOUND"))
    wait("the stored name in the box", lambda: text_of(box) == "sound\\piko_2.wav", 20)
    if read("sound/piko.wav") != shipped:
        fail("the shipped piko.wav was changed")
    if read("sound/piko_2.wav") != read(chosen):
        fail("the copy differs from the chosen file")
    with wave.open("sound/piko_2.wav", "rb") as w:
        if w.getnframes() != 4000 or w.getsampwidth() != 2:
            fail("the copy is not the chosen sound")
    if sound_files() != sorted(before + ["piko_2.wav"]):
        fail("the sound folder holds %r" % sound_files())
    print("sounds ok")


if __name__ == "__main__":
    launch(ADMIN, run)
