#!/usr/bin/env python3
"""Runs one clang compile through ccache so that a clone in another folder reuses what an
earlier build of the same sources compiled.

Usage: compile-cached.py CCACHE SOURCE_DIR COMPILER ARGS...

Two things of a build name the clone's own folder in what ccache hashes, and this takes them out:
- A precompiled header holds the paths it was made from, so its bytes differ from clone to clone
  and every unit that reads it missed. It is made here without ccache, and beside it goes
  "<header>.pch.sum", a digest of what it was made from (the compiler, its arguments and every
  file it read, the clone's folder left out), which ccache hashes instead (pch_external_checksum).
  The sum is removed before the header is made again, so it never speaks for an older one.
- A unity batch includes its sources by absolute path. It is compiled from a copy beside it
  that includes them by a path relative to it.
"""
import hashlib
import os
import re
import subprocess
import sys

SUM_VERSION = b"ordolin-pch-sum 1\n"
UNITY = re.compile(r"unity_\d+_cxx\.cxx$")


def option_value(args, name):
    for i, a in enumerate(args[:-1]):
        if a == name:
            return args[i + 1]
    return None


def dependencies(dep_file):
    with open(dep_file, encoding="utf-8", errors="surrogateescape") as f:
        text = f.read().replace("\\\n", " ")
    _, _, rest = text.partition(": ")
    paths = re.split(r"(?<!\\)\s+", rest.strip())
    return [p.replace("\\ ", " ") for p in paths if p]


def write_pch_sum(compiler, args, root, cwd):
    out = option_value(args, "-o")
    dep_file = option_value(args, "-MF")
    if not out or not dep_file:
        return
    out = os.path.join(cwd, out)
    digest = hashlib.sha256(SUM_VERSION)
    real = os.path.realpath(compiler)
    st = os.stat(real)
    digest.update(f"{real}\0{st.st_size}\0{st.st_mtime_ns}\n".encode())
    placeholder = "\0root\0"
    for a in args:
        digest.update(a.replace(root, placeholder).encode("utf-8", "surrogateescape") + b"\n")
    for path in dependencies(os.path.join(cwd, dep_file)):
        full = os.path.normpath(os.path.join(cwd, path))
        digest.update(full.replace(root, placeholder).encode("utf-8", "surrogateescape") + b"\0")
        with open(full, "rb") as f:
            digest.update(hashlib.sha256(f.read()).digest())
    temp = out + ".sum.new"
    with open(temp, "w", encoding="ascii") as f:
        f.write(digest.hexdigest() + "\n")
    os.replace(temp, out + ".sum")


def relocated_unity(source, root):
    """The batch's copy that names its sources relative to itself; None when it names none
    under the clone's folder."""
    with open(source, encoding="utf-8", errors="surrogateescape") as f:
        text = f.read()
    folder = os.path.dirname(source)
    up = os.path.relpath(root, folder)
    moved = text.replace('#include "' + root + "/", '#include "' + up + "/")
    if moved == text:
        return None
    copy = source[: -len(".cxx")] + ".relative.cxx"
    try:
        with open(copy, encoding="utf-8", errors="surrogateescape") as f:
            if f.read() == moved:
                return copy
    except FileNotFoundError:
        pass
    temp = copy + ".new"
    with open(temp, "w", encoding="utf-8", errors="surrogateescape") as f:
        f.write(moved)
    os.replace(temp, copy)
    return copy


def main(argv):
    if len(argv) < 4:
        sys.stderr.write("usage: compile-cached.py CCACHE SOURCE_DIR COMPILER ARGS...\n")
        return 2
    ccache, root, compiler, args = argv[1], os.path.normpath(argv[2]), argv[3], argv[4:]
    cwd = os.getcwd()
    if "-emit-pch" in args:
        out = option_value(args, "-o")
        if out:
            try:
                os.remove(os.path.join(cwd, out) + ".sum")
            except FileNotFoundError:
                pass
        result = subprocess.call([compiler] + args)
        if result == 0:
            write_pch_sum(compiler, args, root, cwd)
        return result

    env = dict(os.environ)
    env.setdefault("CCACHE_BASEDIR", root)
    env.setdefault("CCACHE_NOHASHDIR", "true")
    env.setdefault("CCACHE_SLOPPINESS", "pch_defines,time_macros")
    env["CCACHE_PCH_EXTSUM"] = "true"
    source = option_value(args, "-c")
    if source and UNITY.search(source) and os.path.basename(os.path.dirname(source)) == "Unity":
        copy = relocated_unity(os.path.join(cwd, source), root)
        if copy:
            i = args.index("-c")
            args = args[: i + 1] + [copy] + args[i + 2 :]
    os.execvpe(ccache, [ccache, compiler] + args, env)


if __name__ == "__main__":
    sys.exit(main(sys.argv))
