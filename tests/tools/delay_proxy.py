#!/usr/bin/python3
"""A TCP proxy that stands for a slow link: it forwards every connection to
a server, holding back each chunk by the same delay each way, and counts
the turns of the traffic between client and server. The bytes pass
untouched, TLS included.

    delay_proxy.py SERVER_HOST SERVER_PORT [--delay-ms MS]

MS defaults to 40 (an 80 ms round trip); the connection to the server is
made after one round trip's wait, as a TCP handshake over the link would
take. Listens on a free port of 127.0.0.1 and prints "port N" first; then
answers one line on standard output to each line on standard input:

    count   "connections C round-trips R turns T", all since the start or
            the last reset: C connections accepted, T times the direction
            of a connection's traffic changed (its first chunk counts as
            one), R of them to server-to-client (a round trip: the client
            spoke, then the server answered)
    reset   sets the counts to zero and answers "reset"

Ends when standard input closes.
"""

import argparse
import asyncio
import sys

CHUNK = 65536


class Counts:
    def __init__(self):
        self.reset()

    def reset(self):
        self.connections = 0
        self.round_trips = 0
        self.turns = 0

    def line(self):
        return "connections %d round-trips %d turns %d" % (
            self.connections, self.round_trips, self.turns)


class Link:
    """One client's connection and its server's, the direction last seen."""

    def __init__(self, counts):
        self.counts = counts
        self.direction = None

    def saw(self, direction):
        if direction != self.direction:
            self.direction = direction
            self.counts.turns += 1
            if direction == "server":
                self.counts.round_trips += 1


async def forward(reader, writer, link, direction, delay):
    """Copies reader to writer, each chunk written `delay` seconds after it
    arrived; chunks that follow one another are not held back by each other."""
    loop = asyncio.get_running_loop()
    queue = asyncio.Queue()

    async def deliver():
        while True:
            due, chunk = await queue.get()
            wait = due - loop.time()
            if wait > 0:
                await asyncio.sleep(wait)
            if not chunk:
                break
            writer.write(chunk)
            await writer.drain()
        if writer.can_write_eof():
            writer.write_eof()

    delivery = asyncio.create_task(deliver())
    try:
        while True:
            chunk = await reader.read(CHUNK)
            if chunk:
                link.saw(direction)
            queue.put_nowait((loop.time() + delay, chunk))
            if not chunk:
                break
        await delivery
    finally:
        delivery.cancel()


async def serve_client(client_reader, client_writer, target, delay, counts):
    counts.connections += 1
    link = Link(counts)
    server_writer = None
    directions = []
    try:
        await asyncio.sleep(2 * delay)
        server_reader, server_writer = await asyncio.open_connection(*target)
        directions = [
            asyncio.create_task(forward(client_reader, server_writer, link, "client", delay)),
            asyncio.create_task(forward(server_reader, client_writer, link, "server", delay))]
        # Both ways to their ends, or both closed when one fails.
        await asyncio.wait(directions, return_when=asyncio.FIRST_EXCEPTION)
    except (ConnectionError, OSError):
        pass
    finally:
        for direction in directions:
            # A way that broke (the peer went away) ends its link, no more.
            if not direction.cancel() and not direction.cancelled():
                direction.exception()
        for writer in (client_writer, server_writer):
            if writer is not None:
                writer.close()


async def control(counts):
    """The command lines of standard input, until it closes."""
    loop = asyncio.get_running_loop()
    reader = asyncio.StreamReader()
    await loop.connect_read_pipe(lambda: asyncio.StreamReaderProtocol(reader), sys.stdin)
    while True:
        line = await reader.readline()
        if not line:
            return
        command = line.decode().strip()
        if command == "count":
            print(counts.line(), flush=True)
        elif command == "reset":
            counts.reset()
            print("reset", flush=True)
        else:
            print("unknown command: " + command, flush=True)


async def main():
    parser = argparse.ArgumentParser(description="A TCP proxy that delays and counts turns.")
    parser.add_argument("host")
    parser.add_argument("port", type=int)
    parser.add_argument("--delay-ms", type=float, default=40.0)
    args = parser.parse_args()
    counts = Counts()
    delay = args.delay_ms / 1000.0
    server = await asyncio.start_server(
        lambda r, w: serve_client(r, w, (args.host, args.port), delay, counts),
        "127.0.0.1", 0)
    print("port", server.sockets[0].getsockname()[1], flush=True)
    async with server:
        await control(counts)


if __name__ == "__main__":
    asyncio.run(main())
