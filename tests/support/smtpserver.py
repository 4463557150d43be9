"""A small SMTP server for the tests (aiosmtpd), on 127.0.0.1 and a free port.

Usage: smtpserver.py OUTDIR [--user U --password P] [--tls CERT KEY]
                            [--refuse TEXT] [--delay SECONDS]
With --user, AUTH LOGIN is required; with --tls, STARTTLS is offered and AUTH is
offered only after it. A recipient containing TEXT is refused with a 550.
Each message received is written as OUTDIR/mail-N.json (envelope, headers, body,
attachments, how the client authenticated) and OUTDIR/mail-N-<k>.bin (attachment).
Prints "PORT <n>" once listening.
"""
import argparse
import asyncio
import email
import email.policy
import json
import os
import ssl

from aiosmtpd.smtp import SMTP, AuthResult

p = argparse.ArgumentParser()
p.add_argument("out")
p.add_argument("--user")
p.add_argument("--password")
p.add_argument("--tls", nargs=2)
p.add_argument("--refuse")
p.add_argument("--delay", type=float, default=0)
args = p.parse_args()

auths = {}
count = 0


def authenticator(server, session, envelope, mechanism, auth_data):
    login = auth_data.login.decode() if auth_data.login else ""
    password = auth_data.password.decode() if auth_data.password else ""
    ok = login == args.user and password == args.password
    auths[id(session)] = {"mechanism": mechanism, "login": login, "ok": ok,
                          "tls": session.ssl is not None}
    return AuthResult(success=ok, handled=False)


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
    loop = asyncio.get_running_loop()
    server = await loop.create_server(
        lambda: SMTP(Handler(), hostname="localhost", tls_context=context,
                     require_starttls=False, authenticator=authenticator,
                     auth_required=bool(args.user), auth_require_tls=bool(args.tls)),
        "127.0.0.1", 0)
    print("PORT", server.sockets[0].getsockname()[1], flush=True)
    await server.serve_forever()

asyncio.run(main())
