#!/usr/bin/python3
"""A code-hosting service far away, for the tests and the benchmark.

An HTTPS front on loopback that offers HTTP/2 and HTTP/1.1 (ALPN), and a relay before it that
delays every byte by half a round trip each way, and a new connection's first bytes by one round
trip more, as TCP's handshake does. The front answers each request by asking a plain HTTP service
behind it (the fake service), so that the canned answers stay where they are; it records every
request it receives and the most it was answering at once. The certificate is made at start by
openssl, signed by a test authority written to CERT_DIR/ca.pem (trusted through SSL_CERT_FILE).

    far_service.py --relay-program FAR_RELAY --backend PORT --cert-dir DIR [--rtt-ms 20]
                   [--alpn h2,http/1.1] [--log FILE] [--stats FILE] [--max-streams 128]
                   [--gaps FILE]
                   [--fault KIND:TEXT ...]

The relay is the program far_relay (built from far_relay.cpp): a delay line exact to the
microsecond, whose own time is a few microseconds a chunk, so that what is measured through it is
the distance and the two ends.

A fault acts on the first request whose target holds TEXT, before it reaches the service behind:
reset refuses its HTTP/2 stream (REFUSED_STREAM); goaway answers the streams before it and then
sends GOAWAY naming the stream before it as the last one taken, and closes the connection.
The stalling kinds answer it with a status and then, for a minute at about 3 KB/s, only frames that
carry nothing of the answer: ping sends PING frames, priority PRIORITY frames on idle streams,
padding DATA frames of padding only.
Over HTTP/2 it allows --max-streams streams at once (SETTINGS_MAX_CONCURRENT_STREAMS); a client
that opens more gets its connection ended with a protocol error.
With --gaps, the relay appends to FILE, for each connection, the microseconds from its TCP handshake
to the client's first bytes.
Prints "listening on RELAY_PORT FRONT_PORT" once both listen.
"""

import argparse
import asyncio
import json
import os
import signal
import ssl
import subprocess

import h2.config
import h2.connection
import h2.errors
import h2.events
import h2.exceptions
import h2.settings
import uvloop
from hyperframe.frame import GoAwayFrame, PriorityFrame

# The loop keeps only weak references to tasks: a task nobody holds may vanish while it waits.
TASKS = set()


def spawn(coroutine):
    task = asyncio.get_running_loop().create_task(coroutine)
    TASKS.add(task)
    task.add_done_callback(TASKS.discard)
    return task


# A stalling fault sends about 150 bytes a tick for at most STALL_TICKS ticks: some 3 KB/s.
STALL_TICK = 0.05
STALL_TICKS = 1200
STALLS = ("ping", "priority", "padding")

HOP_BY_HOP = {b"connection", b"keep-alive", b"transfer-encoding", b"content-length", b"upgrade"}


def make_certificate(folder):
    def openssl(*args):
        subprocess.run(["openssl", *args], check=True, capture_output=True)

    ca_key, ca, key, csr, cert = (os.path.join(folder, n) for n in ("ca.key", "ca.pem", "key.pem", "req.pem", "cert.pem"))
    curve = ["-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"]
    openssl("req", "-x509", *curve, "-keyout", ca_key, "-out", ca, "-days", "2", "-subj", "/CN=vantle test authority")
    openssl("req", *curve, "-keyout", key, "-out", csr, "-subj", "/CN=127.0.0.1")
    extensions = os.path.join(folder, "ext.cnf")
    with open(extensions, "w") as f:
        f.write("subjectAltName=IP:127.0.0.1,DNS:localhost\n")
    openssl("x509", "-req", "-in", csr, "-CA", ca, "-CAkey", ca_key, "-CAcreateserial", "-out", cert, "-days", "2",
            "-extfile", extensions)
    return cert, key


class Record:
    """What the front saw: every request in order, the most answered at once, the connections."""

    def __init__(self, log, stats):
        self.log, self.stats = log, stats
        self.in_flight = self.most = self.connections = 0
        self.protocols = []

    def request(self, method, target):
        if self.log:
            with open(self.log, "a") as f:
                f.write(f"{method} {target}\n")

    def begin(self):
        self.in_flight += 1
        if self.in_flight > self.most:
            self.most = self.in_flight
            self.save()

    def end(self):
        self.in_flight -= 1

    def connection(self, protocol):
        self.connections += 1
        self.protocols.append(protocol)
        self.save()

    def save(self):
        if self.stats:
            with open(self.stats + ".new", "w") as f:
                json.dump({"most_in_flight": self.most, "connections": self.connections,
                           "protocols": self.protocols}, f)
            os.replace(self.stats + ".new", self.stats)


class Faults:
    # Each fault is "kind:text": the first request whose target holds text meets that kind of fault.
    def __init__(self, faults):
        self.left = [fault.split(":", 1) for fault in faults]

    def take(self, target):
        for i, (kind, text) in enumerate(self.left):
            if text in target:
                del self.left[i]
                return kind
        return None


# The service behind listens with a short backlog: more connections at once than it holds lose
# their first SYN and wait a second for the next.
BACKEND_AT_ONCE = None


async def ask_backend(port, method, target, headers, body):
    """The answer of the plain service behind: status, reason, header pairs, body."""
    global BACKEND_AT_ONCE
    if BACKEND_AT_ONCE is None:
        BACKEND_AT_ONCE = asyncio.Semaphore(4)
    async with BACKEND_AT_ONCE:
        return await exchange_with_backend(port, method, target, headers, body)


async def exchange_with_backend(port, method, target, headers, body):
    reader, writer = await asyncio.open_connection("127.0.0.1", port)
    head = f"{method} {target} HTTP/1.1\r\nHost: 127.0.0.1:{port}\r\nConnection: close\r\n"
    for name, value in headers:
        if name.lower() not in HOP_BY_HOP and name.lower() != b"host" and not name.startswith(b":"):
            head += f"{name.decode('latin-1')}: {value.decode('latin-1')}\r\n"
    writer.write((head + f"Content-Length: {len(body)}\r\n\r\n").encode("latin-1") + body)
    data = await reader.read()
    writer.close()
    head, _, rest = data.partition(b"\r\n\r\n")
    lines = head.split(b"\r\n")
    parts = lines[0].split(b" ", 2)
    status, reason = int(parts[1]), parts[2] if len(parts) > 2 else b""
    fields = [tuple(p.strip() for p in line.split(b":", 1)) for line in lines[1:] if b":" in line]
    if any(n.lower() == b"transfer-encoding" and b"chunked" in v.lower() for n, v in fields):
        body, rest = b"", rest
        while True:
            size_line, _, rest = rest.partition(b"\r\n")
            size = int(size_line.split(b";")[0], 16)
            if size == 0:
                break
            body, rest = body + rest[:size], rest[size + 2:]
        rest = body
    fields = [(n.lower(), v) for n, v in fields if n.lower() not in HOP_BY_HOP]
    return status, reason, fields, rest


class Front:
    def __init__(self, options, record):
        self.options, self.record, self.faults = options, record, Faults(options.fault)

    async def serve(self, reader, writer):
        protocol = writer.get_extra_info("ssl_object").selected_alpn_protocol() or "http/1.1"
        self.record.connection(protocol)
        try:
            if protocol == "h2":
                await H2Connection(self, reader, writer).run()
            else:
                await self.serve_http1(reader, writer)
        except (ConnectionError, asyncio.IncompleteReadError, ssl.SSLError):
            pass
        finally:
            writer.close()

    async def answer(self, method, target, headers, body):
        self.record.begin()
        try:
            return await ask_backend(self.options.backend, method, target, headers, body)
        finally:
            self.record.end()

    # An HTTP/1.1 connection stays open for the next request: each request is read whole.
    async def serve_http1(self, reader, writer):
        while True:
            try:
                head = await reader.readuntil(b"\r\n\r\n")
            except asyncio.IncompleteReadError:
                return
            lines = head[:-4].split(b"\r\n")
            method, target, _ = lines[0].decode("latin-1").split(" ", 2)
            headers = [tuple(p.strip() for p in line.split(b":", 1)) for line in lines[1:] if b":" in line]
            length = next((int(v) for n, v in headers if n.lower() == b"content-length"), 0)
            body = await reader.readexactly(length)
            self.record.request(method, target)
            status, reason, fields, answer = await self.answer(method, target, headers, body)
            out = f"HTTP/1.1 {status} ".encode() + reason + b"\r\n"
            for name, value in fields:
                out += name + b": " + value + b"\r\n"
            writer.write(out + f"Content-Length: {len(answer)}\r\n\r\n".encode() + answer)
            await writer.drain()


class H2Connection:
    def __init__(self, front, reader, writer):
        self.front, self.reader, self.writer = front, reader, writer
        self.conn = h2.connection.H2Connection(h2.config.H2Configuration(client_side=False, header_encoding=None))
        self.requests = {}  # stream: [headers, body]
        self.windows = asyncio.Event()
        self.answering = set()  # streams being answered
        self.going_away = None  # the stream whose request sends GOAWAY

    def flush(self):
        data = self.conn.data_to_send()
        if data:
            self.writer.write(data)

    async def run(self):
        self.conn.initiate_connection()
        self.conn.update_settings({h2.settings.SettingCodes.MAX_CONCURRENT_STREAMS: self.front.options.max_streams})
        self.flush()
        while True:
            data = await self.reader.read(65536)
            if not data:
                return
            for event in self.conn.receive_data(data):
                if isinstance(event, h2.events.RequestReceived):
                    self.requests[event.stream_id] = [event.headers, b""]
                elif isinstance(event, h2.events.DataReceived):
                    self.requests[event.stream_id][1] += event.data
                    self.conn.acknowledge_received_data(event.flow_controlled_length, event.stream_id)
                elif isinstance(event, h2.events.StreamEnded):
                    self.take(event.stream_id)
                elif isinstance(event, (h2.events.WindowUpdated, h2.events.RemoteSettingsChanged)):
                    self.windows.set()
                elif isinstance(event, h2.events.ConnectionTerminated):
                    return
            self.flush()
            await self.writer.drain()
            if self.going_away is not None and not self.answering:
                return

    def take(self, stream):
        headers, body = self.requests.pop(stream)
        fields = dict(headers)
        method, target = fields[b":method"].decode(), fields[b":path"].decode("latin-1")
        self.front.record.request(method, target)
        if self.going_away is not None and stream > self.going_away:
            return
        fault = self.front.faults.take(target)
        if fault == "reset":
            self.conn.reset_stream(stream, h2.errors.ErrorCodes.REFUSED_STREAM)
        elif fault in STALLS:
            spawn(self.stall(stream, fault))
        elif fault == "goaway":
            self.going_away = stream
            if not self.answering:
                spawn(self.go_away())
        else:
            self.answering.add(stream)
            spawn(self.respond(stream, method, target, headers, body))

    async def go_away(self):
        frame = GoAwayFrame(0)
        frame.last_stream_id = max(0, self.going_away - 2)
        self.flush()
        self.writer.write(frame.serialize())
        await self.writer.drain()
        self.writer.close()

    async def stall(self, stream, kind):
        try:
            self.conn.send_headers(stream, [(b":status", b"200"), (b"content-type", b"application/json")])
            self.flush()
            idle = stream + 100  # client streams the client has not opened yet
            for tick in range(STALL_TICKS):
                if self.writer.is_closing():
                    return
                if kind == "ping":
                    for n in range(9):
                        self.conn.ping(tick.to_bytes(4, "big") + n.to_bytes(4, "big"))
                elif kind == "priority":
                    self.flush()
                    for _ in range(11):
                        frame = PriorityFrame(idle, depends_on=0, stream_weight=15)
                        idle += 2
                        self.writer.write(frame.serialize())
                elif self.conn.local_flow_control_window(stream) > 141:
                    self.conn.send_data(stream, b"", pad_length=140)
                self.flush()
                await self.writer.drain()
                await asyncio.sleep(STALL_TICK)
        except (h2.exceptions.StreamClosedError, h2.exceptions.ProtocolError, ConnectionError):
            pass

    async def respond(self, stream, method, target, headers, body):
        try:
            status, _, fields, answer = await self.front.answer(method, target, headers, body)
            self.conn.send_headers(stream, [(b":status", str(status).encode())] + fields +
                                   [(b"content-length", str(len(answer)).encode())], end_stream=not answer)
            self.flush()
            while answer:
                room = min(self.conn.local_flow_control_window(stream), self.conn.max_outbound_frame_size)
                if room <= 0:
                    self.windows.clear()
                    await self.windows.wait()
                    continue
                chunk, answer = answer[:room], answer[room:]
                self.conn.send_data(stream, chunk, end_stream=not answer)
                self.flush()
                await self.writer.drain()
        except (h2.exceptions.StreamClosedError, ConnectionError):
            pass
        finally:
            self.answering.discard(stream)
            if self.going_away is not None and not self.answering:
                await self.go_away()


async def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--backend", type=int, required=True)
    parser.add_argument("--cert-dir", required=True)
    parser.add_argument("--rtt-ms", type=float, default=20)
    parser.add_argument("--alpn", default="h2,http/1.1")
    parser.add_argument("--log")
    parser.add_argument("--stats")
    parser.add_argument("--max-streams", type=int, default=128)
    parser.add_argument("--gaps")
    parser.add_argument("--fault", action="append", default=[])
    parser.add_argument("--relay-program", required=True)
    options = parser.parse_args()
    cert, key = make_certificate(options.cert_dir)
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(cert, key)
    context.set_alpn_protocols(options.alpn.split(","))
    record = Record(options.log, options.stats)
    record.save()
    front = await asyncio.start_server(Front(options, record).serve, "127.0.0.1", 0, ssl=context)
    front_port = front.sockets[0].getsockname()[1]
    # The relay ends when its standard input closes: with this process, however it ends.
    relay = subprocess.Popen([options.relay_program, str(front_port), str(options.rtt_ms)] +
                             ([options.gaps] if options.gaps else []),
                             stdin=subprocess.PIPE, stdout=subprocess.PIPE)
    relay_port = int(relay.stdout.readline().split()[-1])
    print(f"listening on {relay_port} {front_port}", flush=True)
    stop = asyncio.Event()
    asyncio.get_running_loop().add_signal_handler(signal.SIGTERM, stop.set)
    async with front:
        await stop.wait()
    relay.stdin.close()
    relay.wait()


if __name__ == "__main__":
    # The front's own time counts in what is measured through it: uvloop's event loop (Debian's
    # python3-uvloop) answers in about two thirds of the time asyncio's own takes.
    uvloop.install()
    asyncio.run(main())
