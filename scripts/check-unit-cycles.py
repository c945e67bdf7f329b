#!/usr/bin/env python3
"""Lists the circles between units over the #include lines of the product sources.

A unit is a header and the source file of the same name beside it (Foo.h with Foo.cpp); a
file with no partner is a unit of its own. Unit A depends on unit B when any file of A
includes B's header. A circle is a set of two or more units each of which reaches every
other through such includes: a change to one of them rebuilds all, and none can be
understood, tested or moved without the others.

Usage: scripts/check-unit-cycles.py [REPOSITORY_ROOT]   (ctest runs it as "UnitCycleCheck")
Exit 0 when there is no circle, 1 with one line per circle otherwise.
"""
import os
import re
import sys

PRODUCT_DIRS = ("platform", "statement", "app", "spreadsheet")
SOURCE_ENDINGS = (".h", ".hpp", ".cpp", ".inc", ".def")
INCLUDE_RE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.M)


def product_files(root):
    for top in PRODUCT_DIRS:
        for folder, _, names in os.walk(os.path.join(root, top)):
            for name in names:
                if name.endswith(SOURCE_ENDINGS):
                    yield os.path.relpath(os.path.join(folder, name), root)


def unit_of(path):
    return os.path.splitext(path)[0]


def resolve(root, including, target):
    """The repository path an include names: from the root, else beside the including file."""
    for candidate in (target, os.path.join(os.path.dirname(including), target)):
        path = os.path.normpath(candidate)
        if os.path.isfile(os.path.join(root, path)):
            return path
    return None


def unit_graph(root):
    edges = {}
    for path in product_files(root):
        unit = unit_of(path)
        edges.setdefault(unit, set())
        with open(os.path.join(root, path), encoding="utf-8", errors="replace") as source:
            text = source.read()
        for target in INCLUDE_RE.findall(text):
            resolved = resolve(root, path, target)
            if resolved is None:
                continue
            other = unit_of(resolved)
            if other != unit:
                edges[unit].add(other)
    return edges


def strong_components(edges):
    """Tarjan's algorithm, iterative so that a long include chain cannot exhaust the stack."""
    index, low, on_stack, stack, components = {}, {}, set(), [], []
    counter = 0
    for start in sorted(edges):
        if start in index:
            continue
        work = [(start, iter(sorted(edges.get(start, ()))))]
        index[start] = low[start] = counter
        counter += 1
        stack.append(start)
        on_stack.add(start)
        while work:
            node, children = work[-1]
            advanced = False
            for child in children:
                if child not in index:
                    index[child] = low[child] = counter
                    counter += 1
                    stack.append(child)
                    on_stack.add(child)
                    work.append((child, iter(sorted(edges.get(child, ())))))
                    advanced = True
                    break
                if child in on_stack:
                    low[node] = min(low[node], index[child])
            if advanced:
                continue
            work.pop()
            if work:
                parent = work[-1][0]
                low[parent] = min(low[parent], low[node])
            if low[node] == index[node]:
                component = []
                while True:
                    member = stack.pop()
                    on_stack.discard(member)
                    component.append(member)
                    if member == node:
                        break
                if len(component) > 1:
                    components.append(sorted(component))
    return components


def main():
    root = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else
                           os.path.join(os.path.dirname(__file__), ".."))
    circles = strong_components(unit_graph(root))
    for circle in sorted(circles):
        print("circle of %d units: %s" % (len(circle), " <-> ".join(circle)), file=sys.stderr)
    if circles:
        print("%d circle(s) between units; split what both sides need into a header of its own"
              % len(circles), file=sys.stderr)
        return 1
    print("units: no circle between them")
    return 0


if __name__ == "__main__":
    sys.exit(main())
