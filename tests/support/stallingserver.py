"""A TCP server on 127.0.0.1 that is slow to answer, for the time-outs of a client.

--delay S    each connection waits S seconds before anything reaches it; a negative S
             never answers at all (the connection is accepted and held, its bytes read
             and dropped)
--forward H:P   after the delay the connection is joined to H:P, both ways
--port P     listens on P (to come back where it was) instead of a free port

Prints "PORT n" once it listens; runs until it is killed. Every connection ends after
--limit seconds (default 120) whatever happens, so nothing runs unbounded.
"""

import argparse
import socket
import threading
import time


def pipe(src, dst):
    try:
        while True:
            data = src.recv(65536)
            if not data:
                break
            dst.sendall(data)
    except OSError:
        pass
    finally:
        for s in (src, dst):
            try:
                s.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass


def serve(conn, args):
    conn.settimeout(args.limit)
    start = time.monotonic()
    try:
        if args.delay < 0 or not args.forward:
            while time.monotonic() - start < args.limit:
                if not conn.recv(65536):
                    break
            return
        time.sleep(args.delay)
        host, port = args.forward.rsplit(":", 1)
        upstream = socket.create_connection((host, int(port)), timeout=args.limit)
        upstream.settimeout(args.limit)
        t = threading.Thread(target=pipe, args=(upstream, conn), daemon=True)
        t.start()
        pipe(conn, upstream)
        t.join(args.limit)
    except OSError:
        pass
    finally:
        conn.close()


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--delay", type=float, default=-1)
    p.add_argument("--forward", default="")
    p.add_argument("--limit", type=float, default=120)
    p.add_argument("--port", type=int, default=0)
    args = p.parse_args()
    srv = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    srv.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    srv.bind(("127.0.0.1", args.port))
    srv.listen(16)
    print("PORT %d" % srv.getsockname()[1], flush=True)
    while True:
        conn, _ = srv.accept()
        threading.Thread(target=serve, args=(conn, args), daemon=True).start()


if __name__ == "__main__":
    main()
