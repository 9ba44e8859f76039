#!/usr/bin/env bash
# Fails on an include that goes up a layer (scripts/layers.txt lists the
# layers lowest first). Usage: check-layers.sh [SRC_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
src=${1:-src}
exec python3 - "$src" scripts/layers.txt <<'PY'
import os, re, sys
src, listing = sys.argv[1], sys.argv[2]
layers = [l.strip() for l in open(listing) if l.strip() and not l.startswith('#')]
rank = {name: i for i, name in enumerate(layers)}

def layer_of(path):
    # The longest listed folder that holds the path.
    parts = path.split('/')
    for n in range(len(parts) - 1, 0, -1):
        name = '/'.join(parts[:n])
        if name in rank:
            return name
    return None

include = re.compile(r'^\s*#\s*include\s+"([^"]+)"')
bad, unknown = [], set()
for root, _, files in os.walk(src):
    for f in files:
        if not f.endswith(('.h', '.cpp', '.c', '.inc')):
            continue
        full = os.path.join(root, f)
        rel = os.path.relpath(full, src)
        if '/' not in rel:
            continue  # the program entry sits above every layer
        mine = layer_of(rel)
        if mine is None:
            unknown.add(rel.split('/')[0])
            continue
        with open(full, encoding='utf-8', errors='replace') as text:
            for number, line in enumerate(text, 1):
                m = include.match(line)
                if not m or '/' not in m.group(1):
                    continue
                theirs = layer_of(m.group(1))
                if theirs is None:
                    continue  # a header outside src/ (or a sibling without a folder)
                if rank[theirs] > rank[mine]:
                    bad.append(f'{rel}:{number}: {mine} includes "{m.group(1)}" of the higher layer {theirs}')
for u in sorted(unknown):
    bad.append(f'{src}/{u}: folder missing from scripts/layers.txt')
if bad:
    print('\n'.join(bad))
    print(f'{len(bad)} upward include(s); the layers, lowest first, are in scripts/layers.txt')
    sys.exit(1)
print(f'layers: {len(layers)} checked, no upward include')
PY
