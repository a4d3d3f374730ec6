#!/usr/bin/env python3
"""The folder-map checker over small trees: each rule caught and named, allowed arrows let be."""

import os
import subprocess
import sys
import tempfile
import unittest

CHECKER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts", "check-includes.py")


def run_on(files):
    with tempfile.TemporaryDirectory() as root:
        for path, text in files.items():
            full = os.path.join(root, path)
            os.makedirs(os.path.dirname(full), exist_ok=True)
            with open(full, "w", encoding="utf-8") as f:
                f.write(text)
        done = subprocess.run([sys.executable, CHECKER, root], capture_output=True, text=True)
        return done.returncode, done.stdout.splitlines()


HEADERS = {
    "shared/Database.h": "",
    "image/Picture.h": "",
    "main/common/Context.h": "",
    "main/shell/MainWindow.h": "",
    "main/orders/Orders.h": "",
    "main/customers/Customers.h": "",
    "pos/sales/Sale.h": "",
    "pos/floor/Table.h": "",
    "pos/services/Server.h": "",
    "pos/shell/Host.h": "",
}


class CheckIncludes(unittest.TestCase):
    def test_allowed_arrows_pass(self):
        files = dict(HEADERS)
        files.update({
            "main/shell/Start.cpp": '#include "Orders.h"\n#include "Context.h"\n#include "Sale.h"\n',
            "main/orders/Orders.cpp": '#include "Orders.h"\n#include "Customers.h"\n#include "Context.h"\n',
            "main/common/Context.cpp": '#include "Context.h"\n#include "Database.h"\n',
            "pos/sales/Sale.cpp": '#include "Database.h"\n#include "Picture.h"\n#include <QString>\n',
            "dbsetup/Copy.cpp": '#include "Database.h"\n',
            "pos/floor/Table.cpp": '#include "Table.h"\n#include "Sale.h"\n',
            "pos/services/Server.cpp": '#include "Sale.h"\n#include "Table.h"\n',
            "pos/shell/Host.cpp": '#include "Sale.h"\n#include "Table.h"\n#include "Server.h"\n',
            "pos/main.cpp": '#include "Host.h"\n',
            "shared/Database.cpp": '#include "Picture.h"\n#include "NotInTheTree.h"\n#include "SqliteBinder.h"\n',
            "shared/SqliteBinder.h": '#include "SqlErrors.h"\n',
            "shared/SqlErrors.h": "",
            "shared/TransactionScope.cpp": '#include "Database.h"\n',
            "shared/Money.cpp": '#include "Database.h"\n',
        })
        rc, out = run_on(files)
        self.assertEqual((rc, out), (0, []))

    def test_each_rule_is_named(self):
        cases = [
            ("shared/Money.cpp", "Orders.h", "shared/ may not include the programs"),
            ("image/Saver.cpp", "Sale.h", "image/ may not include the programs"),
            ("pos/sales/Till.cpp", "Customers.h", "pos/ may not include main/"),
            ("main/orders/List.cpp", "MainWindow.h", "a feature folder of main/ may not include main/shell/"),
            ("main/common/Picker.cpp", "Orders.h", "main/common/ may include no other folder of main/"),
            ("main/common/Frame.h", "MainWindow.h", "main/common/ may include no other folder of main/"),
            ("dbsetup/Copy.cpp", "Orders.h", "dbsetup/ may not include the programs"),
            ("updater/Fetch.cpp", "Sale.h", "updater/ may not include the programs"),
            ("pos/sales/Till.cpp", "Table.h", "pos/sales/ includes no other folder of pos/"),
            ("pos/sales/Till.h", "Server.h", "pos/sales/ includes no other folder of pos/"),
            ("pos/floor/Lounge.cpp", "Server.h", "pos/floor/ may include only pos/sales/ of pos/"),
            ("pos/sales/Window.cpp", "Host.h", "only pos/shell/ includes the host windows"),
            ("pos/floor/Lounge.h", "Host.h", "only pos/shell/ includes the host windows"),
            ("pos/services/Pages.cpp", "Host.h", "only pos/shell/ includes the host windows"),
            ("shared/SqliteBinder.cpp", "Database.h", "a role of the database stands under its face"),
            ("shared/QtSqlStatements.h", "Database.h", "a role of the database stands under its face"),
            ("shared/SqlErrors.cpp", "Database.h", "a role of the database stands under its face"),
        ]
        for source, included, rule in cases:
            with self.subTest(source=source):
                files = dict(HEADERS)
                files[source] = '// first line\n#include "%s"\n' % included
                rc, out = run_on(files)
                self.assertEqual(rc, 1)
                self.assertEqual(len(out), 1, out)
                self.assertTrue(out[0].startswith(source + ":2: "), out[0])
                self.assertIn(rule, out[0])

    def test_circles_between_folders_are_named(self):
        cases = [
            ("two features", {
                "main/orders/Edit.cpp": '#include "Customers.h"\n',
                "main/customers/Card.cpp": '#include "Orders.h"\n',
            }, "circle: main/customers/ -> main/orders/ -> main/customers/ "
               '(main/customers/Card.cpp:1 includes "Orders.h"; main/orders/Edit.cpp:1 includes "Customers.h")'),
            ("three features", {
                "main/accounting/Books.h": "",
                "main/orders/Edit.cpp": '#include "Customers.h"\n',
                "main/customers/Card.cpp": '#include "Books.h"\n',
                "main/accounting/Post.cpp": '#include "Orders.h"\n',
            }, "circle: main/accounting/ -> main/orders/ -> main/customers/ -> main/accounting/ "
               '(main/accounting/Post.cpp:1 includes "Orders.h"; main/orders/Edit.cpp:1 includes "Customers.h"; '
               'main/customers/Card.cpp:1 includes "Books.h")'),
        ]
        for name, extra, line in cases:
            with self.subTest(name):
                files = dict(HEADERS)
                files.update(extra)
                rc, out = run_on(files)
                self.assertEqual((rc, out), (1, [line]))

    def test_arrows_through_the_hosts_and_common_make_no_circle(self):
        files = dict(HEADERS)
        files.update({
            # Features below one host, and a feature and main/common/, are no circle.
            "main/shell/Start.cpp": '#include "Orders.h"\n#include "Customers.h"\n',
            "main/orders/Edit.cpp": '#include "Customers.h"\n#include "Context.h"\n',
            "main/customers/Card.cpp": '#include "Context.h"\n',
            "pos/shell/Host.cpp": '#include "Sale.h"\n#include "Table.h"\n#include "Server.h"\n',
            "pos/services/Server.cpp": '#include "Table.h"\n',
        })
        rc, out = run_on(files)
        self.assertEqual((rc, out), (0, []))
        # A floor that reaches back up closes one: the rule and the circle are both named.
        files["pos/sales/Sale.cpp"] = '#include "Table.h"\n'
        files["pos/floor/Table.cpp"] = '#include "Sale.h"\n'
        rc, out = run_on(files)
        self.assertEqual(rc, 1)
        self.assertEqual(len(out), 2, out)
        self.assertIn("pos/sales/ includes no other folder of pos/", out[0])
        self.assertTrue(out[1].startswith("circle: pos/floor/ -> pos/sales/ -> pos/floor/ "), out[1])

    def test_own_folder_comes_first_and_ambiguity_is_named(self):
        files = dict(HEADERS)
        # Two headers of one name: the including file's own folder wins, as for the compiler.
        files["main/shell/Splash.h"] = ""
        files["pos/sales/Splash.h"] = ""
        files["pos/sales/Start.cpp"] = '#include "Splash.h"\n'
        rc, out = run_on(files)
        self.assertEqual((rc, out), (0, []))
        # A file of one program means its own program's header, never the other's namesake.
        files["main/orders/Open.cpp"] = '#include "Splash.h"\n'
        rc, out = run_on(files)
        self.assertEqual(rc, 1)
        self.assertEqual(len(out), 1, out)
        self.assertIn("may not include main/shell/", out[0])
        # Two of one name inside one program stay ambiguous.
        files["main/common/Splash.h"] = ""
        rc, out = run_on(files)
        self.assertEqual(rc, 1)
        self.assertEqual(len(out), 1, out)
        self.assertIn("ambiguous", out[0])


if __name__ == "__main__":
    unittest.main()
