#!/usr/bin/env python3
"""Looks inside the release zip that scripts/package made, as a careful user or packager would:

- SHA256SUMS names the zip with its true digest;
- the zip holds exactly quelvane-<version>/ with the six files, in their fixed order, all with
  the same date and fixed permissions;
- readme.txt is CP932 with CR LF line ends only, names every file of the zip and the version,
  and has an entry for the version in its history;
- the dialog's caption names the same version;
- LICENSE.txt is LICENSE with CR LF, in the name of the dialog's author line;
- THIRD-PARTY-NOTICES.txt is the source tree's with CR LF, and holds the notice of every
  third-party component that the link maps of the binaries (build-dir/link-maps/) show linked in
  and of every header of the C++ library whose code the line tables of the same binaries built
  with debug information (debug-build-dir/bin/) show compiled in, and the reason why GCC's
  runtime needs none (third_party.py);
- Bregexp.dll links no member of libstdc++'s archive and nothing of the unwinder (libgcc_eh,
  libgcc's unwind-*), which would keep a handle at every load: the link map names what brought
  one in;
- the binaries are 32-bit PE files without a time stamp, a symbol table or debug sections, and
  hold neither the source folder's path nor the build folder's;
- scripts/package run again on the same commit gives the same zip, byte for byte.

Usage: check_package.py --out DIR --again DIR --version VERSION --source-dir DIR --build-dir DIR
                        --debug-build-dir DIR --objdump OBJDUMP
"""
import argparse
import hashlib
import os
import re
import struct
import subprocess
import sys
import zipfile

import third_party

BINARIES = ["quelvane.exe", "Bregexp.dll", "quelvane-cli.exe"]
FILES = BINARIES + ["readme.txt", "LICENSE.txt", "THIRD-PARTY-NOTICES.txt"]

failures = []


def check(condition, message):
    if not condition:
        failures.append(message)
    return condition


def check_sums(out, zip_name):
    with open(os.path.join(out, "SHA256SUMS"), encoding="ascii") as sums:
        lines = sums.read().splitlines()
    with open(os.path.join(out, zip_name), "rb") as archive:
        digest = hashlib.sha256(archive.read()).hexdigest()
    check(lines == [f"{digest}  {zip_name}"], f"SHA256SUMS is {lines}, the zip's sum is {digest}")


def check_entries(archive, folder):
    infos = archive.infolist()
    names = [info.filename for info in infos]
    expected = [folder + "/"] + [f"{folder}/{name}" for name in FILES]
    check(names == expected, f"entries {names}, expected {expected}")
    dates = {info.date_time for info in infos}
    check(len(dates) == 1, f"entries of different dates: {sorted(dates)}")
    for info in infos:
        mode = info.external_attr >> 16
        if info.filename.endswith("/"):
            want = 0o40755
        elif info.filename.endswith((".exe", ".dll")):
            want = 0o100755
        else:
            want = 0o100644
        check(mode == want, f"{info.filename}: mode {oct(mode)}, expected {oct(want)}")


def check_crlf(name, data):
    check(b"\r\n" in data, f"{name}: no CR LF at all")
    bare = data.replace(b"\r\n", b"")
    check(b"\n" not in bare, f"{name}: a line feed without its carriage return")
    check(b"\r" not in bare, f"{name}: a carriage return without its line feed")
    check(data.endswith(b"\r\n"), f"{name}: the last line has no line end")


def check_readme(data, version):
    check_crlf("readme.txt", data)
    try:
        text = data.decode("cp932")
    except UnicodeDecodeError as error:
        check(False, f"readme.txt is not CP932: {error}")
        return
    check(f"Quelvane {version}" in text, f"readme.txt does not name Quelvane {version}")
    for name in FILES:
        check(re.search(rf"^\s+{re.escape(name)}\s", text, re.M) is not None,
              f"readme.txt has no line for {name} in its list of files")
    check("@VERSION@" not in text, "readme.txt still holds @VERSION@")
    history = text.split("■ 履歴", 1)[-1].split("■", 1)[0]
    check(re.search(rf"^\s+{re.escape(version)}\s", history, re.M) is not None,
          f"readme.txt's history has no entry for {version}")


def check_caption(source_dir, version):
    with open(os.path.join(source_dir, "res", "quelvane.rc"), encoding="utf-8") as rc:
        caption = re.search(r'^CAPTION "([^"]*)"', rc.read(), re.M)
    check(caption is not None and caption.group(1) == f"Quelvane {version}",
          f"the dialog's caption is {caption and caption.group(1)!r}, the package's version "
          f"{version}")


def check_license(data, source_dir):
    check_crlf("LICENSE.txt", data)
    with open(os.path.join(source_dir, "LICENSE"), "rb") as source:
        original = source.read()
    check(data == original.replace(b"\n", b"\r\n"), "LICENSE.txt is not LICENSE with CR LF")
    with open(os.path.join(source_dir, "res", "quelvane.rc"), encoding="utf-8") as rc:
        author = re.search(r'CONTROL "\(c\) ([^"]+)", IDC_AUTHOR', rc.read())
    if check(author is not None, "no author line found in res/quelvane.rc"):
        holder = author.group(1)
        check(re.search(rb"Copyright \(c\) \d{4} " + re.escape(holder.encode()) + rb"\r\n", data),
              f"LICENSE.txt is not in the name of the author line, {holder}")


def check_notices(data, source_dir, build_dir, debug_build_dir, objdump):
    check_crlf("THIRD-PARTY-NOTICES.txt", data)
    with open(os.path.join(source_dir, "THIRD-PARTY-NOTICES.txt"), "rb") as source:
        original = source.read()
    check(data == original.replace(b"\n", b"\r\n"),
          "THIRD-PARTY-NOTICES.txt is not the source tree's with CR LF")
    survey = third_party.Survey(objdump, [source_dir, build_dir])
    for name in BINARIES:
        map_path = os.path.join(build_dir, "link-maps", name + ".map")
        if not check(os.path.exists(map_path), f"{name}: no link map at {map_path}"):
            continue
        survey.add(name, map_path)
        # Every binary holds the runtime's startup code at least: none found means the map was
        # not read, not that the binary is free of third-party code.
        check(survey.held[name] > 0, f"{name}: its link map names no third-party code")
        debug_binary = os.path.join(debug_build_dir, "bin", name)
        if check(os.path.exists(debug_binary), f"{name}: no build with debug information at "
                                               f"{debug_binary}"):
            survey.add_headers(name, debug_binary)
    for message in survey.check(data.decode("ascii", errors="replace")):
        check(False, "THIRD-PARTY-NOTICES.txt: " + message)


def check_library_links(build_dir):
    """Bregexp.dll without libstdc++'s archive and without the unwinder (README, Building)."""
    map_path = os.path.join(build_dir, "link-maps", "Bregexp.dll.map")
    if not os.path.exists(map_path):
        return  # check_notices has said so
    for found in third_party.archive_members(map_path):
        archive = os.path.basename(found.archive)
        unwinder = archive == "libgcc_eh.a" or (archive == "libgcc.a" and
                                                found.member.startswith("unwind"))
        check(archive not in ("libstdc++.a", "libsupc++.a") and not unwinder,
              f"Bregexp.dll links {found.member} of {archive}, needed by {found.needed_by}")


def check_binary(name, data, paths):
    check(data[:2] == b"MZ", f"{name}: not a PE file")
    header = struct.unpack_from("<I", data, 0x3C)[0]
    check(data[header:header + 4] == b"PE\0\0", f"{name}: no PE signature")
    machine, sections, stamp, symbols_at, symbols, optional_size = struct.unpack_from(
        "<HHIIIH", data, header + 4)
    check(machine == 0x14C, f"{name}: machine {machine:#x}, not i386")
    check(stamp == 0, f"{name}: time stamp {stamp:#x} in the PE header")
    check(symbols_at == 0 and symbols == 0, f"{name}: not stripped (a COFF symbol table)")
    table = header + 24 + optional_size
    for i in range(sections):
        section = data[table + 40 * i:table + 40 * i + 8].rstrip(b"\0").decode("latin-1")
        check(not section.startswith((".debug", "/")), f"{name}: debug section {section}")
    for path in paths:
        check(path.encode() not in data, f"{name}: holds the path {path}")


def main():
    parser = argparse.ArgumentParser()
    for option in ("--out", "--again", "--version", "--source-dir", "--build-dir",
                   "--debug-build-dir", "--objdump"):
        parser.add_argument(option, required=True)
    options = parser.parse_args()
    zip_name = f"quelvane-{options.version}-win32.zip"
    folder = f"quelvane-{options.version}"
    paths = [os.path.realpath(options.source_dir), os.path.realpath(options.build_dir)]

    check_sums(options.out, zip_name)
    with zipfile.ZipFile(os.path.join(options.out, zip_name)) as archive:
        check_entries(archive, folder)
        contents = {name: archive.read(f"{folder}/{name}") for name in FILES
                    if f"{folder}/{name}" in archive.namelist()}
    check_caption(options.source_dir, options.version)
    if "readme.txt" in contents:
        check_readme(contents["readme.txt"], options.version)
    if "LICENSE.txt" in contents:
        check_license(contents["LICENSE.txt"], options.source_dir)
    if "THIRD-PARTY-NOTICES.txt" in contents:
        check_notices(contents["THIRD-PARTY-NOTICES.txt"], options.source_dir, options.build_dir,
                      options.debug_build_dir, options.objdump)
    check_library_links(options.build_dir)
    for name in BINARIES:
        if name in contents:
            check_binary(name, contents[name], paths)

    subprocess.run([sys.executable, os.path.join(options.source_dir, "scripts", "package"),
                    "--out", options.again], check=True, stdout=subprocess.DEVNULL)
    for name in (zip_name, "SHA256SUMS"):
        with open(os.path.join(options.out, name), "rb") as first, \
                open(os.path.join(options.again, name), "rb") as second:
            check(first.read() == second.read(), f"{name} differs when packaged again")

    for failure in failures:
        print("FAIL:", failure)
    if not failures:
        print(f"ok: {zip_name}")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
