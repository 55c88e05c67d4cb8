"""Loopback mail peer for the mail layer's tests.

Runs a real SMTP server (aiosmtpd) on a free 127.0.0.1 port, extended with a CRAM-MD5
mechanism, and optionally the POP3 responder of pop3_responder.py. Both append JSON lines
to one event log (--events), so the order of POP and SMTP sessions is visible.

Prints "SMTP <port>", then "POP <port>" when --pop is given, then "READY". Ends when its
standard input closes.

Test rules of the SMTP server:
  - recipients whose local part starts with "reject" get 550;
  - a mail to a recipient starting with "slow" is answered after 1.5 s;
  - a mail to a recipient starting with "bounce" is refused with 550 after its DATA;
  - login user "kelvara" (or the --user given) with password PASSWORD (PLAIN, LOGIN or CRAM-MD5).
"""
import argparse
import asyncio
import base64
import hashlib
import hmac
import json
import os
import ssl
import sys
import time

from aiosmtpd.smtp import SMTP, AuthResult, LoginPassword, MISSING

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from pop3_responder import Pop3Responder  # noqa: E402

USER = "kelvara"
PASSWORD = "s3cr:et-Pw"  # holds a ":" on purpose: only the first ":" separates the user


class EventLog:
    def __init__(self, path):
        self.path = path

    def __call__(self, event):
        event["t"] = time.time()
        with open(self.path, "a", encoding="utf-8") as f:
            f.write(json.dumps(event, ensure_ascii=False) + "\n")


class Handler:
    def __init__(self, log):
        self.log = log

    async def handle_EHLO(self, server, session, envelope, hostname, responses):
        session.host_name = hostname
        self.log({"ev": "smtp-ehlo", "tls": server._tls_protocol is not None})
        return responses

    async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
        if address.split("@")[0].startswith("reject"):
            return "550 5.1.1 No such user here"
        envelope.rcpt_tos.append(address)
        return "250 OK"

    async def handle_DATA(self, server, session, envelope):
        if any(r.startswith("slow") for r in envelope.rcpt_tos):
            await asyncio.sleep(1.5)
        if any(r.startswith("bounce") for r in envelope.rcpt_tos):
            self.log({"ev": "refused-data", "rcpt_tos": envelope.rcpt_tos})
            return "550 5.7.1 Message refused by content policy"
        self.log({
            "ev": "message",
            "mail_from": envelope.mail_from,
            "rcpt_tos": envelope.rcpt_tos,
            "data_b64": base64.b64encode(envelope.original_content).decode(),
            "login": session.auth_data.login.decode() if session.auth_data else None,
        })
        return "250 2.0.0 Message accepted"

    async def auth_CRAM__MD5(self, server, args):
        challenge = "<%s.%d@loopback>" % (os.urandom(6).hex(), int(time.time()))
        answer = await server.challenge_auth(challenge)
        if answer is MISSING:
            return AuthResult(success=False, handled=True)
        user, _, digest = answer.decode("utf-8", "replace").rpartition(" ")
        expected = hmac.new(PASSWORD.encode(), challenge.encode(), hashlib.md5).hexdigest()
        ok = user == USER and hmac.compare_digest(digest, expected)
        self.log({"ev": "auth", "mechanism": "CRAM-MD5", "user": user, "ok": ok})
        return AuthResult(success=ok, handled=False, auth_data=LoginPassword(user.encode(), b""))


def make_authenticator(log):
    def authenticator(server, session, envelope, mechanism, auth_data):
        login = auth_data.login.decode("utf-8", "replace")
        ok = login == USER and auth_data.password == PASSWORD.encode()
        log({"ev": "auth", "mechanism": mechanism, "user": login, "ok": ok})
        return AuthResult(success=ok, handled=False, auth_data=auth_data)
    return authenticator


async def main():
    global USER
    ap = argparse.ArgumentParser()
    ap.add_argument("--events", required=True)
    ap.add_argument("--pop", action="store_true")
    ap.add_argument("--no-cram", action="store_true", help="do not offer CRAM-MD5")
    ap.add_argument("--user", default=USER, help="the login user the server takes")
    ap.add_argument("--tls-cert")
    ap.add_argument("--tls-key")
    args = ap.parse_args()
    USER = args.user
    log = EventLog(args.events)
    handler = Handler(log)

    tls = None
    if args.tls_cert:
        tls = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
        tls.load_cert_chain(args.tls_cert, args.tls_key)

    loop = asyncio.get_running_loop()
    smtp = await loop.create_server(
        lambda: SMTP(handler, hostname="loopback", authenticator=make_authenticator(log),
                     auth_require_tls=False, tls_context=tls, require_starttls=False,
                     auth_exclude_mechanism=["CRAM-MD5"] if args.no_cram else None),
        host="127.0.0.1", port=0)
    print("SMTP", smtp.sockets[0].getsockname()[1], flush=True)
    if args.pop:
        pop = Pop3Responder(log, USER, PASSWORD)
        pserver = await asyncio.start_server(pop.serve, host="127.0.0.1", port=0)
        print("POP", pserver.sockets[0].getsockname()[1], flush=True)
    print("READY", flush=True)

    # Run until the test closes our standard input (or dies).
    await loop.run_in_executor(None, sys.stdin.buffer.read)


if __name__ == "__main__":
    asyncio.run(main())
