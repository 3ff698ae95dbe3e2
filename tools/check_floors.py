#!/usr/bin/env python3
"""Refuses a dependency that runs upward through the floors of the program
or the page, and a circle of dependencies inside one floor.

Each folder of src/ is a floor and may include headers of its own floor and
of the floors below it. `controllers` and `matching` share a floor and stay
out of each other. Inside a floor the files include each other without a
circle; a header and its implementation (x.h, x.cpp) count as one file x.

The page (--ui, its src folder) has the floors bridge, state, components and
views, with the files at the top (app.tsx, main.tsx) above them all. A file
imports from its own floor and the floors below it, through relative paths
(package imports are not the page's own files), and the files of one floor
import each other without a circle. Tests and generated files are held to the
same rules.

Usage: check_floors.py SRC_DIR [--ui UI_SRC_DIR] [STAMP]; exits 1 and names
every offending line and circle when one is found, else touches STAMP.
"""
import argparse
import os
import re
import sys

RANK = {"base": 0, "data": 1, "controllers": 2, "matching": 2, "views": 3,
        "bridge": 4, "shells": 5, "cli": 6}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([a-z_]+)/([^"]+)"')

UI_RANK = {"bridge": 0, "state": 1, "components": 2, "views": 3}
UI_TOP = ""  # the floor of the files directly in the page's src folder
UI_TOP_RANK = 4
UI_SUFFIXES = (".ts", ".tsx")
# `import … from '…'` and `export … from '…'` (over several lines too),
# `import '…'` for its effects, and `import('…')`.
UI_STATIC = re.compile(
    r"^[ \t]*(?:import|export)\b[^;'\"]*?\bfrom\s*['\"]([^'\"]+)['\"]"
    r"|^[ \t]*import\s*['\"]([^'\"]+)['\"]", re.MULTILINE)
UI_DYNAMIC = re.compile(r"\bimport\s*\(\s*['\"]([^'\"]+)['\"]\s*\)")


class Graph:
    """The dependencies among the files of one floor, with where each is."""

    def __init__(self):
        self.edges = {}  # node -> {node: "file:line"}

    def add(self, source, target, where):
        self.edges.setdefault(source, {}).setdefault(target, where)
        self.edges.setdefault(target, {})

    def circles(self):
        """One circle through each set of files that reach each other: the
        list of its nodes with the first repeated at the end, where each
        step is written, and the set's other files."""
        found = []
        for group in self._strong_groups():
            if len(group) < 2:
                continue
            start = min(group)
            path = self._path_back(start, set(group))
            steps = [self.edges[a][b] for a, b in zip(path, path[1:])]
            others = [node for node in group if node not in path]
            found.append((path, steps, others))
        return sorted(found)

    def _strong_groups(self):
        # Tarjan's algorithm, iterative so that deep chains do not recurse.
        index, low, on_stack, stack, groups = {}, {}, set(), [], []
        counter = 0
        for root in sorted(self.edges):
            if root in index:
                continue
            work = [(root, iter(sorted(self.edges[root])))]
            index[root] = low[root] = counter
            counter += 1
            stack.append(root)
            on_stack.add(root)
            while work:
                node, successors = work[-1]
                advanced = False
                for nxt in successors:
                    if nxt not in index:
                        index[nxt] = low[nxt] = counter
                        counter += 1
                        stack.append(nxt)
                        on_stack.add(nxt)
                        work.append((nxt, iter(sorted(self.edges[nxt]))))
                        advanced = True
                        break
                    if nxt in on_stack:
                        low[node] = min(low[node], index[nxt])
                if advanced:
                    continue
                work.pop()
                if work:
                    parent = work[-1][0]
                    low[parent] = min(low[parent], low[node])
                if low[node] == index[node]:
                    group = []
                    while True:
                        member = stack.pop()
                        on_stack.discard(member)
                        group.append(member)
                        if member == node:
                            break
                    groups.append(sorted(group))
        return groups

    def _path_back(self, start, group):
        # The shortest way from `start` around to itself inside `group`.
        previous = {}
        frontier = [start]
        while frontier:
            following = []
            for node in frontier:
                for nxt in sorted(self.edges[node]):
                    if nxt not in group:
                        continue
                    if nxt == start:
                        path = [start]
                        while node != start:
                            path.append(node)
                            node = previous[node]
                        path.append(start)
                        path[1:-1] = reversed(path[1:-1])
                        return path
                    if nxt not in previous:
                        previous[nxt] = node
                        following.append(nxt)
            frontier = following
        raise AssertionError("a strong group without a circle")


def describe_circle(path, steps, others, name=lambda node: node):
    text = (" → ".join(name(node) for node in path) + " (" +
            ", ".join(steps) + ")")
    if others:
        text += "; caught in the same knot: " + ", ".join(map(name, others))
    return text


def check_src(src):
    faults, circles = [], []
    for floor in sorted(os.listdir(src)):
        folder = os.path.join(src, floor)
        if not os.path.isdir(folder):
            continue
        if floor not in RANK:
            faults.append(f"{folder}: a folder that is no floor")
            continue
        graph = Graph()
        for name in sorted(os.listdir(folder)):
            if not name.endswith((".h", ".cpp")):
                continue
            node = os.path.splitext(name)[0]
            graph.edges.setdefault(node, {})
            path = os.path.join(folder, name)
            with open(path, encoding="utf-8") as f:
                for number, line in enumerate(f, 1):
                    m = INCLUDE.match(line)
                    if not m:
                        continue
                    target = m.group(1)
                    if target == floor:
                        other = os.path.splitext(m.group(2))[0]
                        if other != node:
                            graph.add(node, other, f"{name}:{number}")
                        continue
                    if target not in RANK:
                        continue
                    if RANK[target] >= RANK[floor]:
                        faults.append(f"{path}:{number}: {floor}/ may not include "
                                      f"{target}/ ({line.strip()})")
        for circle in graph.circles():
            circles.append(f"{folder}: " + describe_circle(
                *circle, name=lambda node: f"{floor}/{node}"))
    return faults, circles


def ui_floor(relative):
    """The floor of a file given by its path inside the page's src folder."""
    parts = relative.split("/")
    return UI_TOP if len(parts) == 1 else parts[0]


def ui_rank(floor):
    return UI_TOP_RANK if floor == UI_TOP else UI_RANK[floor]


def ui_floor_name(floor):
    return "the top files" if floor == UI_TOP else floor + "/"


def resolve_ui(ui, importer, spec):
    """The imported file's path inside `ui`, without a script suffix, or
    None for an import that leaves the page's src folder."""
    joined = os.path.normpath(os.path.join(os.path.dirname(importer), spec))
    relative = os.path.relpath(joined, ui).replace(os.sep, "/")
    if relative == ".." or relative.startswith("../"):
        return None
    for suffix in UI_SUFFIXES:
        if os.path.isfile(joined + suffix):
            return relative
    for suffix in UI_SUFFIXES:
        if os.path.isfile(os.path.join(joined, "index" + suffix)):
            return relative + "/index"
    stem, suffix = os.path.splitext(relative)
    return stem if suffix in UI_SUFFIXES else relative


def ui_imports(text):
    """(line, specifier) of each relative import in a script."""
    found = []
    for pattern in (UI_STATIC, UI_DYNAMIC):
        for m in pattern.finditer(text):
            spec = next(group for group in m.groups() if group is not None)
            if spec.startswith("."):
                start = m.start(m.lastindex)
                found.append((text.count("\n", 0, start) + 1, spec))
    return sorted(found)


def check_ui(ui):
    faults, circles = [], []
    graphs = {}
    for folder, dirs, names in os.walk(ui):
        dirs.sort()
        for name in sorted(names):
            if not name.endswith(UI_SUFFIXES):
                continue
            path = os.path.join(folder, name)
            relative = os.path.relpath(path, ui).replace(os.sep, "/")
            floor = ui_floor(relative)
            if floor != UI_TOP and floor not in UI_RANK:
                faults.append(f"{path}: {floor}/ is a folder that is no floor")
                continue
            node = os.path.splitext(relative)[0]
            graph = graphs.setdefault(floor, Graph())
            graph.edges.setdefault(node, {})
            with open(path, encoding="utf-8") as f:
                text = f.read()
            for number, spec in ui_imports(text):
                target = resolve_ui(ui, path, spec)
                if target is None:
                    continue
                target_floor = ui_floor(target)
                if target_floor == floor:
                    if target != node:
                        graph.add(node, target, f"{relative}:{number}")
                    continue
                if target_floor != UI_TOP and target_floor not in UI_RANK:
                    continue
                if ui_rank(target_floor) > ui_rank(floor):
                    faults.append(f"{path}:{number}: {ui_floor_name(floor)} may "
                                  f"not import {ui_floor_name(target_floor)} "
                                  f"('{spec}')")
    for floor in sorted(graphs):
        for circle in graphs[floor].circles():
            circles.append(f"{os.path.join(ui, floor) if floor else ui}: "
                           + describe_circle(*circle))
    return faults, circles


def report(title, lines):
    if lines:
        print(title, file=sys.stderr)
        for line in lines:
            print("  " + line, file=sys.stderr)


def main(argv=None):
    parser = argparse.ArgumentParser(
        description="Refuses upward dependencies and circles in one floor.")
    parser.add_argument("src", help="the program's src folder")
    parser.add_argument("stamp", nargs="?", help="touched when all is well")
    parser.add_argument("--ui", help="the page's src folder")
    args = parser.parse_intermixed_args(argv)

    faults, circles = check_src(args.src)
    report("Includes that run upward through the floors of src/:", faults)
    report("Includes that go round in a circle inside one floor of src/:",
           circles)
    failed = bool(faults or circles)
    if args.ui:
        faults, circles = check_ui(args.ui)
        report("Imports that run upward through the floors of the page:",
               faults)
        report("Imports that go round in a circle inside one floor of the "
               "page:", circles)
        failed = failed or bool(faults or circles)
    if failed:
        return 1
    if args.stamp:
        with open(args.stamp, "w"):
            pass
    return 0


if __name__ == "__main__":
    sys.exit(main())
