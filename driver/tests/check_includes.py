#!/usr/bin/env python3
"""The include rules of the driver's folders.

  driver/base/             includes no other folder of the driver
  driver/sql/              the base
  driver/engine/           the base and driver/engine/values/ (never a room above it)
  driver/engine/values/    the base only: nothing else of the engine
  driver/engine/drda/      the base, the engine's top and values/
  driver/engine/transfer/  the base, the engine's top and values/
  driver/engine/catalog/   the base, the engine's top and values/
  driver/api/              any folder of the driver

A folder's tests/, fuzz/ and bench/ follow the rules of the folder. No folders may include each
other in a circle. A folder under driver/ that the rules do not name fails the check until it is
given its rules here.

Usage: check_includes.py <source root>    checks the tree
       check_includes.py --self-test      checks that every rule is enforced
"""

import os
import re
import sys
import tempfile

ALLOWED = {
    "driver/base": set(),
    "driver/sql": {"driver/base"},
    "driver/engine": {"driver/base", "driver/engine/values"},
    "driver/engine/values": {"driver/base"},
    "driver/engine/drda": {"driver/base", "driver/engine", "driver/engine/values"},
    "driver/engine/transfer": {"driver/base", "driver/engine", "driver/engine/values"},
    "driver/engine/catalog": {"driver/base", "driver/engine", "driver/engine/values"},
    "driver/api": {"driver/base", "driver/sql", "driver/engine", "driver/engine/values", "driver/engine/drda",
                   "driver/engine/transfer", "driver/engine/catalog"},
}
# Subfolders that belong to the folder above them.
OWN_SUBFOLDERS = {"tests", "fuzz", "bench"}
# The driver's own checks, not code of a folder.
IGNORED = {"driver/tests"}
SOURCE_SUFFIXES = (".h", ".hpp", ".cpp", ".c", ".y")
INCLUDE = re.compile(r'^\s*#\s*include\s*"(driver/[^"]+)"', re.MULTILINE)


def folder_of(path):
    """The folder whose rules a path under driver/ follows, or None for an ignored one. A file in
    a folder's tests/, fuzz/ or bench/ (or below them) follows the folder's rules."""
    parts = os.path.dirname(path).split("/")
    for i, part in enumerate(parts):
        if i > 1 and part in OWN_SUBFOLDERS:
            parts = parts[:i]
            break
    folder = "/".join(parts)
    return None if folder in IGNORED else folder


def check(root):
    """Every fault of the tree, as texts."""
    faults = []
    edges = {}
    for directory, _, files in os.walk(os.path.join(root, "driver")):
        for name in sorted(files):
            if not name.endswith(SOURCE_SUFFIXES):
                continue
            path = os.path.relpath(os.path.join(directory, name), root).replace(os.sep, "/")
            source = folder_of(path)
            if source is None:
                continue
            if source not in ALLOWED:
                faults.append(f"{path}: the folder {source} has no include rules (add them to {__file__})")
                continue
            with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
                text = f.read()
            for included in INCLUDE.findall(text):
                target = folder_of(included)
                if target is None or target == source:
                    continue
                edges.setdefault(source, set()).add(target)
                if target not in ALLOWED:
                    faults.append(f"{path}: includes {included} of {target}, a folder without include rules")
                elif target not in ALLOWED[source]:
                    faults.append(f"{path}: includes {included}: {source} may not include {target}")
    faults.extend(circles(edges))
    return faults


def circles(edges):
    """A text for every include circle among the folders."""
    found = []
    state = {}
    stack = []

    def visit(node):
        state[node] = "open"
        stack.append(node)
        for nxt in sorted(edges.get(node, ())):
            if state.get(nxt) == "open":
                cycle = stack[stack.index(nxt):] + [nxt]
                found.append("include circle: " + " -> ".join(cycle))
            elif nxt not in state:
                visit(nxt)
        stack.pop()
        state[node] = "done"

    for node in sorted(edges):
        if node not in state:
            visit(node)
    return found


def self_test():
    """Each kind of fault is found in a small tree, and a tree that keeps the rules passes."""
    good = {
        "driver/base/A.h": "",
        "driver/sql/S.cpp": '#include "driver/base/A.h"\n',
        "driver/engine/E.h": '#include "driver/base/A.h"\n#include "driver/engine/values/V.h"\n',
        "driver/engine/values/V.h": '#include "driver/base/A.h"\n',
        "driver/engine/drda/D.cpp": '#include "driver/engine/E.h"\n',
        "driver/engine/catalog/tests/T.cpp": '#include "driver/engine/tests/F.h"\n',
        "driver/engine/tests/F.h": '#include "driver/engine/E.h"\n',
        "driver/api/X.cpp": '#include "driver/sql/S.h"\n#include "driver/engine/drda/D.h"\n',
        "driver/api/tests/host/H.cpp": '#include "driver/api/X.h"\n',
    }
    bad = {
        "the engine includes driver/api": {"driver/engine/E.cpp": '#include "driver/api/X.h"\n'},
        "an engine test includes driver/api": {"driver/engine/tests/T.cpp": '#include "driver/api/X.h"\n'},
        "sql includes driver/api": {"driver/sql/S.cpp": '#include "driver/api/X.h"\n'},
        "sql includes driver/engine": {"driver/sql/S.cpp": '#include "driver/engine/E.h"\n'},
        "the base includes sql": {"driver/base/A.cpp": '#include "driver/sql/S.h"\n'},
        "the base includes the engine": {"driver/base/A.cpp": '#include "driver/engine/E.h"\n'},
        "values includes the engine's top": {"driver/engine/values/V.cpp": '#include "driver/engine/E.h"\n'},
        "values includes a room": {"driver/engine/values/V.cpp": '#include "driver/engine/drda/D.h"\n'},
        "a path includes the other": {"driver/engine/drda/D.cpp": '#include "driver/engine/transfer/T.h"\n'},
        "the top includes a room": {"driver/engine/E.cpp": '#include "driver/engine/catalog/C.h"\n'},
        "a folder without rules": {"driver/engine/cache/R.cpp": '#include "driver/engine/E.h"\n'},
    }
    failures = []
    with tempfile.TemporaryDirectory() as root:
        write(root, good)
        if check(root):
            failures.append("a tree that keeps the rules fails: " + "; ".join(check(root)))
    for what, files in bad.items():
        with tempfile.TemporaryDirectory() as root:
            write(root, {**good, **files})
            if not check(root):
                failures.append("not found: " + what)
    # A circle is reported as one.
    if not circles({"a": {"b"}, "b": {"c"}, "c": {"a"}}):
        failures.append("not found: an include circle")
    for f in failures:
        print(f)
    return 1 if failures else 0


def write(root, files):
    for path, text in files.items():
        full = os.path.join(root, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "w", encoding="utf-8") as f:
            f.write(text)


def main(argv):
    if len(argv) == 2 and argv[1] == "--self-test":
        return self_test()
    if len(argv) != 2:
        print(__doc__)
        return 2
    faults = check(argv[1])
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
