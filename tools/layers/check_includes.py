#!/usr/bin/env python3
"""Fails when product code includes a header across a layer the table in layers.txt does not allow.

Reads every C++ source and header under the product folders (tests/ and bench/ may include
anything), resolves each quoted or angled include that names a project folder, and prints one line
per forbidden edge: the file, the line, the include and the rule it breaks.
"""
import argparse
import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s*[<"]([^">]+)[">]')
SOURCES = ('.cpp', '.hpp', '.h', '.cc', '.inl')


def read_table(path):
    table = {}
    with open(path, encoding='utf-8') as f:
        for number, raw in enumerate(f, 1):
            line = raw.split('#', 1)[0].strip()
            if not line:
                continue
            if ':' not in line:
                raise SystemExit(f'{path}:{number}: expected "folder: allowed ..."')
            folder, allowed = line.split(':', 1)
            table[folder.strip()] = set(allowed.split())
    return table


def layer_of(relpath, table):
    top = relpath.split('/', 1)[0]
    return top if top in table else None


def resolve(include, source_rel, root, table):
    """The include's path from the root, or None when it is a system or library header."""
    first = include.split('/', 1)[0]
    if first in table:
        return os.path.normpath(include)
    # A path relative to the including file ("../screens/m_ui.hpp", "m_ui.hpp").
    candidate = os.path.normpath(os.path.join(os.path.dirname(source_rel), include))
    if not candidate.startswith('..') and os.path.isfile(os.path.join(root, candidate)):
        return candidate
    return None


def check(root, table):
    problems = []
    for folder in sorted(table):
        base = os.path.join(root, folder)
        for dirpath, dirnames, filenames in os.walk(base):
            dirnames.sort()
            for name in sorted(filenames):
                if not name.endswith(SOURCES):
                    continue
                path = os.path.join(dirpath, name)
                rel = os.path.relpath(path, root).replace(os.sep, '/')
                here = layer_of(rel, table)
                with open(path, encoding='utf-8', errors='replace') as f:
                    for number, line in enumerate(f, 1):
                        m = INCLUDE.match(line)
                        if not m:
                            continue
                        target = resolve(m.group(1), rel, root, table)
                        if target is None:
                            continue
                        there = layer_of(target.replace(os.sep, '/'), table)
                        if there is None or there == here or there in table[here]:
                            continue
                        allowed = ', '.join(sorted(table[here])) or 'nothing above it'
                        problems.append(f'{rel}:{number}: includes "{m.group(1)}": {here} may include {allowed}, not {there}')
    return problems


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument('--root', default=os.path.normpath(os.path.join(here, '..', '..')))
    parser.add_argument('--table', default=os.path.join(here, 'layers.txt'))
    args = parser.parse_args()
    problems = check(args.root, read_table(args.table))
    for p in problems:
        print(p)
    if problems:
        print(f'{len(problems)} include(s) break the layers in {os.path.relpath(args.table, args.root)}')
        return 1
    print('includes follow the layers')
    return 0


if __name__ == '__main__':
    sys.exit(main())
