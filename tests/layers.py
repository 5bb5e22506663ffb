#!/usr/bin/env python3
"""The layers hold: no source file includes a layer its library does not
link, no two modules include each other in a loop, and the build itself
refuses an include of a higher layer.

The layers and what each links are read from cmake/layers.cmake and
cmake/programs.cmake (the mb_layer calls), so this check and the build
share one list.

Usage: layers.py BUILD_DIR SOURCE_DIR
"""
import json
import os
import re
import shlex
import subprocess
import sys
import tempfile

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)
LAYER = re.compile(r'^mb_layer\((\w+)\s+([\w/]+)(?:\s+LINKS\s+([^)]*))?\)', re.M)
PROGRAM = re.compile(r'^add_executable\(([\w-]+)\s+([^)]*)\)', re.M)
PROGRAM_LINKS = re.compile(r'^target_link_libraries\(([\w-]+)\s+PRIVATE\s+([^)]*)\)', re.M)


def read_layers(src):
    """{name: (folder, [linked layer names])} in the order they are declared."""
    layers = {}
    for cmake in ("cmake/layers.cmake", "cmake/programs.cmake"):
        with open(os.path.join(src, cmake), encoding="utf-8") as f:
            for name, folder, links in LAYER.findall(f.read()):
                linked = [w[len("mindbell_"):] for w in (links or "").split() if w.startswith("mindbell_")]
                layers[name] = (folder, linked)
    return layers


def read_entry_points(src):
    """{path of a *_main.cpp: [layer names its program links]}: an entry
    point belongs to no layer; it may include what its program links."""
    with open(os.path.join(src, "cmake/programs.cmake"), encoding="utf-8") as f:
        text = f.read()
    links = {name: [w[len("mindbell_"):] for w in libs.split() if w.startswith("mindbell_")]
             for name, libs in PROGRAM_LINKS.findall(text)}
    entries = {}
    for name, files in PROGRAM.findall(text):
        for path in files.split():
            if path.endswith("_main.cpp"):
                entries[path] = links.get(name, [])
    return entries


def reachable(layers):
    """Each layer's own name and every layer it links, directly or not."""
    closure = {}

    def visit(name):
        if name not in closure:
            closure[name] = {name}
            for below in layers[name][1]:
                closure[name] |= visit(below)
        return closure[name]

    for name in layers:
        visit(name)
    return closure


def layer_of(path, layers):
    """The layer whose folder holds `path` (the deepest folder wins)."""
    folder = os.path.dirname(path)
    best = None
    for name, (layer_folder, _) in layers.items():
        if folder == layer_folder and (best is None or len(layer_folder) > len(layers[best][0])):
            best = name
    return best


def sources(src, layers):
    for folder, _ in layers.values():
        for entry in sorted(os.listdir(os.path.join(src, folder))):
            if entry.endswith((".h", ".cpp")):
                yield f"{folder}/{entry}"


def includes_of(src, path):
    with open(os.path.join(src, path), encoding="utf-8") as f:
        return INCLUDE.findall(f.read())


def upward_includes(src, layers, closure, entries):
    wrong = []
    for path in sources(src, layers):
        if path in entries:
            own = os.path.basename(path)
            allowed = set().union(*(closure[name] for name in entries[path])) if entries[path] else set()
        else:
            own = layer_of(path, layers)
            allowed = closure[own]
        for included in includes_of(src, path):
            target = layer_of(included, layers)
            if target is not None and target not in allowed:
                wrong.append(f"{path} includes {included} ({own} does not link {target})")
    return wrong


def module_loops(src, layers):
    """Modules (a header and its source) that reach themselves through includes."""
    edges = {}
    for path in sources(src, layers):
        module = os.path.splitext(path)[0]
        for included in includes_of(src, path):
            other = os.path.splitext(included)[0]
            if other != module and layer_of(included, layers) is not None:
                edges.setdefault(module, set()).add(other)
    loops = set()

    def walk(module, trail):
        for nxt in sorted(edges.get(module, ())):
            if nxt in trail:
                loop = trail[trail.index(nxt):]
                first = loop.index(min(loop))
                loops.add(" -> ".join(loop[first:] + loop[:first] + [min(loop)]))
            elif nxt not in done:
                walk(nxt, trail + [nxt])
        done.add(module)

    done = set()
    for module in sorted(edges):
        if module not in done:
            walk(module, [module])
    return sorted(loops)


def build_refuses(build, src, layers, closure):
    """Compiles a one-line probe with each layer's own flags: its own headers
    are found, a header of a layer it does not link is not."""
    with open(os.path.join(build, "compile_commands.json"), encoding="utf-8") as f:
        commands = json.load(f)
    faults = []
    first_header = {}
    for name, (folder, _) in layers.items():
        headers = sorted(e for e in os.listdir(os.path.join(src, folder)) if e.endswith(".h"))
        if headers:
            first_header[name] = f"{folder}/{headers[0]}"
    with tempfile.TemporaryDirectory() as tmp:
        probe = os.path.join(tmp, "probe.cpp")
        for name, (folder, _) in layers.items():
            entry = next((c for c in commands
                          if os.path.relpath(c["file"], src).startswith(folder + "/")
                          and layer_of(os.path.relpath(c["file"], src), layers) == name
                          and "_main.cpp" not in c["file"]), None)
            if entry is None:
                continue
            argv = shlex.split(entry["command"]) if "command" in entry else entry["arguments"]
            # Keep the compiler and its flags; drop the output and the source.
            flags, skip = [], False
            for arg in argv[1:]:
                if skip:
                    skip = False
                elif arg in ("-o", "-c", "-MF", "-MT", "-MQ"):
                    skip = True
                elif arg not in ("-MD", "-MMD") and not arg.endswith(entry["file"]):
                    flags.append(arg)
            for other, header in first_header.items():
                with open(probe, "w", encoding="utf-8") as p:
                    p.write(f'#include "{header}"\n')
                run = subprocess.run([argv[0], *flags, "-fsyntax-only", probe],
                                     cwd=entry["directory"], capture_output=True, text=True)
                allowed = other in closure[name]
                refused = run.returncode != 0 and ("No such file" in run.stderr or "not found" in run.stderr)
                if allowed and run.returncode != 0:
                    faults.append(f"{name} cannot include {header}, which it links:\n{run.stderr}")
                elif not allowed and not refused:
                    faults.append(f"the build lets {name} include {header}")
    return faults


def main():
    build, src = sys.argv[1], sys.argv[2]
    layers = read_layers(src)
    closure = reachable(layers)
    faults = upward_includes(src, layers, closure, read_entry_points(src))
    faults += [f"include loop: {loop}" for loop in module_loops(src, layers)]
    faults += build_refuses(build, src, layers, closure)
    for fault in faults:
        print(f"FAIL: {fault}", file=sys.stderr)
    if faults:
        return 1
    print("layers: " + " < ".join(layers))
    return 0


if __name__ == "__main__":
    sys.exit(main())
