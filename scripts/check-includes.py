#!/usr/bin/env python3
"""Checks the folder map of CONTRIBUTING.md over the source tree.

Every quoted include is resolved as the compiler finds it (the including file's own folder
first, then the one folder of the tree that holds a header of that name) and the arrow from the
including folder to the included one is checked against the rules below. Prints each offending
include with its file and line, and exits 1 when there is one.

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
    if top == "main":
        src = first_two(source)
        dst = first_two(target)
        if src == MAIN_COMMON and target_top == "main" and dst != MAIN_COMMON:
            return "main/common/ may include no other folder of main/"
        if src not in (MAIN_HOST, MAIN_COMMON, "main") and dst == MAIN_HOST:
            return "a feature folder of main/ may not include main/shell/"
    return None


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
                    rule = broken_rule(folder, target)
                    if rule:
                        problems.append(f'{where}: includes "{m.group(1)}" from {target}/: {rule}')
    for p in problems:
        print(p)
    if problems:
        print(f"{len(problems)} include(s) break the folder map (CONTRIBUTING.md)", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
