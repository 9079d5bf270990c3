#!/usr/bin/python3
"""delay_proxy.py in front of a small echo server: each way holds the delay,
the turns and round trips are counted as the traffic changes direction,
and the counts reset.

Usage: delay_proxy_test.py
"""

import os
import socket
import subprocess
import sys
import threading
import time
import unittest

from standin_server import read_exactly

PROXY = os.path.join(os.path.dirname(os.path.abspath(__file__)), "delay_proxy.py")


class EchoServer:
    """Answers every chunk it reads with the same bytes."""

    def __init__(self):
        self.listener = socket.socket()
        self.listener.bind(("127.0.0.1", 0))
        self.listener.listen()
        self.port = self.listener.getsockname()[1]
        threading.Thread(target=self.accept, daemon=True).start()

    def accept(self):
        while True:
            conn, _ = self.listener.accept()
            threading.Thread(target=self.echo, args=(conn,), daemon=True).start()

    @staticmethod
    def echo(conn):
        with conn:
            while True:
                chunk = conn.recv(65536)
                if not chunk:
                    return
                conn.sendall(chunk)


class Proxy:
    def __init__(self, port, delay_ms):
        self.process = subprocess.Popen(
            [sys.executable, PROXY, "127.0.0.1", str(port), "--delay-ms", str(delay_ms)],
            stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        first = self.process.stdout.readline().split()
        assert first[0] == "port", first
        self.port = int(first[1])

    def ask(self, command):
        self.process.stdin.write(command + "\n")
        self.process.stdin.flush()
        return self.process.stdout.readline().strip()

    def close(self):
        self.process.stdin.close()
        self.process.wait(10)
        self.process.stdout.close()


class DelayProxyTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.echo = EchoServer()

    def proxy(self, delay_ms):
        proxy = Proxy(self.echo.port, delay_ms)
        self.addCleanup(proxy.close)
        return proxy

    def connect(self, proxy):
        sock = socket.create_connection(("127.0.0.1", proxy.port), timeout=10)
        self.addCleanup(sock.close)
        return sock

    def test_each_way_holds_the_delay(self):
        proxy = self.proxy(50)
        sock = self.connect(proxy)
        # The connection is made after one round trip, the echo after another.
        start = time.monotonic()
        sock.sendall(b"ping")
        self.assertEqual(read_exactly(sock, 4), b"ping")
        self.assertGreaterEqual(time.monotonic() - start, 0.2)
        for _ in range(2):
            start = time.monotonic()
            sock.sendall(b"ping")
            self.assertEqual(read_exactly(sock, 4), b"ping")
            self.assertGreaterEqual(time.monotonic() - start, 0.1)

    def test_pipelined_chunks_share_one_delay(self):
        # Chunks sent one after another travel together: twenty of them in
        # a row come back after about one round trip, not twenty.
        proxy = self.proxy(100)
        sock = self.connect(proxy)
        sock.sendall(b"x")
        read_exactly(sock, 1)
        start = time.monotonic()
        for _ in range(20):
            sock.sendall(b"y" * 10)
            time.sleep(0.005)
        read_exactly(sock, 200)
        elapsed = time.monotonic() - start
        self.assertGreaterEqual(elapsed, 0.2)
        self.assertLess(elapsed, 2.0)

    def test_turns_and_round_trips_counted(self):
        proxy = self.proxy(0)
        self.assertEqual(proxy.ask("count"), "connections 0 round-trips 0 turns 0")
        sock = self.connect(proxy)
        for _ in range(3):
            sock.sendall(b"abc")
            read_exactly(sock, 3)
        self.assertEqual(proxy.ask("count"), "connections 1 round-trips 3 turns 6")

        # After a reset the connection's next request is a turn again.
        self.assertEqual(proxy.ask("reset"), "reset")
        self.assertEqual(proxy.ask("count"), "connections 0 round-trips 0 turns 0")
        sock.sendall(b"abc")
        read_exactly(sock, 3)
        self.assertEqual(proxy.ask("count"), "connections 0 round-trips 1 turns 2")

        # A second connection counts on its own: its first chunk is a turn.
        other = self.connect(proxy)
        other.sendall(b"de")
        read_exactly(other, 2)
        sock.sendall(b"f")
        read_exactly(sock, 1)
        self.assertEqual(proxy.ask("count"), "connections 1 round-trips 3 turns 6")
        self.assertEqual(proxy.ask("frobnicate"), "unknown command: frobnicate")

    def test_bytes_pass_untouched(self):
        proxy = self.proxy(0)
        sock = self.connect(proxy)
        data = bytes(range(256)) * 1024
        sock.sendall(data)
        self.assertEqual(read_exactly(sock, len(data)), data)


if __name__ == "__main__":
    unittest.main()
