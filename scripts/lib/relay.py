#!/usr/bin/env python3
"""A TCP relay on loopback for the start-up measurements: relay.py PORT TARGET_PORT DELAY_MS.
Every chunk waits DELAY_MS in each direction (a slow server or network); DELAY_MS below 0 makes
a silent server that takes connections and never says a word."""
import asyncio
import sys

port, target, delay = int(sys.argv[1]), int(sys.argv[2]), int(sys.argv[3])


async def pump(reader, writer):
    try:
        while data := await reader.read(65536):
            await asyncio.sleep(delay / 1000)
            writer.write(data)
            await writer.drain()
    except ConnectionError:
        pass
    finally:
        writer.close()


async def serve(client_reader, client_writer):
    if delay < 0:
        await client_reader.read()  # until the client gives up
        client_writer.close()
        return
    server_reader, server_writer = await asyncio.open_connection("127.0.0.1", target)
    await asyncio.gather(pump(client_reader, server_writer), pump(server_reader, client_writer))


async def main():
    server = await asyncio.start_server(serve, "127.0.0.1", port)
    async with server:
        await server.serve_forever()


asyncio.run(main())
