"""A small SMTP server for the tests (aiosmtpd), on 127.0.0.1 and a free port.

Usage: smtpserver.py OUTDIR [--user U --password P] [--tls CERT KEY] [--implicit-tls]
                            [--refuse TEXT] [--delay SECONDS] [--greet-delay SECONDS]
                            [--rate BYTES_PER_SECOND]
With --user, AUTH LOGIN is required; with --tls, STARTTLS is offered and AUTH is
offered only after it; with --implicit-tls as well, the connection is TLS from the
first byte (SMTPS) instead. A recipient containing TEXT is refused with a 550.
--delay holds the answer to the message's end, --greet-delay the greeting, and
--rate reads what the client sends at that speed.
Each message received is written as OUTDIR/mail-N.json (envelope, headers, body,
attachments, how the client authenticated) and OUTDIR/mail-N-<k>.bin (attachment);
every login attempt, delivered or not, is a line of OUTDIR/auth.jsonl.
Prints "PORT <n>" once listening.
"""
import argparse
import asyncio
import email
import email.policy
import json
import os
import socket
import ssl

from aiosmtpd.smtp import SMTP, AuthResult

p = argparse.ArgumentParser()
p.add_argument("out")
p.add_argument("--user")
p.add_argument("--password")
p.add_argument("--tls", nargs=2)
p.add_argument("--refuse")
p.add_argument("--delay", type=float, default=0)
p.add_argument("--greet-delay", type=float, default=0)
p.add_argument("--rate", type=int, default=0)
p.add_argument("--implicit-tls", action="store_true")
args = p.parse_args()

auths = {}
count = 0


def authenticator(server, session, envelope, mechanism, auth_data):
    login = auth_data.login.decode() if auth_data.login else ""
    password = auth_data.password.decode() if auth_data.password else ""
    ok = login == args.user and password == args.password
    auths[id(session)] = {"mechanism": mechanism, "login": login, "ok": ok,
                          "tls": session.ssl is not None}
    with open(os.path.join(args.out, "auth.jsonl"), "a", encoding="utf-8") as f:
        f.write(json.dumps(auths[id(session)]) + "\n")
    return AuthResult(success=ok, handled=False)


class SlowGreeting(SMTP):
    async def _handle_client(self):
        if args.greet_delay:
            await asyncio.sleep(args.greet_delay)
        await super()._handle_client()


async def throttle(reader, writer, rate):
    """Copies reader to writer at `rate` bytes a second (0: at once)."""
    try:
        while True:
            chunk = await reader.read(max(1, rate // 10) if rate else 65536)
            if not chunk:
                break
            writer.write(chunk)
            await writer.drain()
            if rate:
                await asyncio.sleep(len(chunk) / rate)
    except (ConnectionError, asyncio.CancelledError):
        pass
    finally:
        writer.close()


async def relay(client_reader, client_writer, port):
    """One client through the throttle to the server on `port`, answers at once."""
    server_reader, server_writer = await asyncio.open_connection("127.0.0.1", port)
    await asyncio.gather(throttle(client_reader, server_writer, args.rate),
                         throttle(server_reader, client_writer, 0))


class Handler:
    async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
        if args.refuse and args.refuse in address:
            return "550 5.1.1 Destinatario rifiutato dal server di prova"
        envelope.rcpt_tos.append(address)
        return "250 OK"

    async def handle_DATA(self, server, session, envelope):
        global count
        count += 1
        msg = email.message_from_bytes(envelope.content, policy=email.policy.default)
        body = msg.get_body(preferencelist=("plain",))
        attachments = []
        for k, part in enumerate(msg.iter_attachments()):
            path = os.path.join(args.out, "mail-%d-%d.bin" % (count, k))
            with open(path, "wb") as f:
                f.write(part.get_payload(decode=True))
            attachments.append({"filename": part.get_filename(),
                                "type": part.get_content_type(),
                                "encoding": part.get("Content-Transfer-Encoding", ""),
                                "path": path})
        record = {"mail_from": envelope.mail_from, "rcpt_tos": envelope.rcpt_tos,
                  "from": msg["From"], "to": msg["To"], "subject": msg["Subject"],
                  "content_type": msg.get_content_type(),
                  "receipt": msg.get("Disposition-Notification-To"),
                  "body": body.get_content() if body else None,
                  "attachments": attachments, "auth": auths.get(id(session)),
                  "tls": session.ssl is not None}
        if args.delay:
            await asyncio.sleep(args.delay)
        tmp = os.path.join(args.out, "mail-%d.json.tmp" % count)
        with open(tmp, "w", encoding="utf-8") as f:
            json.dump(record, f)
        os.replace(tmp, os.path.join(args.out, "mail-%d.json" % count))
        return "250 OK"


async def main():
    context = None
    if args.tls:
        context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
        context.load_cert_chain(args.tls[0], args.tls[1])
    implicit = context if args.implicit_tls else None
    loop = asyncio.get_running_loop()
    server = await loop.create_server(
        lambda: SlowGreeting(Handler(), hostname="localhost",
                             tls_context=None if implicit else context,
                             require_starttls=False, authenticator=authenticator,
                             auth_required=bool(args.user),
                             auth_require_tls=bool(args.tls) and not implicit),
        "127.0.0.1", 0, ssl=implicit)
    port = backend = server.sockets[0].getsockname()[1]
    if args.rate:
        # A small receive buffer, as on a slow line: what the client has sent is
        # soon read by the server, not held here.
        listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        listener.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 16384)
        listener.bind(("127.0.0.1", 0))
        front = await asyncio.start_server(
            lambda r, w: relay(r, w, backend), sock=listener)
        port = front.sockets[0].getsockname()[1]
    print("PORT", port, flush=True)
    await server.serve_forever()

asyncio.run(main())
