#!/usr/bin/env python3
"""Checks the folder map of CONTRIBUTING.md over the source tree.

Every quoted include is resolved as the compiler finds it (the including file's own folder
first, then the one folder of the tree that holds a header of that name) and the arrow from the
including folder to the included one is checked against the rules below. Prints each offending
include with its file and line, then each circle between the folders of pos/ or between the
features of main/ (with one include of each arrow), and exits 1 when there is one.

Usage: scripts/check-includes.py [source root]
"""

import os
import re
import sys

# The folders whose code ships; tests and benchmarks may reach into any of them.
SOURCE_ROOTS = ("shared", "image", "barcode", "viewer", "data", "main", "pos", "dbsetup", "updater")
HEADER_ENDINGS = (".h", ".hpp")
SOURCE_ENDINGS = (".h", ".hpp", ".cpp", ".c")
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')

# The layers under the programs: nothing of theirs may lean on a program.
LIBRARY_ROOTS = ("shared", "image", "barcode", "viewer", "data")
# main/ folders that are not features: the host on top and the common layer under the features.
MAIN_HOST = "main/shell"
MAIN_COMMON = "main/common"
# The floors of pos/: each folder may include the ones listed (and its own); pos/shell/ hosts
# the windows of all of them and is included by none.
POS_HOST = "pos/shell"
POS_MAY_INCLUDE = {
    "pos/sales": (),
    "pos/floor": ("pos/sales",),
    "pos/services": ("pos/sales", "pos/floor"),
}


# The ways Database runs a statement and the connection's life (its roles) stand under it: they
# take what they share with it (failure texts, the kept-statements limit) from SqlErrors.h,
# never from the face itself, so that a change to Database.h does not rebuild them and no role
# leans on the class it serves.
# TransactionScope and PostgresPipeline drive the connection itself (a scope is the face's own
# transaction handle, the pipeline runs what cannot be held through its owner) and are not
# among them.
DATABASE_FACE = ("shared", "Database.h")
DATABASE_ROLES = ("DatabaseConnection", "KeptStatements", "NativeRowStatements", "QtSqlStatements", "SqlErrors", "SqliteBinder")


def first_two(folder):
    parts = folder.split("/")
    return "/".join(parts[:2])


def broken_rule(source, target):
    """The rule that an arrow from folder `source` to folder `target` breaks, or None."""
    if source == target:
        return None
    top = source.split("/")[0]
    target_top = target.split("/")[0]
    if top in LIBRARY_ROOTS and target_top in ("main", "pos"):
        return f"{top}/ may not include the programs (main/, pos/)"
    if top in ("dbsetup", "updater") and target_top in ("main", "pos"):
        return f"{top}/ may not include the programs (main/, pos/)"
    if top == "pos" and target_top == "main":
        return "pos/ may not include main/"
    if top == "pos" and target_top == "pos":
        src = first_two(source)
        dst = first_two(target)
        if src == dst:
            return None
        if dst == POS_HOST and src != "pos":
            return "only pos/shell/ includes the host windows (pos/shell/)"
        if src in POS_MAY_INCLUDE and dst != "pos" and dst not in POS_MAY_INCLUDE[src]:
            allowed = POS_MAY_INCLUDE[src]
            if not allowed:
                return f"{src}/ includes no other folder of pos/"
            return f"{src}/ may include only {' and '.join(a + '/' for a in allowed)} of pos/"
    if top == "main":
        src = first_two(source)
        dst = first_two(target)
        if src == MAIN_COMMON and target_top == "main" and dst != MAIN_COMMON:
            return "main/common/ may include no other folder of main/"
        if src not in (MAIN_HOST, MAIN_COMMON, "main") and dst == MAIN_HOST:
            return "a feature folder of main/ may not include main/shell/"
    return None


def circle_folder(folder):
    """The folder whose arrows the circle check follows, or None: the folders of pos/ and the
    feature folders of main/ (not the hosts, not main/common/, not the programs' roots)."""
    parts = folder.split("/")
    if len(parts) < 2 or parts[0] not in ("main", "pos"):
        return None
    two = first_two(folder)
    if two in (MAIN_HOST, MAIN_COMMON):
        return None
    return two


def circles(arrows):
    """The circles of the folder graph `arrows` ({(from, to): example}), one per strongly
    connected group of folders, each as the list of folders round it, first one again last."""
    graph = {}
    for a, b in sorted(arrows):
        graph.setdefault(a, []).append(b)
        graph.setdefault(b, [])
    index, low, on_stack, stack, groups = {}, {}, set(), [], []

    def connect(v):
        index[v] = low[v] = len(index)
        stack.append(v)
        on_stack.add(v)
        for w in graph[v]:
            if w not in index:
                connect(w)
                low[v] = min(low[v], low[w])
            elif w in on_stack:
                low[v] = min(low[v], index[w])
        if low[v] == index[v]:
            group = []
            while True:
                w = stack.pop()
                on_stack.discard(w)
                group.append(w)
                if w == v:
                    break
            if len(group) > 1:
                groups.append(sorted(group))

    for v in sorted(graph):
        if v not in index:
            connect(v)
    found = []
    for group in sorted(groups):
        members = set(group)
        # The shortest way back to the group's first folder, breadth first inside the group.
        start = group[0]
        before = {start: None}
        queue = [start]
        back = None
        while queue and back is None:
            v = queue.pop(0)
            for w in graph[v]:
                if w not in members:
                    continue
                if w == start:
                    back = v
                    break
                if w not in before:
                    before[w] = v
                    queue.append(w)
        path = [start]
        v = back
        while v is not None and v != start:
            path.insert(1, v)
            v = before[v]
        found.append(path + [start])
    return found


def scan(root):
    headers = {}
    files = []
    for top in SOURCE_ROOTS:
        for folder, dirs, names in os.walk(os.path.join(root, top)):
            dirs.sort()
            rel = os.path.relpath(folder, root)
            for name in sorted(names):
                if name.endswith(HEADER_ENDINGS):
                    headers.setdefault(name, []).append(rel)
                if name.endswith(SOURCE_ENDINGS):
                    files.append((rel, name))
    return headers, files


def resolve(root, folder, included, headers):
    """The folders the include may name: its own folder's file, else the tree's."""
    if os.path.isfile(os.path.join(root, folder, included)):
        return [os.path.normpath(os.path.join(folder, os.path.dirname(included)))]
    name = os.path.basename(included)
    sub = os.path.dirname(included)
    found = []
    for candidate in headers.get(name, []):
        if not sub or candidate.endswith("/" + sub) or candidate == sub:
            found.append(candidate)
    # The two programs may each have a class of the same name (never linked together): an
    # include from one program's folder names that program's header.
    top = folder.split("/")[0]
    if len(found) > 1 and top in ("main", "pos"):
        own = [c for c in found if c.split("/")[0] == top]
        if len(own) == 1:
            return own
    return found


def main():
    root = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), ".."))
    headers, files = scan(root)
    problems = []
    arrows = {}
    for folder, name in files:
        path = os.path.join(root, folder, name)
        with open(path, encoding="utf-8", errors="replace") as f:
            for number, line in enumerate(f, 1):
                m = INCLUDE.match(line)
                if not m:
                    continue
                where = f"{folder}/{name}:{number}"
                targets = resolve(root, folder, m.group(1), headers)
                if len(targets) > 1:
                    problems.append(f'{where}: "{m.group(1)}" is ambiguous: it stands in {", ".join(targets)}')
                    continue
                for target in targets:
                    if (folder == DATABASE_FACE[0] and os.path.splitext(name)[0] in DATABASE_ROLES
                            and target == DATABASE_FACE[0] and os.path.basename(m.group(1)) == DATABASE_FACE[1]):
                        problems.append(f'{where}: includes "{m.group(1)}": a role of the database stands under its '
                                        f'face; include SqlErrors.h for the failure texts and the limits')
                    rule = broken_rule(folder, target)
                    if rule:
                        problems.append(f'{where}: includes "{m.group(1)}" from {target}/: {rule}')
                    a, b = circle_folder(folder), circle_folder(target)
                    if a and b and a != b:
                        arrows.setdefault((a, b), f'{where} includes "{m.group(1)}"')
    found = circles(arrows)
    for p in problems:
        print(p)
    for path in found:
        steps = "; ".join(arrows[(a, b)] for a, b in zip(path, path[1:]))
        print(f"circle: {' -> '.join(f + '/' for f in path)} ({steps})")
    if problems:
        print(f"{len(problems)} include(s) break the folder map (CONTRIBUTING.md)", file=sys.stderr)
    if found:
        print(f"{len(found)} circle(s) between folders (CONTRIBUTING.md)", file=sys.stderr)
    return 1 if problems or found else 0


if __name__ == "__main__":
    sys.exit(main())
