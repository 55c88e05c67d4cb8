#!/usr/bin/python3
"""A private PC/SC stack with one virtual FeliCa card, for tests and manual trials.

Usage (as root: pcscd writes its pid file below /run/pcscd):

    /usr/bin/python3 tests/platform/pcsc/vfelica.py [--idm 012E000AFF109BC3] [--absent] [--dir DIR]

It starts its own pcscd (foreground, own socket, own reader configuration) with the
vsmartcard-vpcd virtual reader "Kelvara Test Reader", and a virtual card that answers
GET DATA (FF CA 00 00 00) with the IDm followed by 90 00. The card connects
to the reader over loopback on a free port (vpcd listens on it and the next one), so a
system pcscd and its vpcd on port 35963 are left alone.

When the stack is up it prints one line:

    READY PCSCLITE_CSOCK_NAME=<socket path> READER=Kelvara Test Reader

Programs that should use this stack need PCSCLITE_CSOCK_NAME set to that path in their
environment (pcsc-lite's client reads it). Then it reads commands on stdin, one a line,
and answers each with one line on stdout:

    present [IDM]   lay the card (optionally with another 16-digit IDm) -> "OK present"
                    once the reader has read its ATR, or "ERR ..." after 10 s
    remove          take the card away -> "OK removed"
    quit            stop everything (so does the end of stdin, SIGTERM or SIGINT)

pcscd's output goes to DIR/pcscd.log (DIR defaults to a fresh temporary folder, removed
at the end unless --dir was given). Exit status 77 means the stack cannot run here
(pcscd or the vpcd driver missing, not root); the reason is on stderr.
"""

import argparse
import ctypes
import os
import shutil
import signal
import socket
import struct
import subprocess
import sys
import tempfile
import threading
import time

PCSCD = "/usr/sbin/pcscd"
VPCD_DRIVERS = ["/usr/lib/pcsc/drivers/serial/libifdvpcd.so",
                "/usr/lib/x86_64-linux-gnu/pcsc/drivers/serial/libifdvpcd.so"]
READER = "Kelvara Test Reader"

# PC/SC part 3 ATR of a contactless storage card, card name FeliCa (00 3B).
ATR_BODY = bytes.fromhex("3B8F8001804F0CA0000003061100" + "3B" + "00000000")
_tck = 0
for _b in ATR_BODY[1:]:
    _tck ^= _b
ATR = ATR_BODY + bytes([_tck])

GET_DATA_UID = bytes.fromhex("FFCA000000")

CTRL_OFF, CTRL_ON, CTRL_RESET, CTRL_ATR = 0, 1, 2, 4


def log(msg):
    print("vfelica: " + msg, file=sys.stderr, flush=True)


class VirtualCard:
    """The card side of vpcd's protocol: every message is a 2-byte big-endian length and
    its bytes; a 1-byte message is a control code, anything longer a command APDU.
    Laying the card on the reader is connecting to vpcd's port; taking it away is closing."""

    def __init__(self, idm):
        self.idm = idm
        self.lock = threading.Lock()
        self.conn = None
        self.port = None
        self.atr_served = threading.Event()
        self.thread = None

    def pick_port(self):
        # vpcd listens on the port and the next one (its second slot): both must be free.
        for _ in range(50):
            socks = []
            try:
                s = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
                s.bind(("", 0))
                socks.append(s)
                port = s.getsockname()[1]
                t = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
                socks.append(t)
                t.bind(("", port + 1))
                self.port = port
                return
            except OSError:
                continue
            finally:
                for s in socks:
                    s.close()
        raise OSError("no free pair of ports")

    def present(self, idm=None, timeout=10):
        """Connects to the reader; False when it does not listen within `timeout` s."""
        with self.lock:
            if idm:
                self.idm = idm
            if self.conn is not None:
                return True
        deadline = time.monotonic() + timeout
        while True:
            try:
                conn = socket.create_connection(("127.0.0.1", self.port), timeout=2)
                conn.settimeout(None)
                break
            except OSError:
                if time.monotonic() > deadline:
                    return False
                time.sleep(0.05)
        with self.lock:
            self.conn = conn
            self.atr_served.clear()
        self.thread = threading.Thread(target=self._talk, args=(conn,), daemon=True)
        self.thread.start()
        return True

    def remove(self):
        with self.lock:
            conn, self.conn = self.conn, None
        if conn is not None:
            try:
                conn.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass
            conn.close()
        if self.thread is not None:
            self.thread.join(5)
            self.thread = None

    def _talk(self, conn):
        while True:
            head = self._recv(conn, 2)
            if head is None:
                return
            (size,) = struct.unpack(">H", head)
            body = self._recv(conn, size) if size else b""
            if body is None:
                return
            if len(body) == 1:
                if body[0] == CTRL_ATR:
                    reply = ATR
                    self.atr_served.set()
                else:
                    continue  # power on/off and reset need no answer
            elif body == GET_DATA_UID:
                reply = self.idm + b"\x90\x00"
            else:
                reply = b"\x6D\x00"
            try:
                conn.sendall(struct.pack(">H", len(reply)) + reply)
            except OSError:
                return

    @staticmethod
    def _recv(conn, n):
        data = b""
        while len(data) < n:
            try:
                chunk = conn.recv(n - len(data))
            except OSError:
                return None
            if not chunk:
                return None
            data += chunk
        return data


def parse_idm(text):
    try:
        idm = bytes.fromhex(text)
    except ValueError:
        idm = b""
    if len(idm) != 8:
        raise ValueError("an IDm is 16 hexadecimal digits: " + text)
    return idm


def die_with_parent():
    # pcscd must not outlive this helper, even when the helper is killed outright.
    try:
        ctypes.CDLL(None, use_errno=True).prctl(1, signal.SIGTERM)  # PR_SET_PDEATHSIG
    except Exception:
        pass


PRIVATE_RUN = "mkdir -p /run/pcscd && mount -t tmpfs -o mode=0755 kv-pcscd /run/pcscd"


def system_pcscd_running():
    try:
        with open("/run/pcscd/pcscd.pid") as f:
            os.kill(int(f.read().split()[0]), 0)
        return True
    except (OSError, ValueError, IndexError):
        return False


def read_text(path):
    try:
        with open(path, errors="replace") as f:
            return f.read()
    except OSError:
        return ""


def find_driver():
    for path in VPCD_DRIVERS:
        if os.path.exists(path):
            return path
    return None


def main():
    ap = argparse.ArgumentParser(description="private pcscd with a virtual FeliCa card")
    ap.add_argument("--idm", default="012E000AFF109BC3")
    ap.add_argument("--absent", action="store_true", help="start with no card on the reader")
    ap.add_argument("--dir", help="working folder (kept at the end)")
    args = ap.parse_args()

    try:
        idm = parse_idm(args.idm)
    except ValueError as e:
        log(str(e))
        return 2
    driver = find_driver()
    if not os.access(PCSCD, os.X_OK) or driver is None:
        log("pcscd or the vsmartcard-vpcd driver is not installed")
        return 77
    if os.geteuid() != 0:
        log("pcscd needs root here (it writes below /run/pcscd)")
        return 77

    workdir = args.dir or tempfile.mkdtemp(prefix="kv-vfelica-")
    os.makedirs(workdir, exist_ok=True)
    confdir = os.path.join(workdir, "reader.conf.d")
    os.makedirs(confdir, exist_ok=True)
    sock_path = os.path.join(workdir, "pcscd.comm")

    card = VirtualCard(idm)
    card.pick_port()
    with open(os.path.join(confdir, "kelvara-vpcd"), "w") as f:
        f.write('FRIENDLYNAME "%s"\n' % READER)
        # vpcd's server mode: the reader listens, the card connects (over loopback).
        f.write("DEVICENAME   /dev/null:%d\n" % card.port)
        f.write("LIBPATH      %s\n" % driver)
        f.write("CHANNELID    %d\n" % card.port)

    env = dict(os.environ, PCSCLITE_CSOCK_NAME=sock_path)
    pcscd_log = open(os.path.join(workdir, "pcscd.log"), "w", buffering=1)
    pcscd = None

    def cleanup(*_):
        card.remove()
        if pcscd is not None and pcscd.poll() is None:
            pcscd.terminate()
            try:
                pcscd.wait(5)
            except subprocess.TimeoutExpired:
                pcscd.kill()
                pcscd.wait()
        pcscd_log.close()
        try:
            os.unlink(sock_path)
        except OSError:
            pass
        if not args.dir:
            shutil.rmtree(workdir, ignore_errors=True)

    def on_signal(signum, _frame):
        cleanup()
        sys.exit(128 + signum)

    signal.signal(signal.SIGTERM, on_signal)
    signal.signal(signal.SIGINT, on_signal)

    try:
        # pcscd 1.9 listens on a fixed path, but takes a socket handed over the way systemd
        # does (LISTEN_FDS, descriptor 3): that gives it our own path, and it then leaves
        # the system's socket file alone. In a private mount namespace its pid file goes to
        # a private /run/pcscd as well, so a running system pcscd is not disturbed at all;
        # where no namespace can be made (a container without CAP_SYS_ADMIN) it shares
        # /run/pcscd/pcscd.pid, which is safe only while no other pcscd runs.
        private_run = subprocess.run(
            ["unshare", "--mount", "--propagation", "private", "sh", "-c", PRIVATE_RUN],
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode == 0
        if not private_run and system_pcscd_running():
            log("a pcscd is running and no private /run/pcscd can be made here")
            return 77
        listener = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        if os.path.exists(sock_path):  # left by a run that was killed outright
            os.unlink(sock_path)
        listener.bind(sock_path)
        os.chmod(sock_path, 0o666)  # like pcscd's own socket: any local user may connect
        listener.listen(16)
        start = ["sh", "-c", (PRIVATE_RUN + " && " if private_run else "")
                 + 'LISTEN_FDS=1 LISTEN_PID=$$ exec "$@" 3<&0 0</dev/null', "sh",
                 PCSCD, "--foreground", "--info", "--config", confdir]
        if private_run:
            start = ["unshare", "--mount", "--propagation", "private"] + start
        pcscd = subprocess.Popen(start, env=env, stdin=listener, stdout=pcscd_log,
                                 stderr=subprocess.STDOUT, preexec_fn=die_with_parent)
        listener.close()
        deadline = time.monotonic() + 10
        while "daemon ready" not in read_text(os.path.join(workdir, "pcscd.log")):
            if pcscd.poll() is not None or time.monotonic() > deadline:
                log("pcscd did not start:\n" + read_text(os.path.join(workdir, "pcscd.log")))
                return 1
            time.sleep(0.05)

        if not args.absent:
            if not card.present() or not card.atr_served.wait(10):
                log("the reader did not read the card")
                return 1

        print("READY PCSCLITE_CSOCK_NAME=%s READER=%s" % (sock_path, READER), flush=True)

        for line in sys.stdin:
            words = line.split()
            if not words:
                continue
            cmd = words[0].lower()
            if cmd == "present":
                try:
                    new_idm = parse_idm(words[1]) if len(words) > 1 else None
                except ValueError as e:
                    print("ERR " + str(e), flush=True)
                    continue
                card.remove()
                if card.present(new_idm) and card.atr_served.wait(10):
                    print("OK present", flush=True)
                else:
                    print("ERR the reader did not read the card", flush=True)
            elif cmd == "remove":
                card.remove()
                print("OK removed", flush=True)
            elif cmd == "quit":
                break
            else:
                print("ERR unknown command " + cmd, flush=True)
        return 0
    finally:
        cleanup()


if __name__ == "__main__":
    sys.exit(main())
