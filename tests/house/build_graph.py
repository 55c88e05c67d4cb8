"""The build as the compiler and the linker see it, for the house checks.

- `cpp_files(folder)`: every C++ file below a folder, whatever its suffix.
- `Codemodel(build)`: the targets CMake generates (its file API, codemodel-v2): each one's type,
  the sources it compiles, the targets it depends on and its link line.
- `Units(build, root)`: each object the build compiled (Ninja's dependency log, `ninja -t deps`,
  written from the compiler's own dependency files) with its source and every file it read, and
  the includes between files of `root` as the compiler resolved them, each with its line: so an
  include spelt relative to the file, by its name beside it or through another header counts
  as what it names."""
import json
import os
import pathlib
import re
import shlex
import subprocess

from source_text import Source

# With the suffixes of files made to be included (.inc, .def), which a compile reads as C++ too.
CPP_SUFFIXES = {".c", ".cc", ".cpp", ".cxx", ".c++", ".h", ".hh", ".hpp", ".hxx", ".h++", ".ipp", ".inl",
                ".tpp", ".tcc", ".ixx", ".cppm", ".inc", ".def"}


def cpp_files(folder):
    folder = pathlib.Path(folder)
    return sorted(p for p in folder.rglob("*") if p.suffix.lower() in CPP_SUFFIXES and p.is_file())


def _reply(build):
    reply = pathlib.Path(build) / ".cmake/api/v1/reply"
    index = sorted(reply.glob("index-*.json"))
    if not index:
        # CMake answers a query it found as it started: the configure that wrote the query (the
        # first in a new build folder) left none, the next one answers it.
        subprocess.run(["cmake", str(build)], capture_output=True, check=True)
        index = sorted(reply.glob("index-*.json"))
    if not index:
        raise SystemExit(f"no CMake file API reply in {reply}")
    return reply, json.loads(index[-1].read_text())


class Codemodel:
    def __init__(self, build):
        reply, index = _reply(build)
        codemodel = next(o for o in index["objects"] if o["kind"] == "codemodel")
        model = json.loads((reply / codemodel["jsonFile"]).read_text())
        self.source_root = model["paths"]["source"]
        self.build = model["paths"]["build"]
        self.targets = {}
        for configuration in model["configurations"]:
            for target in configuration["targets"]:
                self.targets[target["name"]] = json.loads((reply / target["jsonFile"]).read_text())
        self._names = {data["id"]: name for name, data in self.targets.items()}

    def link_line(self, name):
        """The pieces of the target's link line that name libraries (files, flags, paths)."""
        fragments = self.targets[name].get("link", {}).get("commandFragments", [])
        return [piece for f in fragments if f.get("role") in ("libraries", None) for piece in f["fragment"].split()]

    def compiled(self, name):
        """The files of the source tree the target compiles (none that the build made), as
        absolute paths."""
        data = self.targets.get(name, {})
        return {path for path in (os.path.normpath(os.path.join(self.source_root, s["path"]))
                                  for s in data.get("sources", []) if "compileGroupIndex" in s)
                if not path.startswith(self.build + os.sep)}

    def reached(self, name):
        """The targets this one depends on, followed through theirs (itself not included)."""
        seen, todo = set(), [name]
        while todo:
            for dependency in self.targets[todo.pop()].get("dependencies", []):
                other = self._names.get(dependency["id"])
                if other and other not in seen and other != name:
                    seen.add(other)
                    todo.append(other)
        return seen


_INCLUDE = re.compile(r'^[ \t]*#[ \t]*include[ \t]*([<"])', re.M)


class Units:
    """What each compiled object read. `units` is a list of (object, source, files read), each
    file an absolute path (a text: there are many)."""

    def __init__(self, build, root):
        self.build = os.path.realpath(build)
        self.root = os.path.realpath(root)
        done = subprocess.run(["ninja", "-C", self.build, "-t", "deps"], capture_output=True, text=True,
                              check=False)
        if done.returncode != 0:
            raise SystemExit(f"no dependency log of Ninja in {self.build}: {done.stderr.strip()}")
        self.units = []
        for block in re.split(r"\n(?=\S)", done.stdout):
            lines = block.splitlines()
            if not lines or ": #deps" not in lines[0]:
                continue
            files = [os.path.normpath(os.path.join(self.build, line.strip())) for line in lines[1:] if line.strip()]
            source = next((f for f in files if os.path.splitext(f)[1].lower() in CPP_SUFFIXES), None)
            if source is not None:
                self.units.append((lines[0].split(": #deps")[0], source, set(files)))
        if not self.units:
            raise SystemExit(f"Ninja's dependency log in {self.build} names no compiled file: build first")
        self._defaults = {}
        self._dirs = self._include_dirs()
        self._lines = {}
        self._files = {}

    def _include_dirs(self):
        """The folders each object's compile searches, in the compiler's order."""
        dirs = {}
        commands = os.path.join(self.build, "compile_commands.json")
        if not os.path.isfile(commands):
            return dirs
        with open(commands, encoding="utf-8") as f:
            entries = json.load(f)
        for entry in entries:
            words = shlex.split(entry["command"])
            found, output = [], None
            for i, word in enumerate(words):
                nxt = words[i + 1] if i + 1 < len(words) else ""
                if word in ("-I", "-isystem", "-iquote", "-idirafter"):
                    found.append(nxt)
                elif word.startswith("-I"):
                    found.append(word[2:])
                elif word.startswith("-isystem") and len(word) > 8:
                    found.append(word[8:])
                elif word == "-o":
                    output = nxt
            if output:
                dirs[output] = tuple(os.path.normpath(os.path.join(entry["directory"], d)) for d in found) + \
                    self._compiler_dirs(words[0])
        return dirs

    def _compiler_dirs(self, compiler):
        """The folders the compiler searches of itself, after those it is given."""
        if compiler not in self._defaults:
            done = subprocess.run([compiler, "-xc++", "-E", "-v", "-"], input="", capture_output=True, text=True,
                                  check=False)
            found, inside = [], False
            for line in done.stderr.splitlines():
                if line.startswith("#include <...> search starts here:"):
                    inside = True
                elif line.startswith("End of search list."):
                    inside = False
                elif inside:
                    found.append(os.path.normpath(line.strip().split(" (framework")[0]))
            self._defaults[compiler] = tuple(found)
        return self._defaults[compiler]

    def _is_file(self, path):
        if path not in self._files:
            self._files[path] = os.path.isfile(path)
        return self._files[path]

    def in_root(self, path):
        return path.startswith(self.root + os.sep) and not path.startswith(self.build + os.sep)

    def rel(self, path):
        return os.path.relpath(path, self.root)

    def include_lines(self, path):
        """(line, quote, name) of each #include of a file, comments aside."""
        if path not in self._lines:
            with open(path, encoding="utf-8", errors="replace") as f:
                text = f.read()
            source = Source(text)
            found = []
            for m in _INCLUDE.finditer(source.code):
                close = '"' if m.group(1) == '"' else ">"
                end = text.find(close, m.end())
                newline = text.find("\n", m.end())
                if end < 0 or (0 <= newline < end):
                    continue
                found.append((source.line_of(m.start()), m.group(1), text[m.end():end]))
            self._lines[path] = found
        return self._lines[path]

    def edges(self, unit):
        """The includes of the unit's files of root, as the compiler took them:
        {file: [(line, included file)]}."""
        obj, source, read = unit
        dirs = self._dirs.get(obj, ())
        out = {}
        todo, seen = [source], {source}
        while todo:
            path = todo.pop()
            found = []
            for line, quote, name in self.include_lines(path):
                candidates = ([os.path.dirname(path)] if quote == '"' else []) + list(dirs)
                for folder in candidates:
                    candidate = os.path.normpath(os.path.join(folder, name))
                    if self._is_file(candidate):
                        # The first file found is the compiler's; it counts only when the
                        # compile read it (not under an #if that was off).
                        # Files outside root end a way: what they include is not followed.
                        if candidate in read:
                            found.append((line, candidate))
                            if candidate not in seen and self.in_root(candidate):
                                seen.add(candidate)
                                todo.append(candidate)
                        break
            out[path] = found
        return out

    def way_to(self, unit, target):
        """The includes that lead from the unit's source to `target`, as [(file, line, file
        included)], or [] when the include is not written plainly (a macro names it)."""
        graph = self.edges(unit)
        source = unit[1]
        before = {source: None}
        todo = [source]
        while todo:
            path = todo.pop(0)
            for line, included in graph.get(path, []):
                if included not in before:
                    before[included] = (path, line)
                    todo.append(included)
        if target not in before:
            return []
        way = []
        at = target
        while before[at]:
            path, line = before[at]
            way.append((path, line, at))
            at = path
        return list(reversed(way))

    def said(self, unit, target):
        """Where the unit's way to target begins (`file:line` of its include, or the unit's source
        when no plain include leads there) and the headers on the way (" through a.h, b.h")."""
        way = self.way_to(unit, target)
        if not way:
            return self.rel(unit[1]), ""
        through = [self.rel(step[0]) for step in way[1:]]
        return f"{self.rel(way[0][0])}:{way[0][1]}", (f" through {', '.join(through)}" if through else "")
