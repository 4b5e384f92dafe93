#!/usr/bin/env python3
"""Checks the includes of src/ against the folder order in src/layers.txt.

    check_layers.py [--graph] SRC_DIR [LAYERS_FILE]

Every #include "..." of a .h or .cpp file under SRC_DIR (and every <...>
that names a file of SRC_DIR) must name a file of its own folder or of a
folder below it in the order; a backend folder includes only itself and the
folder it is a backend of, and nothing includes a backend.
Within an editor folder (above the lowest), files that include each other in a
ring must be listed together as one concept. Each offence is printed as
FILE:LINE with the reason; the exit status is 1 when there is one. --graph
prints which folder includes which instead.
"""
import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s*(?:"([^"]+)"|<([^>]+)>)')


class Layers:
    def __init__(self, path):
        self.path = path
        self.rank = {}        # folder -> position in the order, lowest 0
        self.backends = {}    # backend folder -> the folder it is a backend of
        self.concepts = []    # sets of modules allowed to include each other
        with open(path, encoding="utf-8") as f:
            for number, line in enumerate(f, 1):
                words = line.split("#", 1)[0].split()
                if not words:
                    continue
                if words[0] == "backend" and len(words) == 3:
                    self.backends[words[1]] = words[2]
                elif words[0] == "concept" and len(words) >= 3:
                    self.concepts.append(frozenset(words[1:]))
                elif len(words) == 1:
                    self.rank[words[0]] = len(self.rank)
                else:
                    sys.exit(f"{path}:{number}: not a folder, backend or concept line")

    def known(self, folder):
        return folder in self.rank or folder in self.backends

    def below(self, folder):
        """The folders a file of this folder may include, lowest first."""
        if folder in self.backends:
            return [self.backends[folder]]
        return [f for f, r in sorted(self.rank.items(), key=lambda item: item[1]) if r < self.rank[folder]]

    def allows(self, folder, target):
        if folder == target:
            return True
        if target in self.backends or folder in self.backends:
            return self.backends.get(folder) == target
        return self.rank[target] < self.rank[folder]


def folder_of(path):
    folder = os.path.dirname(path)
    return folder if folder else "."


def module_of(path):
    return os.path.splitext(path)[0]


def read_includes(src):
    """(file, line number, included file), paths relative to src."""
    found = []
    for directory, folders, files in os.walk(src):
        folders.sort()
        for name in sorted(files):
            if not name.endswith((".h", ".cpp")):
                continue
            path = os.path.relpath(os.path.join(directory, name), src)
            with open(os.path.join(src, path), encoding="utf-8", errors="replace") as f:
                for number, line in enumerate(f, 1):
                    match = INCLUDE.match(line)
                    if not match:
                        continue
                    target = match.group(1) or match.group(2)
                    if match.group(2) and not os.path.exists(os.path.join(src, target)):
                        continue  # a system header; <...> of a file of src/ counts as "..." does
                    beside = os.path.normpath(os.path.join(os.path.dirname(path), target))
                    if not os.path.exists(os.path.join(src, target)) and os.path.exists(os.path.join(src, beside)):
                        target = beside
                    found.append((path, number, os.path.normpath(target)))
    return found


def rings(edges):
    """The strongly connected components of more than one node (Tarjan)."""
    index, low, stack, on_stack, result = {}, {}, [], set(), []

    def visit(node):
        index[node] = low[node] = len(index)
        stack.append(node)
        on_stack.add(node)
        for other in sorted(edges.get(node, ())):
            if other not in index:
                visit(other)
                low[node] = min(low[node], low[other])
            elif other in on_stack:
                low[node] = min(low[node], index[other])
        if low[node] == index[node]:
            ring = set()
            while True:
                member = stack.pop()
                on_stack.discard(member)
                ring.add(member)
                if member == node:
                    break
            if len(ring) > 1:
                result.append(frozenset(ring))

    for node in sorted(edges):
        if node not in index:
            visit(node)
    return result


def check(src, layers):
    offences = []
    includes = read_includes(src)
    module_edges, where = {}, {}
    for path, number, target in includes:
        folder, to = folder_of(path), folder_of(target)
        at = f"{os.path.join(os.path.basename(os.path.normpath(src)), path)}:{number}"
        if not os.path.exists(os.path.join(src, target)):
            offences.append(f'{at}: includes "{target}", which is not in src/')
            continue
        if not layers.known(folder):
            offences.append(f"{at}: the folder {folder} is not in {layers.path}")
            continue
        if not layers.known(to):
            offences.append(f'{at}: includes "{target}": the folder {to} is not in {layers.path}')
            continue
        if not layers.allows(folder, to):
            below = layers.below(folder)
            may = f"only {', '.join(below)}" if below else "no other folder"
            offences.append(f'{at}: includes "{target}": {folder} may include {may}')
            continue
        a, b = module_of(path), module_of(target)
        if folder == to and a != b and layers.rank.get(folder, 0) > 0:
            module_edges.setdefault(a, set()).add(b)
            where.setdefault((a, b), at)
    for ring in rings(module_edges):
        if ring in layers.concepts:
            continue
        members = sorted(ring)
        lines = sorted(where[(a, b)] for a in members for b in module_edges.get(a, ()) if b in ring)
        offences.append(f"{lines[0]}: {', '.join(members)} include each other and are not one concept in "
                        f"{layers.path} (the ring's includes: {'; '.join(lines)})")
    return offences, includes


def print_graph(includes):
    graph = {}
    for path, _, target in includes:
        folder, to = folder_of(path), folder_of(target)
        if folder != to:
            graph.setdefault(folder, set()).add(to)
    for folder in sorted(graph):
        print(f"{folder} -> {' '.join(sorted(graph[folder]))}")


def main(arguments):
    graph = "--graph" in arguments
    arguments = [a for a in arguments if a != "--graph"]
    if not 1 <= len(arguments) <= 2:
        sys.exit(__doc__)
    src = arguments[0]
    layers = Layers(arguments[1] if len(arguments) == 2 else os.path.join(src, "layers.txt"))
    offences, includes = check(src, layers)
    if graph:
        print_graph(includes)
        return 0
    for offence in offences:
        print(offence)
    if offences:
        print(f"{len(offences)} include(s) against the order in {layers.path}")
        return 1
    print(f"{len(includes)} includes follow the order in {layers.path}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
