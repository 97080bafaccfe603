#!/usr/bin/env python3
"""One way to read: the pads (glyphon-pad, glyphon-pad.exe), their model (pad/) and the web
module read through the library's reader and set nothing of a reading up by hand.

    one_reader_check.py ROOT      the tree at ROOT: one line per fault, status 1 when any
    one_reader_check.py --self    the check itself on small texts written here

Faults: a call of the core's reading steps (recognise_image, the matching, train_result, the
decision, the generator's seeding) in pad/, web/, app/pad/ or app/win32/pad_win32.cpp; and in the
two windows, the choice's samples or set-up made by hand (pad/choice.h makes them). Comments and
string literals are not code: a name mentioned there is no fault."""
import os
import re
import sys

CORE_READING = ["recognise_image", "match_candidate_range", "match_candidates", "match_for_decision",
                "train_result", "given_energies", "rank_candidate_list", "decide_candidates",
                "seed_random", "skip_random", "candidate_draws", "run_recognition_image"]
CHOICE_BY_HAND = ["make_reading_samples", "own_blocks", "nth_element", "trajectory_extent"]

# (where: path prefixes or files, names, what the fault is)
RULES = [
    (["pad/", "web/", "app/pad/", "app/win32/pad_win32.cpp"], CORE_READING,
     "reads on the core by hand (the library's reader reads)"),
    (["app/pad/", "app/win32/pad_win32.cpp"], CHOICE_BY_HAND,
     "makes the choice's samples or set-up by hand (pad/choice.h makes them)"),
]
SOURCE = re.compile(r"\.(c|cc|cpp|h|hpp)$")


def code_of(text):
    """The text with comments and string and character literals blanked (lines kept)."""
    out = []
    i, n = 0, len(text)
    while i < n:
        c = text[i]
        if text.startswith("//", i):
            j = text.find("\n", i)
            i = n if j < 0 else j
        elif text.startswith("/*", i):
            j = text.find("*/", i + 2)
            j = n if j < 0 else j + 2
            out.append("\n" * text.count("\n", i, j))
            i = j
        elif c in "\"'":
            j = i + 1
            while j < n and text[j] != c and text[j] != "\n":
                j += 2 if text[j] == "\\" else 1
            out.append(c + c)
            i = j + 1
        else:
            out.append(c)
            i += 1
    return "".join(out)


def faults_in(path, text):
    found = []
    code = code_of(text).split("\n")
    for where, names, what in RULES:
        if not any(path == w or (w.endswith("/") and path.startswith(w)) for w in where):
            continue
        for number, line in enumerate(code, 1):
            for name in names:
                if re.search(r"(?<![A-Za-z0-9_])" + name + r"(?![A-Za-z0-9_])", line):
                    found.append(f"{path}:{number}: {name}: {what}")
    return found


def check_tree(root):
    found = []
    for top in ["pad", "web", "app/pad", "app/win32"]:
        for folder, _, files in os.walk(os.path.join(root, top)):
            for name in sorted(files):
                full = os.path.join(folder, name)
                if not SOURCE.search(name):
                    continue
                path = os.path.relpath(full, root).replace(os.sep, "/")
                with open(full, encoding="utf-8", errors="replace") as f:
                    found += faults_in(path, f.read())
    return found


def self_check():
    cases = [
        ("pad/reading.cpp", "    recognise_image(r, set, 0, &points);\n",
         ["pad/reading.cpp:1: recognise_image: reads on the core by hand (the library's reader reads)"]),
        ("web/glyphon_web.cpp", "int a;\n    r.given_energies = nullptr;\n",
         ["web/glyphon_web.cpp:2: given_energies: reads on the core by hand (the library's reader reads)"]),
        ("app/win32/pad_win32.cpp", "x = make_reading_samples(shipped, 1, n);\n",
         ["app/win32/pad_win32.cpp:1: make_reading_samples: makes the choice's samples or set-up by hand "
          "(pad/choice.h makes them)"]),
        ("app/pad/reading_thread.cpp", "/* several\nlines */ seed_random(g, 1);\n",
         ["app/pad/reading_thread.cpp:2: seed_random: reads on the core by hand (the library's reader reads)"]),
        ("pad/reading.cpp", "// recognise_image(r, set) once did this\n", []),
        ("pad/reading.cpp", "const char* t = \"train_result(r, 0)\";\n", []),
        ("pad/reading.cpp", "my_recognise_image(r); recognise_images(r);\n", []),
        ("pad/choice.cpp", "const record_set own = own_blocks(drawings);\n", []),
        ("tools/batch/batch.cpp", "recognise_image(r, set, 0, &points);\n", []),
    ]
    bad = 0
    for path, text, want in cases:
        got = faults_in(path, text)
        if got != want:
            bad += 1
            print(f"FAIL {path} {text!r}: {got} instead of {want}")
    print(f"{len(cases) - bad} of {len(cases)} cases as they should be")
    return 1 if bad else 0


def main():
    if len(sys.argv) == 2 and sys.argv[1] == "--self":
        return self_check()
    if len(sys.argv) != 2:
        print("usage: one_reader_check.py ROOT | --self", file=sys.stderr)
        return 2
    found = check_tree(sys.argv[1])
    for line in found:
        print(line)
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
