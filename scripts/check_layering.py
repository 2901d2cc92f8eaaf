#!/usr/bin/env python3
"""Checks that dependencies between the source folders point downwards only.

Every target exports the repository root as its include path, so the compiler accepts an include of any
folder from any other; this check is what keeps the layers apart. It reads every `#include "folder/..."`
of every source folder (and of tests/<folder> and tests/platform/<piece>, which stand at the level of the folder they test) and every
CMake link between the libraries, and fails on an edge the table below does not allow, naming the file,
the line and the edge.

Usage: check_layering.py [repository root]   (default: the folder above this script)
"""

import os
import re
import sys

# From the top down; a folder uses only the folders below it. Folders that do not exist yet are skipped.
LAYERS = [
    "engine",
    "gui",
    "view",
    "logic",
    "render",
    "app",
    "actors",
    "scene",
    "d3d12",
    "image",
    "events",
    "math",
    "platform",
]

# platform/ is one layer made of pieces with their own order: win32 at the bottom, the rest over it.
PLATFORM_USES = {
    "win32": set(),
    "cpu": {"win32"},
    "mci": {"win32"},
    "d3d12vk": {"win32"},
    "dxgi": {"d3d12vk", "win32"},
}

# Scene nodes know no GPU and no events: render/ brings them to the screen.
NOT_USED_BY = {
    "scene": {"d3d12", "image", "events", "platform/d3d12vk", "platform/dxgi"},
}

# Test folders not named after one source folder, and the level they stand at.
TEST_FOLDER_LEVELS = {
    "data": "engine",  # the demo's own files in data/, read the way the program reads them
    "bench": "engine",  # the benchmarks' pieces, which start the whole program
    "support": "platform/win32",  # helpers for the tests of every folder; they use nothing of the project
}

SOURCE_EXTENSIONS = (".h", ".hpp", ".cpp", ".cc", ".c", ".inl")
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')


def platform_closure(piece):
    """The platform pieces that `piece` may use, itself included."""
    seen = {piece}
    todo = [piece]
    while todo:
        for used in PLATFORM_USES.get(todo.pop(), ()):
            if used not in seen:
                seen.add(used)
                todo.append(used)
    return seen


def level_index(unit):
    return LAYERS.index(unit.split("/")[0])


def allowed(user, used):
    """Whether the unit `user` ("logic", "platform/dxgi", or "platform" for the whole layer) may use `used`."""
    if user == used:
        return True
    if used in NOT_USED_BY.get(user, ()):
        return False
    user_top, used_top = user.split("/")[0], used.split("/")[0]
    if user_top == "platform" and used_top == "platform":
        if user == "platform":
            return True
        if used == "platform":
            return False
        return used.split("/")[1] in platform_closure(user.split("/")[1])
    return level_index(used) > level_index(user)


def known_unit(unit):
    top = unit.split("/")[0]
    if top not in LAYERS:
        return False
    if top == "platform" and "/" in unit:
        return unit.split("/")[1] in PLATFORM_USES
    return True


def unit_of_source(parts):
    """The unit a repository-relative path (as parts) belongs to, or None outside the layered folders."""
    if not parts or parts[0] not in LAYERS:
        return None
    if parts[0] == "platform" and len(parts) > 2:
        return "platform/" + parts[1]
    return parts[0]


def unit_of_test(parts):
    """The unit a path under tests/ stands for: tests/<folder> tests that folder."""
    if len(parts) < 3:
        return None
    folder = parts[1]
    if folder in LAYERS:
        return unit_of_source(parts[1:]) if folder == "platform" else folder
    return TEST_FOLDER_LEVELS.get(folder, "?" + folder)


def unit_of_path(parts):
    if parts and parts[0] == "tests":
        return unit_of_test(parts)
    return unit_of_source(parts)


def included_unit(root, file_dir, target):
    """The unit an include names, or None when it names nothing in the layered folders (same-folder
    headers, system and package headers)."""
    if "/" not in target:
        return None
    local = os.path.normpath(os.path.join(file_dir, target))
    if target.startswith(".") and os.path.exists(os.path.join(root, local)):
        path = local
    else:
        path = os.path.normpath(target)
    parts = path.split(os.sep)
    if parts[0] == "tests" or parts[0] in LAYERS:
        return unit_of_path(parts)
    if os.path.isdir(os.path.join(root, parts[0])):
        return "?" + parts[0]
    return None


def source_files(root):
    folders = [f for f in LAYERS if os.path.isdir(os.path.join(root, f))]
    folders.append("tests")
    for folder in folders:
        for directory, _, files in os.walk(os.path.join(root, folder)):
            for name in sorted(files):
                if name.endswith(SOURCE_EXTENSIONS):
                    yield os.path.relpath(os.path.join(directory, name), root)


def check_includes(root):
    problems = []
    for path in source_files(root):
        user = unit_of_path(path.split(os.sep))
        if user is None:
            continue
        if user.startswith("?"):
            problems.append(
                "%s: tests/%s has no level: name the test folder after the folder it tests" % (path, user[1:]))
            continue
        with open(os.path.join(root, path), encoding="utf-8", errors="replace") as source:
            for number, line in enumerate(source, 1):
                match = INCLUDE.match(line)
                if not match:
                    continue
                used = included_unit(root, os.path.dirname(path), match.group(1))
                if used is None:
                    continue
                if used.startswith("?") or not known_unit(used):
                    problems.append('%s:%d: %s -> %s is no layer (#include "%s")' %
                                    (path, number, user, used.lstrip("?"), match.group(1)))
                elif not allowed(user, used):
                    problems.append('%s:%d: %s -> %s points upwards (#include "%s")' %
                                    (path, number, user, used, match.group(1)))
    return problems


def cmake_commands(text, command):
    """(line, arguments) of every call of `command` in a CMake file."""
    for match in re.finditer(r"\b%s\s*\(([^)]*)\)" % command, text):
        line = text.count("\n", 0, match.start()) + 1
        arguments = re.sub(r"#[^\n]*", "", match.group(1)).split()
        yield line, arguments


def cmake_files(root):
    for folder in [f for f in LAYERS if os.path.isdir(os.path.join(root, f))] + ["tests"]:
        for directory, _, files in os.walk(os.path.join(root, folder)):
            if "CMakeLists.txt" in files:
                yield os.path.relpath(os.path.join(directory, "CMakeLists.txt"), root)


def check_links(root):
    """Library links against the same table: add_library names each folder's targets."""
    texts = {path: open(os.path.join(root, path), encoding="utf-8").read() for path in cmake_files(root)}
    unit_of_target = {}
    for path, text in texts.items():
        unit = unit_of_path(path.split(os.sep))
        for _, arguments in cmake_commands(text, "add_library"):
            if arguments and unit and not unit.startswith("?"):
                unit_of_target[arguments[0]] = unit
    problems = []
    for path, text in texts.items():
        user = unit_of_path(path.split(os.sep))
        if user is None or user.startswith("?"):
            continue
        links = [(line, arguments[1:]) for line, arguments in cmake_commands(text, "target_link_libraries")]
        for line, arguments in cmake_commands(text, "skyvale_add_test"):
            if "LIBS" in arguments:
                links.append((line, arguments[arguments.index("LIBS") + 1:]))
        for line, arguments in links:
            for target in arguments:
                used = unit_of_target.get(target)
                if used and not allowed(user, used):
                    problems.append("%s:%d: %s -> %s points upwards (links %s)" % (path, line, user, used, target))
    return problems


# Edges whose answer follows from the table; a mistake in reading the table shows here first.
TABLE_CASES = [
    ("engine", "logic", True),
    ("logic", "app", True),
    ("app", "logic", False),
    ("d3d12", "app", False),
    ("render", "scene", True),
    ("scene", "render", False),
    ("scene", "math", True),
    ("scene", "events", False),
    ("scene", "d3d12", False),
    ("image", "platform/win32", True),
    ("math", "events", False),
    ("platform/win32", "platform/dxgi", False),
    ("platform/dxgi", "platform/win32", True),
    ("platform/dxgi", "platform/d3d12vk", True),
    ("platform/d3d12vk", "platform/dxgi", False),
    ("platform/mci", "platform/cpu", False),
    ("platform/cpu", "math", False),
    ("platform", "platform/dxgi", True),
    ("platform", "events", False),
]


def check_table():
    return ["table: %s -> %s should be %s" % (user, used, "allowed" if expected else "refused")
            for user, used, expected in TABLE_CASES if allowed(user, used) != expected]


def main():
    root = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), ".."))
    problems = check_table() + check_includes(root) + check_links(root)
    for problem in problems:
        print(problem)
    if problems:
        print("%d dependency edge(s) outside the layering table" % len(problems))
        return 1
    print("layering: every include and link points downwards")
    return 0


if __name__ == "__main__":
    sys.exit(main())
