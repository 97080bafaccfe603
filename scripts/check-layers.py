#!/usr/bin/env python3
"""The floors of the recognition core, checked from its includes.

    ground   recognition/ (the state, limits, random, characters, the cell index, the file
             formats, the observer, the vector path; every file but the driver's),
             platform/draw.h and platform/files.h (the drawing and the whole-file read that
             the platform gives the core)
    stages   pattern/, matching/, energy/, decision/, and pen/ beside them
    display  display/ (the panels, which implement the run's observer)
    run      recognition/driver.* and recognition/run_*.* (the run, one image, the threads)

A file of the core may include the floors below its own and, on its own floor, the ground
anything of the ground, a stage only files of its own folder, the display and the run their own
floor. Nothing of the core includes a file above it (library/, tools/, app/, web/, python/,
include/, tests/, the platform layers but draw.h and files.h). No chain of includes closes a
circle. And pen/, which holds no recogniser, never reaches the recogniser's state
(recognition/state.h) through any chain of includes: its limits are in recognition/limits.h.

Usage: check-layers.py [ROOT]   (ROOT: the repository, by default the one this script is in)
Prints one line per fault and ends with status 1 when there is one, 0 otherwise.
"""
import os
import re
import sys

GROUND, STAGES, DISPLAY, RUN, ABOVE = range(5)
FLOOR_NAMES = ["the ground", "a stage", "the display", "the run", "above the core"]
STAGE_FOLDERS = ("pattern", "matching", "energy", "decision", "pen")
RUN_FILES = re.compile(r"^recognition/(driver|run_[a-z0-9_]+)\.(h|cpp)$")
SOURCE = re.compile(r"\.(h|cpp)$")
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)


def floor_of(path):
    """The floor of a file given by its path from the repository's root."""
    folder = path.split("/", 1)[0]
    if RUN_FILES.match(path):
        return RUN
    if folder == "recognition" or path in ("platform/draw.h", "platform/files.h"):
        return GROUND
    if folder in STAGE_FOLDERS:
        return STAGES
    if folder == "display":
        return DISPLAY
    return ABOVE


def may_include(source, target):
    """Whether source may include target (both paths from the root): None, or why not."""
    own, theirs = floor_of(source), floor_of(target)
    if own == ABOVE or theirs < own:
        return None
    if theirs == own:
        if own == STAGES and source.split("/", 1)[0] != target.split("/", 1)[0]:
            return "a stage includes another stage"
        return None
    return "%s includes %s" % (FLOOR_NAMES[own], FLOOR_NAMES[theirs])


def sources(root):
    """Every .h and .cpp file of the tree, by its path from root (build folders left out)."""
    for folder, subfolders, files in os.walk(root):
        relative = os.path.relpath(folder, root)
        subfolders[:] = sorted(d for d in subfolders
                               if not d.startswith((".", "build")) and
                               not (relative == "." and d in ("_deps",)))
        for name in sorted(files):
            if SOURCE.search(name):
                yield os.path.normpath(os.path.join(relative, name)).replace(os.sep, "/")


def includes(root, path):
    """The project files that path includes, resolved as the build resolves them: from the
    root (the include folder of every target) or from the including file's folder."""
    with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
        text = f.read()
    found = []
    for written in INCLUDE.findall(text):
        for candidate in (written, os.path.join(os.path.dirname(path), written)):
            candidate = os.path.normpath(candidate).replace(os.sep, "/")
            if os.path.isfile(os.path.join(root, candidate)):
                found.append(candidate)
                break
    return found


def circles(graph):
    """Each circle of the include graph once, as the list of its files from its first."""
    found, state, stack = [], {}, []

    def visit(node):
        state[node] = "open"
        stack.append(node)
        for nxt in graph.get(node, ()):
            if state.get(nxt) == "open":
                found.append(stack[stack.index(nxt):] + [nxt])
            elif nxt not in state:
                visit(nxt)
        stack.pop()
        state[node] = "done"

    sys.setrecursionlimit(10000)
    for node in sorted(graph):
        if node not in state:
            visit(node)
    return found


STATE = "recognition/state.h"


def chain_to(graph, path, target):
    """A chain of includes from path to target (path first), or None."""
    came_from, queue = {path: None}, [path]
    while queue:
        node = queue.pop(0)
        if node == target:
            chain = []
            while node is not None:
                chain.append(node)
                node = came_from[node]
            return chain[::-1]
        for nxt in graph.get(node, ()):
            if nxt not in came_from:
                came_from[nxt] = node
                queue.append(nxt)
    return None


def faults(root):
    """The lines of every fault of the tree at root."""
    graph = {path: includes(root, path) for path in sources(root)}
    lines = []
    for path in sorted(graph):
        for target in graph[path]:
            why = may_include(path, target)
            if why:
                lines.append("%s includes %s: %s" % (path, target, why))
        if path.startswith("pen/"):
            chain = chain_to(graph, path, STATE)
            if chain:
                lines.append("%s reaches %s: %s" % (path, STATE, " -> ".join(chain)))
    for circle in circles(graph):
        lines.append("circle of includes: " + " -> ".join(circle))
    return lines


def main(argv):
    root = argv[1] if len(argv) > 1 else os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    if not os.path.isdir(os.path.join(root, "recognition")):
        print("check-layers: %s holds no recognition/ folder" % root, file=sys.stderr)
        return 2
    lines = faults(root)
    for line in lines:
        print(line)
    return 1 if lines else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
