"""Which third-party code a binary holds, and what the licenses of that code ask of a copy of
the binary. Two records are read, each for what it can see:

- The linker's map of the release binary lists every object file linked and every archive
  member taken in. Whatever is not the project's own (a path outside the build and source
  folders) was installed by a Debian package, whose copyright file says under which license
  each of its source files is. mingw-w64's file is in Debian's machine-readable format, with a
  license for each pattern of source paths; its archives carry debug information that names the
  source file each member was compiled from, so each member is looked up by that file, and a
  member without one (an import stub) comes under the file's catch-all "*". GCC's file is prose:
  its runtime libraries, which are all a program links of it, are under the GCC Runtime Library
  Exception and need no notice, which the notices file is to say; the one member of libstdc++'s
  archive that is libiberty's, the demangler, is under libiberty's own permission to link it,
  which the notices file is to name.
- A map cannot see code that the compiler made in our own objects from a library's headers:
  the templates and inline functions of libstdc++ (std::vector, std::string, the algorithms)
  are compiled into every binary. The line tables of the same binaries built with debug
  information (the test build of the same sources) name every header that code came from; of
  those, the C++ library's headers that carry a permission notice of their own (the Standard
  Template Library's, of Hewlett-Packard and Silicon Graphics) ask that it appear in the
  documentation. The line tables do not see what leaves no code: macros, constants, and
  declarations; and the headers of mingw-w64 (whose inline functions are in the public domain)
  and GCC's own intrinsics (under the runtime library exception) are not read for notices.

Nothing is known in advance about which members or headers a binary holds: a new one, of a new
license or of a new package, is looked up the same way, and one that no rule here covers is a
failure.
"""
import collections
import os
import re
import subprocess

# Licenses (short names of Debian's copyright files) that ask for nothing in a binary copy: the
# public domain, and Keith Marshall's "without restriction of copyright".
NO_NOTICE = {"public-domain", "Keith-Marshall"}
# Licenses that ask for their text and the copyright lines in a binary copy's documentation, and
# for nothing more.
NOTICE = {"ZPL-2.1", "Lucent", "David-Gay", "expat", "BSD-2-clause-NetBSD", "BSD-3-clause",
          "BSD-3-clause-Lockless", "BSD-3-clause-MinGW-w64", "ISC", "Permissive-Sun"}

# GCC's runtime, as a program links it: the libraries and startup objects that its copyright
# file puts under the GCC Runtime Library Exception.
GCC_RUNTIME = {"libgcc.a", "libgcc_eh.a", "libstdc++.a", "crtbegin.o", "crtend.o"}
GCC_EXCEPTION = "GCC Runtime Library Exception"
# Members of GCC's runtime archives that are compiled from libiberty's sources, under the GPL with
# libiberty's own permission to link the compiled file into any program (no notice asked), which
# the notices file names in its own words.
LIBIBERTY_MEMBERS = {"cp-demangle.o"}
LIBIBERTY_PERMISSION = ("unlimited permission to link the compiled version of this file into "
                        "combinations with other programs")
# The permission notice of the Standard Template Library, as the C++ library's headers carry it.
STL_PERMISSION = "Permission to use, copy, modify, distribute and sell this software"

DEP5_FORMAT = "https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/"


def words(text):
    """Text with every run of white space made one space, for comparing wrapped texts."""
    return " ".join(text.split())


# ---- The map ----

Member = collections.namedtuple("Member", "archive member needed_by")


def archive_members(map_path):
    """Every archive member the map lists, with what needed it ("file (symbol)")."""
    with open(map_path, encoding="utf-8", errors="replace") as source:
        text = source.read()
    found = []
    members = text.split("Archive member included to satisfy reference by file (symbol)", 1)
    if len(members) == 2:
        for line in members[1].split("\nDiscarded input sections", 1)[0].splitlines():
            # The member's line; the file that needed it follows on it or on the next line.
            member = re.match(r"^([^\s(][^(]*)\(([^()]+)\)(?:\s+(\S.*))?$", line)
            if member:
                found.append(Member(os.path.normpath(member.group(1)), member.group(2),
                                    member.group(3) or ""))
            elif found and not found[-1].needed_by and line.strip():
                found[-1] = found[-1]._replace(needed_by=line.strip())
    return found


def linked_inputs(map_path):
    """(file, member or None) for every object linked: archive members, then plain objects."""
    inputs = [(m.archive, m.member) for m in archive_members(map_path)]
    with open(map_path, encoding="utf-8", errors="replace") as source:
        text = source.read()
    for line in text.splitlines():
        found = re.match(r"^LOAD (\S+\.(?:o|obj))$", line)
        if found:
            inputs.append((os.path.normpath(found.group(1)), None))
    return inputs


def is_own(path, own_folders):
    if not os.path.isabs(path):
        return True  # the build's own objects, named relative to the build folder
    real = os.path.realpath(path)
    return any(real == folder or real.startswith(folder + os.sep) for folder in own_folders)


# ---- Debian's records ----

class Dep5:
    """A copyright file in Debian's machine-readable format."""

    def __init__(self, text):
        self.stanzas = []   # (patterns, copyright lines, license short name, its text or "")
        self.texts = {}     # license short name -> text, from the stand-alone License paragraphs
        for block in re.split(r"\n[ \t]*\n", text):
            fields, key = {}, None
            for line in block.splitlines():
                if line[:1] in (" ", "\t") and key:
                    rest = line[1:]
                    fields[key].append("" if rest.strip() == "." else rest)
                elif ":" in line:
                    key, value = line.split(":", 1)
                    fields[key] = [value.strip()]
            if "License" not in fields:
                continue
            name, body = fields["License"][0], "\n".join(fields["License"][1:])
            if "Files" in fields:
                patterns = " ".join(fields["Files"]).split()
                copyright_lines = [c for c in fields.get("Copyright", []) if c.strip()]
                self.stanzas.append((patterns, copyright_lines, name, body))
            elif body:
                self.texts[name] = body

    @staticmethod
    def matches(pattern, path):
        expression = re.escape(pattern).replace(r"\*", ".*").replace(r"\?", ".")
        return re.fullmatch(expression, path) is not None

    def licenses(self, source):
        """(short name, license text, copyright lines) for a source file: every stanza that
        names it, or the catch-all "*" when none does."""
        chosen = [s for s in self.stanzas
                  if source is not None and any(self.matches(p, source) for p in s[0] if p != "*")]
        if not chosen:
            chosen = [s for s in self.stanzas if "*" in s[0]]
        found = []
        for _, copyright_lines, name, body in chosen:
            for single in name.split(" and "):
                text = body if body and single == name else self.texts.get(single, "")
                found.append((single, text, tuple(copyright_lines)))
        return found


def owning_package(path):
    result = subprocess.run(["dpkg-query", "-S", path], capture_output=True, text=True)
    if result.returncode != 0:
        return None
    return result.stdout.split(":", 1)[0].strip()


def copyright_text(package):
    path = f"/usr/share/doc/{package}/copyright"
    try:
        with open(path, encoding="utf-8") as source:
            return source.read()
    except OSError:
        return None


def compiled_sources(objdump, path):
    """The source file each member of an archive (or the one object) names in its debug
    information: {member or None: source file}; members without one are left out."""
    dump = subprocess.run([objdump, "--dwarf=info", "--dwarf-depth=1", path],
                          capture_output=True, text=True).stdout
    sources = {}
    parts = re.split(r"^(\S+):\s+file format \S+$", dump, flags=re.M)
    for name, info in zip(parts[1::2], parts[2::2]):
        member = os.path.basename(name) if path.endswith(".a") else None
        unit = info.split("DW_TAG_compile_unit", 1)
        found = len(unit) == 2 and re.search(r"DW_AT_name\s*:(?:.*\):)?\s*(\S+)\s*$", unit[1], re.M)
        if found and member not in sources:
            source = found.group(1)
            sources[member] = source[2:] if source.startswith("./") else source
    return sources


# ---- Headers whose code a binary holds ----

def compiled_headers(objdump, binary):
    """The files outside the project that the binary's line tables name as holding its code."""
    dump = subprocess.run([objdump, "--dwarf=decodedline", binary],
                          capture_output=True, text=True).stdout
    return sorted({os.path.normpath(m.group(1)) for m in re.finditer(r"^(/.+):$", dump, re.M)})


def stl_notices(header_text):
    """(copyright line, holder, permission text) for every Standard Template Library notice in a
    header's comments: "Copyright (c) <years>", the holder on the next line, then the permission
    up to its warranty disclaimer."""
    notices = []
    for comment in re.findall(r"/\*(.*?)\*/", header_text, re.S):
        if STL_PERMISSION not in comment:
            continue
        lines = [re.sub(r"^\s*\*?\s?", "", line).rstrip() for line in comment.splitlines()]
        for i, line in enumerate(lines):
            if not line.startswith("Copyright (c)") or i + 1 >= len(lines):
                continue
            rest = words(" ".join(lines[i + 2:]))
            end = rest.find("without express or implied warranty.")
            if rest.startswith(STL_PERMISSION[:10]) and end >= 0:
                notices.append((line.strip(), lines[i + 1].strip(),
                                rest[:end + len("without express or implied warranty.")]))
    return notices


# ---- What each binary needs ----

Need = collections.namedtuple("Need", "license text copyright")


class Survey:
    """The components of the binaries, and the notices they ask for."""

    def __init__(self, objdump, own_folders):
        self.objdump = objdump
        self.own_folders = [os.path.realpath(f) for f in own_folders]
        self.packages = {}    # file -> (package, Dep5 or copyright text)
        self.sources = {}     # file -> {member: source file}
        self.needs = collections.defaultdict(set)   # Need -> {"binary: component"}
        self.gcc = collections.defaultdict(set)     # GCC runtime file name -> {binary}
        self.libiberty = collections.defaultdict(set)  # member -> {binary}
        self.failures = []
        self.held = collections.Counter()           # binary -> third-party inputs seen

    def package_of(self, path):
        if path not in self.packages:
            package = owning_package(path)
            text = copyright_text(package) if package else None
            if text and text.startswith("Format: " + DEP5_FORMAT):
                text = Dep5(text)
            self.packages[path] = (package, text)
        return self.packages[path]

    def source_of(self, path, member):
        if path not in self.sources:
            self.sources[path] = compiled_sources(self.objdump, path)
        return self.sources[path].get(member)

    def add(self, binary, map_path):
        for path, member in linked_inputs(map_path):
            if is_own(path, self.own_folders):
                continue
            self.held[binary] += 1
            component = os.path.basename(path) + (f"({member})" if member else "")
            package, record = self.package_of(path)
            if package is None or record is None:
                self.failures.append(f"{binary} holds {path}{f'({member})' if member else ''}, "
                                     "which no installed package with a copyright file owns")
            elif isinstance(record, Dep5):
                source = self.source_of(path, member)
                for name, text, copyright_lines in record.licenses(source):
                    where = f"{binary}: {component}, from {source or 'no named source'}"
                    if name in NO_NOTICE:
                        continue
                    if name not in NOTICE or not text:
                        self.failures.append(f"{where}, is under {name}, for which this test "
                                             "has no rule: find out what it asks of a binary")
                        continue
                    self.needs[Need(name, text, copyright_lines)].add(where)
            elif os.path.basename(path) in GCC_RUNTIME and member in LIBIBERTY_MEMBERS:
                self.libiberty[member].add(binary)
            elif os.path.basename(path) in GCC_RUNTIME and GCC_EXCEPTION.upper() in record:
                self.gcc[os.path.basename(path)].add(binary)
            else:
                self.failures.append(f"{binary}: {component}, of {package}, for which this test "
                                     "has no rule: find out under which license it is")

    def add_headers(self, binary, debug_binary):
        """The notices of the C++ library's headers whose code debug_binary, the binary built
        with debug information, holds."""
        for path in compiled_headers(self.objdump, debug_binary):
            if is_own(path, self.own_folders) or "/include/c++/" not in path:
                continue
            try:
                with open(path, encoding="utf-8", errors="replace") as source:
                    found = stl_notices(source.read())
            except OSError:
                self.failures.append(f"{binary} holds code of {path}, which cannot be read")
                continue
            for copyright_line, holder, text in found:
                where = f"{binary}: code from {os.path.basename(path)} ({copyright_line} {holder})"
                self.needs[Need(f"the Standard Template Library's notice of {holder}", text,
                                (holder,))].add(where)

    def check(self, notices):
        """What the notices file lacks, as messages; the survey's own failures first."""
        missing = list(self.failures)
        flat = words(notices)
        for need, where in sorted(self.needs.items()):
            first = sorted(where, key=lambda w: ("no named source" in w, w))[0]
            example = first + (f" and {len(where) - 1} more" if len(where) > 1 else "")
            if words(need.text) not in flat:
                missing.append(f"no text of {need.license}, which {example} asks for")
            for line in need.copyright:
                if words(line) not in flat:
                    missing.append(f"no copyright line \"{line}\" of {need.license}, which "
                                   f"{example} asks for")
        for member in sorted(self.libiberty):
            if member not in notices or "libiberty" not in notices or \
                    words(LIBIBERTY_PERMISSION) not in flat:
                missing.append(f"{member} of libstdc++'s archive, held by "
                               f"{', '.join(sorted(self.libiberty[member]))}, is libiberty's: "
                               "no word on its own permission to link it")
        if self.gcc:
            if GCC_EXCEPTION not in notices:
                missing.append(f"the binaries hold GCC's runtime ({', '.join(sorted(self.gcc))}): "
                               f"no word on the {GCC_EXCEPTION}, which is why it needs no notice")
            for name in sorted(self.gcc):
                if os.path.splitext(name)[0] not in notices and name not in notices:
                    missing.append(f"{name} of GCC's runtime, held by "
                                   f"{', '.join(sorted(self.gcc[name]))}, is not named")
        return missing
