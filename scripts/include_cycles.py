#!/usr/bin/env python3
"""Counts include cycles between the folders of each layer.

A layer's folders are its first-level subfolders; folder A depends on folder B
when a file under A has `#include "LAYER/B/..."`. For each layer it prints the
number of folders, the elementary cycles of that folder graph, the folder pairs
that include each other directly and the largest knot (strongly connected
component). Run from the repository root or pass it as the argument.
"""
import os
import re
import sys

LAYERS = ["core/foundation", "core/parse", "app/foundation", "reader/engine", "mindmap", "reader/window", "shell"]
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')


def folder_graph(root, layer):
    base = os.path.join(root, layer)
    edges = {}
    for folder, _, files in os.walk(base):
        rel = os.path.relpath(folder, base)
        if rel == ".":
            continue
        source = rel.split(os.sep)[0]
        targets = edges.setdefault(source, set())
        for name in files:
            with open(os.path.join(folder, name), errors="replace") as text:
                for line in text:
                    match = INCLUDE.match(line)
                    if match and match.group(1).startswith(layer + "/"):
                        target = match.group(1)[len(layer) + 1:].split("/")[0]
                        if target != source and os.path.isdir(os.path.join(base, target)):
                            targets.add(target)
    return edges


def elementary_cycles(edges):
    # Each cycle is counted once, from its smallest folder.
    order = sorted(edges)
    count = 0
    for start in order:
        def walk(node, seen):
            nonlocal count
            for nxt in edges.get(node, ()):
                if nxt == start:
                    count += 1
                elif nxt > start and nxt not in seen:
                    seen.add(nxt)
                    walk(nxt, seen)
                    seen.remove(nxt)
        walk(start, {start})
    return count


def largest_knot(edges):
    reach = {}
    for start in edges:
        seen, stack = set(), [start]
        while stack:
            for nxt in edges.get(stack.pop(), ()):
                if nxt not in seen:
                    seen.add(nxt)
                    stack.append(nxt)
        reach[start] = seen
    knots = [{start} | {other for other in reach[start] if start in reach.get(other, ())} for start in edges]
    biggest = max(knots, key=len, default=set())
    return sorted(biggest) if len(biggest) > 1 else []


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else "."
    print(f"{'layer':<16} {'folders':>7} {'cycles':>6} {'knot':>4}  pairs that include each other")
    for layer in LAYERS:
        edges = folder_graph(root, layer)
        pairs = sorted(f"{a}<->{b}" for a in edges for b in edges[a] if a < b and a in edges.get(b, ()))
        knot = largest_knot(edges)
        print(f"{layer:<16} {len(edges):>7} {elementary_cycles(edges):>6} {len(knot):>4}  {' '.join(pairs)}")
        if knot:
            print(f"{'':<16} knot: {' '.join(knot)}")


if __name__ == "__main__":
    main()
