#!/usr/bin/env python3
"""Bridge calls per second in browser mode, on one reused connection.

Starts `stickwise serve --no-browser` with a fresh data folder, then makes
CALLS calls of each of two commands over a single keep-alive connection, as
the page does: `hid_close` (a near-empty answer, so the figure is the cost of
the transport) and `app.state` (the page's largest routine answer). Prints
calls per second and the median time of one call for each.

Usage: bench/serve_calls.py BUILD_DIR [CALLS=500]
"""
import http.client
import json
import os
import statistics
import subprocess
import sys
import tempfile
import time
import urllib.parse


def measure(connection, token, name, args, calls):
    body = json.dumps(args)
    headers = {"Content-Type": "application/json", "X-Stickwise-Token": token}
    times = []
    for _ in range(calls):
        start = time.perf_counter()
        connection.request("POST", "/invoke/" + name, body, headers)
        response = connection.getresponse()
        response.read()
        times.append(time.perf_counter() - start)
        if response.status != 200:
            sys.exit(f"serve_calls: {name} answered {response.status}")
    return times


def main():
    if len(sys.argv) not in (2, 3):
        sys.exit("usage: bench/serve_calls.py BUILD_DIR [CALLS=500]")
    program = os.path.join(os.path.abspath(sys.argv[1]), "stickwise")
    calls = int(sys.argv[2]) if len(sys.argv) == 3 else 500
    if not os.access(program, os.X_OK):
        sys.exit(f"serve_calls: {program} is not built")
    with tempfile.TemporaryDirectory() as data:
        server = subprocess.Popen(
            [program, "serve", "--no-browser", "--data-dir", data],
            stdout=subprocess.PIPE,
            text=True,
        )
        try:
            url = urllib.parse.urlparse(server.stdout.readline().strip())
            token = urllib.parse.parse_qs(url.query)["token"][0]
            connection = http.client.HTTPConnection(url.hostname, url.port)
            for name, args in (("hid_close", {"path": "none"}), ("app.state", {})):
                measure(connection, token, name, args, 20)  # warm-up
                start = time.perf_counter()
                times = measure(connection, token, name, args, calls)
                elapsed = time.perf_counter() - start
                print(
                    f"{name}: {calls / elapsed:.0f} calls/s, "
                    f"median {statistics.median(times) * 1000:.2f} ms per call"
                )
            connection.close()
        finally:
            server.terminate()
            server.wait(timeout=10)


if __name__ == "__main__":
    main()
