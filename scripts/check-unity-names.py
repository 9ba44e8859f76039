#!/usr/bin/env python3
"""Lists what keeps the source files of one target from being compiled as one.

A unity (jumbo) build (-DCMAKE_UNITY_BUILD=ON) compiles the .cpp files of a
target in batches, each batch one translation unit. What a file keeps to
itself then meets the files after it in its batch, and which files share a
batch shifts whenever a file is added. This script therefore checks every
pair of files of a target, not today's batches:

  name      an internal name (anonymous namespace, `static`, a const or
            constexpr namespace variable, a class, enum, enumerator or alias
            defined in a .cpp) defined in more than one file of one target;
            two aliases or namespace aliases of the same text are allowed.
  header    an internal name of a file that is also declared, in the same
            namespace, by a project header some file of the target
            includes: merged with a later file that uses the header's name,
            the two are ambiguous or the call may pick the other one.
  using     a file-scope `using namespace X;` while X declares a name that
            the target also declares elsewhere in the nominating scope: it
            makes that name ambiguous for every later file of the batch (a
            `using X::name;` of the same name is the same entity, no clash).
  macro     a #define in a .cpp that the file does not #undef again.
  guard     a project header without #pragma once or an include guard.

The targets and their files come from CMake itself (its file API) in a
scratch configuration of the "default" and "fuzz" presets, so the globbed
folders and extra files of the CMake lists are followed as they are. A file
marked SKIP_UNITY_BUILD_INCLUSION is compiled on its own and not checked.
The scanner is a small tokenizer, not a compiler: it reads namespace-scope
declarations and skips function bodies and class members (which cannot
clash); conditional compilation is read as if every branch were taken, and
names made by macros (other than INSTANTIATE_TEST_SUITE_P) are not seen.
Names are compared without their namespace, which is stricter than the
compiler: rename rather than rely on the namespaces keeping two apart.

Usage:
  scripts/check-unity-names.py [--preset NAME ...] [--scratch DIR] [--target NAME ...]
Exits 1 when it finds something, 0 when the tree is clean. The scratch
configurations live under build-unity-names/ (--scratch) and are refreshed
on every run, a few seconds each; a preset that cannot be configured (the
fuzz preset without clang) is skipped with a warning.
"""
import argparse
import glob
import json
import os
import re
import subprocess
import sys
from collections import defaultdict

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
# Folders the project's quoted includes are resolved against, besides the
# including file's own folder.
INCLUDE_ROOTS = ["src", "tests", "tools", "bench"]

TOKEN = re.compile(
    r"""
    (?P<ws>[ \t\r\f\v]+|\\\n)
  | (?P<nl>\n)
  | (?P<comment>//[^\n]*|/\*.*?\*/)
  | (?P<raw>(?:u8|u|U|L)?R"(?P<delim>[^()\\ \n]{0,16})\(.*?\)(?P=delim)")
  | (?P<str>(?:u8|u|U|L)?"(?:\\.|[^"\\\n])*")
  | (?P<chr>(?:u8|u|U|L)?'(?:\\.|[^'\\\n])+')
  | (?P<num>\.?\d(?:[eEpP][+-]|[\w.]|'(?=\w))*)
  | (?P<id>[A-Za-z_]\w*)
  | (?P<punct>::|->|\.\.\.|[^\s\w])
""",
    re.S | re.X,
)

KEYWORDS_TYPE = {"class", "struct", "union", "enum"}
SPECIFIERS = {
    "static", "inline", "constexpr", "consteval", "constinit", "const", "volatile", "extern", "thread_local",
    "mutable", "virtual", "explicit", "friend", "typename", "unsigned", "signed", "long", "short", "noexcept",
}


class Decl:
    __slots__ = ("name", "kind", "path", "internal", "file", "line", "text")

    def __init__(self, name, kind, path, internal, file, line, text=""):
        self.name, self.kind, self.path, self.internal = name, kind, path, internal
        self.file, self.line, self.text = file, line, text


class Scan:
    """What one file declares at namespace scope."""

    def __init__(self, path):
        self.path = path
        self.decls = []  # Decl
        self.includes = []  # quoted include names
        self.macros = {}  # name -> line of the last #define not #undef'd after it
        self.directives = []  # (line, scope path, nominated name as written)
        self.guarded = False


def tokenize(text):
    """Tokens (kind, value, line) without comments; preprocessor lines come as
    ('pp', [tokens], line)."""
    out, line, at_line_start, pp = [], 1, True, None
    for m in TOKEN.finditer(text):
        kind = m.lastgroup
        value = m.group(kind) if kind != "delim" else m.group(0)
        if kind == "raw":
            kind = "str"
        if kind == "nl":
            if pp is not None:
                out.append(("pp", pp, pp_line))
                pp = None
            line += 1
            at_line_start = True
            continue
        newlines = m.group(0).count("\n")
        if kind in ("ws", "comment"):
            line += newlines
            continue
        if pp is not None:
            pp.append(value)
        elif at_line_start and value == "#":
            pp, pp_line = [], line
        else:
            out.append((kind, value, line))
        at_line_start = False
        line += newlines
    if pp is not None:
        out.append(("pp", pp, pp_line))
    return out


def skip_balanced(toks, i, open_, close):
    """Index after the token closing toks[i] (an opening bracket)."""
    depth = 0
    while i < len(toks):
        v = toks[i][1]
        if toks[i][0] == "punct":
            if v == open_:
                depth += 1
            elif v == close:
                depth -= 1
                if depth == 0:
                    return i + 1
        i += 1
    return i


def strip_prefix(stmt):
    """Drops template heads, attributes and __attribute__ from the front of a
    statement (a list of (kind, value, line))."""
    changed = True
    while changed and stmt:
        changed = False
        if stmt[0][1] == "template" and len(stmt) > 1 and stmt[1][1] == "<":
            stmt = stmt[skip_balanced(stmt, 1, "<", ">"):]
            changed = True
        elif stmt[0][1] == "[" and len(stmt) > 1 and stmt[1][1] == "[":
            stmt = stmt[skip_balanced(stmt, 0, "[", "]"):]
            changed = True
        elif stmt[0][1] in ("__attribute__", "alignas") and len(stmt) > 1 and stmt[1][1] == "(":
            stmt = stmt[skip_balanced(stmt, 1, "(", ")"):]
            changed = True
    return stmt


def top_level(stmt, stop_at_equals=True):
    """(index of the first top-level '(' or None, index of the first top-level
    '=' or None). Angle brackets count as brackets before the first '='."""
    depth = 0
    paren = equals = None
    skip_to = -1
    for i, (kind, v, _) in enumerate(stmt):
        if i < skip_to:
            continue
        if v == "operator" and kind == "id":
            # The operator's own symbol is no bracket and no '='.
            j = i + 1
            if j + 1 < len(stmt) and stmt[j][1] == "(" and stmt[j + 1][1] == ")":
                j += 2
            while j < len(stmt) and stmt[j][1] != "(":
                j += 1
            skip_to = j
            continue
        if kind != "punct":
            continue
        if v in ("(", "[", "<") and depth == 0 and v == "(" and paren is None:
            paren = i
        if v in ("(", "[", "<", "{"):
            depth += 1
        elif v in (")", "]", ">", "}"):
            depth = max(0, depth - 1)
        elif v == "=" and depth == 0:
            equals = i
            break
    if paren is not None and equals is not None and equals < paren:
        paren = None
    return paren, equals


def name_before(stmt, end):
    """The declared name just before stmt[end]: (name, qualified) or None."""
    j = end - 1
    if j < 0:
        return None
    if stmt[j][1] == ">":  # a template specialisation: not a new name
        return None
    if stmt[j][0] != "id":
        return None
    if stmt[j][1] == "operator" or (j >= 1 and stmt[j - 1][1] in ("operator", "~")):
        return None
    if any(t[1] == "operator" for t in stmt[:end]):
        return None
    qualified = j >= 1 and stmt[j - 1][1] == "::"
    return stmt[j][1], qualified


class Parser:
    def __init__(self, scan, text):
        self.scan = scan
        self.toks = tokenize(text)

    def run(self):
        scan, toks = self.scan, self.toks
        # Scope stack entries: (named path tuple, anonymous depth); pushes
        # happen only for namespaces and linkage blocks.
        stack = [((), 0)]
        stmt = []
        i = 0
        guard_candidate = None
        first_pp = True
        while i < len(toks):
            kind, v, line = toks[i]
            if kind == "pp":
                self.directive(v, line, first_pp)
                if first_pp and v[:1] == ["ifndef"] and len(v) > 1:
                    guard_candidate = v[1]
                elif guard_candidate and v[:1] == ["define"] and len(v) > 1 and v[1] == guard_candidate:
                    scan.guarded = True
                if v[:2] == ["pragma", "once"]:
                    scan.guarded = True
                first_pp = False
                i += 1
                continue
            first_pp = False
            if kind == "punct" and v == "{":
                pushed, i = self.open_brace(stack, stmt, i)
                if pushed is not False:
                    stmt = []
                if pushed:
                    stack.append(pushed)
                continue
            if kind == "punct" and v == "}":
                if len(stack) > 1:
                    stack.pop()
                stmt = []
                i += 1
                continue
            if kind == "punct" and v == ";":
                self.declaration(stack[-1], stmt)
                stmt = []
                i += 1
                continue
            stmt.append(toks[i])
            i += 1

    def directive(self, words, line, first):
        scan = self.scan
        if not words:
            return
        if words[0] == "include" and len(words) > 1 and words[1].startswith('"'):
            scan.includes.append(words[1].strip('"'))
        elif words[0] == "define" and len(words) > 1:
            scan.macros[words[1]] = line
        elif words[0] == "undef" and len(words) > 1:
            scan.macros.pop(words[1], None)

    def add(self, name, kind, scope, internal, line, text=""):
        path, anon = scope
        self.scan.decls.append(Decl(name, kind, path, internal or anon > 0, self.scan.path, line, text))

    def open_brace(self, stack, stmt, i):
        """Handles a '{' at namespace scope. Returns (scope to push, or False
        when the brace body was skipped and the statement goes on, or None
        when the statement ended with the body; next index)."""
        toks = self.toks
        scope = stack[-1]
        s = strip_prefix(stmt)
        words = [t[1] for t in s]
        if words and words[0] == "inline":
            words, s = words[1:], s[1:]
        if words and words[0] == "namespace":
            names = [w for w in words[1:] if w != "::" and not w.startswith("[")]
            if names:
                return (scope[0] + tuple(names), scope[1]), i + 1
            return (scope[0], scope[1] + 1), i + 1
        if len(words) == 2 and words[0] == "extern" and s[1][0] == "str":
            return (scope[0], scope[1]), i + 1
        end = skip_balanced(toks, i, "{", "}")
        paren, equals = top_level(s)
        type_at = None
        for j, w in enumerate(words):
            if (paren is not None and j >= paren) or (equals is not None and j >= equals):
                break
            if w in KEYWORDS_TYPE and s[j][0] == "id":
                type_at = j
                break
        if type_at is not None and equals is None and paren is None:
            is_enum = words[type_at] == "enum"
            j = type_at + 1
            if is_enum and j < len(words) and words[j] in ("class", "struct"):
                scoped = True
                j += 1
            else:
                scoped = False
            rest = strip_prefix(s[j:])
            if rest and rest[0][0] == "id" and not (len(rest) > 1 and rest[1][1] == "::"):
                kind = "enum" if is_enum else "class"
                self.add(rest[0][1], kind, scope, False, rest[0][2])
            if is_enum and not scoped:
                for name, line in self.enumerators(i, end):
                    self.add(name, "enumerator", scope, False, line)
            # `struct X {...} x;` goes on to its declarators.
            return False, end
        if paren is not None and equals is None:
            got = name_before(s, paren)
            head = [w for w in words[:paren - 1] if w not in SPECIFIERS]
            if got and not got[1] and head:
                static = "static" in words[:paren]
                self.add(got[0], "function", scope, static, s[paren - 1][2])
            return None, end
        # A brace initialiser: the statement goes on to its ';'.
        stmt.append(("punct", "{}", toks[i][2]))
        return False, end

    def enumerators(self, start, end):
        out, expect = [], True
        depth = 0
        for kind, v, line in self.toks[start + 1:end - 1]:
            if kind == "punct" and v in "([{<":
                depth += 1
            elif kind == "punct" and v in ")]}>":
                depth -= 1
            elif depth == 0 and v == ",":
                expect = True
            elif depth == 0 and expect and kind == "id":
                out.append((v, line))
                expect = False
        return out

    def declaration(self, scope, stmt):
        s = strip_prefix(stmt)
        if not s:
            return
        words = [t[1] for t in s]
        line = s[0][2]
        first = words[0]
        if first == "using":
            if len(words) > 1 and words[1] == "namespace":
                self.scan.directives.append((line, scope[0], "".join(words[2:])))
            elif len(words) > 2 and words[2] == "=":
                self.add(words[1], "alias", scope, True, line, " ".join(words[3:]))
            else:
                name = words[-1]
                if s[-1][0] == "id":
                    self.add(name, "using", scope, True, line, " ".join(words[1:]))
            return
        if first == "namespace" and "=" in words:
            self.add(words[1], "namespace alias", scope, True, line, "".join(words[3:]))
            return
        if first == "typedef":
            name = None
            if "(" in words:
                # typedef R (*Name)(args);
                k = words.index("(")
                inner = [w for w in words[k + 1:] if w not in ("*", "&")]
                if inner and re.match(r"[A-Za-z_]\w*$", inner[0]):
                    name = inner[0]
            elif s[-1][0] == "id":
                name = words[-1]
            if name:
                self.add(name, "alias", scope, True, line, " ".join(words[1:]))
            return
        if first in ("extern", "friend", "static_assert", "export", "module", "import"):
            return
        if first in KEYWORDS_TYPE or (first == "enum"):
            return  # a forward declaration
        if first == "INSTANTIATE_TEST_SUITE_P" and len(words) > 4:
            # Makes file-static functions named after the prefix and suite.
            self.add(words[2] + words[4], "test instantiation", scope, True, line)
            return
        if first.isupper() and len(words) > 1 and words[1] == "(":
            return  # a macro at namespace scope
        paren, equals = top_level(s)
        if paren is not None:
            got = name_before(s, paren)
            head = [w for w in words[:paren - 1] if w not in SPECIFIERS]
            if got and not got[1] and head:
                self.add(got[0], "function", scope, "static" in words[:paren], s[paren - 1][2])
            return
        # Variables: each declarator's name stands before its '=', '[', '{}' or end.
        segments, start, depth, angle, seen_eq = [], 0, 0, 0, False
        for j, (kind, v, _) in enumerate(s):
            if kind != "punct":
                continue
            if v in ("(", "[", "{"):
                depth += 1
            elif v in (")", "]", "}"):
                depth -= 1
            elif v == "<" and not seen_eq:
                angle += 1
            elif v == ">" and not seen_eq:
                angle -= 1
            elif v == "=" and depth == 0:
                seen_eq = True
            elif v == "," and depth == 0 and angle <= 0:
                segments.append(s[start:j])
                start, seen_eq = j + 1, False
        segments.append(s[start:])
        specs = None
        for n, seg in enumerate(segments):
            words = [t[1] for t in seg]
            end = len(seg)
            for j, w in enumerate(words):
                if w in ("=", "[", "{}"):
                    end = j
                    break
            got = name_before(seg, end)
            if not got or got[1]:
                return
            if n == 0:
                specs = words[:end - 1]
                if not specs or "inline" in specs:
                    return
                if "static" in specs or "constexpr" in specs:
                    internal = True
                elif "*" in specs:
                    internal = "const" in specs[len(specs) - specs[::-1].index("*"):]
                else:
                    internal = "const" in specs
            if internal or scope[1] > 0:
                self.add(got[0], "variable", scope, internal, seg[end - 1][2])


_scans = {}


def scan_file(path):
    path = os.path.normpath(path)
    if path not in _scans:
        scan = Scan(path)
        with open(path, encoding="utf-8", errors="replace") as f:
            Parser(scan, f.read()).run()
        _scans[path] = scan
    return _scans[path]


def resolve(include, from_file):
    for base in [os.path.dirname(from_file)] + [os.path.join(ROOT, r) for r in INCLUDE_ROOTS]:
        p = os.path.normpath(os.path.join(base, include))
        if os.path.isfile(p):
            return p
    return None


_closures = {}


def closure(path):
    """The project headers a file includes, directly or not."""
    if path in _closures:
        return _closures[path]
    seen, todo = set(), [path]
    while todo:
        p = todo.pop()
        for inc in scan_file(p).includes:
            q = resolve(inc, p)
            if q and q not in seen and q != path:
                seen.add(q)
                todo.append(q)
    _closures[path] = seen
    return seen


def configure(preset, scratch):
    build = os.path.join(scratch, preset)
    query = os.path.join(build, ".cmake", "api", "v1", "query")
    os.makedirs(query, exist_ok=True)
    open(os.path.join(query, "codemodel-v2"), "w").close()
    cmd = ["cmake", "--preset", preset, "-B", build, "-DCMAKE_UNITY_BUILD=ON"]
    done = subprocess.run(cmd, cwd=ROOT, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    if done.returncode != 0:
        sys.stderr.write(done.stdout[-2000:])
        sys.stderr.write(f"check-unity-names: configuring the {preset} preset failed; its targets are not checked\n")
        return None
    return build


def targets_of(build):
    """{target name: [source files merged into its unity batches]}."""
    reply = os.path.join(build, ".cmake", "api", "v1", "reply")
    index = sorted(glob.glob(os.path.join(reply, "index-*.json")))[-1]
    with open(index) as f:
        model = json.load(f)["reply"]["codemodel-v2"]["jsonFile"]
    with open(os.path.join(reply, model)) as f:
        config = json.load(f)["configurations"][0]
    out = {}
    for t in config["targets"]:
        with open(os.path.join(reply, t["jsonFile"])) as f:
            target = json.load(f)
        files = []
        for src in target.get("sources", []):
            path = src["path"]
            if src.get("isGenerated") or not path.endswith((".cpp", ".cc", ".cxx", ".c")):
                continue
            if "compileGroupIndex" in src:
                continue  # compiled on its own (SKIP_UNITY_BUILD_INCLUSION)
            files.append(os.path.normpath(os.path.join(ROOT, path)))
        if len(files) > 0:
            out[target["name"]] = files
    return out


def rel(p):
    return os.path.relpath(p, ROOT)


def nominated(directive_scope, written, known_paths):
    """The namespace path a using-directive names."""
    parts = tuple(x for x in written.lstrip(":").split("::") if x)
    if written.startswith("::"):
        return parts
    for k in range(len(directive_scope), -1, -1):
        cand = directive_scope[:k] + parts
        if cand in known_paths:
            return cand
    return parts


def check_target(name, files, problems):
    scans = [scan_file(f) for f in files]
    # name: internal names in more than one file.
    by_name = defaultdict(list)
    for sc in scans:
        seen = set()
        for d in sc.decls:
            if d.kind == "function" and not d.internal:
                continue  # an external function: the linker already keeps it unique
            if d.kind == "variable" and not d.internal:
                continue
            key = (d.name, d.kind in ("alias", "namespace alias", "using"), d.text)
            if (d.name, key) in seen:
                continue
            seen.add((d.name, key))
            by_name[d.name].append(d)
    for n, decls in sorted(by_name.items()):
        files_of = {d.file for d in decls}
        if len(files_of) < 2:
            continue
        same_alias = all(d.kind in ("alias", "namespace alias", "using") for d in decls) and len(
            {(d.kind, d.text) for d in decls}) == 1
        if same_alias:
            continue
        where = ", ".join(f"{rel(d.file)}:{d.line} ({d.kind})" for d in decls)
        problems.append(("name", name, f"'{n}' is defined in several files: {where}"))

    # Header names, by namespace path, of every header the target's files see.
    headers = set()
    for f in files:
        headers |= closure(f)
    declared = defaultdict(list)  # (path, name) -> [Decl]
    for h in sorted(headers):
        for d in scan_file(h).decls:
            declared[(d.path, d.name)].append(d)
    for sc in scans:
        for d in sc.decls:
            if not d.internal and d.kind not in ("class", "enum", "enumerator"):
                continue
            for h in declared.get((d.path, d.name), []):
                if d.kind in ("alias", "namespace alias", "using") and h.kind == d.kind and h.text == d.text:
                    continue
                problems.append(("header", name, f"{rel(d.file)}:{d.line}: '{d.name}' ({d.kind}) is also declared by "
                                 f"{rel(h.file)}:{h.line}"))
                break

    # using: file-scope directives whose namespace shares a name with the
    # names visible in the nominating scope.
    all_paths = {d.path for sc in scans for d in sc.decls} | {p for (p, _) in declared}
    visible = defaultdict(list)  # path -> Decls there, of the target's files and headers
    for sc in scans:
        for d in sc.decls:
            visible[d.path].append(d)
    for (p, _), ds in declared.items():
        visible[p].extend(ds)
    directives = [(sc, line, scope, written, nominated(scope, written, all_paths))
                  for sc in scans for line, scope, written in sc.directives]
    for sc, line, scope, written, target_ns in directives:
        inside = {d.name for d in visible.get(target_ns, [])}
        own = "::".join(target_ns) + "::"
        outside = set()
        for k in range(len(scope) + 1):
            for d in visible.get(scope[:k], []):
                # A using-declaration of the nominated name itself is no other entity.
                if d.kind == "using" and d.text.replace(" ", "").lstrip(":") == own + d.name:
                    continue
                outside.add(d.name)
        # What other files nominate into the same or an enclosing scope.
        for _, _, other_scope, _, other_ns in directives:
            if other_ns != target_ns and scope[:len(other_scope)] == other_scope:
                outside |= {d.name for d in visible.get(other_ns, [])}
        shared = sorted(inside & outside)
        if shared:
            problems.append(("using", name, f"{rel(sc.path)}:{line}: 'using namespace {written};' makes "
                             f"{', '.join(shared[:6])}{' ...' if len(shared) > 6 else ''} ambiguous in later files"))

    for sc in scans:
        for m, line in sorted(sc.macros.items(), key=lambda x: x[1]):
            problems.append(("macro", name, f"{rel(sc.path)}:{line}: #define {m} is not #undef'd at the end"))


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--preset", action="append", help="configure presets to take targets from (default, fuzz)")
    ap.add_argument("--scratch", default=os.path.join(ROOT, "build-unity-names"))
    ap.add_argument("--target", action="append", help="check only these targets")
    args = ap.parse_args()
    presets = args.preset or ["default", "fuzz"]
    targets = {}
    for preset in presets:
        build = configure(preset, args.scratch)
        if build is None:
            continue
        for t, files in targets_of(build).items():
            targets.setdefault(t, files)
    problems = []
    for t in sorted(targets):
        if args.target and t not in args.target:
            continue
        if len(targets[t]) > 1:  # a file alone has nothing to meet
            check_target(t, targets[t], problems)
    headers = set()
    for files in targets.values():
        for f in files:
            headers |= closure(f)
    for h in sorted(headers):
        if not scan_file(h).guarded:
            problems.append(("guard", "-", f"{rel(h)}: no #pragma once or include guard"))
    seen = set()
    for kind, target, text in problems:
        if (kind, text) in seen:
            continue
        seen.add((kind, text))
        print(f"{kind}: [{target}] {text}")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
