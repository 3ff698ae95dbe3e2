#!/usr/bin/env python3
"""Compares the Linux build's JSON with the Windows build's, paths aside.

    same_json.py LINUX.json WINDOWS.json

A Windows path of this machine ("Z:\\tmp\\x") is read as the Linux one
("/tmp/x"); every other string, and the structure, must match exactly.
"""
import json
import sys


def linux_form(value):
    if isinstance(value, str):
        if value.startswith("Z:\\") or value.startswith("Z:/"):
            return value[2:].replace("\\", "/")
        return value
    if isinstance(value, list):
        return [linux_form(v) for v in value]
    if isinstance(value, dict):
        return {k: linux_form(v) for k, v in value.items()}
    return value


def first_difference(a, b, where="$"):
    if type(a) is not type(b):
        return f"{where}: {json.dumps(a)[:200]} != {json.dumps(b)[:200]}"
    if isinstance(a, dict):
        for key in sorted(set(a) | set(b)):
            if key not in a or key not in b:
                return f"{where}.{key}: only in {'Linux' if key in a else 'Windows'}"
            d = first_difference(a[key], b[key], f"{where}.{key}")
            if d:
                return d
        return None
    if isinstance(a, list):
        if len(a) != len(b):
            return f"{where}: {len(a)} items on Linux, {len(b)} on Windows"
        for i, (x, y) in enumerate(zip(a, b)):
            d = first_difference(x, y, f"{where}[{i}]")
            if d:
                return d
        return None
    return None if a == b else f"{where}: {json.dumps(a)[:200]} != {json.dumps(b)[:200]}"


def main():
    with open(sys.argv[1], encoding="utf-8") as f:
        linux = json.load(f)
    with open(sys.argv[2], "rb") as f:
        raw = f.read()
    if b"\r\n" in raw:
        print(f"{sys.argv[2]}: the Windows build wrote CRLF line ends")
        return 1
    windows = linux_form(json.loads(raw.decode("utf-8")))
    d = first_difference(linux, windows)
    if d:
        print(f"{sys.argv[2]}: differs from the Linux build at {d}")
        return 1
    print(f"{sys.argv[2].rsplit('/', 1)[-1]}: same as the Linux build")
    return 0


if __name__ == "__main__":
    sys.exit(main())
