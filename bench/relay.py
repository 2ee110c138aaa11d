#!/usr/bin/env python3
"""A TCP relay between the program and its database server that counts round
trips and, optionally, adds a fixed delay each way.

    relay.py LISTEN_ADDR TARGET_ADDR [--port 5432] [--delay-ms N] [--count-file FILE]

It listens on LISTEN_ADDR:PORT (the program always uses port 5432, so the
relay takes a loopback address of its own) and forwards every connection to
TARGET_ADDR:PORT. A round trip is counted each time a client starts sending
after the server has answered it (the first message of a connection counts
too). The total over all connections is written to FILE after every new
round trip, so a driver reads it before and after an action; the relay
resets the count when FILE is truncated by the driver (it reads the file's
size before each write). With --delay-ms every piece of data is delivered N
ms after it arrived, in both directions, in order, so each round trip costs
2N ms more, as over a slower link.

The relay prints "relay ready" on standard output once it listens.
"""
import argparse
import asyncio
import os
import sys
import time


class Counter:
    def __init__(self, path):
        self.path = path
        self.turns = 0

    def add(self):
        if self.path:
            # A driver resets the count by emptying the file.
            try:
                if os.path.getsize(self.path) == 0:
                    self.turns = 0
            except OSError:
                pass
        self.turns += 1
        if self.path:
            tmp = self.path + '.tmp'
            with open(tmp, 'w') as f:
                f.write('%d\n' % self.turns)
            os.replace(tmp, self.path)


async def pump(reader, writer, delay, on_data):
    """Copies reader to writer, each chunk delivered `delay` seconds after it came."""
    queue = asyncio.Queue()

    async def deliver():
        while True:
            item = await queue.get()
            if item is None:
                break
            due, data = item
            wait = due - time.monotonic()
            if wait > 0:
                await asyncio.sleep(wait)
            writer.write(data)
            await writer.drain()
        try:
            writer.write_eof()
        except (OSError, RuntimeError):
            pass

    task = asyncio.ensure_future(deliver())
    try:
        while True:
            data = await reader.read(65536)
            if not data:
                break
            on_data()
            queue.put_nowait((time.monotonic() + delay, data))
    except (ConnectionError, OSError):
        pass
    queue.put_nowait(None)
    try:
        await task
    except (ConnectionError, OSError):
        pass


async def handle(client_r, client_w, args, counter):
    try:
        server_r, server_w = await asyncio.open_connection(args.target, args.port)
    except OSError:
        client_w.close()
        return
    state = {'last': 'server'}  # who sent last: a client send after the server's counts

    def from_client():
        if state['last'] == 'server':
            counter.add()
        state['last'] = 'client'

    def from_server():
        state['last'] = 'server'

    delay = args.delay_ms / 1000.0
    await asyncio.gather(pump(client_r, server_w, delay, from_client),
                         pump(server_r, client_w, delay, from_server))
    for w in (client_w, server_w):
        try:
            w.close()
        except OSError:
            pass


async def main():
    p = argparse.ArgumentParser(description=__doc__.split('\n\n')[0])
    p.add_argument('listen')
    p.add_argument('target')
    p.add_argument('--port', type=int, default=5432)
    p.add_argument('--delay-ms', type=float, default=0.0)
    p.add_argument('--count-file', default='')
    args = p.parse_args()
    counter = Counter(args.count_file)
    if args.count_file:
        open(args.count_file, 'w').close()
    server = await asyncio.start_server(lambda r, w: handle(r, w, args, counter), args.listen, args.port,
                                        reuse_address=True)
    print('relay ready', flush=True)
    async with server:
        await server.serve_forever()


if __name__ == '__main__':
    try:
        asyncio.run(main())
    except KeyboardInterrupt:
        sys.exit(0)
