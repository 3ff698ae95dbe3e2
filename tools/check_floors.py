#!/usr/bin/env python3
"""Refuses an include that runs upward through the floors of src/.

Each folder of src/ is a floor and may include headers of its own floor and
of the floors below it. `controllers` and `matching` share a floor and stay
out of each other. Usage: check_floors.py SRC_DIR [STAMP]; exits 1 and names
every offending line when one is found, else touches STAMP.
"""
import os
import re
import sys

RANK = {"base": 0, "data": 1, "controllers": 2, "matching": 2, "views": 3,
        "bridge": 4, "shells": 5, "cli": 6}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([a-z_]+)/[^"]+"')


def main():
    src = sys.argv[1]
    faults = []
    for floor in sorted(os.listdir(src)):
        folder = os.path.join(src, floor)
        if not os.path.isdir(folder):
            continue
        if floor not in RANK:
            faults.append(f"{folder}: a folder that is no floor")
            continue
        for name in sorted(os.listdir(folder)):
            if not name.endswith((".h", ".cpp")):
                continue
            path = os.path.join(folder, name)
            with open(path, encoding="utf-8") as f:
                for number, line in enumerate(f, 1):
                    m = INCLUDE.match(line)
                    if not m or m.group(1) == floor:
                        continue
                    target = m.group(1)
                    if target not in RANK:
                        continue
                    if RANK[target] >= RANK[floor]:
                        faults.append(f"{path}:{number}: {floor}/ may not include "
                                      f"{target}/ ({line.strip()})")
    if faults:
        print("Includes that run upward through the floors of src/:",
              file=sys.stderr)
        for fault in faults:
            print("  " + fault, file=sys.stderr)
        return 1
    if len(sys.argv) > 2:
        with open(sys.argv[2], "w"):
            pass
    return 0


if __name__ == "__main__":
    sys.exit(main())
