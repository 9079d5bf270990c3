"""A stand-in for a PostgreSQL server, answering at an address a client was
sent to: it takes up TLS with the certificate and key given (or, without
them, refuses TLS), asks for the password in clear text and reports what
each connection sent.

    standin_server.py [CERT KEY]

Listens on a free port of 127.0.0.1 and prints "port N" first; then one
line for each connection: "password TEXT" when the client sent a password,
"nothing" when it went away before. Ends when standard input closes.
"""

import select
import socket
import ssl
import struct
import sys

SSL_REQUEST = 80877103
GSSENC_REQUEST = 80877104


def read_exactly(sock, count):
    data = b""
    while len(data) < count:
        chunk = sock.recv(count - len(data))
        if not chunk:
            raise ConnectionError("closed")
        data += chunk
    return data


def read_startup(sock):
    """The length-prefixed startup packet: (code, body)."""
    length = struct.unpack("!I", read_exactly(sock, 4))[0]
    body = read_exactly(sock, length - 4)
    return struct.unpack("!I", body[:4])[0], body


def serve(conn, context):
    """What the client sent as its password, or None."""
    code, _ = read_startup(conn)
    while code in (SSL_REQUEST, GSSENC_REQUEST):
        if code == SSL_REQUEST and context is not None:
            conn.sendall(b"S")
            conn = context.wrap_socket(conn, server_side=True)
        else:
            conn.sendall(b"N")
        code, _ = read_startup(conn)
    # AuthenticationCleartextPassword
    conn.sendall(b"R" + struct.pack("!II", 8, 3))
    kind = read_exactly(conn, 1)
    length = struct.unpack("!I", read_exactly(conn, 4))[0]
    body = read_exactly(conn, length - 4)
    if kind != b"p":
        return None
    return body.rstrip(b"\0").decode("utf-8", "replace")


def main():
    context = None
    if len(sys.argv) == 3:
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(sys.argv[1], sys.argv[2])
    listener = socket.socket()
    listener.bind(("127.0.0.1", 0))
    listener.listen()
    print("port", listener.getsockname()[1], flush=True)
    while True:
        ready, _, _ = select.select([listener, sys.stdin], [], [])
        if sys.stdin in ready and not sys.stdin.buffer.read1(1):
            return
        if listener not in ready:
            continue
        conn, _ = listener.accept()
        conn.settimeout(10)
        try:
            password = serve(conn, context)
        except (ConnectionError, OSError, ssl.SSLError):
            password = None
        finally:
            conn.close()
        print("nothing" if password is None else "password " + password, flush=True)


if __name__ == "__main__":
    main()
