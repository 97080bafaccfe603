#!/usr/bin/env python3
"""The floors check (scripts/check-layers.py) on small trees written here: each way of breaking
the floors is reported with its line, what the floors allow is not, and the repository itself
stands in its floors."""
import importlib.util
import os
import sys
import tempfile
import unittest

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
found = importlib.util.spec_from_file_location("check_layers", os.path.join(ROOT, "scripts", "check-layers.py"))
check_layers = importlib.util.module_from_spec(found)
found.loader.exec_module(check_layers)

# Files that every tree has: a ground, a stage of each kind, the display and the run.
BASE = {
    "recognition/state.h": ['recognition/limits.h', 'recognition/observer.h'],
    "recognition/limits.h": [],
    "recognition/observer.h": [],
    "recognition/driver.h": ['recognition/state.h'],
    "recognition/driver.cpp": ['recognition/driver.h', 'pattern/pattern.h', 'display/display.h',
                               'platform/draw.h'],
    "platform/draw.h": [],
    "platform/offscreen.h": ['platform/draw.h'],
    "pattern/pattern.h": ['recognition/state.h'],
    "pattern/pattern.cpp": ['pattern/pattern.h', 'recognition/observer.h'],
    "matching/matching.h": ['recognition/state.h'],
    "energy/energy.h": ['recognition/limits.h'],
    "pen/labels.h": ['recognition/limits.h'],
    "display/display.h": ['recognition/observer.h', 'platform/draw.h'],
    "tools/common/choices.h": ['pen/labels.h', 'recognition/driver.h'],
    "tests/core/support.h": ['recognition/driver.h', 'tools/common/choices.h'],
}

# (what, file, its includes, the fault line it must give; None: none)
CASES = [
    ("the ground includes a stage", "recognition/memory_of.h", ['matching/matching.h'],
     "recognition/memory_of.h includes matching/matching.h: the ground includes a stage"),
    ("the ground includes the display", "recognition/state.cpp", ['display/display.h'],
     "recognition/state.cpp includes display/display.h: the ground includes the display"),
    ("the ground includes the run", "recognition/sample_file.cpp", ['recognition/driver.h'],
     "recognition/sample_file.cpp includes recognition/driver.h: the ground includes the run"),
    ("a stage includes the display", "decision/ranking.cpp", ['display/display.h'],
     "decision/ranking.cpp includes display/display.h: a stage includes the display"),
    ("a stage includes the run", "energy/global.cpp", ['recognition/driver.h'],
     "energy/global.cpp includes recognition/driver.h: a stage includes the run"),
    ("a stage includes another", "energy/local.cpp", ['matching/matching.h'],
     "energy/local.cpp includes matching/matching.h: a stage includes another stage"),
    ("pen includes a stage", "pen/render.cpp", ['energy/energy.h'],
     "pen/render.cpp includes energy/energy.h: a stage includes another stage"),
    ("the display includes the run", "display/display.cpp", ['recognition/driver.h'],
     "display/display.cpp includes recognition/driver.h: the display includes the run"),
    ("the core includes a tool", "recognition/driver.cpp", ['tools/common/choices.h'],
     "recognition/driver.cpp includes tools/common/choices.h: the run includes above the core"),
    ("the core includes a platform layer", "display/display.cpp", ['platform/offscreen.h'],
     "display/display.cpp includes platform/offscreen.h: the display includes above the core"),
    ("a stage includes the ground and itself", "matching/search.cpp",
     ['matching/matching.h', 'recognition/state.h', 'platform/draw.h'], None),
    ("the run includes every floor", "recognition/run_threads.cpp",
     ['recognition/driver.h', 'display/display.h', 'matching/matching.h', 'recognition/limits.h'], None),
    ("a tool includes the core", "tools/stream/stream.cpp",
     ['recognition/driver.h', 'pen/labels.h', 'display/display.h'], None),
]


def write_tree(root, files):
    for path, included in files.items():
        os.makedirs(os.path.join(root, os.path.dirname(path)), exist_ok=True)
        with open(os.path.join(root, path), "w") as f:
            f.write("#pragma once\n#include <vector>\n")
            for target in included:
                f.write('#include "%s"\n' % target)


class Floors(unittest.TestCase):
    def test_each_fault_is_reported_and_what_the_floors_allow_is_not(self):
        for what, path, included, want in CASES:
            with self.subTest(what), tempfile.TemporaryDirectory() as root:
                files = dict(BASE)
                files[path] = included
                write_tree(root, files)
                self.assertEqual(check_layers.faults(root), [want] if want else [])

    def test_pen_reaching_the_state_through_another_header_is_reported(self):
        with tempfile.TemporaryDirectory() as root:
            files = dict(BASE)
            files["recognition/image_stream.h"] = ['recognition/state.h']
            files["pen/render.cpp"] = ['pen/labels.h', 'recognition/image_stream.h']
            write_tree(root, files)
            self.assertEqual(check_layers.faults(root), [
                "pen/render.cpp reaches recognition/state.h: pen/render.cpp -> "
                "recognition/image_stream.h -> recognition/state.h"])

    def test_a_circle_of_includes_is_reported(self):
        with tempfile.TemporaryDirectory() as root:
            files = dict(BASE)
            files["recognition/limits.h"] = ['recognition/random.h']
            files["recognition/random.h"] = ['recognition/limits.h']
            write_tree(root, files)
            self.assertEqual(check_layers.faults(root), [
                "circle of includes: recognition/limits.h -> recognition/random.h -> recognition/limits.h"])

    def test_an_include_from_the_files_own_folder_counts(self):
        with tempfile.TemporaryDirectory() as root:
            files = dict(BASE)
            files["pattern/pattern.cpp"] = ['../display/display.h']
            write_tree(root, files)
            self.assertEqual(check_layers.faults(root), [
                "pattern/pattern.cpp includes display/display.h: a stage includes the display"])

    def test_the_repository_stands_in_its_floors(self):
        self.assertEqual(check_layers.faults(ROOT), [])


if __name__ == "__main__":
    unittest.main()
