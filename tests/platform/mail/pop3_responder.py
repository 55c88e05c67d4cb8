"""A small POP3 server for tests: one mailbox, USER/PASS login, records every command.

Each command is appended to the shared event log as {"ev": "pop", "cmd": VERB, "arg": ...};
the argument of PASS is never recorded, only whether it matched.
"""
import asyncio

MAILBOX = [b"Subject: one\r\n\r\nfirst\r\n", b"Subject: two\r\n\r\nsecond\r\n"]


class Pop3Responder:
    def __init__(self, log, user, password):
        self.log = log
        self.user = user
        self.password = password

    async def serve(self, reader, writer):
        self.log({"ev": "pop-connect"})
        state = {"user": None, "authed": False}

        async def say(line):
            writer.write(line.encode() + b"\r\n")
            await writer.drain()

        await say("+OK test POP3 ready")
        try:
            while True:
                raw = await reader.readline()
                if not raw:
                    break
                line = raw.decode("utf-8", "replace").rstrip("\r\n")
                verb, _, arg = line.partition(" ")
                verb = verb.upper()
                if verb == "PASS":
                    ok = state["user"] == self.user and arg == self.password
                    self.log({"ev": "pop", "cmd": "PASS", "ok": ok})
                else:
                    self.log({"ev": "pop", "cmd": verb, "arg": arg})
                if verb == "CAPA":
                    await say("+OK capability list follows")
                    await say("USER")
                    await say(".")
                elif verb == "USER":
                    state["user"] = arg
                    await say("+OK user accepted")
                elif verb == "PASS":
                    if ok:
                        state["authed"] = True
                        await say("+OK logged in")
                    else:
                        await say("-ERR invalid login")
                elif verb == "QUIT":
                    await say("+OK bye")
                    break
                elif not state["authed"]:
                    await say("-ERR log in first")
                elif verb == "STAT":
                    await say("+OK %d %d" % (len(MAILBOX), sum(map(len, MAILBOX))))
                elif verb == "NOOP":
                    await say("+OK")
                elif verb == "LIST":
                    await say("+OK %d messages" % len(MAILBOX))
                    for i, m in enumerate(MAILBOX, 1):
                        await say("%d %d" % (i, len(m)))
                    await say(".")
                else:
                    await say("-ERR unknown command")
        finally:
            self.log({"ev": "pop-close"})
            writer.close()
