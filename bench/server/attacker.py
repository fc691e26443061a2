#!/usr/bin/env python3
"""Hostile clients for the reward server's load scripts, on loopback only.

Holds IDLE connections that never send a byte and SLOW connections that send a request one byte a
second (never finishing it), from source addresses 127.0.0.2 and up, spread so that no address
goes over PER_ADDRESS connections. Whatever the server closes is opened again at once, so the
numbers stay up for the whole run. Stops by itself after --seconds.

Prints "ready" once every connection has been opened, then one status line a second, and a summary
at the end: connections held, closed by the server, refused.
"""
import argparse
import asyncio
import ipaddress
import sys
import time

REQUEST = (b"POST /v2/user HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Requested-With: com.tarnvale.orchardrun\r\n"
           b"DeviceId: slow-device\r\nContent-Type: application/json\r\nContent-Length: 5000\r\n\r\n" + b"A" * 5000)


class Tally:
    def __init__(self):
        self.open = 0
        self.opened = 0
        self.closed_by_server = 0
        self.refused = 0
        self.bytes_sent = 0


async def hold(kind, source, host, port, stop_at, tally):
    while time.monotonic() < stop_at:
        try:
            reader, writer = await asyncio.wait_for(
                asyncio.open_connection(host, port, local_addr=(source, 0)), timeout=5)
        except (OSError, asyncio.TimeoutError):
            tally.refused += 1
            await asyncio.sleep(0.2)
            continue
        tally.open += 1
        tally.opened += 1
        position = 0
        try:
            while time.monotonic() < stop_at:
                if kind == "slow":
                    writer.write(REQUEST[position:position + 1])
                    position = (position + 1) % len(REQUEST)
                    tally.bytes_sent += 1
                    await writer.drain()
                # A read that returns means the server closed (or answered, which it must not).
                try:
                    data = await asyncio.wait_for(reader.read(4096), timeout=1.0)
                except asyncio.TimeoutError:
                    continue
                if not data:
                    tally.closed_by_server += 1
                    break
        except (ConnectionError, OSError):
            tally.closed_by_server += 1
        finally:
            tally.open -= 1
            writer.close()
        await asyncio.sleep(0.05)


async def report(tally, stop_at, quiet):
    while time.monotonic() < stop_at:
        await asyncio.sleep(1)
        if not quiet:
            print(f"attacker: {tally.open} open, {tally.closed_by_server} closed by the server, "
                  f"{tally.refused} refused", flush=True)


async def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--port", type=int, required=True)
    parser.add_argument("--host", default="127.0.0.1")
    parser.add_argument("--idle", type=int, default=2000)
    parser.add_argument("--slow", type=int, default=200)
    parser.add_argument("--seconds", type=float, default=30)
    parser.add_argument("--per-address", type=int, default=20, help="connections per source address")
    parser.add_argument("--quiet", action="store_true")
    args = parser.parse_args()
    if not ipaddress.ip_address(args.host).is_loopback:
        sys.exit("attacker: loopback targets only")

    tally = Tally()
    stop_at = time.monotonic() + args.seconds
    tasks = []
    for n in range(args.idle + args.slow):
        kind = "idle" if n < args.idle else "slow"
        a = 2 + n // args.per_address
        source = f"127.0.{a // 250}.{2 + a % 250}"
        tasks.append(asyncio.ensure_future(hold(kind, source, args.host, args.port, stop_at, tally)))
    while tally.opened < args.idle + args.slow and time.monotonic() < stop_at:
        await asyncio.sleep(0.05)
    print(f"attacker: ready, {tally.open} connections open", flush=True)
    samples = []

    async def sample():
        while time.monotonic() < stop_at:
            samples.append(tally.open)
            await asyncio.sleep(0.25)

    await asyncio.gather(report(tally, stop_at, args.quiet), sample(), *tasks)
    low = min(samples) if samples else 0
    mean = sum(samples) / len(samples) if samples else 0
    print(f"attacker: done; connections held: mean {mean:.0f}, lowest {low} of {args.idle + args.slow}; "
          f"{tally.opened} opened, {tally.closed_by_server} closed by the server, {tally.refused} refused, "
          f"{tally.bytes_sent} slow bytes sent", flush=True)


if __name__ == "__main__":
    asyncio.run(main())
