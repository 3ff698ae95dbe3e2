#!/usr/bin/env python3
"""Memory of browser mode while many clients list one very large folder.

Makes a folder holding FOLDERS sub-folders (in a scratch folder, kept between
runs under /tmp so that the tree is built once), starts `stickwise serve
--no-browser` with a fresh data folder, and has CLIENTS clients ask
`fs.list_folders` for it at the same moment, ROUNDS times over. Prints the
program's resident memory before, its peak (VmHWM) and what it settles to a
few seconds after the last answer, with the size of one answer and how many
folders it listed.

Linux only (reads /proc).

Usage: bench/serve_list_memory.py BUILD_DIR [FOLDERS=100000] [CLIENTS=16]
       [ROUNDS=3]
"""
import http.client
import json
import os
import subprocess
import sys
import tempfile
import threading
import time
import urllib.parse


def status_kb(pid, field):
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith(field + ":"):
                return int(line.split()[1])
    raise RuntimeError(f"no {field} for {pid}")


def make_tree(folders):
    root = os.path.join(tempfile.gettempdir(), f"stickwise-bench-folders-{folders}")
    ready = os.path.join(root, ".complete")
    tree = os.path.join(root, "tree")
    if not os.path.exists(ready):
        os.makedirs(tree, exist_ok=True)
        for i in range(folders):
            os.makedirs(os.path.join(tree, f"folder {i:06d}"), exist_ok=True)
        open(ready, "w").close()
    return tree


def list_once(url, token, tree, answers, index):
    connection = http.client.HTTPConnection(url.hostname, url.port, timeout=120)
    connection.request(
        "POST",
        "/invoke/fs.list_folders",
        json.dumps({"path": tree}),
        {"Content-Type": "application/json", "X-Stickwise-Token": token},
    )
    response = connection.getresponse()
    body = response.read()
    connection.close()
    answers[index] = (response.status, body)


def main():
    if not 2 <= len(sys.argv) <= 5:
        sys.exit(
            "usage: bench/serve_list_memory.py BUILD_DIR [FOLDERS=100000] "
            "[CLIENTS=16] [ROUNDS=3]"
        )
    program = os.path.join(os.path.abspath(sys.argv[1]), "stickwise")
    folders = int(sys.argv[2]) if len(sys.argv) > 2 else 100_000
    clients = int(sys.argv[3]) if len(sys.argv) > 3 else 16
    rounds = int(sys.argv[4]) if len(sys.argv) > 4 else 3
    if not os.access(program, os.X_OK):
        sys.exit(f"serve_list_memory: {program} is not built")
    tree = make_tree(folders)
    with tempfile.TemporaryDirectory() as data:
        server = subprocess.Popen(
            [program, "serve", "--no-browser", "--data-dir", data],
            stdout=subprocess.PIPE,
            text=True,
        )
        try:
            url = urllib.parse.urlparse(server.stdout.readline().strip())
            token = urllib.parse.parse_qs(url.query)["token"][0]
            time.sleep(0.5)
            before = status_kb(server.pid, "VmRSS")
            started = time.perf_counter()
            for _ in range(rounds):
                answers = [None] * clients
                threads = [
                    threading.Thread(
                        target=list_once, args=(url, token, tree, answers, i)
                    )
                    for i in range(clients)
                ]
                for thread in threads:
                    thread.start()
                for thread in threads:
                    thread.join()
                for status, body in answers:
                    if status != 200:
                        sys.exit(f"serve_list_memory: answered {status}: {body[:200]}")
            elapsed = time.perf_counter() - started
            time.sleep(3)
            settled = status_kb(server.pid, "VmRSS")
            peak = status_kb(server.pid, "VmHWM")
            listing = json.loads(answers[0][1])
            print(
                f"{clients} clients x {rounds} rounds listing {folders:,} folders: "
                f"{elapsed:.1f} s"
            )
            print(
                f"one answer: {len(answers[0][1]):,} bytes, "
                f"{len(listing['folders']):,} folders listed, "
                f"{listing.get('more', 0):,} more"
            )
            print(
                f"resident: {before / 1024:.0f} MB before, peak {peak / 1024:.0f} MB, "
                f"settled {settled / 1024:.0f} MB"
            )
        finally:
            server.terminate()
            server.wait(timeout=10)


if __name__ == "__main__":
    main()
