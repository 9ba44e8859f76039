#!/usr/bin/env python3
"""The include layering of src/, checked against the build's library graph.

Usage: check_layers.py GRAPH_FILE SRC_DIR

GRAPH_FILE is written by CMake when the build is generated
(sq_write_library_graph in cmake/SqTargets.cmake): one line per target defined
in src/CMakeLists.txt, "target|folders|links|public links", the links being
CMake's own LINK_LIBRARIES and INTERFACE_LINK_LIBRARIES.

The rules:
- Every source or header file of src/ belongs to the one target that names its
  folder (sq_library's folder and SUBDIRS; a headers-only folder gets an
  sq_library line too). A folder is not inherited: src/tactical/hud belongs to
  sq_tactical_hud, never to a library of src/tactical.
- A file includes headers of its own library and of the libraries its library
  links itself. A header reached only through another library's public links
  does not count: a library names every library it uses.
- A library links only libraries whose headers its files include, so the graph
  says what the code uses and no more.
- The library graph has no cycle, so "lower" and "higher" mean something: an
  include of a library that links the includer (directly or not) is reported
  as an upward include, any other include of an unlinked library as one across
  unlinked libraries.
- Only files of src/platform/ include the headers of SDL, OpenGL/epoxy, OpenAL,
  FFmpeg, ENet, FreeType, fontconfig, libjpeg, zlib or X11, and only platform
  libraries link them.
"""
import os
import re
import sys

SOURCE_SUFFIXES = ('.h', '.hpp', '.cpp', '.cc', '.c', '.inc')

# The outside libraries only the platform layer may touch: include patterns
# (quoted or angled) and the CMake targets that bring them.
PLATFORM_ONLY_HEADERS = [
    (re.compile(r'^(SDL2?/|SDL[\w.]*\.h$)'), 'SDL'),
    (re.compile(r'^(epoxy|GL|GLES\d*|EGL|KHR)/'), 'OpenGL'),
    (re.compile(r'^(AL|al)/'), 'OpenAL'),
    (re.compile(r'^lib(av|sw)\w*/'), 'FFmpeg'),
    (re.compile(r'^enet/'), 'ENet'),
    (re.compile(r'^(ft2build\.h$|freetype2?/)'), 'FreeType'),
    (re.compile(r'^fontconfig/'), 'fontconfig'),
    (re.compile(r'^(jpeglib|jerror|jconfig|jmorecfg|turbojpeg)\.h$'), 'libjpeg'),
    (re.compile(r'^(zlib|zconf)\.h$'), 'zlib'),
    (re.compile(r'^X11/'), 'X11'),
]
PLATFORM_ONLY_TARGETS = re.compile(
    r'^(PkgConfig::(SDL2|EPOXY|OPENAL|FFMPEG|ENET|FREETYPE|FONTCONFIG)|SDL2::\w+|OpenGL::\w+|OpenAL::\w+'
    r'|JPEG::JPEG|ZLIB::ZLIB|X11::\w+|Freetype::Freetype|Fontconfig::Fontconfig)$')
PLATFORM_FOLDER = 'platform'

INCLUDE = re.compile(r'^\s*#\s*include\s*(?:"([^"]+)"|<([^>]+)>|(FT_\w+))')
LINK_ONLY = re.compile(r'^\$<LINK_ONLY:(.*)>$')


def read_graph(path):
    """{target: (folders, direct links, public links)} of the targets of src/."""
    graph = {}
    with open(path, encoding='utf-8') as text:
        for number, line in enumerate(text, 1):
            line = line.rstrip('\n')
            if not line or line.startswith('#'):
                continue
            fields = line.split('|')
            if len(fields) != 4:
                sys.exit(f'{path}:{number}: expected "target|folders|links|public links"')
            name, folders, links, public = fields
            # A private link of a static library reaches its users as
            # $<LINK_ONLY:x>: linked, but none of their business.
            public = [p for p in public.split() if not LINK_ONLY.match(p)]
            graph[name] = (folders.split(), links.split(), public)
    return graph


def in_platform(rel):
    return rel == PLATFORM_FOLDER or rel.startswith(PLATFORM_FOLDER + '/')


def main():
    graph_path, src = sys.argv[1], sys.argv[2]
    graph = read_graph(graph_path)
    bad = []

    owner = {}
    for name, (folders, _, _) in graph.items():
        for folder in folders:
            folder = os.path.normpath(folder)
            if folder in owner:
                bad.append(f'{src}/{folder}: claimed by both {owner[folder]} and {name}')
            owner[folder] = name
    # Only the targets of src/ take part; outside targets (Threads, imported
    # libraries) are leaves.
    links = {name: [l for l in direct if l in graph] for name, (_, direct, _) in graph.items()}

    # Everything a target reaches through its links, itself excluded.
    reach = {}

    def reached(name, path=()):
        if name in reach:
            return reach[name]
        if name in path:
            cycle = ' -> '.join(path[path.index(name):] + (name,))
            bad.append(f'link cycle: {cycle}')
            return set()
        out = set()
        for dep in links[name]:
            out.add(dep)
            out |= reached(dep, path + (name,))
        reach[name] = out
        return out

    for name in graph:
        reached(name)

    for name, (folders, direct, _) in graph.items():
        if all(in_platform(os.path.normpath(f)) for f in folders):
            continue
        for dep in direct:
            if PLATFORM_ONLY_TARGETS.match(dep):
                bad.append(f'{name} links {dep}: only the platform libraries (src/{PLATFORM_FOLDER}/) link it')

    used = {name: set() for name in graph}
    unowned = set()
    for root, dirs, files in os.walk(src):
        dirs.sort()
        for f in sorted(files):
            if not f.endswith(SOURCE_SUFFIXES):
                continue
            full = os.path.join(root, f)
            rel = os.path.relpath(full, src)
            folder = os.path.dirname(rel) or '.'
            mine = owner.get(folder)
            if mine is None:
                unowned.add(folder)
                continue
            with open(full, encoding='utf-8', errors='replace') as text:
                lines = list(text)
            for number, line in enumerate(lines, 1):
                m = INCLUDE.match(line)
                if not m:
                    continue
                quoted, angled, macro = m.groups()
                named = quoted or angled or macro
                where = f'{rel}:{number}'
                if not in_platform(rel):
                    for pattern, library in PLATFORM_ONLY_HEADERS:
                        if macro or pattern.match(named):
                            library = 'FreeType' if macro else library
                            bad.append(f'{where}: includes {library} ({named}); only src/{PLATFORM_FOLDER}/ may')
                            break
                if not quoted:
                    continue
                # As the compiler looks: beside the file first, then from src/.
                beside = os.path.normpath(os.path.join(os.path.dirname(rel), quoted))
                header = beside if os.path.isfile(os.path.join(src, beside)) else os.path.normpath(quoted)
                if header.startswith('..'):
                    continue  # outside src/
                theirs = owner.get(os.path.dirname(header) or '.')
                if theirs is None or theirs == mine:
                    continue  # a header outside src/, or of the file's own library
                used[mine].add(theirs)
                if theirs in links[mine]:
                    continue
                if mine in reach[theirs]:
                    bad.append(f'{where}: upward include: {mine} includes "{quoted}" of {theirs}, which is above it '
                               f'({theirs} links {mine})')
                elif theirs in reach[mine]:
                    bad.append(f'{where}: {mine} includes "{quoted}" of {theirs} without linking it '
                               f'(only through another library)')
                else:
                    bad.append(f'{where}: {mine} includes "{quoted}" of {theirs}, which it does not link')

    for folder in sorted(unowned):
        bad.append(f'{src}/{folder}: no library holds this folder (an sq_library line in src/CMakeLists.txt)')
    for name in graph:
        for dep in links[name]:
            if dep not in used[name]:
                bad.append(f'{name} links {dep} but none of its files includes a header of it')

    if bad:
        print('\n'.join(bad))
        print(f'{len(bad)} layering fault(s); the rules are in scripts/check_layers.py, '
              f'the links in src/CMakeLists.txt')
        sys.exit(1)
    print(f'layers: {len(graph)} targets of src/, every include follows a link, every link is used')


if __name__ == '__main__':
    main()
