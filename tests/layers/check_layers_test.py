#!/usr/bin/env python3
"""The include-order check on small trees of its own: what it lets through,
what it refuses, and that it names the offending line."""
import os
import subprocess
import sys
import tempfile
import unittest

CHECK = os.path.join(os.path.dirname(os.path.abspath(__file__)), "check_layers.py")

LAYERS = """\
# lowest first
platform
low
high
.
backend platform/fake platform
concept high/a high/b
"""

# A tree that follows the order: each case below changes one file of it.
TREE = {
    "platform/pc.h": "",
    "platform/fake/fake.cpp": '#include "platform/pc.h"\n#include "platform/fake/fake.h"\n',
    "platform/fake/fake.h": "",
    "low/low.h": '#include <cstdint>\n#include "platform/pc.h"\n',
    "low/low.cpp": '#include "low/low.h"\n#include "low/other.h"\n',
    "low/other.h": "",
    "high/a.h": '#include "low/low.h"\n',
    "high/a.cpp": '#include "high/a.h"\n#include "high/b.h"\n',
    "high/b.h": "",
    "high/b.cpp": '#include "high/b.h"\n#include "high/a.h"\n',
    "main.cpp": '#include "high/a.h"\n',
}


def run(changes):
    with tempfile.TemporaryDirectory() as top:
        src = os.path.join(top, "src")
        files = dict(TREE, **changes)
        files["layers.txt"] = files.get("layers.txt", LAYERS)
        for path, text in files.items():
            if text is None:
                continue
            os.makedirs(os.path.dirname(os.path.join(src, path)), exist_ok=True)
            with open(os.path.join(src, path), "w") as f:
                f.write(text)
        done = subprocess.run([sys.executable, CHECK, src], capture_output=True, text=True)
        return done.returncode, done.stdout


class CheckLayers(unittest.TestCase):
    def test_a_tree_in_order_passes(self):
        status, out = run({})
        self.assertEqual(status, 0, out)
        self.assertIn("follow the order", out)

    def test_each_include_against_the_order_fails_and_names_its_line(self):
        cases = [
            ("an upward include", {"low/other.h": '#pragma once\n#include "high/b.h"\n'},
             'src/low/other.h:2: includes "high/b.h": low may include only platform'),
            ("an upward include in angle brackets", {"low/other.h": '#include <high/b.h>\n'},
             'src/low/other.h:1: includes "high/b.h": low may include only platform'),
            ("the platform includes the editor", {"platform/pc.h": '#include "low/low.h"\n'},
             'src/platform/pc.h:1: includes "low/low.h": platform may include no other folder'),
            ("the editor includes a backend", {"high/b.h": '#include "platform/fake/fake.h"\n'},
             'src/high/b.h:1: includes "platform/fake/fake.h": high may include only platform, low'),
            ("a backend includes the editor", {"platform/fake/fake.h": '#include "low/low.h"\n'},
             'src/platform/fake/fake.h:1: includes "low/low.h": platform/fake may include only platform'),
            ("a folder the order does not name", {"extra/x.h": '#include "low/low.h"\n'},
             "src/extra/x.h:1: the folder extra is not in"),
            ("a folder included that the order does not name", {"high/b.h": '#include "extra/x.h"\n',
                                                               "extra/x.h": ""},
             'src/high/b.h:1: includes "extra/x.h": the folder extra is not in'),
            ("a file that is not there", {"main.cpp": '#include "high/a.h"\n#include "high/c.h"\n'},
             'src/main.cpp:2: includes "high/c.h", which is not in src/'),
        ]
        for what, changes, expected in cases:
            with self.subTest(what):
                status, out = run(changes)
                self.assertEqual(status, 1, out)
                self.assertIn(expected, out)

    def test_a_ring_of_files_in_a_folder_must_be_one_concept(self):
        ring = {"low/other.h": '#include "low/low.h"\n'}
        status, out = run(ring)
        self.assertEqual(status, 1, out)
        self.assertIn("low/low, low/other include each other and are not one concept", out)
        self.assertIn("src/low/low.cpp:2", out)
        status, out = run(dict(ring, **{"layers.txt": LAYERS + "concept low/other low/low\n"}))
        self.assertEqual(status, 0, out)
        # The listed concept high/a, high/b passes only as the whole ring.
        status, out = run({"layers.txt": LAYERS.replace("concept high/a high/b", "concept high/a high/b high/c")})
        self.assertEqual(status, 1, out)
        self.assertIn("high/a, high/b include each other", out)

    def test_a_ring_in_the_lowest_folder_is_its_own_affair(self):
        status, out = run({"platform/pc.h": '#include "platform/pc2.h"\n', "platform/pc2.h": '#include "platform/pc.h"\n'})
        self.assertEqual(status, 0, out)

    def test_the_graph_lists_each_folder_with_those_it_includes(self):
        with tempfile.TemporaryDirectory() as top:
            src = os.path.join(top, "src")
            for path, text in dict(TREE, **{"layers.txt": LAYERS}).items():
                os.makedirs(os.path.dirname(os.path.join(src, path)), exist_ok=True)
                with open(os.path.join(src, path), "w") as f:
                    f.write(text)
            out = subprocess.run([sys.executable, CHECK, "--graph", src], capture_output=True, text=True).stdout
        self.assertEqual(out.splitlines(), [". -> high", "high -> low", "low -> platform", "platform/fake -> platform"])


if __name__ == "__main__":
    unittest.main()
