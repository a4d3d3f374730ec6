#!/usr/bin/env python3
"""The compile launcher: a precompiled header's sum is the same in two clones of the same
sources and changes with anything the header was made from; a unity batch compiles from a copy
that names its sources relative to itself."""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest

LAUNCHER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts", "compile-cached.py")
CLANG = shutil.which("clang++")


def write(path, text):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)


def read(path):
    with open(path, encoding="utf-8") as f:
        return f.read()


def launch(root, build, args, runner="/usr/bin/env"):
    # /usr/bin/env stands for ccache: it runs the compiler with the arguments it is given.
    return subprocess.run([sys.executable, LAUNCHER, runner, root, CLANG] + args, cwd=build,
                          capture_output=True, text=True)


def make_pch(root, header_text="#include <vector>\nstruct Kept { int a; };\n", extra=()):
    build = os.path.join(root, "build")
    write(os.path.join(build, "pch", "cmake_pch.hxx"), header_text)
    write(os.path.join(build, "pch", "cmake_pch.hxx.cxx"), "")
    hxx = os.path.join(build, "pch", "cmake_pch.hxx")
    args = ["-std=c++20", *extra, "-Xclang", "-emit-pch", "-Xclang", "-include", "-Xclang", hxx,
            "-x", "c++-header", "-MD", "-MT", "pch/cmake_pch.hxx.pch", "-MF", "pch/cmake_pch.hxx.pch.d",
            "-o", "pch/cmake_pch.hxx.pch", "-c", os.path.join(build, "pch", "cmake_pch.hxx.cxx")]
    done = launch(root, build, args)
    sum_path = os.path.join(build, "pch", "cmake_pch.hxx.pch.sum")
    text = read(sum_path) if os.path.exists(sum_path) else None
    return done, text


@unittest.skipIf(CLANG is None, "clang++ is not installed")
class CompileCached(unittest.TestCase):
    def setUp(self):
        self.top = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, self.top)

    def clone(self, name):
        return os.path.join(self.top, name)

    def test_the_sum_is_the_same_in_two_clones_and_changes_with_the_header(self):
        a, first = make_pch(self.clone("first"))
        b, second = make_pch(self.clone("second-with-a-longer-name"))
        self.assertEqual((a.returncode, b.returncode), (0, 0), a.stderr + b.stderr)
        self.assertIsNotNone(first)
        self.assertEqual(first, second)
        cases = {
            "its text": dict(header_text="#include <vector>\nstruct Kept { long a; };\n"),
            "a header it reads": dict(header_text="#include <map>\nstruct Kept { int a; };\n"),
            "the compiler's arguments": dict(extra=("-DKEPT=1",)),
        }
        for what, change in cases.items():
            with self.subTest(what):
                done, changed = make_pch(self.clone("changed-" + str(len(what))), **change)
                self.assertEqual(done.returncode, 0, done.stderr)
                self.assertIsNotNone(changed)
                self.assertNotEqual(changed, first)

    def test_a_failed_header_leaves_no_sum_of_an_older_one(self):
        root = self.clone("failing")
        done, before = make_pch(root)
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertIsNotNone(before)
        done, after = make_pch(root, header_text="struct Broken {\n")
        self.assertNotEqual(done.returncode, 0)
        self.assertIsNone(after)

    def test_a_unity_batch_compiles_from_a_relative_copy(self):
        root = self.clone("unity")
        build = os.path.join(root, "build")
        write(os.path.join(root, "src", "one.h"), "#pragma once\ninline int one() { return 1; }\n")
        write(os.path.join(root, "src", "one.cpp"), '#include "one.h"\nint first() { return one(); }\n')
        write(os.path.join(root, "src", "two.cpp"), '#include "one.h"\nint second() { return one() + 1; }\n')
        unity = os.path.join(build, "lib", "Unity", "unity_0_cxx.cxx")
        write(unity, '/* generated */\n\n#include "%s/src/one.cpp"\n\n#include "%s/src/two.cpp"\n' % (root, root))
        # A runner that shows the arguments it was given instead of compiling.
        runner = os.path.join(self.top, "show-args")
        write(runner, '#!/bin/sh\nshift\nprintf "%s\\n" "$@"\n')
        os.chmod(runner, 0o755)
        done = launch(root, build, ["-std=c++20", "-o", "lib/u.o", "-c", unity], runner=runner)
        self.assertEqual(done.returncode, 0, done.stderr)
        given = done.stdout.splitlines()
        copy = given[given.index("-c") + 1]
        self.assertNotEqual(copy, unity)
        text = read(copy)
        self.assertNotIn(root, text)
        self.assertIn('#include "../../../src/one.cpp"', text)
        # The copy compiles, its sources found through the relative paths.
        compiled = subprocess.run([CLANG, "-std=c++20", "-c", copy, "-o", os.path.join(build, "u.o")],
                                  cwd=build, capture_output=True, text=True)
        self.assertEqual(compiled.returncode, 0, compiled.stderr)


if __name__ == "__main__":
    unittest.main()
