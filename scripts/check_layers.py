#!/usr/bin/env python3
"""Checks that the libraries of src/ link only downwards.

Usage: scripts/check_layers.py [build-dir]   (default: build, configured)

Asks CMake for the build's target graph (cmake --graphviz) and checks every link between our own
libraries against the order below, lowest first: a library may link only libraries of a lower
rank. The logic libraries must not link Qt Widgets, OpenGL, SoQt or a library of widgets of ours
themselves (the libraries below them may still carry widgets of their own). Every library that
src/ declares must have a rank here, so that a new one is placed on purpose. Exits 1 and names
each link that goes the wrong way.
"""
import pathlib
import re
import subprocess
import sys
import tempfile

# Lowest first. Libraries on one line share a rank and must not link each other.
ORDER = [
    ["kmx", "corvanta_common"],
    ["corvanta_widgets", "corvanta_appcore"],
    ["corvanta_geometry"],
    ["corvanta_machineconfig"],
    ["corvanta_tools", "corvanta_sharedmethods"],
    ["corvanta_machinescene"],
    ["corvanta_fixtures"],
    ["corvanta_machinehub"],
    ["corvanta_gcode"],
    ["corvanta_machineui", "corvanta_fixtureui", "corvanta_controller"],
    ["corvanta_programitems"],
    ["corvanta_programtree"],
    ["corvanta_programui"],
    ["corvanta_program"],
    ["corvanta_configeditor"],
    ["corvanta_startup", "corvanta_resources"],
    ["corvanta_mainwindow"],
    ["corvanta"],
]

# Logic: no widgets linked by the library itself.
LOGIC = {"kmx", "corvanta_geometry", "corvanta_machineconfig", "corvanta_gcode",
         "corvanta_programitems"}
WIDGET_LIBRARIES = {"Qt5::Widgets", "Qt5::OpenGL", "SoQt::SoQt", "corvanta_widgets",
                    "corvanta_machineui", "corvanta_fixtureui", "corvanta_controller",
                    "corvanta_programtree", "corvanta_programui", "corvanta_program",
                    "corvanta_configeditor", "corvanta_mainwindow"}


def declared_libraries(root):
    names = set()
    for cmake in (root / "src").rglob("CMakeLists.txt"):
        text = cmake.read_text()
        names.update(re.findall(r"add_(?:library|executable)\(\s*([A-Za-z0-9_]+)\s+(?!ALIAS)",
                                text))
    return names


def target_graph(build):
    with tempfile.TemporaryDirectory() as folder:
        dot = pathlib.Path(folder) / "targets.dot"
        subprocess.run(["cmake", f"--graphviz={dot}", str(build)], check=True,
                       stdout=subprocess.DEVNULL)
        text = dot.read_text()
    labels = dict(re.findall(r'"(node\d+)" \[ label = "([^"]+)"', text))
    edges = {}
    for source, target in re.findall(r'"(node\d+)" -> "(node\d+)"', text):
        edges.setdefault(labels[source], set()).add(labels[target])
    return edges


def main():
    root = pathlib.Path(__file__).resolve().parent.parent
    build = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else root / "build").resolve()
    rank = {name: index for index, names in enumerate(ORDER) for name in names}
    problems = []
    for name in sorted(declared_libraries(root) - rank.keys()):
        problems.append(f"{name}: declared in src/ but has no rank in {pathlib.Path(__file__).name}")
    edges = target_graph(build)
    checked = 0
    for source in sorted(rank):
        for target in sorted(edges.get(source, ())):
            if source in LOGIC and target in WIDGET_LIBRARIES:
                problems.append(f"{source} -> {target}: a logic library links widgets")
            if target not in rank:
                continue
            checked += 1
            if rank[target] >= rank[source]:
                problems.append(f"{source} -> {target}: links a library of its own or a higher rank")
    for problem in problems:
        print(problem)
    print(f"links between our libraries checked={checked} wrong={len(problems)}")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
