#!/usr/bin/env python3
"""Fails when a module of src/ includes a module it does not depend on.

    scripts/check-layering.py [ROOT]        (default: the repository)

The module graph is read from the build files: every CMakeLists.txt under
ROOT/src/certs/<module>/, ROOT/src/app/, ROOT/src/shell/ and ROOT/src/cli/
declares its targets (add_library, add_executable) and what they link
(target_link_libraries). A module may include its own headers and those of the
modules it links, directly or through them; nothing else.

The declared graph itself must keep the layers in order, lowest first:

    base <- der <- x509 / keys <- pkcs <- analysis <- report <- app <- shell / cli

The other library modules (codec, crypto, json, read, ...) sit wherever their
links put them, but no path through them may lead from a layer down there to a
layer above it; the graph has no cycles; the library depends on nothing above
it; shell and cli do not depend on each other. Toolkit headers (GTK, GDK,
GLib, WebKit, JavaScriptCore, libsoup) are included only by the shell.

Prints one line per fault and exits 1 when there is any, 0 otherwise.
"""

import os
import re
import sys

# The fixed order; modules of one rank may depend on each other (x509 on keys)
# as long as there is no cycle, except in the top rank.
RANKS = {
    "base": 0, "der": 1, "x509": 2, "keys": 2, "pkcs": 3, "analysis": 4, "report": 5,
    "app": 6, "shell": 7, "cli": 7,
}
TOP_LAYERS = ("app", "shell", "cli")
# Tiers: the library, App, the programs above App.
TIER = {"app": 1, "shell": 2, "cli": 2}
TOOLKIT_INCLUDE = re.compile(r"^(gtk|gdk|glib|gio|gobject|webkit2|webkit|jsc|libsoup)[-/.]")

COMMAND = re.compile(r"\b(add_library|add_executable|target_link_libraries)\s*\(", re.I)
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')
KEYWORDS = {"PUBLIC", "PRIVATE", "INTERFACE", "STATIC", "SHARED", "OBJECT", "ALIAS",
            "EXCLUDE_FROM_ALL", "IMPORTED", "GLOBAL", "LINK_PUBLIC", "LINK_PRIVATE"}


def strip_comments(text):
    return "\n".join(line.split("#", 1)[0] for line in text.splitlines())


def commands(text):
    """(name, [words]) for each add_library/add_executable/target_link_libraries."""
    text = strip_comments(text)
    for m in COMMAND.finditer(text):
        depth, i = 1, m.end()
        while i < len(text) and depth:
            depth += {"(": 1, ")": -1}.get(text[i], 0)
            i += 1
        yield m.group(1).lower(), text[m.end():i - 1].split()


def module_dirs(root):
    """{module: directory} for the library modules and the layers above."""
    out = {}
    certs = os.path.join(root, "src", "certs")
    if os.path.isdir(certs):
        for name in sorted(os.listdir(certs)):
            if os.path.isfile(os.path.join(certs, name, "CMakeLists.txt")):
                out[name] = os.path.join(certs, name)
    for name in TOP_LAYERS:
        d = os.path.join(root, "src", name)
        if os.path.isfile(os.path.join(d, "CMakeLists.txt")):
            out[name] = d
    return out


def read_graph(root, dirs):
    """The targets of each module and each module's declared dependencies."""
    target_module, links = {}, {}
    for module, d in dirs.items():
        for dirpath, _, files in os.walk(d):
            if "CMakeLists.txt" not in files:
                continue
            text = open(os.path.join(dirpath, "CMakeLists.txt"), encoding="utf-8").read()
            for cmd, words in commands(text):
                if not words:
                    continue
                if cmd in ("add_library", "add_executable"):
                    target_module[words[0]] = module
                else:
                    links.setdefault(words[0], []).extend(
                        w for w in words[1:] if w.upper() not in KEYWORDS)
    library = [m for m in dirs if m not in TIER]
    deps = {m: set() for m in dirs}
    faults = []
    for target, linked in links.items():
        module = target_module.get(target)
        if module is None:
            continue
        for dep in linked:
            if dep == "olvanta_certs":  # the whole library at once
                deps[module].update(library)
            elif dep in target_module and target_module[dep] != module:
                deps[module].add(target_module[dep])
    return deps, faults


def closure(deps, module):
    seen, stack = set(), list(deps.get(module, ()))
    while stack:
        m = stack.pop()
        if m not in seen:
            seen.add(m)
            stack.extend(deps.get(m, ()))
    return seen


def check_graph(deps):
    faults = []
    cycles = set()
    for m in deps:
        if m in closure(deps, m):
            cycles.add(frozenset(d for d in closure(deps, m) if m in closure(deps, d)))
    for c in sorted(sorted(c) for c in cycles):
        faults.append("cycle: " + ", ".join(c) + " depend on each other")
    for m in sorted(deps):
        below = closure(deps, m)
        for d in sorted(below - {m}):
            tm, td = TIER.get(m, 0), TIER.get(d, 0)
            if td > tm or (td == tm and tm == 2):
                faults.append(f"{m}: depends on {d}, a layer above it or beside it")
            elif m in RANKS and d in RANKS and RANKS[d] > RANKS[m]:
                faults.append(f"{m}: depends on {d}, a layer above it")
    return faults


def module_of_include(path, dirs):
    parts = path.split("/")
    if parts[0] == "certs" and len(parts) > 2:
        return parts[1]
    if parts[0] in TOP_LAYERS and len(parts) > 1:
        return parts[0]
    return None


def check_includes(root, dirs, deps):
    faults = []
    for module, d in sorted(dirs.items()):
        allowed = closure(deps, module) | {module}
        for dirpath, subdirs, files in os.walk(d):
            subdirs.sort()
            for f in sorted(files):
                if not f.endswith((".h", ".hpp", ".cpp", ".cc", ".inc")):
                    continue
                path = os.path.join(dirpath, f)
                rel = os.path.relpath(path, root)
                for n, line in enumerate(open(path, encoding="utf-8", errors="replace"), 1):
                    m = INCLUDE.match(line)
                    if not m:
                        continue
                    kind, inc = m.groups()
                    if kind == "<":
                        if TOOLKIT_INCLUDE.match(inc) and module != "shell":
                            faults.append(f"{rel}:{n}: includes the toolkit header <{inc}>; "
                                          "only the shell may")
                        continue
                    target = module_of_include(inc, dirs)
                    if target is None or target in allowed:
                        continue
                    if target not in dirs:
                        faults.append(f'{rel}:{n}: includes "{inc}" of no known module')
                    elif module in closure(deps, target) or (
                            module in RANKS and target in RANKS and RANKS[target] > RANKS[module]
                    ) or TIER.get(target, 0) > TIER.get(module, 0):
                        faults.append(f'{rel}:{n}: includes "{inc}": {target} is a layer '
                                      f"above {module}")
                    else:
                        faults.append(f'{rel}:{n}: includes "{inc}", but {module} does not '
                                      f"link {target} (declare it in target_link_libraries)")
    return faults


def check(root):
    dirs = module_dirs(root)
    if not dirs:
        return [f"{root}: no modules under src/"]
    deps, faults = read_graph(root, dirs)
    return faults + check_graph(deps) + check_includes(root, dirs, deps)


def main(argv):
    root = argv[1] if len(argv) > 1 else os.path.join(os.path.dirname(__file__), "..")
    root = os.path.abspath(root)
    faults = check(root)
    for f in faults:
        print(f)
    if faults:
        print(f"layering: {len(faults)} fault(s)")
        return 1
    print(f"layering: {len(module_dirs(root))} modules, includes follow the declared links")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
