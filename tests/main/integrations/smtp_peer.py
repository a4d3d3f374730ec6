"""An SMTP peer for the mail tests, on 127.0.0.1.

Usage: smtp_peer.py MODE CERT KEY FOLDER
MODE: starttls (STARTTLS offered, AUTH only after it), smtps (TLS from the first byte),
plain (no TLS at all, AUTH offered in clear), stall (greets, then never answers), cut
(as starttls, but the connection is closed right after the 250 that accepts a mail),
cutdata (as starttls, but a mail other than the test mail is kept and the connection dropped
once its data has come, without an answer).
Every accepted mail is written to FOLDER as a JSON file; every AUTH attempt appends a line
to FOLDER/auth.log. Recipients beginning with "refuse" get 550. Prints "READY <port>" once
listening, then runs until its standard input closes. A line "stop" on standard input
closes the port (answered "STOPPED"), a line "start" listens on it again ("STARTED").
"""
import asyncio
import email
import email.policy
import json
import os
import socket
import ssl
import sys
import logging
import threading


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def stall_server():
    server = socket.socket()
    server.bind(("127.0.0.1", 0))
    server.listen(8)
    port = server.getsockname()[1]

    def serve():
        held = []
        while True:
            conn, _ = server.accept()
            conn.sendall(b"220 127.0.0.1 ESMTP stall\r\n")
            held.append(conn)

    threading.Thread(target=serve, daemon=True).start()
    return port


def main():
    logging.getLogger("mail.log").setLevel(logging.ERROR)  # aiosmtpd's deprecation notes
    mode, cert, key, folder = sys.argv[1:5]
    controller = None
    if mode == "stall":
        port = stall_server()
    else:
        from aiosmtpd.controller import Controller
        from aiosmtpd.smtp import AuthResult, LoginPassword

        counter = {"n": 0}

        def authenticator(server, session, envelope, mechanism, auth_data):
            ok = isinstance(auth_data, LoginPassword) and auth_data.login == b"kurye" and auth_data.password == b"s3cret!"
            with open(os.path.join(folder, "auth.log"), "a") as f:
                f.write("%s tls=%s ok=%s\n" % (mechanism, session.ssl is not None, ok))
            return AuthResult(success=ok, handled=False)

        class Handler:
            async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
                if address.startswith("refuse"):
                    return "550 5.1.1 Mailbox unavailable"
                envelope.rcpt_tos.append(address)
                return "250 OK"

            async def handle_DATA(self, server, session, envelope):
                msg = email.message_from_bytes(envelope.content, policy=email.policy.default)
                counter["n"] += 1
                record = {
                    "from": envelope.mail_from,
                    "to": envelope.rcpt_tos,
                    "subject": str(msg["subject"]),
                    "headers": envelope.content.split(b"\r\n\r\n", 1)[0].decode("ascii", "replace"),
                    "content_type": msg.get_content_type(),
                    "charset": msg.get_content_charset(),
                    "body": msg.get_content(),
                    "authenticated": bool(session.authenticated),
                    "tls": session.ssl is not None,
                }
                name = os.path.join(folder, "mail-%05d.json" % counter["n"])
                with open(name + ".tmp", "w", encoding="utf-8") as f:
                    json.dump(record, f, ensure_ascii=False)
                os.replace(name + ".tmp", name)
                if mode == "cut":
                    # The 250 goes out first: close once the reply is written.
                    asyncio.get_running_loop().call_soon(server.transport.close)
                if mode == "cutdata" and record["subject"] != "TEST":
                    server.transport.abort()
                return "250 Message accepted for delivery"

        context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
        context.load_cert_chain(cert, key)
        port = free_port()
        kwargs = dict(hostname="127.0.0.1", port=port, authenticator=authenticator, auth_require_tls=True)
        if mode in ("starttls", "cut", "cutdata"):
            kwargs.update(tls_context=context, require_starttls=True)
        elif mode == "smtps":
            kwargs.update(ssl_context=context)
        elif mode == "plain":
            kwargs.update(auth_require_tls=False)
        def make_controller():
            return Controller(Handler(), **kwargs)

        controller = make_controller()
        controller.start()
    print("READY %d" % port, flush=True)
    for line in sys.stdin:
        command = line.strip()
        if controller is not None and command == "stop":
            controller.stop()
            print("STOPPED", flush=True)
        elif controller is not None and command == "start":
            # A stopped controller's loop is closed: a new one listens on the same port.
            controller = make_controller()
            controller.start()
            print("STARTED", flush=True)


if __name__ == "__main__":
    main()
