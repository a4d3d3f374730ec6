#!/usr/bin/env python3
"""The build's link check (ordolin_check_links) over small trees of plain libraries: each folder
rule refuses its link and names it, allowed links configure."""

import os
import subprocess
import sys
import tempfile
import unittest

CMAKE = sys.argv.pop(1) if len(sys.argv) > 1 else "cmake"
HELPERS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "cmake", "Ordolin.cmake")
FOLDERS = ("shared", "image", "barcode", "viewer", "pos", "main", "dbsetup", "updater")


def configure(libraries):
    """Configures a tree whose folders declare `libraries` ({folder: [(name, source folder,
    links)]}); returns (exit code, output)."""
    with tempfile.TemporaryDirectory() as root:
        top = ["cmake_minimum_required(VERSION 3.25)", "project(link_map CXX)",
               f'include("{os.path.abspath(HELPERS)}")']
        subdirs = {}
        for folder in FOLDERS:
            subdirs[folder] = []
            top.append(f"add_subdirectory({folder})")
        for folder, declared in libraries.items():
            subdirs.setdefault(folder.split("/")[0], [])
            for name, source_folder, links in declared:
                source = f"{source_folder}/{name}.cpp" if source_folder else f"{name}.cpp"
                path = os.path.join(root, folder, source)
                os.makedirs(os.path.dirname(path), exist_ok=True)
                with open(path, "w") as f:
                    f.write(f"int {name}_unit() {{ return 0; }}\n")
                line = f"ordolin_add_library({name} PLAIN SOURCES {source}"
                if links:
                    line += " LINKS " + " ".join(links)
                subdirs.setdefault(folder, []).append(line + ")")
        # A folder's subfolder with targets of its own (main/shell, main/orders) is added by it.
        for folder in sorted(subdirs, key=lambda f: f.count("/"), reverse=True):
            if "/" in folder:
                parent = folder.split("/")[0]
                subdirs[parent].insert(0, f"add_subdirectory({folder.split('/', 1)[1]})")
        for folder, lines in subdirs.items():
            os.makedirs(os.path.join(root, folder), exist_ok=True)
            with open(os.path.join(root, folder, "CMakeLists.txt"), "w") as f:
                f.write("\n".join(lines) + "\n")
        top.append("ordolin_check_links()")
        with open(os.path.join(root, "CMakeLists.txt"), "w") as f:
            f.write("\n".join(top) + "\n")
        done = subprocess.run([CMAKE, "-S", root, "-B", os.path.join(root, "build"), "-G", "Ninja"],
                              capture_output=True, text=True)
        return done.returncode, done.stdout + done.stderr


class CheckLinks(unittest.TestCase):
    def test_allowed_links_configure(self):
        rc, out = configure({
            "shared": [("base", None, [])],
            "pos": [("sales", "sales", ["base"]), ("floor", "floor", ["sales"]),
                    ("host", "shell", ["floor", "sales"]), ("program", None, ["host"])],
            "main/common": [("common", None, ["base"])],
            "main/orders": [("orders", None, ["common"])],
            "main/shell": [("mainhost", None, ["orders"])],
        })
        self.assertEqual(rc, 0, out)

    def test_each_rule_refuses_its_link(self):
        cases = [
            ("a library of pos/sales/ linking pos/shell/",
             {"pos": [("host", "shell", []), ("sales", "sales", ["host"])]},
             "sales: only pos/shell/ links the host windows, not pos/sales (sales -> host)"),
            ("through another library",
             {"pos": [("host", "shell", []), ("floor", "floor", ["host"]), ("services", "services", ["floor"])]},
             "services: only pos/shell/ links the host windows, not pos/services (services -> floor -> host)"),
            ("pos/ linking main/",
             {"main/orders": [("orders", None, [])], "pos": [("sales", "sales", ["orders"])]},
             "sales: pos/ links nothing of main/ (sales -> orders)"),
            ("a feature linking main/shell/",
             {"main/shell": [("mainhost", None, [])], "main/orders": [("orders", None, ["mainhost"])]},
             "orders: a feature folder of main/ links nothing of main/shell/ (orders -> mainhost)"),
        ]
        for name, libraries, message in cases:
            with self.subTest(name):
                rc, out = configure(libraries)
                self.assertNotEqual(rc, 0, out)
                self.assertIn("Links that break the folder map", out)
                self.assertIn(message, " ".join(out.split()))


if __name__ == "__main__":
    unittest.main()
